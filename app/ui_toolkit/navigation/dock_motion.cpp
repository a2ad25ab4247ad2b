/*
 * Turns pointer, hover and configuration calls into new targets for a set of springs, whose
 * current values the pill's painter reads. A press goes from pointerDown to press, moves go
 * through slide, and pointerUp or pointerCancel reach end, where fling may shift the choice before
 * release settles it. The springs feed back through listeners: each one reports a change, and the
 * lens and lift springs also decide when the lifted lens may lower. activePointer_ marks a held
 * pointer and activeIndex_ the slot it would pick. The pill size has to be set before positions
 * are converted.
 */
#include "app/ui_toolkit/navigation/dock_motion.h"

#include <algorithm>
#include <cmath>

namespace quorvex::ui {

DockMotion::DockMotion(QObject* parent) : QObject(parent) {
  auto make = [this](double rest = 0.001) {
    auto s = std::make_unique<Spring>(this, 0.0, rest);
    s->addListener([this] { changed(); }, this);
    return s;
  };
  lens_ = make();
  lift_ = make();
  jelly_ = make(0.003);
  swell_ = make();
  stretch_ = make();
  hover_ = make();
  hoverShow_ = make();
  glow_ = make();
  glowSpread_ = make();
  // Lowering needs both a nearly full lift and an arrived lens, and either can come last, so both
  // springs run the check.
  lens_->addListener([this] { wobble(); dropLift(); }, this);
  lift_->addListener([this] { dropLift(); noteLift(); }, this);
  glow_->addListener([this] { shine(); }, this);
  glowSpread_->addListener([this] { shine(); }, this);
}

DockMotion::~DockMotion() = default;

// The raw index is kept beside the clamped one: with 3 slots and index 7 the lens rests on the
// last slot, yet a release there still calls onSelected, because release compares with 7.
int DockMotion::clampedSelectedIndex() const { return std::clamp(selectedIndex_, 0, dock::lastIndex(count_)); }

// The 8 is the inner box's inset of 4 on both sides, so it must agree with the inset the painter
// uses.
DockLayout DockMotion::layout() const { return dock::dockLayout(pillSize_.width() - 8, count_); }

void DockMotion::configure(int count, int selectedIndex, bool rightToLeft) {
  count_ = std::max(0, count);
  selectedIndex_ = selectedIndex;
  rtl_ = rightToLeft;
  while (parallax_.size() > static_cast<std::size_t>(count_)) parallax_.pop_back();
  while (parallax_.size() < static_cast<std::size_t>(count_)) {
    auto s = std::make_unique<Spring>(this, 0.0);
    s->addListener([this] { changed(); }, this);
    parallax_.push_back(std::move(s));
  }
  if (!configured_) {
    configured_ = true;
    // The first configuration places the lens without motion; later ones let it travel from where
    // it is.
    lens_->jumpTo(clampedSelectedIndex());
    return;
  }
  leanContent();
  // During a press the lens belongs to the pointer, so a new selection must not pull it away.
  if (!activeIndex_ && lens_->destination() != lensRest()) lens_->springTo(travelSpring(), lensRest());
}

double DockMotion::positionOf(QPointF p) const {
  // Slots count from the start edge. Right to left in a pill 300 wide, x = 40 becomes 260.
  const double x = rtl_ ? pillSize_.width() - p.x() : p.x();
  return dock::positionAt(x, layout(), count_);
}

double DockMotion::lensRest() const {
  if (hoverPosition_ && hoverAt_ && dock::indexAt(*hoverAt_, count_) == clampedSelectedIndex())
    return dock::leanAt(*hoverAt_, count_);
  return clampedSelectedIndex();
}

void DockMotion::pointerDown(const PointerEvent& event, QPointF local) {
  if (activePointer_ || !(event.buttons & Qt::LeftButton)) return;
  activePointer_ = event.pointer;
  tracker_.emplace();
  tracker_->addPosition(event.timeStamp, local);
  // The hover pill fades for the press, but hoverPosition_ stays set so that end can bring it
  // back.
  hoverShow_->springTo(fadeSpring(), 0);
  hoverAt_.reset();
  leanContent();
  swell_->springTo(pressSpring(), 1);
  lastPointer_ = local;
  glowSpread_->jumpTo(0);
  glow_->springTo(glowInSpring(), 1);
  press(local);
}

void DockMotion::press(QPointF p) {
  // With no slots activeIndex_ stays empty, which makes slide, fling and release return at once.
  if (count_ == 0) return;
  activeIndex_ = dock::indexAt(positionOf(p), count_);
  pressStartX_ = p.x();
  sliding_ = false;
  // A lowering still owed to the previous release would otherwise drop the lens under the new
  // press.
  dropPending_ = false;
  lift_->springTo(liftSpring(), 1);
  lens_->springTo(travelSpring(), *activeIndex_);
}

void DockMotion::pointerMove(const PointerEvent& event, QPointF local) {
  if (!activePointer_ || *activePointer_ != event.pointer) return;
  if (tracker_) tracker_->addPosition(event.timeStamp, local);
  lastPointer_ = local;
  shine();
  slide(local);
}

void DockMotion::slide(QPointF p) {
  if (!activeIndex_) return;
  if (!sliding_) {
    // Once passed, the threshold is not tested again: moving back near the start still counts as
    // sliding until the release.
    if (std::abs(p.x() - pressStartX_) < dock::kSlideThreshold) return;
    sliding_ = true;
  }
  const double shortest = std::min(pillSize_.width(), pillSize_.height());
  // This is the distance outside the pill, signed: with a width of 300, x = 312 gives 12, x = -12
  // gives -12, and inside it is 0.
  const double over = p.x() - std::clamp(p.x(), 0.0, std::max(0.0, pillSize_.width()));
  stretch_->springTo(trackSpring(), ui::rubberBand(over, 0.21875 * shortest));
  const double c = positionOf(p);
  lens_->springTo(followSpring(), c);
  const int i = dock::indexAt(c, count_);
  if (i != *activeIndex_) {
    if (onSelectionClick) onSelectionClick();
    activeIndex_ = i;
  }
}

void DockMotion::pointerUp(const PointerEvent& event, QPointF local) {
  if (!activePointer_ || *activePointer_ != event.pointer) return;
  end(event, local, true);
}

void DockMotion::pointerCancel(const PointerEvent& event, QPointF local) {
  if (!activePointer_ || *activePointer_ != event.pointer) return;
  end(event, local, false);
}

void DockMotion::end(const PointerEvent& event, QPointF local, bool commit) {
  // Cleared first, because dropLift, showHover and settleSwell do nothing while a pointer is held.
  activePointer_.reset();
  std::optional<VelocityTracker> tracker = std::move(tracker_);
  // A moved-from optional still holds a value, so it is emptied explicitly.
  tracker_.reset();
  if (commit && tracker) fling(tracker->velocity().x());
  QPointer<DockMotion> self(this);
  release(commit);
  if (!self) return;  // the host may drop the dock from onSelected
  glow_->springTo(glowOutSpring(), 0);
  glowSpread_->springTo(glowOutSpring(), 1);
  stretch_->springTo(pressSpring(), 0);
  if (hoverPosition_ && event.kind != PointerDeviceKind::touch) {
    hoverPosition_ = local;
    showHover();
  }
  settleSwell(pressSpring());
}

void DockMotion::fling(double v) {
  const DockLayout l = layout();
  if (!sliding_ || !activeIndex_ || !(l.pitch > 0) || !std::isfinite(v)) return;
  const double d = rtl_ ? -1 : 1;
  // Projects the lens a tenth of its speed ahead. With destination 1.2, pitch 80 and v = 1600 the
  // sum is 1.2 + 2, rounded to 3; from active slot 1 the clamp then allows only 2. The finite
  // check above matters because an infinite value has no defined conversion to int.
  const int projected = static_cast<int>(std::round(lens_->destination() + v / l.pitch * d * 0.1));
  const int clamped = std::clamp(std::clamp(projected, *activeIndex_ - 1, *activeIndex_ + 1), 0, dock::lastIndex(count_));
  if (clamped != *activeIndex_) {
    if (onSelectionClick) onSelectionClick();
    activeIndex_ = clamped;
  }
}

void DockMotion::release(bool commit) {
  if (!activeIndex_) return;
  const int i = *activeIndex_;
  activeIndex_.reset();
  sliding_ = false;
  dropPending_ = true;
  lens_->springTo(travelSpring(), commit ? i : clampedSelectedIndex());
  // The lens may already be at rest on its slot, so the check cannot wait for a spring to move.
  dropLift();
  if (commit && i != selectedIndex_ && onSelected) onSelected(i);
}

// Lowers the lens only after it was almost fully lifted and lies within 0.04 slots of its target,
// so even a quick tap shows the whole lift.
void DockMotion::dropLift() {
  if (!dropPending_ || activePointer_) return;
  if (lift_->value() < 0.975) return;
  if (std::abs(lens_->destination() - lens_->value()) > 0.04) return;
  dropPending_ = false;
  lift_->springTo(liftSpring(), 0);
}

void DockMotion::noteLift() {
  const bool lifted = lift_->value() > 0;
  if (lifted == lifted_) return;
  lifted_ = lifted;
  if (onLiftedChanged) onLiftedChanged();
}

void DockMotion::wobble() {
  const double v = lens_->velocity();
  const double a = lens_->acceleration();
  const double sign = v > 0 ? 1 : (v < 0 ? -1 : 0);
  // Positive only when the acceleration opposes the motion. At v = 3 and a = 0 the target is about
  // 0.152; braking with a = -25 brings it down to about 0.038, and at rest it is 0.
  const double brake = std::max(0.0, -a * sign);
  const double target = std::tanh(std::abs(v) / 3) * 0.2 - std::tanh(brake / 25) * 0.15;
  if (jelly_->destination() != target) jelly_->springTo(jellySpring(), target);
}

void DockMotion::shine() {
  const double spread = glowSpread_->value();
  const double g = glow_->value();
  glowRecord_ = LiquidGlassGlow{lastPointer_, (3 * spread + 1) * 28, 0.06 * g * g, 0.7};
}

void DockMotion::hover(PointerDeviceKind kind, QPointF local) {
  if (kind == PointerDeviceKind::touch) return;
  hoverPosition_ = local;
  showHover();
  settleSwell(settleSpring());
}

void DockMotion::showHover() {
  if (!hoverPosition_ || activePointer_ || count_ == 0) return;
  const double a = positionOf(*hoverPosition_);
  const double b = dock::leanAt(a, count_);
  hoverAt_ = a;
  leanContent();
  // A hover pill that is still visible glides to the new spot; an invisible one jumps, so that it
  // fades in there. The test must precede the fade-in, which changes the destination.
  if (hoverShow_->destination() != 0 || hoverShow_->value() != 0)
    hover_->springTo(hoverSpring(), b);
  else
    hover_->jumpTo(b);
  hoverShow_->springTo(fadeSpring(), 1);
  leanLens();
}

void DockMotion::leanLens() {
  if (activeIndex_) return;
  // After a release on another slot the lens waits there for the host's answer, and hovering must
  // not call it back.
  if (dock::indexAt(lens_->destination(), count_) != clampedSelectedIndex()) return;
  const double rest = lensRest();
  if (lens_->destination() != rest) lens_->springTo(hoverSpring(), rest);
}

void DockMotion::exit() {
  hoverPosition_.reset();
  hoverShow_->springTo(fadeSpring(), 0);
  hoverAt_.reset();
  leanContent();
  leanLens();
  settleSwell(settleSpring());
}

void DockMotion::settleSwell(const SpringDescription& spring) {
  const double target = hoverPosition_ ? 0.4 : 0.0;
  if (!activePointer_ && swell_->destination() != target) swell_->springTo(spring, target);
}

void DockMotion::leanContent() {
  for (std::size_t i = 0; i < parallax_.size(); ++i) {
    const double a = hoverAt_ ? *hoverAt_ - static_cast<double>(i) : 0.0;
    // Only content within half a slot of the pointer leans: an offset of 0.3 gives 0.03, while 0.7
    // gives 0.
    const double target = (a != 0 && std::abs(a) > 0.5) ? 0.0 : a * 0.1;
    if (parallax_[i]->destination() != target) parallax_[i]->springTo(hoverSpring(), target);
  }
}

QRectF DockMotion::lensRectInInner() const {
  const DockLayout l = layout();
  const double innerHeight = pillSize_.height() - 8;
  return dock::lensRect(innerHeight, lift_->value(), l.pitch, lens_->value(), jelly_->value(), l.lensWidth)
      .translated(l.leadingInset, 0);
}

void DockMotion::changed() {
  if (onChanged) onChanged();
}

}  // namespace quorvex::ui
