// The app's root: the chores that run for the life of the main UI once the
// start-up showed it. After the first frame it runs the bootstrap's attach
// step, then arms the 1200 s auto-update pass (re-armed after each pass, so
// passes never overlap), listens for app links and reacts to network
// changes. It draws nothing itself: the screens come with the UI toolkit.
#pragma once

#include "app/common/scheduler.h"
#include "app/common/task.h"
#include "app/common/timing.h"
#include "app/net/app_links.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace quorvex {

inline constexpr Duration kAutoUpdateInterval = std::chrono::seconds(1200);
inline constexpr Duration kNetworkChangeDelay = Duration(200);

struct ApplicationHooks {
  std::function<Task<void>()> attach;
  std::function<Task<void>()> autoUpdateProfiles;
  std::function<Task<void>()> autoUpdateResources;
  std::function<Task<void>()> autoUpdateMitmModules;
  // Asks the user; true adds the profile.
  std::function<Task<bool>(const QString& url)> confirmAddProfile;
  std::function<Task<void>(const QString& url)> addProfileFromLink;
  std::function<void()> showWindow;
  std::function<void()> updateLocalIp;
  std::function<void()> bumpHostEpoch;
  std::function<Task<void>()> reportNetworkChange;
  // Ends the process (no root view after the first frame).
  std::function<void(int code)> endProcess;
};

class ApplicationState {
 public:
  ApplicationState(ApplicationHooks hooks, LinkManager::Source links);
  ~ApplicationState();
  // Its coroutines stop when it goes (see task.h).
  TaskScope& taskScope() { return tasks_; }

  // Schedules the post-frame step; `hasRootView` answers whether the root built.
  void initState(std::function<bool()> hasRootView = [] { return true; });
  void handleConnectivityChanged(const QStringList& kinds);
  bool isAutoUpdateArmed() const { return timer_.has_value(); }
  // Passes started by the timer.
  int autoUpdatePasses() const { return passes_; }

 private:
  Task<void> afterFirstFrame(std::function<bool()> hasRootView);
  void autoUpdateProfilesTask();
  Task<void> autoUpdatePass();
  void initLink();
  Task<void> onLink(QString url);

  ApplicationHooks hooks_;
  LinkManager links_;
  std::optional<Scheduler::TimerId> timer_;
  bool lastVpn_ = false;
  int passes_ = 0;
  TaskScope tasks_;  // last: its coroutines stop before the members go
};

}  // namespace quorvex
