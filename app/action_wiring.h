// The app's actions over the state container: the shared action context,
// the setup and core actions, and the feed of the core's record events into
// the state's buffers. Made once the container exists.
#pragma once

#include "app/application.h"
#include "app/bootstrap.h"
#include "app/dialog_service.h"
#include "app/manager/app_tray.h"
#include "app/core/core_event_manager.h"
#include "app/models/core_results.h"
#include "app/providers/cell.h"

#include <functional>

namespace quorvex {

// Builds the actions for `container` (once) and points the start-up's
// hooks, the tray's entries and the application's chores at them.
void wireActions(state::Container& container, BootstrapHooks& hooks);
void wireApplication(ApplicationHooks& hooks);
TrayActions wiredTrayActions();

// The actions the desktop managers call; empty before wireActions.
struct WiredActions {
  std::function<void()> fullSetup;
  std::function<void()> updateConfigDebounce;
  std::function<void(bool force)> applyProfileDebounce;
  std::function<void()> applyIfGlobalRulesUsed;
  std::function<void()> syncSuspend;
  std::function<void(const Delay&)> setDelay;
  std::function<void()> updateGroupsDebounce;
  std::function<void(Mode)> changeMode;
  // Starts the proxy when it is stopped (a core that went down first comes back), else stops it.
  std::function<void()> toggleRunning;
  std::function<Task<bool>()> restartCore;
  std::function<void()> delayTestGroups;
  std::function<void()> updateProfiles;
  // GeoResourceAction.handleCoreUpdate, and the start of the stale-mark sweep.
  std::function<void(const GeoUpdateEvent&)> handleGeoUpdate;
  std::function<void()> keepUpdatingAction;
};
WiredActions wiredActions();
bool actionsWired();

namespace state {
enum class BannerLevel;
}  // namespace state
// The dialog service's level for an action's banner.
DialogService::Level dialogLevelOf(state::BannerLevel level);

}  // namespace quorvex
