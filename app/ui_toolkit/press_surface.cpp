/*
 * Turns pointer, key and accessibility input into presses of a themed card and animates its look.
 * Setters for look and layout store a value and call rebuild(), which pushes the whole state down
 * to CardSurface and lets moveLook() start a transition when colours or border changed. A pointer
 * goes through handlePointerDown() to the tap recogniser, whose callbacks show, release or cancel
 * the press. Those paths share press_, a controller made on the first press that runs from 0 (at
 * rest) to 1 (fully pressed), while tell() mirrors the states to an optional
 * InteractionStatesController.
 */
#include "app/ui_toolkit/press_surface.h"

#include "app/ui_toolkit/animation_controller.h"
#include "app/ui_toolkit/focus_moved_by_key.h"
#include "app/ui_toolkit/gesture_recognizers.h"
#include "app/ui_toolkit/motion.h"
#include "app/ui_toolkit/press_sparkles.h"
#include "app/ui_toolkit/surface.h"
#include "app/ui_toolkit/theme.h"

#include <QAbstractScrollArea>
#include <QKeyEvent>
#include <QScrollBar>

namespace quorvex::ui {

using namespace std::chrono_literals;

// Stays silent when nothing changes, so callers may report the same state repeatedly without
// waking the listeners.
void InteractionStatesController::update(InteractionState state, bool on) {
  const bool had = has(state);
  if (had == on) return;
  if (on) {
    states_.insert(state);
  } else {
    states_.erase(state);
  }
  notifyListeners();
}

class IconStyleScope : public Scope<IconStyle> {
 public:
  using Scope<IconStyle>::Scope;
};

IconStyle iconStyleOf(QWidget* context) {
  const auto s = Scope<IconStyle>::of(context);
  return s ? *s : IconStyle{};
}

// Looks at ancestors, not at the widget itself; null gives false. An area whose content fits has
// equal scroll bar limits and does not count, but the walk goes on, since an area further out may
// still scroll.
bool inScrollableThatCanScroll(const QWidget* widget) {
  for (const QWidget* w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget()) {
    const auto* area = qobject_cast<const QAbstractScrollArea*>(w);
    if (!area) continue;
    const QScrollBar* v = area->verticalScrollBar();
    const QScrollBar* h = area->horizontalScrollBar();
    if ((v && v->maximum() > v->minimum()) || (h && h->maximum() > h->minimum())) return true;
  }
  return false;
}

// The tap recogniser of a press surface: a tap, plus word of the arena
// rejecting the pointer it was tracking.
class PressTapRecognizer : public TapGestureRecognizer {
 public:
  std::function<void()> onRejected;
  void rejectGesture(int pointer) override {
    // Read before the reset and before the base class handles the rejection. The callback then
    // runs last, when the recogniser has finished its own work.
    const bool primary = tracking_ && *tracking_ == pointer;
    if (primary) tracking_.reset();
    TapGestureRecognizer::rejectGesture(pointer);
    if (primary && onRejected) onRejected();
  }
  void acceptGesture(int pointer) override {
    // An accepted pointer is no longer tracked, so a later rejection of it does not reach
    // onRejected.
    if (tracking_ && *tracking_ == pointer) tracking_.reset();
    TapGestureRecognizer::acceptGesture(pointer);
  }

 protected:
  void addAllowedPointer(const PointerEvent& down) override {
    // The first pointer is kept; one that joins while it is tracked can be rejected without
    // cancelling the press.
    if (!tracking_) tracking_ = down.pointer;
    TapGestureRecognizer::addAllowedPointer(down);
  }

