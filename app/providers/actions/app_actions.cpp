#include "app/providers/actions/app_actions.h"

#include "app/providers/actions/action_providers.h"
#include "app/common/app_path.h"
#include "app/common/common_print.h"
#include "app/core/core_controller.h"
#include "app/models/core_results.h"
#include "app/models/view_states.h"
#include "app/providers/state/delay_cells.h"
#include "app/providers/state/optimistic.h"
#include "app/providers/state/profiles.h"
#include "app/providers/state/proxies_view.h"
#include "app/providers/state/runtime_cells.h"
#include "app/providers/state/settings_cells.h"
#include "app/features/import/proxy_import.h"

namespace quorvex {

namespace {

db::Database& databaseOf(state::Container& c) { return *c.read(state::databaseProvider); }

}  // namespace

AppActions::AppActions(state::Container& c, AppActionsEnvironment environment)
    : contextCell_(c.read(state::actionContextProvider)),
      context(*contextCell_),
      setup(context, SetupEnvironment::defaults(c)),
      core(context, setup, [this] {
        CoreActionEnvironment e = CoreActionEnvironment::defaults();
        e.refreshGroups = [this] { return proxies.updateGroups(); };
        return e;
      }()),
      profiles(context,
               [this, &c] {
                 ProfilesEnvironment e = ProfilesEnvironment::defaults(c, &setup);
                 // The current profile is applied again, forced, when it takes
                 // proxies from one of the updated profiles.
                 e.applyIfReferenced = [this](std::set<std::string> labels, bool force) {
                   return applyIfReferenced(std::move(labels), force);
                 };
                 return e;
               }(),
               &setup),
      proxies(context,
              [this, &c] {
                ProxiesEnvironment e = ProxiesEnvironment::defaults(c);
                e.importProxy = [](const Json& definition, const std::vector<Json>& local,
                                   const std::set<std::string>& groups) {
                  const SingleProxyImport imported =
                      importProxy(definition, local, std::vector<std::string>(groups.begin(), groups.end()));
                  return ImportedProxy{imported.proxy, imported.name};
                };
                // A core rule provider that stands for a library entry is synced through the library.
                e.remoteProviderOf = [this](ExternalProvider p) { return dirarProviders.remoteProviderOf(std::move(p)); };
                e.syncRemote = [this](DirarProvider p) { return dirarProviders.syncRemote(std::move(p)); };
                return e;
              }()),
      scripts(context, ScriptsEnvironment::defaults(c, setup)),
      geo(context, GeoResourceEnvironment::defaults(c)),
      iconSets(context, IconSetsEnvironment::defaults(c)),
      dirarProviders(context, DirarProvidersEnvironment::defaults(c, &setup)),
      mitmModules(context, MitmModulesEnvironment::defaults(c)),
      resources(context, ResourcesEnvironment::defaults(c, geo, iconSets, dirarProviders, scripts)),
      store(c, databaseOf(c),
            [this, &environment] {
              StoreEnvironment e = std::move(environment.store);
              if (!e.clearEffect) e.clearEffect = [this](std::int64_t id) { return profiles.clearEffect(id); };
              if (!e.saveConfig) e.saveConfig = [this] { return system.savePreferences(); };
              if (!e.exitApp) e.exitApp = [this](bool save) { return system.handleExit(save); };
              return e;
            }()),
      backup(c, databaseOf(c),
             [this, &environment] {
               BackupEnvironment e = std::move(environment.backup);
               if (!e.cleanMitmModules) e.cleanMitmModules = [this] { return mitmModules.clean(); };
               if (!e.autoUpdateMitmModules) e.autoUpdateMitmModules = [this] { return mitmModules.autoUpdate(); };
               return e;
             }()),
      common(context,
             [this, &environment] {
               CommonEnvironment e = std::move(environment.common);
               if (!e.setRunning)
                 e.setRunning = [this](bool running, bool initialize) { return setup.setRunning(running, initialize); };
               if (!e.exitApp) e.exitApp = [this] { return system.handleExit(true); };
               return e;
             }()),
      theme(c, std::move(environment.theme)),
      system(c, std::move(environment.system)) {
    SetupEnvironment& se = setup.environment();
    se.refreshGroups = [this] { return proxies.updateGroups(); };
    se.cancelDelayTests = [this] { proxies.cancelDelayTests(); };
    se.updateCurrentGroupName = [this](const std::string& name) { proxies.updateCurrentGroupName(name); };
    se.checkProfileFile = [this](Profile p) { return profiles.checkAndUpdateAndCopy(std::move(p)); };
    se.restartCore = [this] { return core.restartCore(); };
    if (environment.authorizeCore) se.authorizeCore = environment.authorizeCore;
    // Used rule sets are prepared by the library (cache file and compiled
    // form) before the set-up; imported ones are downloaded with their
    // compile step and updating mark.
    se.prepareRuleProvider = [this](DirarProvider p) { return dirarProviders.prepare(std::move(p)); };
    CustomImportEnvironment& ie = profiles.customImport().environment();
    ie.updateRuleProvider = [this](DirarProvider p) { return resources.updateRuleProvider(std::move(p)); };
    ie.putProvider = [this](DirarProvider p, std::string bytes) -> Task<void> {
      DirarProvidersAction::PutOptions options;
      options.content = QByteArray::fromStdString(bytes);
      auto putting = dirarProviders.putProvider(std::move(p), std::move(options));
      co_await putting;
    };
    // A finished delay run and a new sort order take effect in the groups.
    keep_.push_back(c.listen(state::sortNumProvider, [this](const auto&, const auto&) { detach(proxies.updateGroups()); }));
    keep_.push_back(c.listenSelect(
        state::proxiesStyleSettingProvider, [](const ProxiesStyleProps& p) { return p.sortType; },
        [this](const auto&, const auto&) { detach(proxies.updateGroups()); }));
}

AppActions::~AppActions() { shutdown(); }

void AppActions::shutdown() {
  keep_.clear();
  tasks_.cancel();
  if (updating_) updating_->taskScope().cancel();
  system.taskScope().cancel();
  theme.taskScope().cancel();
  common.taskScope().cancel();
  backup.taskScope().cancel();
  store.taskScope().cancel();
  resources.taskScope().cancel();
  mitmModules.taskScope().cancel();
  dirarProviders.taskScope().cancel();
  iconSets.taskScope().cancel();
  geo.taskScope().cancel();
  scripts.taskScope().cancel();
  proxies.taskScope().cancel();
  profiles.taskScope().cancel();
  setup.taskScope().cancel();
}

UpdatingAction& AppActions::updating() {
  if (!updating_) updating_ = std::make_unique<UpdatingAction>(context.container);
  return *updating_;
}


Task<void> AppActions::applyIfReferenced(std::set<std::string> labels, bool force) {
  const std::optional<Int> current = context.container.read(state::currentProfileIdProvider);
  if (!current) co_return;
  for (const auto& label : labels) {
    auto finding = profiles.usage().profilesReferencingProxy(label);
    const std::vector<Profile> users = co_await finding;
    for (const auto& p : users) {
      if (p.id != *current) continue;
      SetupAction::ApplyOptions options;
      options.force = force;
      auto applying = setup.applyProfile(options);
      co_await applying;
      co_return;
    }
  }
}

Task<bool> AppActions::restartAndRun() {
  auto restarting = core.restartCore();
  const bool restarted = co_await restarting;
  if (!restarted || context.container.read(state::runTimeProvider)) co_return restarted;
  auto starting = setup.setRunning(true);
  co_return co_await starting;
}

void AppActions::toggleRunning() {
  state::Container& c = context.container;
  // A core that went down stays down until a start: starting from the menu
  // or a hot key brings it back, then the proxy runs.
  if (c.read(state::coreStatusProvider) == CoreStatus::disconnected) {
    detach(tasks_.start([this] { return context.safeRun([this] { return restartAndRun(); }); }));
    return;
  }
  const bool running = c.read(state::runTimeProvider).has_value();
  detach(tasks_.start([this, running] { return context.safeRun([this, running] { return setup.setRunning(!running); }); }));
}

void AppActions::nextMode() {
  const Mode mode = context.container.read(state::patchDirarConfigProvider).mode;
  setup.changeMode(mode == Mode::rule ? Mode::global : mode == Mode::global ? Mode::direct : Mode::rule);
}

void AppActions::delayTestGroups() {
  detach(proxies.delayTestGroups(context.container.read(state::currentGroupsStateProvider).value));
}

void AppActions::updateProfiles() {
  detach(tasks_.start([this] { return context.safeRun([this] { return profiles.updateProfiles(); }); }));
}

}  // namespace quorvex
