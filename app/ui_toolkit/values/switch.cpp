/*
 * Shows an on/off value that belongs to its owner and turns taps, drags, keys and the
 * accessibility action into requests for the opposite value. Those inputs end in flip(), which
 * calls onChanged_; after construction value_ changes only in setValue(), when the owner answers.
 * The look comes from two animations, toggle_ for the thumb's travel and pressController_ for its
 * swelling, whose listeners place the glass lens and repaint. A non-null onChanged_ is what
 * enables the control, so applyEnabled() connects or clears the gesture callbacks whenever it is
 * set.
 */
#include "app/ui_toolkit/values/switch.h"

#include "app/ui_toolkit/app_shape.h"
#include "app/ui_toolkit/box_shadow.h"
#include "app/ui_toolkit/glass/liquid_glass_style.h"
#include "app/ui_toolkit/glass/liquid_glass_views.h"
#include "app/ui_toolkit/color_scheme.h"
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/gesture_binding.h"
#include "app/ui_toolkit/gesture_recognizers.h"
#include "app/ui_toolkit/motion.h"
#include "app/ui_toolkit/surface.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/values/value_accessibility.h"
#include "app/ui_toolkit/values/value_geometry.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPointer>

#include <cmath>

namespace quorvex::ui {

using namespace std::chrono_literals;

namespace {

// The last control value, 1.275, lies above 1, so the curve passes its end and comes back; that is
// the thumb's overshoot.
const CurvePtr& easeOutBack() {
  static const CurvePtr c = std::make_shared<Cubic>(0.175, 0.885, 0.32, 1.275);
  return c;
}

// Taps count only on the track and thumb; drags anywhere in the box.
class SwitchTap : public TapGestureRecognizer {
 public:
  std::function<bool(QPointF)> accepts;
  // applyEnabled() clears onTap when the switch is disabled, so a disabled switch never enters the
  // contest for a pointer.
  bool isPointerAllowed(const PointerEvent& down) const override {
    return onTap != nullptr && accepts && accepts(down.position) && TapGestureRecognizer::isPointerAllowed(down);
  }
};

class SwitchDrag : public HorizontalDragGestureRecognizer {
 public:
  bool isPointerAllowed(const PointerEvent& down) const override {
    return onStart != nullptr && HorizontalDragGestureRecognizer::isPointerAllowed(down);
  }
};

}  // namespace

// The thumb's fill inside the lens.
class SwitchLensFill : public View {
 public:
  using View::View;
  void setFill(Color c) {
    if (c == fill_) return;
    fill_ = c;
    update();
  }
  Color fill() const { return fill_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(AppShape::all(1000).outerPath(QRectF(rect())), fill_.toQColor());
  }

