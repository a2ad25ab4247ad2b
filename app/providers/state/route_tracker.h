// The route tracker follows the proxy core's routing generation
// for the routed probes. It asks the core to report route changes
// ("route.watch") only while a probe key is watched, the window is visible,
// the app has finished initialising and the core is connected; a failed
// request is retried after 1, 2, 5, 10 and then every 30 s.
#pragma once

#include "app/common/scheduler.h"
#include "app/common/task.h"
#include "app/models/core_params.h"
#include "app/models/group_results.h"
#include "app/providers/state/cell.h"

#include <array>
#include <optional>
#include <utility>

namespace quorvex::state {

// The route as the app last learnt it. Immutable: every change is a copy.
struct RouteState {
  Int coreEpoch = 0;
  Int routeVersion = 0;
  // Raised by every host-network change and by the first snapshot after a
  // loss of sync.
  Int hostEpoch = 0;
  // Traffic currently goes through the core.
  bool proxied = false;
  // A snapshot was applied since the tracker last lost the core connection.
  bool synced = false;
  // The app's route watch at the core is on.
  bool live = false;
  // How many times the app came back to the foreground.
  Int resumes = 0;

  bool operator==(const RouteState&) const = default;
  template <class Edit>
  RouteState copyWith(Edit&& edit) const {
    RouteState copy = *this;
    std::forward<Edit>(edit)(copy);
    return copy;
  }
};

// Waits between failed "route.watch" requests; the sixth and every later
// retry waits as long as the fifth.
inline constexpr std::array<Duration, 5> kRouteRetryDelays{Duration(1000), Duration(2000), Duration(5000),
                                                           Duration(10000), Duration(30000)};

class RouteTracker : public Notifier<RouteState> {
 public:
  RouteState build() override;

  // One more user (the first watched key of a probe); the first subscribes.
  void attach();
  // One user less; the last one unsubscribes. Nothing without users.
  void detach();
  // A "route.watch" answer or a route-changed event: always taken.
  void applySnapshot(const RouteSnapshot& snapshot);
  // The app came back to the foreground.
  void markResumed();
  // The machine's network connectivity changed.
  void bumpHostEpoch();
  // The subscribe step: asks the core for a snapshot when ready. Also run by
  // the probes when an answer shows the core ahead of the tracker. Completes
  // once the request it made is handled.
  Task<void> subscribe();

  int users() const { return users_; }

 private:
  bool computeProxied();
  bool ready();
  void unsubscribe();
  void dropSync();
  void retryLater();
  void cancelRetry();
  void scheduleSyncProxied();
  Task<void> release();

  int users_ = 0;
  Int generation_ = 0;
  bool subscribing_ = false;
  bool resubscribe_ = false;
  std::optional<Scheduler::TimerId> retryTimer_;
  std::size_t retryAttempt_ = 0;
  std::vector<Subscription> listening_;
};

extern const NotifierProvider<RouteTracker> routeTrackerProvider;

}  // namespace quorvex::state
