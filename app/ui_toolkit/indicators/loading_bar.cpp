/*
 * Draws a busy strip that grows in, runs two segments along its length and shrinks away. Two
 * controllers drive it: presence_ gives the height and loop_ the phase of the segments, and both
 * request repaints as they tick. setActive starts the growth or the shrinking, and handlePresence
 * stops the loop once the strip is dismissed. frame() combines both values with the cached colour
 * and motion setting, and paintLoadingBar draws the result.
 */
#include "app/ui_toolkit/indicators/loading_bar.h"

#include "app/ui_toolkit/app_shape.h"
#include "app/ui_toolkit/curves.h"
#include "app/ui_toolkit/motion.h"
#include "app/ui_toolkit/theme.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace quorvex::ui {
namespace {

using namespace std::chrono_literals;

// The ends may lie outside 0..1, which lets a segment enter and leave the strip;
// loadingSegmentRect cuts off the excess.
double segmentFraction(double from, double to, const Curve& easing, double u) {
  return from + (to - from) * easing.transform(u);
}

const Cubic& firstSegmentEasing() {
  static const Cubic e(0.65, 0.8, 0.35, 0.95);
  return e;
}

const Cubic& secondSegmentEasing() {
  static const Cubic e(0.15, 0.55, 0.5, 1.0);
  return e;
}

Color loadingAlpha(Color c, double factor) { return c.withAlpha(c.alpha * factor); }

}  // namespace

// The first segment uses phases 0 to 0.6 and the second 0.45 to 1, so they overlap briefly. At v =
// 0.3, u1 is 0.5 and u2 still 0. At v = 0 the segments end at 0, and at v = 1 they start at 1 or
// beyond, so nothing is visible when the loop wraps.
std::array<LoadingSegment, 2> loadingSegments(double v) {
  const double u1 = std::clamp(v / 0.6, 0.0, 1.0);
  const double u2 = std::clamp((v - 0.45) / 0.55, 0.0, 1.0);
  return {LoadingSegment{segmentFraction(-0.35, 1, firstSegmentEasing(), u1),
                         segmentFraction(0, 1.9, firstSegmentEasing(), u1)},
          LoadingSegment{segmentFraction(-2, 1.07, secondSegmentEasing(), u2),
                         segmentFraction(0, 1.08, secondSegmentEasing(), u2)}};
}

QRectF loadingSegmentRect(LoadingSegment segment, double width, double height) {
  const double s = std::clamp(segment.start, 0.0, 1.0) * width;
  const double e = std::clamp(segment.end, 0.0, 1.0) * width;
  // A segment wholly outside collapses here: 1 to 1.9 clamps to 1 and 1.
  if (!(e > s)) return {};
  return QRectF(QPointF(s, 0), QPointF(e, height));
}

LoadingBarFrame loadingBarFrame(double g, double v, double width, Color color, bool reduced) {
  LoadingBarFrame f;
  // The negated comparisons also reject NaN; the frame then keeps its defaults and is not drawn.
  if (!(g > 0) || !(width > 0) || !std::isfinite(width)) return f;
  g = std::min(g, 1.0);
  // Opacity is full from a quarter of the height on: g = 0.1 gives 0.4, and g = 0.25 gives 1.
  const double a = std::min(4 * g, 1.0);
  f.draws = true;
  f.height = kLoadingBarHeight * g;
  f.track = QRectF(0, 0, width, f.height);
  f.trackColor = loadingAlpha(color, 0.2 * a);
  if (reduced) {
    f.pulse = true;
    // The factor goes from 0.3 at v = 0 to 0.8 at v = 0.5 and back to 0.3 at v = 1, so the pulse
    // repeats without a jump.
    f.segmentColor = loadingAlpha(color, a * (0.3 + 0.5 * (0.5 - 0.5 * std::cos(2 * std::numbers::pi * v))));
    return f;
  }
  f.segmentColor = loadingAlpha(color, a);
  for (const LoadingSegment& s : loadingSegments(v)) {
    const QRectF r = loadingSegmentRect(s, width, f.height);
    if (!r.isEmpty()) f.segments.push_back(r);
  }
  return f;
}

void paintLoadingBar(QPainter& painter, const LoadingBarFrame& frame) {
  if (!frame.draws) return;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.fillRect(frame.track, frame.trackColor.toQColor());
  if (frame.pulse) painter.fillRect(frame.track, frame.segmentColor.toQColor());
  painter.setBrush(frame.segmentColor.toQColor());
  for (const QRectF& r : frame.segments)
    painter.drawPath(roundedSuperellipsePath(r, AppRadius::all(frame.height / 2)));
  painter.restore();
}

