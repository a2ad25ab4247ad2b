/*
 * Keeps one route watch at the core in step with what the app needs, and publishes the answers as
 * RouteState. Changes of users, visibility, initialisation and core status lead to subscribe(),
 * unsubscribe() or dropSync(). At most one watch request is in flight, and generation_ tells
 * whether its answer still counts. Callbacks run through taskScope(), which ties them to the
 * notifier's life.
 */
#include "app/providers/state/route_tracker.h"

#include "app/common/common_print.h"
#include "app/core/core_handler.h"
#include "app/models/enums.h"
#include "app/providers/state/runtime_cells.h"
#include "app/providers/state/setup_values.h"

#include <algorithm>

namespace quorvex::state {

const NotifierProvider<RouteTracker> routeTrackerProvider("routeTrackerProvider");

namespace {

// One line for a failed "route.watch"; a cancelled call (the core client
// went away) is no failure worth a line.
void logWatchFailure(const char* prefix, const std::exception_ptr& failure) {
  if (isCancellation(failure)) return;
  commonPrint().log(std::string(prefix) + compactError(failure), coreFailureLevel(failure));
}

}  // namespace

// The notifier listens and never watches: its state is built once.
RouteState RouteTracker::build() {
  ref().onDispose([this] {
    cancelRetry();
    listening_.clear();
  });
  Container& c = ref().container();
  auto proxiedInputs = taskScope().guard([this](const bool*, const bool&) { scheduleSyncProxied(); });
  listening_.push_back(c.listen(isStartProvider, proxiedInputs));
  listening_.push_back(c.listen(suspendProvider, proxiedInputs));
  // The new value is ignored because subscribe() checks it through ready().
  listening_.push_back(
      c.listen(initProvider, taskScope().guard([this](const bool*, const bool&) { quorvex::detach(subscribe()); })));
  listening_.push_back(c.listen(appVisibleProvider, taskScope().guard([this](const bool*, const bool& visible) {
    if (visible) {
      quorvex::detach(subscribe());
    } else if (users_ > 0) {
      unsubscribe();
    }
  })));
  listening_.push_back(c.listen(coreStatusProvider, taskScope().guard([this](const CoreStatus*, const CoreStatus& s) {
    if (s == CoreStatus::connected) {
      quorvex::detach(subscribe());
    } else {
      // Without a connected core there is no watch to release, so this only resets local state.
      dropSync();
    }
  })));
  RouteState first;
  first.proxied = computeProxied();
  return first;
}

bool RouteTracker::computeProxied() { return ref().read(isStartProvider) && !ref().read(suspendProvider); }

bool RouteTracker::ready() {
  return users_ > 0 && ref().read(appVisibleProvider) && ref().read(initProvider) &&
         ref().read(coreStatusProvider) == CoreStatus::connected;
}

void RouteTracker::attach() {
  if (users_++ == 0) quorvex::detach(subscribe());
}

void RouteTracker::detach() {
  if (users_ == 0) return;
  // The old count is compared: going from 1 to 0 unsubscribes, from 2 to 1 does not.
  if (users_-- == 1) unsubscribe();
}

Task<void> RouteTracker::subscribe() {
  if (retryTimer_) {
    // The attempt count stays: only a success or an unsubscribe resets it.
    scheduler().cancelTimer(*retryTimer_);
    retryTimer_.reset();
  }
  if (!ready()) co_return;
  // A second caller leaves a note instead of sending a parallel request; the running call asks
  // again when it ends.
  if (subscribing_) {
    resubscribe_ = true;
    co_return;
  }
  subscribing_ = true;
  resubscribe_ = false;
  // unsubscribe() and dropSync() raise the counter too. A request started as 5 finds 6 after
  // either of them, and its answer is dropped.
  const Int generation = ++generation_;
  std::optional<RouteSnapshot> answer;
  std::exception_ptr failure;
  try {
    auto asking = ref().read(coreHandlerProvider)->watchRoute(true);
    answer = co_await asking;
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    // Logging may throw. If subscribing_ then stayed set, later calls would only leave a note and
    // never ask the core again.
    try {
      logWatchFailure("watchRoute failed: ", failure);
    } catch (...) {
      subscribing_ = false;
      throw;
    }
  }
  subscribing_ = false;
  // The frame only resumes while the notifier lives (its scope), so it is
  // still mounted here.
  if (generation_ == generation) {
    if (answer) {
      retryAttempt_ = 0;
      applySnapshot(*answer);
    } else if (!resubscribe_) {
      retryLater();
    }
  }
  // Also reached when the answer was outdated, as when the last user left and a new one came
  // during the request.
  if (resubscribe_) quorvex::detach(subscribe());
}

void RouteTracker::retryLater() {
  // The index is capped at the last entry: attempt 0 waits 1 s, attempt 4 waits 30 s, and attempt
  // 7 still reads entry 4.
  const Duration wait = kRouteRetryDelays[std::min(retryAttempt_, kRouteRetryDelays.size() - 1)];
  ++retryAttempt_;
  retryTimer_ = scheduler().startTimer(wait, taskScope().guard([this] {
    retryTimer_.reset();
    quorvex::detach(subscribe());
  }));
}

void RouteTracker::cancelRetry() {
  if (retryTimer_) scheduler().cancelTimer(*retryTimer_);
  retryTimer_.reset();
  retryAttempt_ = 0;
}

void RouteTracker::unsubscribe() {
  cancelRetry();
  const Int generation = ++generation_;
  scheduler().post(taskScope().guard([this, generation] {
    // A newer request or a loss of sync may have come before this posted step runs, and its state
    // must not be overwritten. `synced` stays set, so the next snapshot does not raise hostEpoch.
    if (generation_ != generation || !state().live) return;
    setValue(state().copyWith([](RouteState& s) { s.live = false; }));
  }));
  if (ref().read(coreStatusProvider) == CoreStatus::connected) quorvex::detach(release());
}

// The tracker counts itself unsubscribed whatever the core answers.
Task<void> RouteTracker::release() {
  std::exception_ptr failure;
  try {
    auto releasing = ref().read(coreHandlerProvider)->watchRoute(false);
    co_await releasing;
  } catch (...) {
    failure = std::current_exception();
  }
  // A core that has gone (the app stopping it, or it stopped) took the
  // watch with it: nothing is left to release.
  if (failure && !isCoreUnavailableError(failure)) logWatchFailure("watchRoute release failed: ", failure);
}

void RouteTracker::dropSync() {
  cancelRetry();
  // Raised before the early return, so an answer in flight is void even when there is nothing to
  // publish.
  ++generation_;
  if (!state().synced && !state().live) return;
  setValue(state().copyWith([](RouteState& s) {
    s.synced = false;
    s.live = false;
  }));
}

void RouteTracker::applySnapshot(const RouteSnapshot& snapshot) {
  setValue(state().copyWith([&snapshot](RouteState& s) {
    s.coreEpoch = snapshot.coreEpoch;
    s.routeVersion = snapshot.routeVersion;
    // Must be tested before `synced` is set below. The first snapshot takes hostEpoch from 0 to 1
    // if nothing else raised it; further ones leave it alone until sync is lost.
    if (!s.synced) ++s.hostEpoch;
    s.synced = true;
    s.live = true;
  }));
}

void RouteTracker::markResumed() {
  setValue(state().copyWith([](RouteState& s) { ++s.resumes; }));
}

void RouteTracker::bumpHostEpoch() {
  setValue(state().copyWith([](RouteState& s) { ++s.hostEpoch; }));
}

void RouteTracker::scheduleSyncProxied() {
  scheduler().post(taskScope().guard([this] {
    // Computed when the posted step runs, not when an input changed. If both inputs turn true
    // before that, the result is still false and nothing is published.
    const bool proxied = computeProxied();
    if (proxied != state().proxied) setValue(state().copyWith([proxied](RouteState& s) { s.proxied = proxied; }));
  }));
}

}  // namespace quorvex::state
