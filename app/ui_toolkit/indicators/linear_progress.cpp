/*
 * Draws a pill bar that shows either a known fraction or an endless sweep. linearProgressFrame
 * turns size, value, loop phase, direction and colours into plain rectangles, and
 * paintLinearProgress draws them without knowing the widget. The widget's controller loops only
 * while value_ is empty, and its ticks request the repaints; with a value set, the setters and
 * change events do that. Colours are cached by readColors, so they must be read again when the
 * theme changes.
 */
#include "app/ui_toolkit/indicators/linear_progress.h"

#include "app/ui_toolkit/app_shape.h"
#include "app/ui_toolkit/curves.h"
#include "app/ui_toolkit/indicators/indicator_accessibility.h"
#include "app/ui_toolkit/theme.h"

#include <QEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace quorvex::ui {
namespace {

using namespace std::chrono_literals;

// Staged intervals of the sweep, each an eased share of the 1800 ms loop.
const Interval& sweepInterval(int which) {
  // In time, the first head moves from 0 to 750 ms and its tail from 333 to 1083 ms; the second
  // head moves from 1000 to 1567 ms and its tail from 1267 to 1800 ms. Each head starts and ends
  // before its tail, so a pill first grows and then shrinks. The table is built once, on first
  // use.
  static const Interval intervals[4] = {
      // first pill: tail, head
      Interval(0.185, 0.6016666666666667, std::make_shared<Cubic>(0.4, 0.0, 1.0, 1.0)),
      Interval(0.0, 0.4166666666666667, std::make_shared<Cubic>(0.2, 0.0, 0.8, 1.0)),
      // second pill: tail, head
      Interval(0.7038888888888889, 1.0, std::make_shared<Cubic>(0.1, 0.0, 0.45, 1.0)),
      Interval(0.5555555555555556, 0.8705555555555555, std::make_shared<Cubic>(0.0, 0.0, 0.65, 1.0)),
  };
  return intervals[which];
}

QPainterPath progressPillPath(const QRectF& r) { return roundedSuperellipsePath(r, AppRadius::all(1000)); }

}  // namespace

QRectF pillRect(QSizeF size, double a, double b, Qt::LayoutDirection direction) {
  // Written as a negation so that a NaN fraction also gives an empty rectangle.
  if (!(b - a > 0)) return {};
  const double w = size.width();
  // In a bar 200 wide, 0 to 0.25 covers x = 0 to 50 left-to-right and 150 to 200 right-to-left.
  const double left = direction == Qt::RightToLeft ? (1 - b) * w : a * w;
  const double right = direction == Qt::RightToLeft ? (1 - a) * w : b * w;
  return QRectF(QPointF(left, 0), QPointF(right, size.height()));
}

std::array<PillSpan, 2> indeterminateSpans(double t) {
  return {PillSpan{sweepInterval(0).transform(t), sweepInterval(1).transform(t)},
          PillSpan{sweepInterval(2).transform(t), sweepInterval(3).transform(t)}};
}

double drawnProgress(double value) {
  // NaN is caught first because std::clamp cannot order it.
  if (std::isnan(value)) return 0;
  return std::clamp(value, 0.0, 1.0);
}

// The text can differ from the drawing: 1.5 reads "150%" over a full bar, and infinity draws a
// full bar but has no text.
QString progressValueText(std::optional<double> value) {
  if (!value || !std::isfinite(*value)) return {};
  // Adding 0 turns a rounded -0 into 0, so -0.1 % reads "0%".
  const double whole = std::round(*value * 100.0) + 0.0;
  // A finite value can still overflow when multiplied by 100, as 1e307 does.
  if (!std::isfinite(whole)) return {};
  return QString::number(whole, 'f', 0) + QLatin1Char('%');
}

LinearProgressFrame linearProgressFrame(QSizeF size, std::optional<double> value, double loopPhase,
                                        Qt::LayoutDirection direction, Color trackColor, Color color) {
  LinearProgressFrame f;
  f.trackColor = trackColor;
  f.color = color;
  f.track = pillRect(size, 0, 1, direction);
  // A known value ignores the loop phase. At 0 the pill is empty and left out, so only the track
  // is drawn.
  if (value) {
    const QRectF r = pillRect(size, 0, drawnProgress(*value), direction);
    if (!r.isEmpty()) f.pills.push_back(r);
    return f;
  }
  f.clipped = true;
  for (const PillSpan& s : indeterminateSpans(loopPhase)) {
    const QRectF r = pillRect(size, s.start, s.end, direction);
    if (!r.isEmpty()) f.pills.push_back(r);
  }
  return f;
}

