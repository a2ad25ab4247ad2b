// The actions as cells: a screen, a manager or a test gets an action the way
// it reads any cell (`container.read(state::profilesActionProvider)`), and a
// test puts an instance of its own (over a test core) or none in its place
// with the container's override.
// One instance each for the life of the container; the cells never change
// value. The actions' own headers say what each one does.
#pragma once

#include "app/providers/state/cell.h"

#include <memory>

namespace quorvex {
class ActionContext;
class AppActions;
struct AppActionsEnvironment;
class BackupAction;
class CommonAction;
class CoreAction;
class CoreQueriesAction;
class CustomProxiesAction;
class DirarProvidersAction;
class GeoResourceAction;
class IconSetsAction;
class MitmModulesAction;
class ProfilesAction;
class ProxiesAction;
class ResourcesAction;
class ScriptsAction;
class SetupAction;
class StoreAction;
class SystemAction;
class ThemeAction;
class UpdatingAction;
}  // namespace quorvex

namespace quorvex::state {

// The actions' shared context and its one guarded runner (also what
// GlobalState's runners forward to). Made on first read.
extern const Provider<std::shared_ptr<ActionContext>> actionContextProvider;
// What the actions reach outside the state (window, tray, core service):
// the app's wiring sets it before the actions are first read; tests leave
// the empty default. Read once, when the actions are made.
extern const NotifierProvider<SimpleNotifier<std::shared_ptr<const AppActionsEnvironment>>>
    appActionsEnvironmentProvider;
// Owns every action; made on first read, stopped when the container goes.
extern const Provider<std::shared_ptr<AppActions>> appActionsProvider;

extern const Provider<CommonAction*> commonActionProvider;
extern const Provider<CoreAction*> coreActionProvider;
extern const Provider<ProfilesAction*> profilesActionProvider;
extern const Provider<ProxiesAction*> proxiesActionProvider;
extern const Provider<SetupAction*> setupActionProvider;
extern const Provider<SystemAction*> systemActionProvider;
extern const Provider<StoreAction*> storeActionProvider;
extern const Provider<BackupAction*> backupActionProvider;
extern const Provider<ResourcesAction*> resourcesActionProvider;
extern const Provider<ScriptsAction*> scriptsActionProvider;
extern const Provider<MitmModulesAction*> mitmModulesActionProvider;
extern const Provider<IconSetsAction*> iconSetsActionProvider;
extern const Provider<GeoResourceAction*> geoResourceActionProvider;
extern const Provider<DirarProvidersAction*> dirarProvidersActionProvider;
extern const Provider<UpdatingAction*> updatingActionProvider;
extern const Provider<ThemeAction*> themeActionProvider;

// The two actions a screen reaches over the container it sees. Each is made
// in the container its cell lives in (not one of the set above): a scope
// with a core of its own places the cell in itself with an override without
// a value (`{&state::coreQueriesActionProvider, nullptr}`), and its screens
// then ask that core. They go with that container.
extern const Provider<CoreQueriesAction*> coreQueriesActionProvider;
extern const Provider<CustomProxiesAction*> customProxiesActionProvider;

}  // namespace quorvex::state
