#include "app/action_wiring.h"

#include "app/common/common_print.h"
#include "app/dialog_service.h"
#include "app/global_state.h"
#include "app/manager/system_facade.h"
#include "app/manager/window_controller.h"
#include "app/models/enums.h"
#include "app/providers/actions/action_context.h"
#include "app/providers/actions/core_action.h"
#include "app/providers/actions/profiles_action.h"
#include "app/providers/actions/proxies_action.h"
#include "app/providers/actions/resource_actions.h"
#include "app/providers/actions/scripts_action.h"
#include "app/providers/actions/setup_action.h"
#include "app/providers/delay_cells.h"
#include "app/models/view_states.h"
#include "app/providers/proxies_view.h"
#include "app/providers/proxy_import.h"
#include "app/providers/settings_cells.h"
#include "app/providers/record_buffers.h"
#include "app/providers/runtime_cells.h"

#include <QCoreApplication>

#include <memory>

namespace quorvex {

DialogService::Level dialogLevelOf(state::BannerLevel level) {
  switch (level) {
    case state::BannerLevel::info: return DialogService::Level::info;
    case state::BannerLevel::warning: return DialogService::Level::warning;
    case state::BannerLevel::error: return DialogService::Level::error;
  }
  return DialogService::Level::info;
}

namespace {

struct Wired {
  explicit Wired(state::Container& c)
      : context(c),
        setup(context, SetupEnvironment::defaults(c)),
        core(context, setup, coreEnvironment()),
        profiles(context, profilesEnvironment(c), &setup),
        proxies(context, proxiesEnvironment(c)),
        scripts(context, ScriptsEnvironment::defaults(c, setup)) {
    SetupEnvironment& se = setup.environment();
    se.refreshGroups = [this] { return proxies.updateGroups(); };
    se.cancelDelayTests = [this] { proxies.cancelDelayTests(); };
    se.updateCurrentGroupName = [this](const std::string& name) { proxies.updateCurrentGroupName(name); };
    se.checkProfileFile = [this](Profile p) { return profiles.checkAndUpdateAndCopy(std::move(p)); };
    // A core rule provider that stands for a library entry is synced through the library.
    ProxiesEnvironment& pe = proxies.environment();
    pe.remoteProviderOf = [this](ExternalProvider p) { return resourceActions.dirarProviders.remoteProviderOf(std::move(p)); };
    pe.syncRemote = [this](DirarProvider p) { return resourceActions.dirarProviders.syncRemote(std::move(p)); };
    context.failuresSink = [](const std::vector<BatchFailure>& failures) {
      DialogService* d = dialogService();
      if (!d) return;
      std::vector<FailedItem> items;
      for (const auto& f : failures)
        items.push_back({QString::fromStdString(f.label), QString::fromStdString(f.message)});
      d->showFailures(items);
    };
    // A finished delay run and a new sort order take effect in the groups.
    keep.push_back(c.listen(state::sortNumProvider, [this](const auto&, const auto&) { detach(proxies.updateGroups()); }));
    keep.push_back(c.listen(state::proxiesStyleSettingProvider, [this](const auto& before, const auto& after) {
      if (!before || before->sortType != after.sortType) detach(proxies.updateGroups());
    }));
    context.bannerSink = [](const std::string& text, BannerLevel level) {
      if (DialogService* d = dialogService()) d->showBanner(QString::fromStdString(text), dialogLevelOf(level));
    };
    context.alertSink = [](const std::string& text, const std::string& title) {
      if (DialogService* d = dialogService())
        detach(d->showAlert(QString::fromStdString(text), {.title = QString::fromStdString(title)}));
    };
    wireSetupServices();
  }

  // The set-up's TUN authorisation through the system facade, and rule sets
  // through the library: used entries are prepared (cache file and compiled
  // form) before the set-up, imported ones downloaded with their compile
  // step and updating mark.
  void wireSetupServices() {
    SetupEnvironment& se = setup.environment();
    se.authorizeCore = [] { return system().authorizeCore(); };
    se.prepareRuleProvider = [this](DirarProvider p) { return resourceActions.dirarProviders.prepare(std::move(p)); };
    CustomImportEnvironment& ie = profiles.customImport().environment();
    ie.updateRuleProvider = [this](DirarProvider p) { return resourceActions.resources.updateRuleProvider(std::move(p)); };
    ie.putProvider = [this](DirarProvider p, std::string bytes) -> Task<void> {
      DirarProvidersAction::PutOptions options;
      options.content = QByteArray::fromStdString(bytes);
      auto putting = resourceActions.dirarProviders.putProvider(std::move(p), std::move(options));
      co_await putting;
    };
  }

  CoreActionEnvironment coreEnvironment() {
    CoreActionEnvironment e = CoreActionEnvironment::defaults();
    e.refreshGroups = [this] { return proxies.updateGroups(); };
    return e;
  }

  ProfilesEnvironment profilesEnvironment(state::Container& c) {
    ProfilesEnvironment e = ProfilesEnvironment::defaults(c, &setup);
    // The current profile is applied again, forced, when it takes proxies
    // from one of the updated profiles.
    e.applyIfReferenced = [this](std::set<std::string> labels, bool force) -> Task<void> {
      return applyIfReferenced(std::move(labels), force);
    };
    return e;
  }

