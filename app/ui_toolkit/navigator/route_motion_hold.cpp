/*
 * Delays work until the routes around a widget stand still, by asking again after each frame or
 * when an animation's status changes. RouteMotion captures those routes' animations and gesture
 * flags, and RouteMotionHold listens through it. An update given to the hold runs at once or is
 * stored; a stop signal then leads through releaseHeld and settle to applyHeld, which runs the
 * stored one. Waits can outlive the object that began them, so callbacks check a guard pointer or
 * the hold's alive flag before touching it.
 */
#include "app/ui_toolkit/navigator/route_motion_hold.h"

#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/navigator/deferred_push.h"

namespace quorvex::ui {
namespace {

bool runningStatus(AnimationStatus s) { return s == AnimationStatus::forward || s == AnimationStatus::reverse; }

// Tests now and, if frames are still busy, posts itself again with the same `start`, so the time
// limit counts from the first call. `done` can therefore run before the first call returns.
void nothingAnimatesStep(std::function<void()> done, int besides, Duration start, QPointer<QObject> guard,
                         bool guarded) {
  // A null pointer alone could mean that no guard was given or that it has died; `guarded` tells
  // these apart, and only a dead guard drops `done`.
  if (guarded && !guard) return;
  FrameScheduler& fs = FrameScheduler::instance();
  if (fs.transientCallbackCount() <= besides || fs.clock().now() - start >= kNothingAnimatesLimit) {
    done();
    return;
  }
  fs.addPostFrameCallback(
      [done = std::move(done), besides, start, guard, guarded](Duration) {
        nothingAnimatesStep(done, besides, start, guard, guarded);
      },
      guard.data());
}

// Waits for the routes one after another, moving `index` on as each is found still or gone. An
// offstage active route is looked at again after the next frame, a running one when its status
// stops. If nothing needs waiting for, `done` runs synchronously.
void settledStep(std::vector<QPointer<Route>> routes, std::size_t index, std::function<void()> done,
                 QPointer<QObject> guard, bool guarded) {
  if (guarded && !guard) return;
  while (index < routes.size() && !routes[index]) ++index;
  if (index >= routes.size()) {
    done();
    return;
  }
  Route* r = routes[index];
  if (r->offstage() && r->isActive()) {
    FrameScheduler::instance().addPostFrameCallback(
        [routes, index, done, guard, guarded](Duration) { settledStep(routes, index, done, guard, guarded); }, r);
    return;
  }
  if (!r->animation().isRunning()) {
    settledStep(std::move(routes), index + 1, std::move(done), guard, guarded);
    return;
  }
  // The listener must remove itself, but its id exists only once addStatusListener has returned;
  // the shared int lets the lambda read it later.
  auto id = std::make_shared<int>(0);
  QPointer<Route> rp(r);
  *id = r->animation().addStatusListener(
      [routes, index, done, guard, guarded, id, rp](AnimationStatus s) {
        if (runningStatus(s)) return;
        // Removed before going on, so a later run of this route's animation does not continue the
        // wait a second time.
        if (rp) rp->animation().removeStatusListener(*id);
        settledStep(routes, index + 1, done, guard, guarded);
      },
      r);
}

}  // namespace

// ---- RouteMotion ----

RouteMotion::RouteMotion(const QWidget* context) {
  for (Route* r : routesCarrying(context)) {
    // The animation pointers are raw and belong to the route, so every use must first check that
    // `route` is still alive.
    animations_.push_back({r, &r->animation()});
    animations_.push_back({r, &r->secondaryAnimation()});
    if (r->navigator()) flags_.push_back({r->navigator()});
  }
}

RouteMotion::~RouteMotion() { unlisten(); }

bool RouteMotion::isMoving() const {
  for (const Tracked& t : animations_) {
    if (t.route && t.animation->isRunning()) return true;
  }
  for (const Flag& f : flags_) {
    if (f.navigator && f.navigator->userGestureInProgress()) return true;
  }
  return false;
}

bool RouteMotion::isUnderway() const {
  for (const Tracked& t : animations_) {
    // An entrance that is running but still at 0 does not count, which is what lets
    // showFirstContent run its update before anything has moved.
    if (t.route && t.animation->isRunning() && t.animation->value() > 0.0) return true;
  }
  for (const Flag& f : flags_) {
    if (f.navigator && f.navigator->userGestureInProgress()) return true;
  }
  return false;
}

// Every animation gets the same callback, so it can fire several times for one transition. Call
// unlisten before listening again, or the earlier ids are overwritten and those listeners can no
// longer be removed.
void RouteMotion::listen(std::function<void(AnimationStatus)> onStatus, std::function<void()> onFlag) {
  for (Tracked& t : animations_) {
    if (t.route) t.id = t.animation->addStatusListener(onStatus);
  }
  for (Flag& f : flags_) {
    if (f.navigator) f.id = f.navigator->userGestureInProgressNotifier().addListener(onFlag);
  }
}

void RouteMotion::unlisten() {
  for (Tracked& t : animations_) {
    if (t.route && t.id) t.animation->removeStatusListener(t.id);
    // Clearing the id makes a second call harmless: the hold calls unlisten itself and the
    // destructor does so again.
    t.id = 0;
  }
  for (Flag& f : flags_) {
    if (f.navigator && f.id) f.navigator->userGestureInProgressNotifier().removeListener(f.id);
    f.id = 0;
  }
}

bool isRouteMoving(const QWidget* context) { return RouteMotion(context).isMoving(); }

bool isRouteArriving(const QWidget* context) {
  for (Route* r : routesCarrying(context)) {
    if (r->offstage() || r->animation().isRunning()) return true;
  }
  return false;
}

void whenNothingAnimates(std::function<void()> done, int besides, QObject* guard) {
  nothingAnimatesStep(std::move(done), besides, FrameScheduler::instance().clock().now(), guard, guard != nullptr);
}

// Takes the list of routes once, at the call. Without any carrying route `done` runs immediately.
void whenRouteSettled(const QWidget* context, std::function<void()> done, QObject* guard) {
  std::vector<QPointer<Route>> routes;
  for (Route* r : routesCarrying(context)) routes.emplace_back(r);
  settledStep(std::move(routes), 0, std::move(done), guard, guard != nullptr);
}

// ---- ArrivalCacheExtent ----

ArrivalCacheExtent::ArrivalCacheExtent(QWidget* owner, std::function<void(std::optional<double>)> apply)
    : QObject(owner), apply_(std::move(apply)) {
  // With the routes already still and no animation callbacks pending, the second call to `apply`
  // also happens inside this constructor, so `apply` must be ready for both.
  if (apply_) apply_(0.0);
  QPointer<ArrivalCacheExtent> self(this);
  whenRouteSettled(
      owner,
      [self] {
        if (!self) return;
        whenNothingAnimates(
            [self] {
              if (!self || self->widened_) return;
              self->widened_ = true;
              if (self->apply_) self->apply_(std::nullopt);
            },
            0, self);
      },
      this);
}

// ---- RouteMotionHold ----

RouteMotionHold::RouteMotionHold(QWidget* owner) : owner_(owner) {}

// Pending callbacks hold a raw `this` and look at the alive flag first, so it is lowered before
// anything is torn down.
RouteMotionHold::~RouteMotionHold() {
  *alive_ = false;
  if (motion_) motion_->unlisten();
  held_ = nullptr;
}

void RouteMotionHold::refresh() {
  Route* route = owner_ ? Route::of(owner_) : nullptr;
  // Runs before every update, so listeners are rebuilt only when the owner's route has changed.
  // The motion_ test lets the first call through even when there is no route and both pointers are
  // null.
  if (motion_ && route == route_) return;
  if (motion_) motion_->unlisten();
  route_ = route;
  motion_ = std::make_unique<RouteMotion>(owner_);
  std::weak_ptr<bool> alive = alive_;
  motion_->listen(
      [this, alive](AnimationStatus) {
        if (alive.lock() && *alive.lock()) releaseHeld();
      },
      [this, alive] {
        if (alive.lock() && *alive.lock()) releaseHeld();
      });
}

void RouteMotionHold::updateWhenRouteSettled(std::function<void()> update) { run(std::move(update), false); }

void RouteMotionHold::showFirstContent(std::function<void()> update) { run(std::move(update), true); }

void RouteMotionHold::run(std::function<void()> update, bool underwayOnly) {
  refresh();
  const bool moves = motion_ && (underwayOnly ? motion_->isUnderway() : motion_->isMoving());
  // Settling counts as busy too: the routes have stopped, but their last animation frames may
  // still be running. Clearing held_ on the direct path keeps an older update from later
  // overwriting this newer one.
  if (!settling_ && !moves) {
    held_ = nullptr;
    update();
    return;
  }
  held_ = std::move(update);
}

void RouteMotionHold::releaseHeld() {
  if (!owner_) return;
  // Status changes arrive for starts as well as stops, and one route may stop while another still
  // moves; only the last stop gets past here.
  if (motion_ && motion_->isMoving()) return;
  FrameScheduler& fs = FrameScheduler::instance();
  // Outside a frame with no animation callbacks left there is nothing to wait for. Otherwise
  // settling begins even with nothing held, so updates arriving meanwhile are held.
  if (fs.schedulerPhase() == SchedulerPhase::idle && fs.transientCallbackCount() == 0) {
    applyHeld();
    return;
  }
  settle();
}

void RouteMotionHold::settle() {
  // Each wait takes a new number and makes earlier ones void. If two animations stop in the same
  // frame, waits 1 and 2 both finish, but only 2 matches and applies.
  const int generation = ++generation_;
  settling_ = true;
  std::weak_ptr<bool> alive = alive_;
  FrameScheduler::instance().addPostFrameCallback(
      [this, alive, generation](Duration) {
        if (!alive.lock() || !*alive.lock()) return;
        whenNothingAnimates([this, alive, generation] {
          if (!alive.lock() || !*alive.lock()) return;
          // An outdated wait leaves settling_ alone, since it belongs to the newer wait or has
          // already been cleared by applyHeld.
          if (generation != generation_ || !owner_) return;
          settling_ = false;
          // If a route has started moving again, the update stays in held_ and the next stop
          // releases it.
          if (!(motion_ && motion_->isMoving())) applyHeld();
        });
      },
      owner_.data());
}

void RouteMotionHold::applyHeld() {
  // Voids any wait still under way, so it cannot apply a later update too early.
  ++generation_;
  settling_ = false;
  if (!held_) return;
  // Taken out before the call because the update may hand in another one, which must find held_
  // free and not be cleared afterwards.
  auto fn = std::move(held_);
  held_ = nullptr;
  fn();
}

}  // namespace quorvex::ui
