#include "app/providers/actions/action_providers.h"

#include "app/providers/actions/app_actions.h"
#include "app/providers/actions/core_queries_action.h"
#include "app/providers/actions/custom_proxies_action.h"

namespace quorvex::state {

const Provider<std::shared_ptr<ActionContext>> actionContextProvider(
    "actionContextProvider", [](Ref& ref) { return std::make_shared<ActionContext>(ref.container()); });

const NotifierProvider<SimpleNotifier<std::shared_ptr<const AppActionsEnvironment>>> appActionsEnvironmentProvider(
    "appActionsEnvironmentProvider", true, [] {
      return std::make_unique<SimpleNotifier<std::shared_ptr<const AppActionsEnvironment>>>(
          std::make_shared<const AppActionsEnvironment>());
    });

const Provider<std::shared_ptr<AppActions>> appActionsProvider("appActionsProvider", [](Ref& ref) {
  const std::shared_ptr<const AppActionsEnvironment> environment = ref.read(appActionsEnvironmentProvider);
  auto actions = std::make_shared<AppActions>(ref.container(), *environment);
  // The disposers run while every cell still exists; the object itself
  // goes later with the container's elements.
  ref.onDispose([raw = actions.get()] { raw->shutdown(); });
  return actions;
});

namespace {
template <class A>
Provider<A*> actionCell(const char* name, A* (*pick)(AppActions&)) {
  return Provider<A*>(name, [pick](Ref& ref) { return pick(*ref.watch(appActionsProvider)); });
}
}  // namespace

#define QV_ACTION_CELL(Type, provider, member) \
  const Provider<Type*> provider = actionCell<Type>(#provider, [](AppActions& a) { return &a.member; });

QV_ACTION_CELL(CommonAction, commonActionProvider, common)
QV_ACTION_CELL(CoreAction, coreActionProvider, core)
QV_ACTION_CELL(ProfilesAction, profilesActionProvider, profiles)
QV_ACTION_CELL(ProxiesAction, proxiesActionProvider, proxies)
QV_ACTION_CELL(SetupAction, setupActionProvider, setup)
QV_ACTION_CELL(SystemAction, systemActionProvider, system)
QV_ACTION_CELL(StoreAction, storeActionProvider, store)
QV_ACTION_CELL(BackupAction, backupActionProvider, backup)
QV_ACTION_CELL(ResourcesAction, resourcesActionProvider, resources)
QV_ACTION_CELL(ScriptsAction, scriptsActionProvider, scripts)
QV_ACTION_CELL(MitmModulesAction, mitmModulesActionProvider, mitmModules)
QV_ACTION_CELL(IconSetsAction, iconSetsActionProvider, iconSets)
QV_ACTION_CELL(GeoResourceAction, geoResourceActionProvider, geo)
QV_ACTION_CELL(DirarProvidersAction, dirarProvidersActionProvider, dirarProviders)
QV_ACTION_CELL(ThemeAction, themeActionProvider, theme)
#undef QV_ACTION_CELL

const Provider<UpdatingAction*> updatingActionProvider =
    actionCell<UpdatingAction>("updatingActionProvider", [](AppActions& a) { return &a.updating(); });

namespace {
// An action over the container the cell lives in, owned by the cell.
template <class A>
Provider<A*> containerActionCell(const char* name) {
  return Provider<A*>(name, [](Ref& ref) {
    auto owned = std::make_shared<A>(ref.container());
    A* action = owned.get();
    ref.onDispose([owned]() mutable { owned.reset(); });
    return action;
  });
}
}  // namespace

const Provider<CoreQueriesAction*> coreQueriesActionProvider =
    containerActionCell<CoreQueriesAction>("coreQueriesActionProvider");
const Provider<CustomProxiesAction*> customProxiesActionProvider =
    containerActionCell<CustomProxiesAction>("customProxiesActionProvider");

}  // namespace quorvex::state
