/*
 * The control paints a pill and a thumb itself and lays transparent press surfaces with labels
 * over them. Two things animate separately: one controller moves the thumb between two alignments,
 * and each label fades its own weight and colour. setLabels rebuilds the segments, and setChosen
 * then moves the thumb and restyles them. A tap changes nothing here; it only reaches
 * segmentTapped, and the look follows when setChosen is called with the new index.
 */
#include "app/ui_toolkit/values/segmented_control.h"

#include "app/ui_toolkit/app_shape.h"
#include "app/ui_toolkit/color_scheme.h"
#include "app/ui_toolkit/motion.h"
#include "app/ui_toolkit/press_surface.h"
#include "app/ui_toolkit/surface.h"
#include "app/ui_toolkit/surface_level.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/typography.h"
#include "app/ui_toolkit/values/value_geometry.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>

namespace quorvex::ui {

using namespace std::chrono_literals;

// One line, centred and elided; weight and colour fade between the regular
// and the chosen style.
class SegmentLabel : public View {
 public:
  // The fade starts at its end value, so a label built as chosen doesn't animate in. Mouse events
  // pass through to the press surface that holds it.
  SegmentLabel(QString text, bool chosen, QWidget* parent)
      : View(parent), text_(std::move(text)), emphasis_(this, {.value = chosen ? 1.0 : 0.0, .duration = 200ms}) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    emphasis_.addListener([this] { update(); }, this);
  }
  void setChosen(bool chosen, bool animate) {
    if (!animate) {
      emphasis_.setValue(chosen ? 1.0 : 0.0);
    } else if (chosen) {
      emphasis_.forward();
    } else {
      emphasis_.reverse();
    }
  }
  double emphasis() const { return emphasis_.value(); }
  QSizeF measure(const BoxConstraints& c) const override { return c.sane().biggest(); }

 protected:
  void paintEvent(QPaintEvent*) override {
    const ColorSchemePtr s = colorScheme(this);
    const double e = emphasis_.value();
    const TextStyle regular = textStyleOf(this, AppTextStyle::subheadline, false);
    const TextStyle strong = textStyleOf(this, AppTextStyle::subheadline, true);
    TextStyle style = regular;
    const int w0 = regular.fontWeight.value_or(400), w1 = strong.fontWeight.value_or(600);
    // Halfway through the fade, weights 400 and 600 give 500.
    style.fontWeight = static_cast<int>(std::lround(w0 + (w1 - w0) * e));
    QFont font = style.toQFont(mediaSettingsOf(this).textScale);
    QPainter p(this);
    p.setFont(font);
    p.setPen(Color::lerp(s->onSurfaceVariant, s->onPrimary, e).toQColor());
    // Elision is measured with the blended font, since the text's width changes with its weight
    // during the fade.
    const QString shown = QFontMetricsF(font).elidedText(text_, Qt::ElideRight, width());
    p.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, shown);
  }

 private:
  QString text_;
  AnimationController emphasis_;
};

SegmentedControlBase::SegmentedControlBase(QWidget* parent) : View(parent), thumb_(this, {.value = 1.0}) {
  thumb_.addListener([this] { update(); }, this);
}

SegmentedControlBase::~SegmentedControlBase() = default;

// The old surfaces go through deleteLater because the owner may rebuild the control from
// onChanged, while the tapped surface's handler is still running.
void SegmentedControlBase::setLabels(const std::vector<QString>& labels) {
  for (PressSurface* s : segments_) s->deleteLater();
  segments_.clear();
  labels_.clear();
  for (int i = 0; i < static_cast<int>(labels.size()); ++i) {
    auto* surface = new PressSurface(this);
    surface->setColor(kTransparent);
    surface->setShape(AppShape::all(1000));
    surface->setSide(BorderSide::none());
    surface->setHoverTint(true);
    surface->setChildFills(true);
    surface->setPadding(QMarginsF());
    surface->setMinimum(BoxConstraints{});
    surface->setTapTarget(QSizeF());
    auto* label = new SegmentLabel(labels[i], chosen_ == i, nullptr);
    surface->setChild(label);
    surface->show();
    segments_.push_back(surface);
    labels_.push_back(label);
  }
  // An index past the new end is dropped, so the next setChosen places the thumb at once instead
  // of gliding from a segment that is gone.
  if (chosen_ && *chosen_ >= count()) chosen_.reset();
  restyleSegments();
  layoutSegments();
}

