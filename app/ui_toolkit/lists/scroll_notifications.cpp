/*
 * Carries a scroll view's notifications up the parent chain and uses them to tell when a list
 * leaves or reaches its end. ScrollToEndBox listens on its host and reports through callbacks; its
 * following flag changes only through setFollowing, and turning that on schedules a jump to the
 * end.
 */
#include "app/ui_toolkit/lists/scroll_notifications.h"

#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/lists/scroll_view.h"

#include <QWidget>

namespace quorvex::ui {

ScrollNotificationListener::ScrollNotificationListener(QWidget* host, Handler handler)
    : QObject(host), handler_(std::move(handler)) {}

void ScrollNotificationListener::dispatch(ScrollView* from, ScrollNotification notification) {
  notification.depth = 0;
  for (QWidget* w = from->parentWidget(); w; w = w->parentWidget()) {
    // Not a Q_OBJECT class: findChildren would match every QObject.
    for (QObject* child : w->children()) {
      auto* listener = dynamic_cast<ScrollNotificationListener*>(child);
      if (listener && listener->handler_ && listener->handler_(notification)) return;
    }
    // Counted after the listeners on w have run: one hosted on an outer scroll view still sees 0,
    // one above it sees 1.
    if (dynamic_cast<ScrollView*>(w)) ++notification.depth;
  }
}

ScrollToEndBox::ScrollToEndBox(QWidget* host, Options options) : QObject(host), options_(std::move(options)) {
  // The QPointer becomes null when the list is destroyed, the raw pointer in options_ does not;
  // jumpToEnd therefore tests this one first.
  list_ = options_.list;
  new ScrollNotificationListener(host, [this](const ScrollNotification& n) { return handle(n); });
}

bool ScrollToEndBox::handle(const ScrollNotification& n) {
  if (n.depth != 0 || n.kind == ScrollNotification::Kind::scrollUpdate) return false;
  if (n.kind == ScrollNotification::Kind::userScroll) {
    if (n.direction == ScrollDirection::forward && options_.onLeaveEnd) options_.onLeaveEnd();
  } else {
    const bool atEnd = FollowEndScrollPhysics::isAtEnd(n.metrics);
    if (options_.following && !atEnd && options_.onLeaveEnd) options_.onLeaveEnd();
    if (!options_.following && atEnd && options_.onReachEnd) options_.onReachEnd();
  }
  return false;  // never stops the notification
}

void ScrollToEndBox::setFollowing(bool following) {
  const bool turnedOn = following && !options_.following;
  options_.following = following;
  // The jump runs later, so jumpToEnd checks following again in case it was turned off meanwhile.
  // Setting true twice schedules one jump.
  if (turnedOn) FrameScheduler::instance().scheduleMicrotask([this] { jumpToEnd(); }, this);
}

void ScrollToEndBox::jumpToEnd() {
  if (!list_ || !options_.following) return;
  ScrollPosition& p = options_.list->position();
  if (!FollowEndScrollPhysics::isAtEnd({p.pixels(), p.minScrollExtent(), p.maxScrollExtent(), p.viewportDimension()}))
    options_.list->jumpTo(p.maxScrollExtent());
}

}  // namespace quorvex::ui
