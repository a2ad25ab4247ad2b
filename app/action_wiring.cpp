#include "app/action_wiring.h"

#include "app/common/common_print.h"
#include "app/common/dialog_service.h"
#include "app/desktop_wiring.h"
#include "app/global_state.h"
#include "app/l10n/app_localizations.h"
#include "app/providers/actions/action_providers.h"
#include "app/providers/actions/app_actions.h"
#include "app/providers/state/runtime_cells.h"

namespace quorvex {

namespace {

state::Container*& wiredContainer() {
  static state::Container* container = nullptr;
  return container;
}

AppActions& actionsOf(state::Container& c) { return *c.read(state::appActionsProvider); }

// "Do you want to create a profile from <url>?", the address underlined.
Task<bool> confirmAddProfile(QString url) {
  DialogService* dialogs = dialogService();
  if (!dialogs) {
    commonPrint().log("install link received; no dialog can confirm it", LogLevel::warning);
    co_return false;
  }
  // The address may carry a subscription token: it stays out of the log.
  commonPrint().log("install link received; asking whether to add its profile", LogLevel::info);
  const AppLocalizations& texts = currentAppLocalizations();
  auto asking = dialogs->showMessage(texts.createProfileFromUrlTip(url),
                                     {.title = texts.addProfile(), .emphasis = url});
  const std::optional<bool> answer = co_await asking;
  co_return answer == true;
}

}  // namespace

AppActions* wiredActions() {
  state::Container* c = wiredContainer();
  if (!c || !globalState().hasContainer() || &globalState().container() != c) return nullptr;
  return &actionsOf(*c);
}

void wireActions(state::Container& container, BootstrapHooks& hooks) {
  if (!container.exists(state::appActionsProvider)) {
    container.notifier(state::appActionsEnvironmentProvider)
        .setValue(std::make_shared<const AppActionsEnvironment>(desktopActionsEnvironment()));
  }
  wiredContainer() = &container;
  state::Container* c = &container;
  hooks.startCore = [c]() -> Task<void> {
    auto starting = actionsOf(*c).core.startCore();
    co_await starting;
    const bool up = c->read(state::coreStatusProvider) == CoreStatus::connected;
    commonPrint().log(up ? "core started" : "core not started", up ? LogLevel::info : LogLevel::warning);
  };
  hooks.initStatus = [c] { return actionsOf(*c).setup.initStatus(); };
  hooks.autoUpdateProfiles = [c] { return actionsOf(*c).profiles.autoUpdateProfiles(); };
  hooks.autoUpdateResources = [c] { return actionsOf(*c).resources.autoUpdate(); };
  hooks.autoUpdateMitmModules = [c] { return actionsOf(*c).mitmModules.autoUpdate(); };
}

void wireApplication(ApplicationHooks& hooks) {
  state::Container* c = wiredContainer();
  if (!c) return;
  hooks.reportNetworkChange = [c] { return actionsOf(*c).core.reportNetworkChange(); };
  // The dashboard's address follows every connectivity report, the first
  // one at start included.
  hooks.updateLocalIp = [c] { detach(actionsOf(*c).system.updateLocalIp()); };
  hooks.autoUpdateProfiles = [c] { return actionsOf(*c).profiles.autoUpdateProfiles(); };
  hooks.autoUpdateResources = [c] { return actionsOf(*c).resources.autoUpdate(); };
  hooks.autoUpdateMitmModules = [c] { return actionsOf(*c).mitmModules.autoUpdate(); };
  hooks.confirmAddProfile = confirmAddProfile;
  hooks.addProfileFromLink = [c](const QString& url) -> Task<void> {
    auto adding = actionsOf(*c).profiles.addProfileFromLink(url.toStdString());
    return [](Task<bool> added) -> Task<void> { co_await added; }(std::move(adding));
  };
}

}  // namespace quorvex
