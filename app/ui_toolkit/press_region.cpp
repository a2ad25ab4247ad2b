/*
 * Turns taps and activation keys into one callback and paints a fill with a state tint over it.
 * Tap, hover and focus handlers feed setState(), which calls rebuild() on a real change; rebuild()
 * picks the tint for the current set of states and fades to it, and paintEvent() draws the blend.
 * setOnPressed() is the central switch: it sets or clears the tap handlers, then brings cursor and
 * focus policy into line.
 */
#include "app/ui_toolkit/press_region.h"

#include "app/ui_toolkit/gesture_recognizers.h"
#include "app/ui_toolkit/motion.h"
#include "app/ui_toolkit/theme.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace quorvex::ui {

using namespace std::chrono_literals;

namespace {

// A disabled region has no tap handler and stays out of the arena, so a
// pressable surface around it gets the tap.
class PressRegionTap : public TapGestureRecognizer {
 public:
  bool isPointerAllowed(const PointerEvent& down) const override {
    // The handler is checked at each pointer down, so setOnPressed() can enable or disable the
    // region without registering the recognizer again.
    return onTap != nullptr && TapGestureRecognizer::isPointerAllowed(down);
  }
};

}  // namespace

std::optional<Color> StateOverlay::resolve(const InteractionStates& s, Brightness b) const {
  const bool dark = b == Brightness::dark;
  // The order sets the priority: pressed, then focused, then hovered. A region both focused and
  // hovered gets the focus tint, and with presses off a pressed region falls through to the later
  // checks.
  if (presses && s.count(InteractionState::pressed)) return Color::fromArgb(dark ? 0x40CCCCCC : 0x66BCBCBC);
  if (s.count(InteractionState::focused)) return Color::fromArgb(dark ? 0x1FFFFFFF : 0x1F000000);
  if (hovers && s.count(InteractionState::hovered)) return Color::fromArgb(dark ? 0x0AFFFFFF : 0x0A000000);
  return std::nullopt;
}

PressRegion::PressRegion(QWidget* parent) : SingleChildView(parent), fade_(this, {.value = 1.0}) {
  installPressAccessibility();
  setAttribute(Qt::WA_Hover);
  auto* detector = new GestureDetector(this);
  tap_ = &detector->add<PressRegionTap>();
  GestureBinding::instance().installEventFilter();
  fade_.addListener([this] { update(); }, this);
  setOnPressed(nullptr);
}

PressRegion::~PressRegion() = default;

void PressRegion::setOnPressed(std::function<void()> onPressed) {
  onPressed_ = std::move(onPressed);
  if (enabled()) {
    tap_->onTapDown = [this](QPointF) { setPressed(true); };
    tap_->onTapUp = [this](QPointF) { setPressed(false); };
    tap_->onTapCancel = [this] { setPressed(false); };
    tap_->onTap = [this] { activate(); };
  } else {
    tap_->onTapDown = nullptr;
    tap_->onTapUp = nullptr;
    tap_->onTapCancel = nullptr;
    tap_->onTap = nullptr;
    // With the handlers cleared, no tap up or cancel would end a press in progress, so the pressed
    // state is ended here and onPressedChanged hears of it.
    if (states_.count(InteractionState::pressed)) setPressed(false);
  }
  if (cursor_) {
    setCursor(*cursor_);
  } else if (enabled()) {
    setCursor(Qt::PointingHandCursor);
  } else {
    unsetCursor();  // what lies below decides
  }
  applyFocusability();
}

void PressRegion::setShape(std::optional<RoundedSuperellipseBorder> shape) {
  shape_ = std::move(shape);
  update();
}

void PressRegion::setColor(std::optional<Color> color) {
  color_ = color;
  update();
}

void PressRegion::setOverlay(std::optional<StateOverlay> overlay) {
  overlay_ = overlay;
  rebuild();
}

void PressRegion::setOverlayColors(std::function<std::optional<Color>(const InteractionStates&)> overlay) {
  overlayColors_ = std::move(overlay);
  rebuild();
}

void PressRegion::setHoverColor(std::optional<Color> color) {
  hoverColor_ = color;
  rebuild();
}

void PressRegion::setFocusable(bool focusable) {
  focusable_ = focusable;
  applyFocusability();
}

void PressRegion::setExcludeSemantics(bool exclude) { excludeSemantics_ = exclude; }

void PressRegion::setMouseCursor(std::optional<Qt::CursorShape> cursor) {
  cursor_ = cursor;
  // Runs the setup again with the same callback, because the cursor is chosen there.
  setOnPressed(onPressed_);
}