void paintLinearProgress(QPainter& painter, const LinearProgressFrame& frame) {
  if (frame.track.isEmpty()) return;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  if (frame.clipped) painter.setClipPath(progressPillPath(frame.track), Qt::IntersectClip);
  painter.setBrush(frame.trackColor.toQColor());
  painter.drawPath(progressPillPath(frame.track));
  painter.setBrush(frame.color.toQColor());
  for (const QRectF& r : frame.pills) painter.drawPath(progressPillPath(r));
  painter.restore();
}

LinearProgressIndicator::LinearProgressIndicator(std::optional<double> value, QWidget* parent)
    : View(parent), value_(value), controller_(this, {.duration = 1800ms}) {
  installIndicatorAccessibility();
  setAttribute(Qt::WA_NoSystemBackground);
  // The loop only runs while indeterminate, so this repaints only then.
  controller_.addListener([this] { update(); }, this);
  // Without a value the sweep starts at once, not at the first setValue call.
  if (!value_) controller_.repeat();
  readColors();
}

// Stops the loop while the widget is still whole, before its members and base are destroyed.
LinearProgressIndicator::~LinearProgressIndicator() { controller_.stop(); }

void LinearProgressIndicator::setValue(std::optional<double> value) {
  // Two NaNs count as equal here; a plain comparison would repaint on each call that passes NaN
  // again.
  const bool same = value.has_value() == value_.has_value() &&
                    (!value || *value == *value_ || (std::isnan(*value) && std::isnan(*value_)));
  value_ = value;
  // The isAnimating check lets repeated null values leave a running sweep undisturbed.
  if (!value_ && !controller_.isAnimating()) controller_.repeat();
  if (value_ && controller_.isAnimating()) controller_.stop();
  // Switching from the sweep to a value counts as a change, and this repaint is needed: the
  // stopped controller no longer asks for one.
  if (!same) update();
}

void LinearProgressIndicator::setTrackColor(std::optional<Color> color) {
  if (color == trackColorInput_) return;
  trackColorInput_ = color;
  readColors();
}

void LinearProgressIndicator::setMinHeight(double height) {
  // Cleaned before the comparison, so repeated invalid heights, all stored as 0, cause no new
  // layout.
  height = std::isfinite(height) && height > 0 ? height : 0;
  if (height == minHeight_) return;
  minHeight_ = height;
  updateGeometry();
}

LinearProgressFrame LinearProgressIndicator::frame() const {
  return linearProgressFrame(QSizeF(size()), value_, controller_.value(), layoutDirection(), trackColor_, color_);
}

QSizeF LinearProgressIndicator::measure(const BoxConstraints& constraints) const {
  const BoxConstraints c = constraints.sane();
  // With no width limit there is nothing to fill, so the bar falls back to the minimum width.
  const double w = c.hasBoundedWidth() ? c.maxWidth : c.minWidth;
  return c.constrain(QSizeF(w, minHeight_));
}

void LinearProgressIndicator::paintEvent(QPaintEvent*) {
  QPainter p(this);
  paintLinearProgress(p, frame());
}

void LinearProgressIndicator::dependenciesChanged() { readColors(); }

void LinearProgressIndicator::changeEvent(QEvent* event) {
  // frame() mirrors the pills by layout direction, so a change has to be repainted.
  if (event->type() == QEvent::LayoutDirectionChange) update();
  View::changeEvent(event);
}

// A bar taken off the screen asks for no frames; its loop's time runs on.
void LinearProgressIndicator::showEvent(QShowEvent* event) {
  controller_.ticker().setMuted(false);
  View::showEvent(event);
}

void LinearProgressIndicator::hideEvent(QHideEvent* event) {
  controller_.ticker().setMuted(true);
  View::hideEvent(event);
}

// An explicit track colour wins over the scheme's. The early return avoids a repaint when a theme
// change leaves both colours as they were.
void LinearProgressIndicator::readColors() {
  const ColorSchemePtr scheme = colorScheme(this);
  const Color track = trackColorInput_.value_or(scheme->secondaryContainer);
  const Color color = scheme->primary;
  if (track == trackColor_ && color == color_) return;
  trackColor_ = track;
  color_ = color;
  update();
}

}  // namespace quorvex::ui