  Task<void> applyIfReferenced(std::set<std::string> labels, bool force) {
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

  ProxiesEnvironment proxiesEnvironment(state::Container& c) {
    ProxiesEnvironment e = ProxiesEnvironment::defaults(c);
    e.updateCurrentSelectedMap = [this](const std::string& group, const std::string& proxy) {
      profiles.updateCurrentSelectedMap(group, proxy);
    };
    e.importProxy = [](const Json& definition, const std::vector<Json>& local, const std::set<std::string>& groups) {
      const SingleProxyImport imported =
          importProxy(definition, local, std::vector<std::string>(groups.begin(), groups.end()));
      return ImportedProxy{imported.proxy, imported.name};
    };
    return e;
  }

  ActionContext context;
  SetupAction setup;
  CoreAction core;
  ProfilesAction profiles;
  ProxiesAction proxies;
  ScriptsAction scripts;
  ResourceActions resourceActions{context, setup, scripts};
  std::vector<state::Subscription> keep;
};

// The core comes back (re-applying, and resuming a proxy that was running);
// a proxy that was stopped is then started.
Task<bool> restartAndRun(Wired& w) {
  auto restarting = w.core.restartCore();
  const bool restarted = co_await restarting;
  if (!restarted || w.context.container.read(state::runTimeProvider)) co_return restarted;
  auto starting = w.setup.setRunning(true);
  co_return co_await starting;
}

std::unique_ptr<Wired>& wiredRef() {
  static std::unique_ptr<Wired> w;
  return w;
}

}  // namespace

bool actionsWired() { return wiredRef() != nullptr; }

void wireActions(state::Container& container, BootstrapHooks& hooks) {
  if (!wiredRef()) wiredRef() = std::make_unique<Wired>(container);
  hooks.startCore = []() -> Task<void> {
    Wired& w = *wiredRef();
    auto starting = w.core.startCore();
    co_await starting;
    const bool up = w.context.container.read(state::coreStatusProvider) == CoreStatus::connected;
    commonPrint().log(up ? "core started" : "core not started", up ? LogLevel::info : LogLevel::warning);
  };
  hooks.initStatus = [] { return wiredRef()->setup.initStatus(); };
  hooks.autoUpdateProfiles = [] { return wiredRef()->profiles.autoUpdateProfiles(); };
  hooks.autoUpdateResources = [] { return wiredRef()->resourceActions.resources.autoUpdate(); };
  hooks.autoUpdateMitmModules = [] { return wiredRef()->resourceActions.mitmModules.autoUpdate(); };
}

void wireApplication(ApplicationHooks& hooks) {
  if (!wiredRef()) return;
  hooks.reportNetworkChange = [] { return wiredRef()->core.reportNetworkChange(); };
  hooks.autoUpdateProfiles = [] { return wiredRef()->profiles.autoUpdateProfiles(); };
  hooks.autoUpdateResources = [] { return wiredRef()->resourceActions.resources.autoUpdate(); };
  hooks.autoUpdateMitmModules = [] { return wiredRef()->resourceActions.mitmModules.autoUpdate(); };
  hooks.addProfileFromLink = [](const QString& url) {
    return wiredRef()->profiles.addProfileFromLink(url.toStdString());
  };
}

WiredActions wiredActions() {
  WiredActions a;
  if (!wiredRef()) return a;
  a.fullSetup = [] { detach(wiredRef()->setup.fullSetup()); };
  a.updateConfigDebounce = [] { wiredRef()->setup.updateConfigDebounce(); };
  a.applyProfileDebounce = [](bool force) { wiredRef()->setup.applyProfileDebounce(force); };
  a.applyIfGlobalRulesUsed = [] { wiredRef()->setup.applyIfGlobalRulesUsed(); };
  a.syncSuspend = [] { wiredRef()->setup.syncSuspend(); };
  a.setDelay = [](const Delay& d) { wiredRef()->proxies.setDelay(d); };
  a.updateGroupsDebounce = [] { wiredRef()->proxies.updateGroupsDebounce(); };
  a.changeMode = [](Mode mode) { wiredRef()->setup.changeMode(mode); };
  a.toggleRunning = [] {
    Wired& w = *wiredRef();
    state::Container& c = w.context.container;
    const bool running = c.read(state::runTimeProvider).has_value();
    // A core that went down stays down until a start: starting from the
    // menu or a hot key brings it back (a restart re-applies the profile and
    // resumes a proxy that was running), then the proxy runs.
    if (c.read(state::coreStatusProvider) == CoreStatus::disconnected) {
      detach(w.context.safeRun([&w] { return restartAndRun(w); }));
      return;
    }
    detach(w.context.safeRun([&w, running] { return w.setup.setRunning(!running); }));
  };
  a.restartCore = [] { return wiredRef()->core.restartCore(); };
  a.handleGeoUpdate = [](const GeoUpdateEvent& e) { wiredRef()->resourceActions.handleGeoUpdate(e); };
  a.keepUpdatingAction = [] { wiredRef()->resourceActions.updating(); };
  a.delayTestGroups = [] {
    Wired& w = *wiredRef();
    detach(w.proxies.delayTestGroups(w.context.container.read(state::currentGroupsStateProvider).value));
  };
  a.updateProfiles = [] {
    Wired& w = *wiredRef();
    detach(w.context.safeRun([&w] { return w.profiles.updateProfiles(); }));
  };
  return a;
}

TrayActions wiredTrayActions() {
  TrayActions a;
  a.showWindow = [] {
    if (Window* w = window()) detach(w->show());
  };
  a.handleExit = [] { QCoreApplication::exit(0); };
  const WiredActions wired = wiredActions();
  a.toggleRunning = wired.toggleRunning;
  a.changeMode = wired.changeMode;
  return a;
}

}  // namespace quorvex