 private:
  Color fill_;
};

// toggle_ starts at the end that matches the value, so a new switch does not slide into place.
// tap_ and drag_ must be set before applyEnabled(), which writes through both.
Switch::Switch(bool value, QWidget* parent)
    : View(parent),
      value_(value),
      toggle_(this, {.value = value ? 1.0 : 0.0, .duration = 300ms}),
      pressController_(this, {.duration = 150ms}) {
  installValueAccessibility();
  auto* detector = new GestureDetector(this);
  auto& tap = detector->add<SwitchTap>();
  tap.accepts = [this](QPointF global) { return onShapes(mapFromGlobal(global)); };
  tap_ = &tap;
  drag_ = &detector->add<SwitchDrag>();
  GestureBinding::instance().installEventFilter();
  toggle_.addListener([this] {
    syncLens();
    update();
  }, this);
  pressController_.addListener([this] {
    syncLens();
    update();
  }, this);
  // Without a media scope above, the process-wide switch decides.
  QObject::connect(&MotionSettings::instance(), &MotionSettings::changed, this, [this] { applyDurations(); });
  applyDurations();
  applyEnabled();
}

// A pending lift timer must not outlive the switch, as its callback uses members.
Switch::~Switch() { cancelLift(); }

void Switch::setOnChanged(std::function<void(bool)> onChanged) {
  onChanged_ = std::move(onChanged);
  applyEnabled();
}

void Switch::setSemanticLabel(const QString& label) { semanticLabel_ = label; }

// The callbacks capture only this and read onChanged_ when they run, so an owner may swap one
// callback for another between gestures.
void Switch::applyEnabled() {
  if (switchEnabled()) {
    tap_->onTapDown = [this](QPointF) { handlePress(); };
    tap_->onTap = [this] { handleRelease(); };
    tap_->onTapCancel = [this] { handleCancel(); };
    drag_->onStart = [this](QPointF) { handleDragStart(); };
    drag_->onUpdate = [this](const DragUpdateDetails& d) { handleDrag(d.primaryDelta); };
    drag_->onEnd = [this](const DragEndDetails&) { handleRelease(); };
    drag_->onCancel = [this] { handleCancel(); };
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
  } else {
    tap_->onTapDown = nullptr;
    tap_->onTap = nullptr;
    tap_->onTapCancel = nullptr;
    drag_->onStart = nullptr;
    drag_->onUpdate = nullptr;
    drag_->onEnd = nullptr;
    drag_->onCancel = nullptr;
    unsetCursor();
    setFocusPolicy(Qt::NoFocus);
    if (hasFocus()) clearFocus();
    // The recognizer's callbacks are already gone here, so nothing else would end a running drag;
    // this clears dragging_ and slides the thumb back to value_.
    if (dragging_) handleCancel();
  }
  update();
}

void Switch::applyDurations() {
  toggle_.setDuration(motionDuration(this, 300ms));
  pressController_.setDuration(motionDuration(this, 150ms));
}

void Switch::dependenciesChanged() {
  applyDurations();
  syncLens();
  update();
}

void Switch::resizeEvent(QResizeEvent* event) {
  View::resizeEvent(event);
  syncLens();
}

Color Switch::lensFill() const { return lensFill_ ? lensFill_->fill() : Color{}; }

// The lens is a child widget and does not follow the painted thumb by itself, so each animation
// tick, resize and scope change comes through here. It is built at the first press under glass and
// afterwards only hidden and shown.
void Switch::syncLens() {
  const double p = switchEnabled() ? press() : 0.0;
  // Asked every time, so a scope that switches glass on or off reaches us.
  const bool glass = LiquidGlassScope::of(this) && p > 0;
  if (!glass) {
    if (lens_) lens_->hide();
    return;
  }
  const ColorSchemePtr scheme = colorScheme(this);
  const SwitchColors colors = switchColors(*scheme, toggle_.value(), true);
  if (!lens_) {
    lens_ = new LiquidGlass(this);
    lensFill_ = new SwitchLensFill;
    lens_->setChild(lensFill_);
    lens_->setPressed(false);
    // The gesture stays the switch's.
    lens_->setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  lens_->setGeometry(thumbRect().toAlignedRect());
  lens_->setGlassStyle(LiquidGlassStyle::lens(*scheme).scale(p));
  lens_->setShadows({BoxShadow{scheme->shadow.withAlpha(0.2 * p), QPointF(0, 2), 6}});
  // The solid fill fades as the glass grows: at p = 0.25 it keeps 75% of its alpha, and at p = 1
  // only the lens is left.
  lensFill_->setFill(colors.thumb.withAlpha(colors.thumb.alpha * (1 - p)));
  lens_->show();
}

// The result may leave 0..1 because of the overshoot. Going back needs the flipped curve: the
// plain one, read from 1 down to 0, would first push the thumb beyond the on end.
double Switch::position() const {
  const double t = toggle_.value();
  if (linear_) return t;
  if (toggle_.status() == AnimationStatus::reverse) return Curve::flipped(easeOutBack())->transform(t);
  return easeOutBack()->transform(t);
}

double Switch::press() const { return Curves::easeOutCubic()->transform(pressController_.value()); }

void Switch::setValue(bool value) {
  if (value == value_) return;
  value_ = value;
  // After a drag the position stays linear until a new value arrives with the toggle at rest at an
  // end. Changing to the curve halfway would make the thumb jump.
  if (!toggle_.isAnimating() && (toggle_.value() <= 0 || toggle_.value() >= 1)) linear_ = false;
  const double d = toggle_.value() - (value ? 1.0 : 0.0);
  // Only a long way is worth a lift. A tapped flip starts a full 1.0 away and lifts; a drag let go
  // at 0.7 and accepted has 0.3 left and just slides on.
  if (std::abs(d) > 0.5 && switchEnabled()) liftAcross();
  settle();
}

void Switch::settle() {
  if (value_) {
    toggle_.forward();
  } else {
    toggle_.reverse();
  }
}

void Switch::cancelLift() {
  if (liftTimer_ != 0) FrameScheduler::instance().cancelTimer(liftTimer_);
  liftTimer_ = 0;
}

void Switch::handlePress() {
  // A timer left from an earlier lift would otherwise let go of a thumb that is held again.
  cancelLift();
  pressController_.forward();
}

// Imitates a short press while the thumb travels. handlePress() drops the former timer first, so
// at most one is pending. With unchanged durations the thumb swells for 150 ms, stays 50 ms, then
// shrinks.
void Switch::liftAcross() {
  handlePress();
  liftTimer_ = FrameScheduler::instance().startTimer(
      motionDuration(this, 200ms),
      [this] {
        liftTimer_ = 0;
        pressController_.reverse();
      },
      this);
}

void Switch::flip() {
  // Called through a copy, since the owner may replace onChanged_ or delete the switch during the
  // call.
  const auto call = onChanged_;
  if (call) call(!value_);
}

void Switch::requestFlip() {
  if (switchEnabled()) flip();
}

void Switch::handleDragStart() {
  handlePress();
  dragging_ = true;
  linear_ = true;
}

void Switch::handleDrag(double delta) {
  if (!std::isfinite(delta)) return;  // a broken event keeps the toggle
  if (isRightToLeft()) delta = -delta;
  // 20 is the way of the thumb's centre, track width 52 less height 32, so the thumb keeps up with
  // the finger: 5 pixels move the toggle by 0.25.
  toggle_.setValue(std::clamp(toggle_.value() + delta / 20.0, 0.0, 1.0));
}

void Switch::handleRelease() {
  // The owner's answer to the flip may take this switch away with its
  // rebuild; nothing of it is touched after that.
  QPointer<Switch> self(this);
  if (!dragging_) {
    flip();
    // The lift plays even if the owner kept the old value.
    if (self) liftAcross();
    return;
  }
  pressController_.reverse();
  // Cleared before flip(), because an owner that answers by disabling the switch would otherwise
  // make applyEnabled() cancel a drag that is already over.
  dragging_ = false;
  const bool on = toggle_.value() >= 0.5;
  // Released on the side it came from: the thumb slides back and the owner is not asked. Exactly
  // 0.5 counts as on.
  if (on == value_) {
    settle();
    return;
  }
  flip();
  if (!self) return;
  // The owner answers by rebuilding; settle to whatever it chose.
  FrameScheduler::instance().addPostFrameCallback([this](Duration) { settle(); }, this);
}

// Ends a press without a request to the owner; only a drag has moved the thumb, so only then is
// there something to settle.
void Switch::handleCancel() {
  pressController_.reverse();
  if (dragging_) {
    dragging_ = false;
    settle();
  }
}

QRectF Switch::trackRect() const { return switchTrackRect(QSizeF(size())); }

QRectF Switch::thumbRect() const {
  // The size follows the raw toggle while the centre follows the eased position, so the overshoot
  // moves the thumb but does not distort it.
  const QSizeF s = switchThumbSize(toggle_.value(), press());
  const QPointF c = switchThumbCentre(trackRect(), position(), isRightToLeft());
  return {c.x() - s.width() / 2, c.y() - s.height() / 2, s.width(), s.height()};
}

bool Switch::onShapes(QPointF local) const {
  const QRectF track = trackRect();
  if (AppShape::all(1000).outerPath(track).contains(local)) return true;
  // Tested apart from the track because a held thumb, 40 high, stands out of the 32 high track.
  const QRectF thumb = thumbRect();
  return AppShape::all(1000).outerPath(thumb).contains(local);
}

QSizeF Switch::measure(const BoxConstraints& constraints) const {
  const ThemePtr theme = Theme::peek(this);
  // Without a theme the larger 48 applies. The width of 60 leaves 4 pixels beside the track, just
  // enough for a fully pressed resting thumb: its centre is 20 from the edge and it is 40 wide.
  const double h = theme && theme->tapTargetSize() == TapTargetSize::shrinkWrap ? 40 : 48;
  return constraints.sane().constrain(QSizeF(60, h));
}

void Switch::paintEvent(QPaintEvent*) {
  const ColorSchemePtr scheme = colorScheme(this);
  const bool enabled = switchEnabled();
  const double t = toggle_.value();
  const SwitchColors colors = switchColors(*scheme, t, enabled);
  const double p = enabled ? press() : 0.0;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF track = trackRect();
  const RoundedSuperellipseBorder pill = AppShape::all(1000);
  const QPainterPath trackPath = pill.outerPath(track);
  painter.fillPath(trackPath, colors.track.toQColor());
  const QPainterPath thumbPath = pill.outerPath(thumbRect());
  // With glass the lens child paints the thumb, its fill and its shadow.
  if (!(lens_ && lens_->isVisibleTo(this))) {
    if (p > 0) {
      paintBlurredShape(painter, thumbPath, BoxShadow{scheme->shadow.withAlpha(0.2 * p), QPointF(0, 2), 6});
    }
    painter.fillPath(thumbPath, switchPressedThumb(colors.thumb, p).toQColor());
  }
  if (focusHighlight_ && enabled) {
    const BorderSide ring = focusRingSide(*scheme, true);
    QPen pen(ring.color.toQColor(), ring.width);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(pill.outerPath(track.adjusted(-2, -2, 2, 2)));
  }
}

void Switch::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  // Auto-repeat is left out so that a held key flips once.
  if (switchEnabled() && !event->isAutoRepeat() &&
      (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space || key == Qt::Key_Select)) {
    // Accepted before flip(), and nothing is touched after it, as the owner may delete this switch
    // in its answer.
    event->accept();
    flip();
    return;
  }
  View::keyPressEvent(event);
}

void Switch::focusInEvent(QFocusEvent* event) {
  // Only keyboard focus shows the highlight.
  focusHighlight_ = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
  update();
  View::focusInEvent(event);
}

void Switch::focusOutEvent(QFocusEvent* event) {
  focusHighlight_ = false;
  update();
  View::focusOutEvent(event);
}

void Switch::mousePressEvent(QMouseEvent* event) {
  if (switchEnabled()) {
    // Accepting keeps Qt from passing the press on to the parent; the flip itself comes from the
    // recognizers.
    event->accept();
  } else {
    View::mousePressEvent(event);
  }
}

void Switch::mouseReleaseEvent(QMouseEvent* event) {
  if (switchEnabled()) {
    event->accept();
  } else {
    View::mouseReleaseEvent(event);
  }
}

}  // namespace quorvex::ui
