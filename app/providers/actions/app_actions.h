// Every action of one state container, made together and connected to each
// other: the set-up, core, profiles, proxies, scripts and resource actions,
// the store, backup, common, theme and system actions. Screens and managers
// reach them through the action cells (action_providers.h), never through
// this object directly; the app's wiring makes it once and hands it the
// desktop's pieces it cannot know (window, tray, core service).
#pragma once

#include "app/providers/actions/action_context.h"
#include "app/providers/actions/backup_action.h"
#include "app/providers/actions/common_action.h"
#include "app/providers/actions/core_action.h"
#include "app/providers/actions/dirar_providers_action.h"
#include "app/providers/actions/geo_resource_action.h"
#include "app/providers/actions/icon_sets_action.h"
#include "app/providers/actions/mitm_modules_action.h"
#include "app/providers/actions/profiles_action.h"
#include "app/providers/actions/proxies_action.h"
#include "app/providers/actions/resources_action.h"
#include "app/providers/actions/scripts_action.h"
#include "app/providers/actions/setup_action.h"
#include "app/providers/actions/store_action.h"
#include "app/providers/actions/system_action.h"
#include "app/providers/actions/theme_action.h"
#include "app/providers/actions/updating_action.h"

#include <memory>
#include <vector>

namespace quorvex {


// What the actions reach outside the state and the store. Hooks left empty
// are filled from the other actions where one of them can answer, else
// skipped as each action documents.
struct AppActionsEnvironment {
  // The elevated helper's TUN authorisation (the system facade's).
  std::function<Task<AuthorizeCode>()> authorizeCore;
  SystemEnvironment system;
  StoreEnvironment store;
  BackupEnvironment backup;
  CommonEnvironment common;
  ThemeEnvironment theme;
};

class AppActions {
 public:
  explicit AppActions(state::Container& container, AppActionsEnvironment environment = {});
  ~AppActions();
  AppActions(const AppActions&) = delete;
  AppActions& operator=(const AppActions&) = delete;

  // Stops every action's coroutines and listeners while the cells they
  // touch still exist (the container's disposal calls it first).
  void shutdown();
  TaskScope& taskScope() { return tasks_; }

  // Shared with the context cell: the guarded runner is the same for the
  // actions and for the screens.
 private:
  std::shared_ptr<ActionContext> contextCell_;

 public:
  ActionContext& context;
  SetupAction setup;
  CoreAction core;
  ProfilesAction profiles;
  ProxiesAction proxies;
  ScriptsAction scripts;
  GeoResourceAction geo;
  IconSetsAction iconSets;
  DirarProvidersAction dirarProviders;
  MitmModulesAction mitmModules;
  ResourcesAction resources;
  StoreAction store;
  BackupAction backup;
  CommonAction common;
  ThemeAction theme;
  SystemAction system;

  // Made on first use (the core's view asks for it when it starts) and kept.
  UpdatingAction& updating();

  // The core comes back (re-applying, resuming a proxy that was running);
  // a proxy that was stopped is then started.
  Task<bool> restartAndRun();
  // Starts the proxy when it is stopped (a core that went down comes back
  // first), else stops it; through the guarded runner.
  void toggleRunning();
  // rule -> global -> direct -> rule.
  void nextMode();
  void delayTestGroups();
  void updateProfiles();

 private:
  Task<void> applyIfReferenced(std::set<std::string> labels, bool force);

  std::unique_ptr<UpdatingAction> updating_;
  std::vector<state::Subscription> keep_;
  TaskScope tasks_;
};

}  // namespace quorvex
