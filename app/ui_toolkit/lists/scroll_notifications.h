// Scroll notifications that bubble from a scroll view to listener scopes on
// its ancestors, and the box that keeps a list pinned to its newest entry.
#pragma once

#include "app/ui_toolkit/lists/scroll_physics.h"

#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;

namespace quorvex::ui {

class ScrollView;

enum class ScrollDirection { idle, forward, reverse };  // forward: towards the start

struct ScrollNotification {
  // userScroll: the user moves the view (sent before the move, with its
  // direction); scrollUpdate: the pixels moved (sent after every move of a
  // drag, a wheel, a fling or an animated run); scrollEnd: the view came to rest.
  enum class Kind { userScroll, scrollEnd, scrollUpdate };
  Kind kind = Kind::scrollEnd;
  ScrollDirection direction = ScrollDirection::idle;
  ScrollMetrics metrics;
  int depth = 0;  // scroll views between the sender and the listener
};

// Hears the notifications of scroll views inside `host`; answering true stops
// them from bubbling further.
class ScrollNotificationListener : public QObject {
 public:
  using Handler = std::function<bool(const ScrollNotification&)>;
  ScrollNotificationListener(QWidget* host, Handler handler);
  static void dispatch(ScrollView* from, ScrollNotification notification);

 private:
  Handler handler_;
};

// Follows the end of a list while `following` is on: leaves when the user
// scrolls back, and reports when the user scrolls down to the end again.
class ScrollToEndBox : public QObject {
 public:
  struct Options {
    ScrollView* list = nullptr;
    bool following = false;
    std::function<void()> onLeaveEnd;
    std::function<void()> onReachEnd;
  };
  // Listens on `host`, the list's ancestor.
  ScrollToEndBox(QWidget* host, Options options);
  void setFollowing(bool following);
  bool following() const { return options_.following; }

 private:
  bool handle(const ScrollNotification& n);
  void jumpToEnd();
  Options options_;
  QPointer<QObject> list_;
};

}  // namespace quorvex::ui
