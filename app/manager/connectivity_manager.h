// The app's view of the operating system: the lifecycle (visible, in the
// foreground) and network connectivity. AppStateManager keeps the settings
// on disk, the proxy groups fresh and the suspend switch applied (through
// the proxies and set-up actions, read from their cells at each change), and
// turns the lifecycle into the visibility cell; ConnectivityManager keeps the
// current Wi-Fi name in the state while a rule depends on it and hands every
// change to the application's network handler.
#pragma once

#include "app/common/task.h"
#include "app/native/event_stream.h"
#include "app/providers/state/cell.h"

#include <QStringList>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quorvex {

enum class AppLifecycleState { resumed, inactive, hidden, paused, detached };
// Resumed, inactive and none count as visible.
bool visibleIn(std::optional<AppLifecycleState> state);

struct AppStateManagerEnvironment {
  // The lifecycle as it is now, and its changes.
  std::function<std::optional<AppLifecycleState>()> lifecycleState;
  EventStream<AppLifecycleState> lifecycleChanges;
  std::function<void()> savePreferencesDebounce;
  // Back in the foreground: the permission may have changed meanwhile.
  std::function<void()> refreshLocationPermissions;
  // After the next frame once back in the foreground (the route tracker).
  std::function<void()> markResumed;
  std::function<void(std::function<void()>)> afterFrame;
  // Fetches and decodes these group icons ahead (the icon cache's precache).
  std::function<void(std::vector<std::string> icons)> precacheIcons;
};

class AppStateManager {
 public:
  AppStateManager(state::Container& container, AppStateManagerEnvironment environment);
  ~AppStateManager();
  AppStateManager(const AppStateManager&) = delete;
  AppStateManager& operator=(const AppStateManager&) = delete;
  TaskScope& taskScope() { return tasks_; }

 private:
  void updateVisibility(std::optional<AppLifecycleState> state);
  void onLifecycle(AppLifecycleState state);

  state::Container& container_;
  AppStateManagerEnvironment env_;
  // The group icons last handed to the precache.
  std::optional<std::vector<std::string>> precachedIcons_;
  Subscription lifecycle_;
  std::vector<state::Subscription> subscriptions_;
  TaskScope tasks_;  // last
};

struct ConnectivityManagerEnvironment {
  EventStream<QStringList> changes;
  // The Wi-Fi name (WifiSsidManager.getSsid by default).
  std::function<Task<std::optional<std::string>>()> readSsid;
  // The application's network-change handler.
  std::function<void(const QStringList&)> onNetworkChange;
};

class ConnectivityManager {
 public:
  ConnectivityManager(state::Container& container, ConnectivityManagerEnvironment environment);
  ~ConnectivityManager();
  ConnectivityManager(const ConnectivityManager&) = delete;
  ConnectivityManager& operator=(const ConnectivityManager&) = delete;
  TaskScope& taskScope() { return tasks_; }

  void onResults(const QStringList& kinds);
  void setNetworkChangeHandler(std::function<void(const QStringList&)> handler) {
    env_.onNetworkChange = std::move(handler);
  }

 private:
  Task<void> updateSsid();
  void publish(int generation, std::optional<std::string> ssid);

  state::Container& container_;
  ConnectivityManagerEnvironment env_;
  int generation_ = 0;
  bool wifi_ = false;
  Subscription changes_;
  std::vector<state::Subscription> subscriptions_;
  TaskScope tasks_;  // last
};

}  // namespace quorvex
