/*
 * Opens a popup menu for a wrapped child from mouse, touch, stylus and key input. Events arrive
 * through event() or, for everything but keys, through the filter on the child; both feed
 * handle(), which asks the trigger functions and then calls open() or starts the long-press timer.
 * The open menu is tracked in route_, which also keeps the several events of one click or key from
 * opening two menus. Long presses share pressAt_ as the origin of the movement test and the place
 * of the menu.
 */
#include "app/ui_toolkit/popups/context_menu_region.h"

#include <QContextMenuEvent>

#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/popups/popup_menu.h"
#include "app/ui_toolkit/popups/popup_route.h"
#include "app/ui_toolkit/surface.h"
#include "app/ui_toolkit/ui_localizations.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QTabletEvent>
#include <QTouchEvent>

#include <algorithm>
#include <vector>

namespace quorvex::ui {
namespace {

constexpr double kTouchSlop = 18;

// The regions that opened a menu; one whose menu has gone since is dropped
// when next asked. Loop thread only.
std::vector<QPointer<ContextMenuRegion>>& openedRegions() {
  static std::vector<QPointer<ContextMenuRegion>> regions;
  return regions;
}

}  // namespace

ContextMenuRegion::ContextMenuRegion(std::vector<PopupMenuItem> items, QWidget* child, QWidget* parent)
    : View(parent), items_(std::move(items)), child_(child) {
  // Takes no focus itself but hears the keys of focused descendants.
  setFocusPolicy(Qt::NoFocus);
  // Qt delivers touch events only to widgets with this attribute, so both the region and its child
  // need it for a long press to be noticed.
  setAttribute(Qt::WA_AcceptTouchEvents);
  if (child_) {
    child_->setParent(this);
    child_->installEventFilter(this);
    child_->setAttribute(Qt::WA_AcceptTouchEvents);
  }
}

ContextMenuRegion::~ContextMenuRegion() {
  // The timer's callback uses this object, so it is cancelled before the region goes.
  cancelLongPress();
  closeMenu();
}

AnchoredPopupRoute* ContextMenuRegion::route() const { return route_; }

bool ContextMenuRegion::anyOpenWithin(const QWidget* ancestor) {
  if (!ancestor) return false;
  auto& regions = openedRegions();
  // Regions are added in open() and dropped only here, both those already destroyed and those
  // whose menu has closed.
  std::erase_if(regions, [](const QPointer<ContextMenuRegion>& r) { return !r || !r->route(); });
  // isAncestorOf() is strict: a region passed as the ancestor does not count its own menu.
  return std::any_of(regions.begin(), regions.end(),
                     [ancestor](const QPointer<ContextMenuRegion>& r) { return ancestor->isAncestorOf(r.data()); });
}

void ContextMenuRegion::setItems(std::vector<PopupMenuItem> items) {
  // With items left, a menu that is already open stays and keeps the copy of the items it was
  // opened with.
  items_ = std::move(items);
  closeUnlessEnabled();
}

void ContextMenuRegion::setSorting(bool sorting) {
  sorting_ = sorting;
  closeUnlessEnabled();
}

void ContextMenuRegion::closeUnlessEnabled() {
  if (!enabled()) {
    cancelLongPress();
    closeMenu();
  }
}

void ContextMenuRegion::closeMenu() {
  if (!route_) return;
  QPointer<AnchoredPopupRoute> route = route_;
  // Cleared at once, so route() reports no menu although the pop comes later. The callback holds
  // only the route and not the region, which lets the destructor use this method too.
  route_ = nullptr;
  // After the frame, so that a close during layout never changes the
  // navigator mid-frame; a menu the user already closed is left alone.
  FrameScheduler::instance().addPostFrameCallback([route](Duration) {
    if (route && route->isCurrent()) route->navigator()->pop();
  }, route.data());
}

QSizeF ContextMenuRegion::measure(const BoxConstraints& constraints) const {
  return child_ ? measureWidget(child_, constraints) : constraints.sane().constrain(QSizeF());
}

void ContextMenuRegion::layoutChildren() { if (child_) child_->setGeometry(rect()); }

void ContextMenuRegion::open(QPointF global, bool avoid, bool byKeys) {
  PopupNavigator* navigator = PopupNavigator::of(this);
  QWidget* host = navigator ? navigator->host() : nullptr;
  // Without a navigator host, or while the region is hidden or has no area, nothing opens;
  // handle() still consumes the event that asked for it.
  if (!enabled() || !host || width() <= 0 || height() <= 0 || !isVisible()) return;
  const QPointF point = host->mapFromGlobal(global);
  // The click point and the row are both mapped into the host's coordinates, the space the route
  // is given its anchor and avoided area in.
  const QRectF row(host->mapFromGlobal(mapToGlobal(QPointF(0, 0))), QSizeF(size()));
  AnchoredPopupOptions options;
  options.elevated = ElevatedSurfaceTheme::isIn(this);
  if (avoid) options.avoid = row;
  std::vector<PopupMenuItem> items = items_;
  // The anchor is a rectangle of zero size at the point, fixed at opening time: it does not follow
  // the row if that moves.
  auto* route = new AnchoredPopupRoute([point]() -> std::optional<QRectF> { return QRectF(point, QSizeF(0, 0)); },
                                       UiLocalizations::of(this).close(),
                                       [items, byKeys](QWidget*) -> QWidget* {
                                         auto* menu = new PopupMenu(items);
                                         if (byKeys) menu->focusFirstEntry();
                                         return menu;
                                       },
                                       PopupPlacement::belowPoint, options);
  route->setOrigin(this);
  route_ = route;
  // A region that opens menus repeatedly stays in the list once.
  if (std::find(openedRegions().begin(), openedRegions().end(), this) == openedRegions().end())
    openedRegions().emplace_back(this);
  QPointer<ContextMenuRegion> self(this);
  QPointer<AnchoredPopupRoute> pushed(route);
  navigator->push(route, [self, pushed] {
    // The comparison matters when a new menu has opened before the old one reports its end: the
    // late callback of the old route must not clear the new one.
    if (self && self->route_ == pushed) self->route_ = nullptr;
  });
}

void ContextMenuRegion::startLongPress(QPointF global) {
  // One timer at a time: a new press replaces a pending one.
  cancelLongPress();
  pressAt_ = global;
  longPress_ = FrameScheduler::instance().startTimer(kContextLongPress, [this] {
    // Zero means no timer, so it is reset before opening and a later cancel does not reach for a
    // timer that has already fired.
    longPress_ = 0;
    open(pressAt_, true);
  }, this);
}

void ContextMenuRegion::cancelLongPress() {
  if (longPress_) FrameScheduler::instance().cancelTimer(longPress_);
  longPress_ = 0;
}

bool ContextMenuRegion::handle(QEvent* e) {
  if (!enabled()) return false;
  switch (e->type()) {
    case QEvent::MouseButtonRelease: {
      auto* m = static_cast<QMouseEvent*>(e);
      // Releasing the secondary button while another is still held opens nothing, and the event
      // goes on to the normal handling.
      if (!opensOnSecondaryRelease(m->button(), m->buttons())) return false;
      // Already opened by the context-menu event of the same click.
      if (!route_) open(m->globalPosition(), false);
      return true;
    }
    case QEvent::ContextMenu: {
      // Raised for a secondary click on any widget inside the row (which
      // may take the mouse itself) and passed up to here; the menu key's
      // event opens at the row.
      auto* c = static_cast<QContextMenuEvent*>(e);
      // The second half of the pair described at the mouse release: whichever event comes first
      // opens the menu, the other is consumed.
      if (route_) return true;
      if (c->reason() == QContextMenuEvent::Keyboard) open(mapToGlobal(QPointF(0, height())), true, true);
      else open(QPointF(c->globalPos()), false);
      return true;
    }
    case QEvent::TouchBegin: {
      auto* t = static_cast<QTouchEvent*>(e);
      // A touch has no buttons, so the left button is passed to satisfy the trigger's test.
      // Returning false lets the touch go on to the child while the timer runs.
      if (t->points().size() == 1 && opensOnLongPress(ContextPointerKind::touch, Qt::LeftButton))
        startLongPress(t->points().front().globalPosition());
      return false;
    }
    case QEvent::TabletPress: {
      auto* t = static_cast<QTabletEvent*>(e);
      const bool eraser = t->pointerType() == QPointingDevice::PointerType::Eraser;
      // The stylus passes its real buttons, so a press with a further button held starts no long
      // press.
      if (opensOnLongPress(eraser ? ContextPointerKind::invertedStylus : ContextPointerKind::stylus, t->buttons()))
        startLongPress(t->globalPosition());
      return false;
    }
    case QEvent::TouchUpdate: {
      auto* t = static_cast<QTouchEvent*>(e);
      // The straight-line distance counts, not each axis: a move of 10 by 14 is about 17.2 and is
      // tolerated, 10 by 15 is about 18.03 and cancels.
      if (!t->points().empty() && QLineF(t->points().front().globalPosition(), pressAt_).length() > kTouchSlop)
        cancelLongPress();
      return false;
    }
    case QEvent::TabletMove: {
      auto* t = static_cast<QTabletEvent*>(e);
      if (QLineF(t->globalPosition(), pressAt_).length() > kTouchSlop) cancelLongPress();
      return false;
    }
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletRelease: cancelLongPress(); return false;
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
      auto* k = static_cast<QKeyEvent*>(e);
      // Auto-repeats and releases come back as handled: they are consumed below without opening
      // anything, so a held key gives one menu.
      const ContextKeyResult r =
          contextMenuKey(k->key(), k->modifiers(), e->type() == QEvent::KeyPress, k->isAutoRepeat());
      if (r == ContextKeyResult::ignored) return false;
      // The window system may send the key's context-menu event first: one
      // menu for one key.
      if (r == ContextKeyResult::open && !route_) open(mapToGlobal(QPointF(0, height())), true, true);
      return true;
    }
    default: return false;
  }
}

bool ContextMenuRegion::event(QEvent* e) {
  if (handle(e)) {
    // Accepting stops Qt from passing the event on to the parent, where an enclosing region could
    // open its own menu as well.
    e->accept();
    return true;
  }
  return View::event(e);
}

bool ContextMenuRegion::eventFilter(QObject* watched, QEvent* e) {
  // Keys reach the region only when the child leaves them; the child's own
  // mouse and touch handling is left untouched.
  if (watched == child_ && e->type() != QEvent::KeyRelease && e->type() != QEvent::KeyPress && handle(e)) return true;
  return false;
}

}  // namespace quorvex::ui