 private:
  std::optional<int> tracking_;
};

namespace {

// Shared by the transition given to CardSurface and by the blends computed here, so that fill,
// border and content colour move in step.
const CurvePtr& pressLookCurve() {
  static const CurvePtr curve = Curves::fastOutSlowIn();
  return curve;
}

}  // namespace

PressSurface::PressSurface(QWidget* parent) : CardSurface(parent), sparkles_(std::make_unique<PressSparkles>()) {
  tap_ = std::make_unique<PressTapRecognizer>();
  tap_->onTapDown = [this](QPointF at) { handleTapDown(at); };
  tap_->onTap = [this] { handleTap(); };
  tap_->onRejected = [this] { cancelPress(); };
  onActivate = [this] { activate(); };
  onPointerEnd = [this](const PointerEvent& e) { handlePointerEnd(e); };
  setSparkles(sparkles_.get());
  rebuild();
}

PressSurface::~PressSurface() {
  cancelPressTimer();
  stopWatchingKeys();
  // Cleared first, so that a rejection raised while disposing cannot call cancelPress() on a
  // surface being destroyed.
  tap_->onRejected = nullptr;
  tap_->dispose();
  // The members go before the CardSurface base does, so the base has to let go of its pointers to
  // them here.
  setSparkles(nullptr);
  setPressed(nullptr);
  setTransition(nullptr);
}

// ---- properties ----

void PressSurface::setColor(Color color) {
  color_ = color;
  rebuild();
}
void PressSurface::jumpColor(Color color) {
  color_ = color;
  // Raised for this one rebuild: moveLook() then takes the new look without blending and ends a
  // transition under way.
  jumpLook_ = true;
  rebuild();
  jumpLook_ = false;
}
void PressSurface::setShape(const RoundedSuperellipseBorder& shape) {
  shape_ = shape;
  rebuild();
}
void PressSurface::setLook(PressLook look) {
  look_ = look;
  rebuild();
}
void PressSurface::setSide(const BorderSide& side) {
  side_ = side;
  rebuild();
}
void PressSurface::setFocusColor(std::optional<Color> color) {
  focusColor_ = color;
  rebuild();
}
void PressSurface::setRingStandsOff(bool standsOff) {
  ringStandsOff_ = standsOff;
  rebuild();
}
void PressSurface::setContentColor(std::optional<Color> color) {
  contentColor_ = color;
  rebuild();
}
void PressSurface::setInkColor(std::optional<Color> color) {
  inkColor_ = color;
  rebuild();
}
void PressSurface::setIconSize(std::optional<double> size) {
  iconSize_ = size;
  rebuild();
}
void PressSurface::setTextStyle(std::optional<TextStyle> style) {
  textStyle_ = std::move(style);
  rebuild();
}
void PressSurface::setPadding(const QMarginsF& padding) {
  metrics_.padding = padding;
  rebuild();
}
void PressSurface::setMinimum(const BoxConstraints& minimum) {
  metrics_.minimum = minimum;
  rebuild();
}
void PressSurface::setTapTarget(QSizeF tapTarget) {
  metrics_.tapTarget = tapTarget;
  rebuild();
}
void PressSurface::setChildFills(bool fills) {
  metrics_.childFills = fills;
  rebuild();
}
void PressSurface::setOnPressed(std::function<void()> onPressed) {
  onPressed_ = std::move(onPressed);
  // A press that is showing, or still waiting for its timer, must not outlive the enabled state.
  if (!enabled() && (pressTimer_ != 0 || pressValue() > 0)) cancelPress();
  tell(InteractionState::disabled, !enabled());
  rebuild();
}
void PressSurface::setDisabled(bool disabled) {
  disabled_ = disabled;
  if (!enabled() && (pressTimer_ != 0 || pressValue() > 0)) cancelPress();
  tell(InteractionState::disabled, !enabled());
  rebuild();
}
void PressSurface::setSelected(bool selected) {
  selected_ = selected;
  rebuild();
}
void PressSurface::setStatesController(InteractionStatesController* controller) {
  // A new controller is told the current pressed, focused and disabled states at once; the one it
  // replaces keeps what it was last told. Pressed counts as on while a release is still fading, as
  // in releasePress().
  if (controller == states_) return;
  states_ = controller;
  tell(InteractionState::pressed, pressValue() > 0);
  tell(InteractionState::focused, focused_);
  tell(InteractionState::disabled, !enabled());
}
void PressSurface::setReportsHover(bool reports) {
  reportsHover_ = reports;
  rebuild();
}
void PressSurface::setHoverTint(bool tint) {
  hoverTint_ = tint;
  rebuild();
}

double PressSurface::pressValue() const { return press_ ? press_->value() : 0.0; }

bool PressSurface::showsFocusRing() const { return focused_ && FocusMovedByKey::instance().moved(); }

void PressSurface::tell(InteractionState state, bool on) {
  if (states_) states_->update(state, on);
}

bool PressSurface::sparkling() const { return Theme::peek(this)->platform() == TargetPlatform::android; }

// ---- build ----

void PressSurface::rebuild() {
  // Stops recursion: clearFocus() below leads to handleFocusChange(), which calls rebuild() again.
  if (building_) return;
  building_ = true;
  const ThemePtr theme = Theme::of(this);
  const ColorScheme& scheme = *theme->colorScheme();
  // Has to come first: it updates current_, previous_ and lookController_, which the lines below
  // hand to CardSurface.
  moveLook(PressLookState{color_, contentColor_, sideOf(scheme)});
  const PressLookState& from = previous_ ? *previous_ : current_;
  CardSurface::setShape(shape_);
  CardSurface::setFill(current_.fill);
  CardSurface::setPreviousFill(from.fill);
  CardSurface::setSide(current_.side);
  CardSurface::setPreviousSide(from.side);
  setTransition(lookController_.get(), lookController_ ? pressLookCurve() : nullptr);
  setPressed(press_.get());
  setHover(hoverTint_ && look_ != PressLook::none ? scheme.onSurface.withAlpha(0.04) : kTransparent);
  const Color ink = inkColor_ ? *inkColor_ : contentColor_ ? *contentColor_ : scheme.onSurface;
  CardSurface::setInkColor(ink.withAlpha(0.1));
  CardSurface::setLook(look_);
  setBrightness(scheme.brightness);
  setMetrics(metrics_);
  setInteractive(enabled());
  CardSurface::setSelected(selected_);
  onPointerDown = enabled() ? std::function<void(const PointerEvent&)>([this](const PointerEvent& e) { handlePointerDown(e); })
                            : nullptr;
  onHover = reportsHover_ ? std::function<void(bool)>([this](bool h) { handleHover(h); }) : nullptr;
  setFocusPolicy(enabled() ? Qt::TabFocus : Qt::NoFocus);
  if (!enabled() && hasFocus()) clearFocus();
  themeContent();
  building_ = false;
}

BorderSide PressSurface::sideOf(const ColorScheme& scheme) const {
  if (!showsFocusRing()) return side_;
  BorderSide ring = focusRingSide(scheme, ringStandsOff_);
  if (focusColor_) ring.color = *focusColor_;
  return ring;
}

void PressSurface::moveLook(const PressLookState& look) {
  const PressLookState p = current_;
  // Until the surface is first shown, its looks are set up, not changed.
  const bool first = !hasLook_ || !shown_;
  hasLook_ = true;
  current_ = look;
  if (jumpLook_) {
    // A transition under way ends: it would blend toward the old look.
    previous_.reset();
    if (lookController_) lookController_->stop();
    return;
  }
  // Returning before previous_ is touched lets a running transition carry on when rebuild() was
  // called for some other reason.
  if (first || look == p) return;
  const PressLookState from = previous_ ? *previous_ : p;
  // Works out what is on screen now, so that a change in mid-transition starts from there without
  // a jump. If red was going from 0 to 1 and s is 0.25, the new transition starts at 0.25. With
  // previous_ empty, both ends are p and s has no effect.
  const double s = lookController_ ? pressLookCurve()->transform(lookController_->value()) : 1.0;
  PressLookState shown;
  shown.fill = Color::lerp(from.fill, p.fill, s);
  if (from.content || p.content) {
    // A side without a content colour borrows the other side's, so the colour does not fade
    // through transparent.
    shown.content = Color::lerp(from.content.value_or(p.content.value_or(kTransparent)),
                                p.content.value_or(from.content.value_or(kTransparent)), s);
  }
  shown.side = BorderSide::lerp(from.side, p.side, s);
  previous_ = shown;
  if (!lookController_) {
    lookController_ = std::make_unique<AnimationController>(this);
    lookController_->addListener([this] { themeContent(); }, this);
  }
  lookController_->setDuration(motionDuration(this, 200ms));
  lookController_->forward(0.0);
}

std::optional<Color> PressSurface::shownContentColor() const {
  if (!current_.content) return std::nullopt;
  // previous_ is kept after a transition ends; the controller then stands at 1, and the blend
  // gives the current colour.
  if (!previous_ || !previous_->content) return current_.content;
  const double t = lookController_ ? pressLookCurve()->transform(lookController_->value()) : 1.0;
  return Color::lerp(*previous_->content, *current_.content, t);
}

void PressSurface::themeContent() {
  if (!current_.content && !iconSize_ && !textStyle_) return;  // the child as it is
  const std::optional<Color> c = shownContentColor();
  if (!iconScope_) iconScope_ = new IconStyleScope(this, std::make_shared<const IconStyle>());
  // Merged over the icon style around the surface.
  const auto ambient = parentWidget() ? Scope<IconStyle>::maybeOf(parentWidget()) : nullptr;
  // Colour and size fall back separately: the surface's own value first, then the surrounding one,
  // then none.
  const IconStyle icon{c ? c : ambient ? ambient->color : std::nullopt,
                       iconSize_ ? iconSize_ : ambient ? ambient->size : std::nullopt};
  if (!(*iconScope_->value() == icon)) iconScope_->setValue(std::make_shared<const IconStyle>(icon));
  if (textStyle_) {
    TextStyle style = *textStyle_;
    if (c) style.color = c;
    if (!textScope_) textScope_ = new DefaultTextStyle(this, style);
    textScope_->setStyle(style);
  }
}

// ---- pointer presses ----

void PressSurface::handlePointerDown(const PointerEvent& down) {
  // One pointer at a time: a second finger is ignored until handlePointerEnd() sees the first one
  // end.
  if (activePointer_ || !tap_->isPointerAllowed(down)) return;
  activePointer_ = down.pointer;
  tap_->addPointer(down);
  // Remembered from pointer down, so that handleTapDown() follows the same branch even if
  // setLook() runs in between.
  inkPress_ = look_ == PressLook::ink;
  if (!inkPress_) {
    // Inside something that scrolls, the press waits 150 ms. A drag that wins the pointer in that
    // time rejects the tap, and cancelPress() stops the timer before anything has shown.
    if (inScrollableThatCanScroll(this)) {
      cancelPressTimer();
      pressTimer_ = FrameScheduler::instance().startTimer(
          150ms,
          [this] {
            pressTimer_ = 0;
            showPress();
          },
          this);
    } else {
      showPress();
    }
    return;
  }
  // A mouse shows ink right away; other pointers wait for handleTapDown(). Its second call to
  // fadeInInk() for a mouse does nothing, because inkShown_ is already set.
  if (down.kind == PointerDeviceKind::mouse) fadeInInk();
}

void PressSurface::handleTapDown(QPointF global) {
  if (!inkPress_) return;
  if (sparkling()) {
    const QPointF local = mapFromGlobal(global) - boxRect().topLeft();
    sparkles_->start(local, [this](Duration d) { return motionDuration(this, d); }, this);
  }
  fadeInInk();
}

// The release comes first, so the callback runs with the press already on its way out. A tap that
// ends before the 150 ms timer fires cancels it and never shows a press.
void PressSurface::handleTap() {
  releasePress();
  invoke();
}

void PressSurface::handlePointerEnd(const PointerEvent& event) {
  if (activePointer_ && *activePointer_ == event.pointer) activePointer_.reset();
}

void PressSurface::ensurePressController(double value) {
  if (press_) return;
  press_ = std::make_unique<AnimationController>(this, AnimationController::Options{.value = value});
  setPressed(press_.get());
}

void PressSurface::cancelPressTimer() {
  if (pressTimer_ == 0) return;
  FrameScheduler::instance().cancelTimer(pressTimer_);
  pressTimer_ = 0;
}

void PressSurface::showPress() {
  cancelPressTimer();
  if (!press_) {
    ensurePressController(1.0);
  } else {
    press_->setValue(1.0);
  }
  tell(InteractionState::pressed, true);
}

void PressSurface::fadeInInk() {
  if (inkShown_) return;
  inkShown_ = true;
  ensurePressController(0.0);
  press_->animateTo(1.0, motionDuration(this, 200ms), Curves::linear());
  tell(InteractionState::pressed, true);
}

void PressSurface::releasePress() {
  inkShown_ = false;
  cancelPressTimer();
  if (press_ && press_->value() != 0) {
    // Without a look there is nothing to fade. cancelPress() does not come back here, as it calls
    // releasePress() for ink alone.
    if (look_ == PressLook::none) {
      cancelPress();
      return;
    }
    const bool ink = look_ == PressLook::ink;
    press_->animateTo(0.0, motionDuration(this, ink ? 200ms : 250ms), ink ? Curves::linear() : Curves::easeInOut());
    // Covers a fade that is already over when animateTo() returns; a listener added now would have
    // nothing to wait for.
    if (press_->value() == 0) {
      tell(InteractionState::pressed, false);
      return;
    }
    // Told once the fade has reached rest; the listener goes with it.
    auto done = std::make_shared<int>(0);
    *done = press_->addStatusListener(
        [this, done](AnimationStatus) {
          // A new press during the fade leaves the controller animating, or at rest at 1. In the
          // second case the listener goes without reporting a release.
          if (!press_ || press_->isAnimating()) return;
          // The id is known only after addStatusListener() returns, so the lambda shares an int
          // that is filled in afterwards.
          press_->removeStatusListener(*done);
          if (press_->value() == 0) tell(InteractionState::pressed, false);
        },
        this);
    return;
  }
  if (press_) press_->stop();
  tell(InteractionState::pressed, false);
}

// For a rejected tap or a surface that becomes disabled: ink still fades out, while other looks
// drop to 0 at once.
void PressSurface::cancelPress() {
  if (look_ == PressLook::ink) {
    releasePress();
    return;
  }
  cancelPressTimer();
  if (press_) press_->setValue(0.0);
  tell(InteractionState::pressed, false);
}

// ---- activation ----

void PressSurface::activate() {
  if (!enabled()) return;
  if (look_ == PressLook::ink && sparkling()) {
    sparkles_->start(std::nullopt, [this](Duration d) { return motionDuration(this, d); }, this);
  } else {
    // Without a pointer there is no hold, so the press jumps to 1 and fades straight back, over
    // 200 ms for ink and 250 ms for other looks that fade.
    showPress();
    releasePress();
  }
  invoke();
}

void PressSurface::invoke() {
  if (!enabled()) return;
  // The desktop platforms have no tap feedback to ask for.
  const auto call = onPressed_;
  // Calls a local copy, so the function stays alive even if it replaces onPressed_ through
  // setOnPressed() while running.
  call();
}

void PressSurface::keyPressEvent(QKeyEvent* event) {
  if (onKeyEvent && onKeyEvent(event)) return;
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
    case Qt::Key_Select:
      // Repeats of a held key go on to CardSurface, so holding Enter or Space activates once.
      if (!event->isAutoRepeat() && enabled()) {
        activate();
        event->accept();
        return;
      }
      break;
    default: break;
  }
  CardSurface::keyPressEvent(event);
}

