/*
 * Opens a popup from a control and goes on feeding it the press that opened it. The recognizer
 * decides when a press counts; its callbacks then run the anchor's handlers, which open the route
 * and pass later moves, the release or a cancel to the functions found in the route's
 * carriedPress. After the push, a post-frame callback renders the control into the notifier shared
 * with the route's options, and then hides the control. It comes back when the transition is
 * dismissed or the route is destroyed. A non-null route_ blocks a second popup; heldPointer_ marks
 * a press still being followed.
 */
#include "app/ui_toolkit/popups/popup_anchor.h"

#include "app/ui_toolkit/focus_moved_by_key.h"
#include "app/ui_toolkit/popups/popup_menu.h"

#include "app/ui_toolkit/card_surface.h"
#include "app/ui_toolkit/color_scheme.h"
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/glass/liquid_glass_pane.h"
#include "app/ui_toolkit/glass/liquid_glass_views.h"
#include "app/ui_toolkit/layout/elastic_press.h"
#include "app/ui_toolkit/lists/scroll_view.h"
#include "app/ui_toolkit/popups/popup_route.h"
#include "app/ui_toolkit/press_region.h"
#include "app/ui_toolkit/press_surface.h"
#include "app/ui_toolkit/surface.h"
#include "app/ui_toolkit/surface_level.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/ui_localizations.h"

#include <QAbstractScrollArea>
#include <QGraphicsOpacityEffect>
#include <QLineF>

