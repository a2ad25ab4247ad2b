// Content that updates often applies its updates only while the routes that
// carry it stand still: a RouteMotionHold keeps the newest pending update
// while they move and runs it once they have settled and the frame clock
// has no animation frames left (or 500 ms have passed). Also the settle
// waits and the tests whether a route moves or still arrives.
#pragma once

#include "app/ui_toolkit/navigator/navigator.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace quorvex::ui {

// The animations and gesture flags of the routes that carry a context,
// read when it is made.
class RouteMotion {
 public:
  explicit RouteMotion(const QWidget* context);
  ~RouteMotion();
  RouteMotion(const RouteMotion&) = delete;
  RouteMotion& operator=(const RouteMotion&) = delete;

  // Some animation runs, or a gesture is in progress.
  bool isMoving() const;
  // Some animation runs and has left 0, or a gesture is in progress.
  bool isUnderway() const;
  void listen(std::function<void(AnimationStatus)> onStatus, std::function<void()> onFlag);
  void unlisten();

 private:
  struct Tracked {
    QPointer<Route> route;
    AnimationProxy* animation;
    int id = 0;
  };
  struct Flag {
    QPointer<Navigator> navigator;
    int id = 0;
  };
  std::vector<Tracked> animations_;
  std::vector<Flag> flags_;
};

bool isRouteMoving(const QWidget* context);
// Some carrying route is offstage or its animation runs.
bool isRouteArriving(const QWidget* context);

// Runs `done` once the frame clock has at most `besides` animation frame
// callbacks, or 500 ms after the call (tested at the end of each frame).
void whenNothingAnimates(std::function<void()> done, int besides = 0, QObject* guard = nullptr);
// Runs `done` once every carrying route is on stage and still.
void whenRouteSettled(const QWidget* context, std::function<void()> done, QObject* guard = nullptr);

constexpr Duration kNothingAnimatesLimit = std::chrono::milliseconds(500);

// Keeps a scroll view from building off-screen items while its route
// arrives: `apply` gets a cache extent of 0 at once and, after the route
// has settled and nothing animates, none (the view's default), once.
class ArrivalCacheExtent : public QObject {
 public:
  ArrivalCacheExtent(QWidget* owner, std::function<void(std::optional<double>)> apply);
  bool widened() const { return widened_; }

 private:
  std::function<void(std::optional<double>)> apply_;
  bool widened_ = false;
};

// The hold of one view (the owner widget).
class RouteMotionHold {
 public:
  explicit RouteMotionHold(QWidget* owner);
  ~RouteMotionHold();
  RouteMotionHold(const RouteMotionHold&) = delete;
  RouteMotionHold& operator=(const RouteMotionHold&) = delete;

  // Runs `update` now while nothing moves, else holds it (replacing an
  // older held one) until the routes have settled.
  void updateWhenRouteSettled(std::function<void()> update);
  // The same, letting updates through while the entrance has not started.
  void showFirstContent(std::function<void()> update);
  // Re-reads the owner's route (after a move to another route).
  void refresh();
  bool holding() const { return static_cast<bool>(held_); }
  bool settling() const { return settling_; }

 private:
  void run(std::function<void()> update, bool underwayOnly);
  void releaseHeld();
  void settle();
  void applyHeld();
  QPointer<QWidget> owner_;
  QPointer<Route> route_;
  std::unique_ptr<RouteMotion> motion_;
  std::function<void()> held_;
  int generation_ = 0;
  bool settling_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace quorvex::ui