// ---- focus and hover ----

void PressSurface::focusInEvent(QFocusEvent* event) {
  CardSurface::focusInEvent(event);
  handleFocusChange(true);
}

void PressSurface::focusOutEvent(QFocusEvent* event) {
  CardSurface::focusOutEvent(event);
  handleFocusChange(false);
}

void PressSurface::handleFocusChange(bool focused) {
  tell(InteractionState::focused, focused);
  // The ring depends on whether a key moved the focus, which can change while the surface stays
  // focused; hence a rebuild on each report until focus leaves.
  if (focused && !watchingKeys_) {
    keyListener_ = FocusMovedByKey::instance().addListener([this] { rebuild(); }, this);
    watchingKeys_ = true;
  } else if (!focused) {
    stopWatchingKeys();
  }
  focused_ = focused;
  rebuild();
}

void PressSurface::stopWatchingKeys() {
  if (!watchingKeys_) return;
  FocusMovedByKey::instance().removeListener(keyListener_);
  watchingKeys_ = false;
}

// Hover is reported as on just while enabled; leaving always reports off.
void PressSurface::handleHover(bool hovered) { tell(InteractionState::hovered, hovered && enabled()); }

void PressSurface::dependenciesChanged() {
  rebuild();
  update();
}

void PressSurface::showEvent(QShowEvent* event) {
  // Stays set after hiding, so look changes made before the first show are taken at once and later
  // ones animate.
  shown_ = true;
  CardSurface::showEvent(event);
}

void PressSurface::hideEvent(QHideEvent* event) {
  // A hidden surface (its page covered) drops its sparkles.
  sparkles_->clear();
  CardSurface::hideEvent(event);
}

}  // namespace quorvex::ui
