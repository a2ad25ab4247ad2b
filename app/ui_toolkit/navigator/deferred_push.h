// Deferred push: a pushed route shows its page for one frame at rest, then
// waits (at most 200 ms) for the ArrivalHolds in the page before its motion
// starts; the first tick then runs two frame periods ahead. Also the page
// activity flag and the routes that carry a view.
#pragma once

#include "app/ui_toolkit/navigator/navigator.h"
#include "app/ui_toolkit/scope.h"
#include "app/ui_toolkit/single_child_view.h"
#include "app/ui_toolkit/ticker.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace quorvex::ui {

// One hold of a page's arrival; released once (again is harmless).
class ArrivalHoldToken {
 public:
  void release();
  bool released() const { return released_; }

 private:
  friend class DeferredPush;
  bool released_ = false;
  std::vector<std::function<void()>> onRelease_;
};

constexpr Duration kArrivalHoldLimit = std::chrono::milliseconds(200);

class DeferredPush {
 public:
  explicit DeferredPush(Route& route);
  // Puts the capturing filter on the route's controller ticker.
  void capture(AnimationController& controller);
  // Runs `basePush` deferred as told above; `basePush` starts the motion.
  void didPush(const std::function<void()>& basePush);

  bool takesHolds() const { return takesHolds_; }
  bool deferring() const { return deferring_; }
  void addHold(const std::shared_ptr<ArrivalHoldToken>& hold);
  std::size_t holdCount() const { return holds_.size(); }

 private:
  void afterFirstFrame();
  void startMotion();
  void resumeMotion();
  Route& route_;
  QPointer<Navigator> navigator_;
  AnimationController* controller_ = nullptr;
  bool takesHolds_ = false;
  bool deferring_ = false;
  std::vector<std::shared_ptr<ArrivalHoldToken>> holds_;
  int timer_ = 0;
  Duration offset_{0};
  std::optional<Duration> lastElapsed_;
  // Runs once the navigator's tickers are on again after the wait ended
  // with them off.
  std::unique_ptr<Ticker> resume_;
};

// The routes that carry `context`: its own route, then (while that route's
// navigator carries its outer route, as a sheet's page navigator does) the
// route around that navigator, and so on outward.
std::vector<Route*> routesCarrying(const QWidget* context);

// Holds the arrival of every deferring route that carries it until ready.
class ArrivalHold : public SingleChildView {
 public:
  explicit ArrivalHold(QWidget* parent = nullptr, bool ready = false);
  ~ArrivalHold() override;
  void setReady(bool ready);
  bool ready() const { return ready_; }
  // Whether a hold was taken (at the first show, while routes took holds).
  bool registered() const { return hold_ != nullptr; }
  // Registers with the carrying routes that take holds now (once).
  void registerOnce();

 protected:
  void showEvent(QShowEvent* event) override;
  // A replaced page stays with whoever replaced it.
  void releaseChild(QWidget*) override {}

 private:
  void releaseHold();
  bool ready_;
  bool seen_ = false;
  std::shared_ptr<ArrivalHoldToken> hold_;
};

// Whether a page is the one being shown (a tab page that is not is
// inactive); dependants hear only of a change of the flag.
struct PageActivity {
  bool active = true;
  bool operator==(const PageActivity&) const = default;
};
class PageActivityScope : public Scope<PageActivity> {
 public:
  PageActivityScope(QWidget* host, bool active);
  void setActive(bool active);
  bool active() const { return value()->active; }
  // The nearest flag (a dependency); true without a scope.
  static bool isActiveOf(QWidget* context);
};

}  // namespace quorvex::ui