// A bar created active starts at full presence and does not grow in.
LoadingBar::LoadingBar(bool active, QWidget* parent)
    : View(parent),
      active_(active),
      presence_(this, {.value = active ? 1.0 : 0.0, .duration = 240ms, .reverseDuration = 200ms}),
      loop_(this, {.duration = 1800ms}) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
  presence_.addListener([this] { update(); }, this);
  presence_.addStatusListener([this](AnimationStatus s) { handlePresence(s); }, this);
  loop_.addListener([this] { update(); }, this);
  // With this as the context object, Qt drops the connection when the bar is destroyed.
  QObject::connect(&MotionSettings::instance(), &MotionSettings::changed, this, [this] { refresh(); });
  if (active_) loop_.repeat();
  refresh();
  syncShown();
}

LoadingBar::~LoadingBar() {
  presence_.stop();
  loop_.stop();
}

void LoadingBar::setActive(bool active) {
  if (active == active_) return;
  // Read before the state changes, so that layout is asked for only if the strip starts or stops
  // being gone.
  const bool wasGone = isGone();
  active_ = active;
  if (active_) {
    // A loop still running keeps its phase.
    if (!loop_.isAnimating()) loop_.repeat();
    presence_.forward();
  } else {
    presence_.reverse();
  }
  syncShown();
  if (wasGone != isGone()) updateGeometry();
  update();
}

// A gone strip placed in a parent is hidden: the parent's repaints then
// skip it instead of handing it a paint event it has nothing for.
// A bar hidden by its owner stays so.
void LoadingBar::syncShown() {
  if (!parentWidget()) return;
  if (isGone()) {
    // Returns before the flag is set, so a bar its owner had hidden is not shown when it becomes
    // active again.
    if (isHidden()) return;
    hiddenWhileGone_ = true;
    hide();
  } else if (hiddenWhileGone_) {
    hiddenWhileGone_ = false;
    show();
  }
}

// The curve follows the direction in which the run began. If a reversal half way switched curves
// at the same t, the height would jump.
double LoadingBar::heightValue() const {
  const double t = presence_.value();
  const AnimationStatus dir = curveDirection_.value_or(presence_.status());
  return (dir == AnimationStatus::reverse ? Curves::easeInOut() : Curves::easeOutCubic())->transform(t);
}

LoadingBarFrame LoadingBar::frame() const {
  return loadingBarFrame(heightValue(), loop_.value(), width(), color_, reduced_);
}

QSizeF LoadingBar::measure(const BoxConstraints& constraints) const {
  const BoxConstraints c = constraints.sane();
  if (isGone()) return c.smallest();
  // The full height is claimed even while the strip is still growing, so the ticks need no new
  // layout.
  return c.constrain(QSizeF(c.hasBoundedWidth() ? c.maxWidth : c.minWidth, kLoadingBarHeight));
}

void LoadingBar::paintEvent(QPaintEvent*) {
  if (isGone()) return;
  QPainter p(this);
  paintLoadingBar(p, frame());
}

void LoadingBar::dependenciesChanged() { refresh(); }

// A strip taken off the screen asks for no frames; its animations' time runs on.
void LoadingBar::showEvent(QShowEvent* event) {
  presence_.ticker().setMuted(false);
  loop_.ticker().setMuted(false);
  View::showEvent(event);
}

void LoadingBar::hideEvent(QHideEvent* event) {
  presence_.ticker().setMuted(true);
  loop_.ticker().setMuted(true);
  View::hideEvent(event);
}

void LoadingBar::handlePresence(AnimationStatus status) {
  if (status == AnimationStatus::forward || status == AnimationStatus::reverse) {
    // Only the first direction of a run is kept; a reversal before the end does not replace it.
    // Reaching either end clears it for the next run.
    if (!curveDirection_) curveDirection_ = status;
    return;
  }
  curveDirection_.reset();
  if (status == AnimationStatus::dismissed) {
    // Stopped only after the strip has shrunk away, so the segments keep moving while it closes.
    loop_.stop();
    updateGeometry();
    update();
    syncShown();
  }
}

// Reduced motion changes only what is drawn: the loop keeps running, because the pulse takes its
// phase from it.
void LoadingBar::refresh() {
  const bool reduced = mediaSettingsOf(this).disableAnimations;
  const Color color = colorScheme(this)->primary;
  if (reduced == reduced_ && color == color_) return;
  reduced_ = reduced;
  color_ = color;
  update();
}

}  // namespace quorvex::ui