void PressRegion::applyFocusability() {
  // Tab focus means that a mouse click does not move the keyboard focus here.
  setFocusPolicy(enabled() && focusable_ ? Qt::TabFocus : Qt::NoFocus);
  if (!focusable_) {
    // The whole subtree stays out of focus.
    for (QWidget* w : findChildren<QWidget*>()) w->setFocusPolicy(Qt::NoFocus);
  }
  // Changing the policy does not take away focus already held; clearing it leads to
  // focusOutEvent(), which removes the focused state.
  if (focusPolicy() == Qt::NoFocus && hasFocus()) clearFocus();
}

std::optional<Color> PressRegion::overlayColor() const {
  // The hover colour applies when hovered is the sole state; hovered and pressed together use the
  // overlay instead.
  if (hoverColor_ && states_ == InteractionStates{InteractionState::hovered}) return hoverColor_;
  if (overlay_) return overlay_->resolve(states_, Theme::peek(this)->brightness());
  if (overlayColors_) return overlayColors_(states_);
  return std::nullopt;
}

Color PressRegion::shownOverlay() const { return Color::lerp(fadeFrom_, fadeTo_, fade_.value()); }

void PressRegion::rebuild() {
  if (!hasOverlay()) return;
  ++rebuilds_;
  const Color target = overlayColor().value_or(kTransparent);
  if (target == fadeTo_) return;
  // Must be read before fadeTo_ changes, since the shown colour is a blend of both ends. A fade
  // interrupted halfway thus continues from its halfway colour instead of jumping.
  fadeFrom_ = shownOverlay();
  fadeTo_ = target;
  fade_.setDuration(motionDuration(this, 50ms));
  fade_.forward(0.0);
  update();
}

void PressRegion::setState(InteractionState state, bool on) {
  const bool had = states_.count(state) != 0;
  if (had == on) return;
  if (on) {
    states_.insert(state);
  } else {
    states_.erase(state);
  }
  rebuild();  // only with an overlay
}

void PressRegion::setPressed(bool pressed) {
  setState(InteractionState::pressed, pressed);
  if (onPressedChanged) onPressedChanged(pressed);
}

void PressRegion::activate() {
  // Calls a copy, so the callback can replace onPressed_ through setOnPressed() without destroying
  // the function being run.
  const auto call = onPressed_;
  if (call) call();
}

void PressRegion::paintEvent(QPaintEvent*) {
  const Color overlay = hasOverlay() ? shownOverlay() : kTransparent;
  if ((!color_ || color_->alpha <= 0) && overlay.alpha <= 0) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const RoundedSuperellipseBorder shape = shape_.value_or(AppShape::all(0));
  const QPainterPath path = shape.outerPath(QRectF(rect()));
  if (color_ && color_->alpha > 0) p.fillPath(path, color_->toQColor());
  if (overlay.alpha > 0) p.fillPath(path, overlay.toQColor());
}

void PressRegion::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  // Auto-repeat is ignored, so holding a key down activates once.
  if (enabled() && !event->isAutoRepeat() &&
      (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space || key == Qt::Key_Select)) {
    activate();  // keyboard activation does not enter the pressed state
    event->accept();
    return;
  }
  View::keyPressEvent(event);
}

void PressRegion::focusInEvent(QFocusEvent* event) {
  View::focusInEvent(event);
  setState(InteractionState::focused, true);
  if (onFocusChange) onFocusChange(true);
}

void PressRegion::focusOutEvent(QFocusEvent* event) {
  View::focusOutEvent(event);
  setState(InteractionState::focused, false);
  if (onFocusChange) onFocusChange(false);
}

void PressRegion::enterEvent(QEnterEvent*) {
  if (!enabled()) return;
  setState(InteractionState::hovered, true);
  if (onHover) onHover(true);
}

void PressRegion::leaveEvent(QEvent*) {
  // Tests the state rather than enabled(), so a region disabled under the pointer still drops its
  // hover and reports onHover(false).
  if (!states_.count(InteractionState::hovered)) return;
  setState(InteractionState::hovered, false);
  if (onHover) onHover(false);
}

// Every hit inside the region stops here.
void PressRegion::mousePressEvent(QMouseEvent* event) { event->accept(); }
// The tap comes from the recognizer; accepting here keeps the event from passing on to the parent
// widget.
void PressRegion::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }

}  // namespace quorvex::ui