// With no index the thumb disappears, and the next choice appears in place. Choosing the same
// target again leaves a running glide alone.
void SegmentedControlBase::setChosen(std::optional<int> index) {
  const std::optional<int> before = chosen_;
  chosen_ = index;
  if (index) {
    const double target = segmentAlignment(*index, count());
    if (!before) {
      // A thumb that appears starts where it belongs.
      from_ = to_ = target;
      thumb_.setValue(1.0);
    } else if (target != to_) {
      // The shown position must be read before to_ and the controller change. A glide from -1 to 1
      // that is a quarter done shows -0.5, and the new glide starts there.
      from_ = shownAlignment();
      to_ = target;
      // Back to 0 before animating: at 1 the thumb would already show at its new target.
      thumb_.setValue(0.0);
      thumb_.animateTo(1.0, motionDuration(this, 250ms), Curves::easeOutCubic());
    }
  }
  restyleSegments();
  update();
}

double SegmentedControlBase::shownAlignment() const { return from_ + (to_ - from_) * thumb_.value(); }

// Each handler captures its index, which stays right because setLabels replaces all surfaces
// together.
void SegmentedControlBase::restyleSegments() {
  const bool shown = isVisible();
  for (int i = 0; i < count(); ++i) {
    const bool chosen = chosen_ == i;
    PressSurface* s = segments_[i];
    s->setLook(chosen ? PressLook::none : PressLook::ink);
    s->setRingStandsOff(chosen);
    s->setSelected(chosen);
    if (chosen) {
      s->setOnPressed([] {});  // stays focusable and undimmed
    } else {
      s->setOnPressed([this, i] { segmentTapped(i); });
    }
    labels_[i]->setChosen(chosen, shown);  // nothing animates before it shows
  }
}

double SegmentedControlBase::labelEmphasis(int index) const { return labels_.at(index)->emphasis(); }

// Uses the same inset as layoutSegments, so the thumb lines up with the chosen segment, also in
// the middle of a glide.
std::optional<QRectF> SegmentedControlBase::thumbRect() const {
  if (!chosen_) return std::nullopt;
  const QRectF inner = QRectF(rect()).adjusted(kPadding, kPadding, -kPadding, -kPadding);
  return segmentThumbRect(inner, count(), shownAlignment(), isRightToLeft());
}

void SegmentedControlBase::layoutSegments() {
  if (segments_.empty()) return;
  const QRectF inner = QRectF(rect()).adjusted(kPadding, kPadding, -kPadding, -kPadding);
  const double w = inner.width() / count();
  // At width 308 the inner width is 300, so three segments get 100 each; in right-to-left, segment
  // 0 takes slot 2 and starts at 204.
  for (int i = 0; i < count(); ++i) {
    // Segment i sits at the start side: on the right in right-to-left.
    const int slot = isRightToLeft() ? count() - 1 - i : i;
    const QRectF r(inner.left() + slot * w, inner.top(), w, inner.height());
    // Rounding outwards leaves no gap between segments of fractional width; neighbours may overlap
    // by a pixel instead.
    segments_[i]->setGeometry(r.toAlignedRect());
  }
}

// Fills a bounded width; without a bound it asks for 80 per segment, so three segments want 240.
QSizeF SegmentedControlBase::measure(const BoxConstraints& constraints) const {
  const BoxConstraints c = constraints.sane();
  return {c.hasBoundedWidth() ? c.maxWidth : c.constrainWidth(count() * 80.0), c.constrainHeight(kHeight)};
}

void SegmentedControlBase::layoutChildren() { layoutSegments(); }

void SegmentedControlBase::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LayoutDirectionChange) layoutSegments();
  View::changeEvent(event);
}

void SegmentedControlBase::dependenciesChanged() {
  layoutSegments();
  update();
}

// Children paint after their parent, so the thumb drawn here lies under the labels and shows
// through the transparent surfaces.
void SegmentedControlBase::paintEvent(QPaintEvent*) {
  const ColorSchemePtr s = colorScheme(this);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const RoundedSuperellipseBorder pill = AppShape::all(1000);
  p.fillPath(pill.outerPath(QRectF(rect())), colorOf(raisedSurfaceLevel(this), *s).toQColor());
  if (const auto thumb = thumbRect()) p.fillPath(pill.outerPath(*thumb), s->primary.toQColor());
}

}  // namespace quorvex::ui