namespace quorvex::ui {
namespace {

double pressSlopOf(PointerDeviceKind kind) { return GestureSettings::hitSlop(kind); }

// Depth first, in child order: the first widget `match` answers for.
template <typename F>
std::optional<bool> firstAnswer(const QObject* root, F&& match) {
  for (const QObject* child : root->children()) {
    if (!child->isWidgetType()) continue;
    // A widget is asked before its own children, so an outer match wins over a nested one. Nullopt
    // means keep looking; an answer of false ends the search just as true does.
    if (std::optional<bool> a = match(static_cast<const QWidget*>(child))) return a;
    if (std::optional<bool> a = firstAnswer(child, match)) return a;
  }
  return std::nullopt;
}

}  // namespace

// ---- the press ----

PopupPressRecognizer::~PopupPressRecognizer() { cancelTimer(timer_); }

// One press at a time: a set down_ refuses further pointers, and the left button has to be the
// sole one held.
bool PopupPressRecognizer::isPointerAllowed(const PointerEvent& down) const {
  return !down_ && down.buttons == Qt::LeftButton && GestureRecognizer::isPointerAllowed(down);
}

void PopupPressRecognizer::addAllowedPointer(const PointerEvent& down) {
  // Must run before delay is read below, because the anchor's canOpen callback sets delay as it
  // answers.
  if (!canOpen || !canOpen()) return;
  down_ = down;
  accepted_ = false;
  startTrackingPointer(down.pointer);
  if (delay > Duration{0}) timer_ = startTimer(delay, [this] {
      timer_ = 0;
      press();
    });
  else press();
}

void PopupPressRecognizer::press() {
  cancelTimer(timer_);
  // Reached both from the timer and from the pointer's release; accepted_ keeps onPress from
  // running twice.
  if (!down_ || accepted_) return;
  accepted_ = true;
  // A copy, so the event stays valid if a callback leads to reset(), which empties down_.
  const PointerEvent down = *down_;
  resolve(GestureDisposition::accepted);
  if (onPress) onPress(down);
}

void PopupPressRecognizer::handleEvent(const PointerEvent& event) {
  if (!down_ || event.pointer != down_->pointer) return;
  switch (event.type) {
    case PointerEventType::move:
      if (accepted_) {
        if (onMove) onMove(event);
      } else if (QLineF(down_->position, event.position).length() > pressSlopOf(event.kind)) {
        // A drag before the delay ran out belongs to the scrollable.
        resolve(GestureDisposition::rejected);
        reset();
      }
      break;
    case PointerEventType::up:
      // A tap that ends before the delay still opens.
      press();
      // After a quick tap, onPress and onUp both run from this one event.
      if (onUp) onUp(event);
      reset();
      break;
    case PointerEventType::cancel:
      // Before acceptance onPress has not run, so a cancel then is not reported to onCancel.
      if (accepted_) {
        if (onCancel) onCancel();
      } else {
        resolve(GestureDisposition::rejected);
      }
      reset();
      break;
    default: break;
  }
}

void PopupPressRecognizer::rejectGesture(int pointer) {
  if (!down_ || down_->pointer != pointer) return;
  // Read before reset() clears it: onCancel is due just when the press had been accepted.
  const bool was = accepted_;
  reset();
  if (was && onCancel) onCancel();
}

void PopupPressRecognizer::reset() {
  cancelTimer(timer_);
  // Taken out before tracking stops, so a nested or repeated reset() finds down_ empty and does
  // not stop the same pointer twice.
  const std::optional<PointerEvent> down = down_;
  down_.reset();
  accepted_ = false;
  if (down) stopTrackingPointer(down->pointer);
}

// ---- the anchor ----

PopupAnchor::PopupAnchor(Builder builder, PopupBuilder popupBuilder, PopupPlacement placement, bool bare,
                         QWidget* parent)
    : View(parent), popupBuilder_(std::move(popupBuilder)), placement_(placement), bare_(bare) {
  auto* detector = new GestureDetector(this);
  recognizer_ = &detector->add<PopupPressRecognizer>();
  recognizer_->canOpen = [this] {
    // Asked at every pointer down: the anchor may have moved into or out
    // of scrollable content since the last one.
    recognizer_->delay = insideScrollable() ? GestureSettings::kPressTimeout : Duration{0};
    return canOpen();
  };
  recognizer_->onPress = [this](const PointerEvent& e) { handlePress(e); };
  recognizer_->onMove = [this](const PointerEvent& e) { handlePointerMove(e); };
  recognizer_->onUp = [this](const PointerEvent& e) { handlePointerUp(e); };
  recognizer_->onCancel = [this] { handlePressCancel(); };
  QPointer<PopupAnchor> self(this);
  // Without a builder, or with one that returns null, there is no control and canOpen() stays
  // false.
  control_ = builder ? builder([self] { if (self) self->open(); }) : nullptr;
  if (control_) control_->setParent(this);
}

PopupAnchor::~PopupAnchor() = default;

// open() is the one place that stores a route here, so the static cast holds. The QPointer turns
// null once the route is deleted.
AnchoredPopupRoute* PopupAnchor::route() const { return static_cast<AnchoredPopupRoute*>(route_.data()); }

bool PopupAnchor::insideScrollable() const {
  // Starts at the parent: a scrollable inside the control itself adds no delay.
  for (const QWidget* w = parentWidget(); w; w = w->parentWidget()) {
    if (dynamic_cast<const ScrollView*>(w) || qobject_cast<const QAbstractScrollArea*>(w)) return true;
  }
  return false;
}

// Gates the press path. open() tests route_ alone, so the control's own action does not depend on
// heldPointer_ or on this check.
bool PopupAnchor::canOpen() const { return !heldPointer_ && !route_ && targetEnabled(); }

bool PopupAnchor::targetEnabled() const {
  if (!control_) return false;
  auto match = [](const QWidget* w) -> std::optional<bool> {
    if (const auto* s = dynamic_cast<const PressSurface*>(w)) return s->enabled();
    if (const auto* r = dynamic_cast<const PressRegion*>(w)) return r->enabled();
    return std::nullopt;
  };
  // firstAnswer() looks at descendants, so the control is asked separately first. With no press
  // surface or region at all the target counts as disabled.
  if (std::optional<bool> own = match(control_)) return *own;
  return firstAnswer(control_, match).value_or(false);
}

Color PopupAnchor::sourceColor() const {
  auto match = [](const QWidget* w) -> std::optional<Color> {
    if (const auto* c = dynamic_cast<const CardSurface*>(w)) return c->fill();
    // A Surface without a colour answers transparent, which ends the search and leads to the
    // fallback below.
    if (const auto* s = dynamic_cast<const Surface*>(w)) return s->color().value_or(kTransparent);
    return std::nullopt;
  };
  std::optional<Color> found;
  if (control_) found = match(control_);
  if (!found && control_) {
    firstAnswer(control_, [&](const QWidget* w) -> std::optional<bool> {
      if (std::optional<Color> c = match(w)) {
        found = c;
        return true;
      }
      return std::nullopt;
    });
  }
  if (found && found->alpha > 0) return *found;
  auto* self = const_cast<PopupAnchor*>(this);
  if (LiquidGlassScope::of(self)) return kTransparent;
  const ColorScheme& s = *Theme::peek(this)->colorScheme();
  return colorOf(s.isDark() ? SurfaceLevel::block : SurfaceLevel::card, s);
}

std::optional<QRectF> PopupAnchor::sourceRect() const {
  if (!control_) return std::nullopt;
  PopupNavigator* nav = PopupNavigator::of(const_cast<PopupAnchor*>(this));
  if (!nav || !nav->host()) return std::nullopt;
  return QRectF(QPointF(control_->mapTo(nav->host(), QPoint(0, 0))), QSizeF(control_->size()));
}

void PopupAnchor::open() {
  // Can be reached from handlePress() and from the control's own action; while the popup is open
  // the later call does nothing.
  if (route_) return;
  PopupNavigator* nav = PopupNavigator::of(this);
  if (!nav) return;
  auto image = std::make_shared<ValueNotifier<QImage>>();
  AnchoredPopupOptions options;
  options.elevated = ElevatedSurfaceTheme::isIn(this);
  options.bareSource = bare_;
  options.sourceImage = true;
  options.sourceColor = bare_ ? kTransparent : sourceColor();
  options.image = image;
  QPointer<PopupAnchor> self(this);
  PopupBuilder builder = popupBuilder_;
  // Opened by the keys (Space or Return on the control): the menu starts on
  // its first entry, as one opened by the menu key does.
  if (FocusMovedByKey::instance().moved() && !recognizer_->pending()) {
    // A pointer press does not get here: down_ is still set while press() runs onPress, so
    // pending() is true and the plain builder is kept.
    builder = [inner = popupBuilder_](QWidget* context) -> QWidget* {
      QWidget* popup = inner ? inner(context) : nullptr;
      auto* menu = dynamic_cast<PopupMenu*>(popup);
      // The popup may wrap its menu, so its descendants are searched too. A popup without a menu
      // is returned unchanged.
      if (!menu && popup)
        for (QWidget* w : popup->findChildren<QWidget*>())
          if ((menu = dynamic_cast<PopupMenu*>(w))) break;
      if (menu) menu->focusFirstEntry();
      return popup;
    };
  }
  auto* route = new AnchoredPopupRoute(
      [self]() -> std::optional<QRectF> { return self ? self->sourceRect() : std::nullopt; },
      UiLocalizations::of(this).close(), std::move(builder), placement_, options);
  // Stored before the push, so a call back into open() during the push returns at once.
  route_ = route;
  // The overlay sits on the top window, above the app's theme: the menu
  // takes the look of the place it opens from.
  route->setOrigin(this);
  QPointer<AnchoredPopupRoute> r(route);
  nav->push(route, nullptr);
  if (!r) return;
  r->transition()->addStatusListener([self, r](AnimationStatus s) {
    if (s != AnimationStatus::dismissed || !self) return;
    self->setHidden(false);
    // Closed and returned: the route only waits for its deletion now.
    if (r && !r->isActive() && self->route_ == r.data()) self->route_ = nullptr;
  }, this);
  // Gone: the route lets the image go with its notifier.
  QObject::connect(route, &QObject::destroyed, this, [self, route] {
    // The QPointer may already be null when destroyed is emitted, so null is accepted as this
    // route. A different route stored since then is left alone.
    if (!self) return;
    if (self->route_ == nullptr || self->route_.data() == route) self->route_ = nullptr;
    self->setHidden(false);
  });
  // Skipped when the popup has closed by then, so the control is not hidden for a route that is
  // going away.
  FrameScheduler::instance().addPostFrameCallback([self, r, image](Duration) {
    if (self && r && r->isActive()) self->captureSource(image);
  }, this);
}

void PopupAnchor::captureSource(const std::shared_ptr<ValueNotifier<QImage>>& image) {
  if (!control_ || control_->size().isEmpty()) return;
  const qreal dpr = devicePixelRatioF();
  QImage shot = withoutPanes([&] {
    // Sized in device pixels: a 100 by 40 control at a ratio of 2 gives 200 by 80, and the ratio
    // set on the image lets render() go on in logical units.
    QImage img(control_->size() * dpr, QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(dpr);
    img.fill(Qt::transparent);
    // DrawChildren without DrawWindowBackground leaves what the control does not paint, such as
    // rounded corners, transparent.
    control_->render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
    return img;
  });
  if (shot.isNull()) return;
  // The image goes out before the control is hidden. An empty or null capture returns earlier and
  // leaves the control visible.
  image->setValue(std::move(shot));
  setHidden(true);
}

void PopupAnchor::setHidden(bool hidden) {
  if (hidden_ == hidden || !control_) return;
  hidden_ = hidden;
  // An effect only while hidden: it re-renders the control on every update.
  if (hidden) {
    // Opacity rather than hide(): the control keeps its place and geometry, which sourceRect()
    // still reads while the popup is open.
    auto* fade = new QGraphicsOpacityEffect(control_);
    fade->setOpacity(0);
    control_->setGraphicsEffect(fade);
  } else {
    // QWidget owns the installed effect and deletes it when null is set.
    control_->setGraphicsEffect(nullptr);
  }
}

void PopupAnchor::handlePress(const PointerEvent& down) {
  heldPointer_ = down.pointer;
  pressStart_ = down.position;
  moved_ = false;
  open();
  QPointer<PopupAnchor> self(this);
  // Runs after this handler has returned; the anchor may be gone by then, hence the guard.
  FrameScheduler::instance().scheduleMicrotask([self] {
    if (!self) return;
    if (ElasticPress* e = ElasticPress::maybeOf(self)) e->release();
  }, this);
}

void PopupAnchor::handlePointerMove(const PointerEvent& move) {
  if (!heldPointer_ || move.pointer != *heldPointer_) return;
  // Latched: once past the slop, moves are passed on even if the pointer comes back near its
  // start.
  if (!moved_ && QLineF(pressStart_, move.position).length() > pressSlopOf(move.kind)) moved_ = true;
  if (moved_ && route())
    if (auto& slide = route()->carriedPress().slide) slide(move.position);
}

void PopupAnchor::handlePointerUp(const PointerEvent& up) {
  if (!heldPointer_ || up.pointer != *heldPointer_) return;
  // Cleared before the callback, which may run an entry's action. The release function below is
  // copied because the menu's destructor empties carriedPress, which would destroy the function
  // while it runs.
  heldPointer_.reset();
  // Released without moving: the popup stays for a second tap.
  if (moved_ && route())
    if (auto release = route()->carriedPress().release) release(up.position);
}

void PopupAnchor::handlePressCancel() {
  if (!heldPointer_) return;
  heldPointer_.reset();
  // Passed on whether or not the press has moved, so the popup can drop a highlight it still
  // shows.
  if (route())
    if (auto cancel = route()->carriedPress().cancel) cancel();
}

QSizeF PopupAnchor::measure(const BoxConstraints& constraints) const {
  return control_ ? measureWidget(control_, constraints) : constraints.sane().constrain(QSizeF());
}

void PopupAnchor::layoutChildren() { if (control_) control_->setGeometry(rect()); }

}  // namespace quorvex::ui
