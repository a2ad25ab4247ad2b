// The app's one listener of the core's events: logs, delays,
// requests, DNS queries, loaded providers, crashes, geo updates, route
// changes and dialer loops become changes of the state cells; changes of the
// settings and of the current profile go to the core through the set-up
// action; the log stream follows the openLogs setting whenever the core is
// connected. It lives as long as the application's view stack.
#pragma once

#include "app/common/task.h"
#include "app/core/core_event_manager.h"
#include "app/providers/state/cell.h"

#include <functional>
#include <string>
#include <vector>

namespace quorvex {

inline constexpr Duration kCoreNoticeWindow = std::chrono::seconds(3);
inline constexpr Duration kGroupRefreshQuiet = std::chrono::seconds(5);

// What the manager does through the rest of the app besides the actions: the
// app's wiring points these at their services; tests record them. An absent
// hook is skipped. The actions it runs (the set-up's full set-up, applies and
// live updates, the proxies' delays and group refreshes, the geo updates,
// and the updating action it keeps alive) it reads from their cells at each
// call, so a test puts an instance of its own (or none) there with the
// container's override.
struct CoreManagerEnvironment {
  // RouteTracker.applySnapshot.
  std::function<void(const RouteSnapshot&)> applyRouteSnapshot;
  // Dialogs.showBanner with level error.
  std::function<void(const QString& text)> showErrorBanner;
  // The application is in the foreground (lifecycle resumed).
  std::function<bool()> isResumed;
  // After the current frame (runAfterFrame by default).
  std::function<void(std::function<void()>)> afterFrame;
};

class CoreManager final : public CoreEventListener {
 public:
  // Registers with `events` and opens its subscriptions (initState).
  CoreManager(state::Container& container, CoreManagerEnvironment environment,
              CoreEventManager& events = coreEventManager());
  // Unregisters (dispose); pending debounced refreshes do nothing afterwards.
  ~CoreManager() override;
  CoreManager(const CoreManager&) = delete;
  CoreManager& operator=(const CoreManager&) = delete;
  // Its coroutines stop when it goes (see task.h).
  TaskScope& taskScope() { return tasks_; }

  void onLog(const Log& log) override;
  void onDelay(const Delay& delay) override;
  void onRequest(const TrackerInfo& info) override;
  void onRequestTraffic(const RequestTraffic& traffic) override;
  void onDns(const DnsQuery& query) override;
  void onLoaded(const std::string& providerName) override;
  void onCrash(const std::string& message) override;
  void onGeoUpdate(const GeoUpdateEvent& event) override;
  void onRouteChanged(const RouteSnapshot& snapshot) override;
  void onDialerLoop(const std::string& proxyName) override;

 private:
  void subscribe();
  void syncLogStream();
  void refreshGroups();
  void showError(const QString& text);
  Task<void> loadProvider(std::string name);

  state::Container& container_;
  CoreManagerEnvironment env_;
  CoreEventManager& events_;
  std::vector<state::Subscription> subscriptions_;
  TaskScope tasks_;  // last: its coroutines and guarded callbacks stop before the members go
};

}  // namespace quorvex
