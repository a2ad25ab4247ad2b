#include "app/providers/actions/system_action.h"

#include "app/common/common_print.h"
#include "app/models/config.h"
#include "app/providers/state/runtime_cells.h"
#include "app/providers/state/settings_cells.h"

namespace quorvex {

namespace {

Task<void> orDone(const std::function<Task<void>()>& f) { return f ? f() : Task<void>::done(); }

}  // namespace

// ---- exit coordinator -----------------------------------------------------------

SystemExitCoordinator::SystemExitCoordinator(Duration forcedExitDelay, Step closeWindow, Step closeCore, Step exitStep)
    : delay_(forcedExitDelay),
      closeWindow_(std::move(closeWindow)),
      closeCore_(std::move(closeCore)),
      exitStep_(std::move(exitStep)) {}

SystemExitCoordinator::~SystemExitCoordinator() = default;

Task<void> SystemExitCoordinator::exit(Step first) {
  if (!run_) run_ = runAll(std::move(first));
  return *run_;
}

Task<void> SystemExitCoordinator::exitOnce() {
  if (!exitOutcome_) exitOutcome_ = orDone(exitStep_);
  return *exitOutcome_;
}

Task<void> SystemExitCoordinator::runAll(Step first) {
  // The process ends even when a step hangs (a core that does not stop).
  const auto timer = scheduler().startTimer(delay_, tasks_.guard([this] { exitOnce().ignoreFailure(); }));
  std::exception_ptr failure;
  for (const Step* step : {&first, &closeWindow_, &closeCore_}) {
    try {
      auto running = orDone(*step);
      co_await running;
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
  }
  scheduler().cancelTimer(timer);
  auto exiting = exitOnce();
  try {
    co_await exiting;
  } catch (...) {
    if (!failure) failure = std::current_exception();
  }
  if (failure) std::rethrow_exception(failure);
}

// ---- system action ----------------------------------------------------------------

SystemAction::SystemAction(state::Container& container, SystemEnvironment environment)
    : container_(container), env_(std::move(environment)) {}

SystemAction::~SystemAction() = default;

Task<void> SystemAction::handleClose(bool allowQuit) {
  if (container_.read(state::appSettingProvider).minimizeOnExit || !allowQuit) {
    WindowReturn back = WindowReturn::tray;
    if (windowShown() && env_.windowReturn) {
      auto asking = env_.windowReturn();
      back = co_await asking;
    }
    if (back == WindowReturn::none) {
      // Hidden, the window would strand the app with no way back to it.
      if (!allowQuit) {
        commonPrint().log("The window stays shown: with no tray icon nothing could show it again", LogLevel::info);
        co_return;
      }
      commonPrint().log("No tray icon and no hand-over of later starts: closing the window quits", LogLevel::info);
      auto exiting = handleExit(true);
      co_await exiting;
      co_return;
    }
    if (back == WindowReturn::secondStart)
      commonPrint().log("The window is hidden: start Quorvex_Vimo again to show it", LogLevel::info);
    auto saving = savePreferencesSafely();
    co_await saving;
    auto hiding = orDone(windowShown() ? env_.hideWindow : nullptr);
    co_await hiding;
    co_return;
  }
  auto exiting = handleExit(true);
  co_await exiting;
}

Task<void> SystemAction::handleExit(bool savePreferences) {
  if (!coordinator_) {
    coordinator_ = std::make_unique<SystemExitCoordinator>(
        kForcedExitDelay, [this] { return closeWindow(); }, [this] { return closeCore(); },
        [this] { return exitApplication(); });
  }
  return coordinator_->exit([this, savePreferences] { return cleanupExitResources(savePreferences); });
}

Task<void> SystemAction::cleanupExitResources(bool save) {
  std::optional<Task<void>> saving;
  if (save) saving = savePreferencesSafely();
  if (env_.shutdownTray) {
    try {
      auto shutting = env_.shutdownTray();
      co_await shutting;
    } catch (const TaskCancelled&) {
      throw;
    } catch (...) {
      commonPrint().log("Tray shutdown failed: " + compactError(std::current_exception()), LogLevel::error);
    }
  }
  auto closing = orDone(env_.closeSystemProxyQueue);
  if (saving) co_await *saving;
  co_await closing;
}

Task<void> SystemAction::closeWindow() {
  if (!windowShown() || !env_.closeWindow) co_return;
  auto closing = env_.closeWindow();
  co_await closing;
}

Task<void> SystemAction::closeCore() {
  auto closing = orDone(env_.closeCore);
  co_await closing;
  commonPrint().log("exit", LogLevel::info);
}

Task<void> SystemAction::exitApplication() {
  if (windowShown() && env_.endProcess) env_.endProcess();
  return Task<void>::done();
}

Task<void> SystemAction::savePreferences() {
  if (windowShown() && env_.captureNormalGeometry) {
    try {
      auto capturing = env_.captureNormalGeometry(container_.read(state::windowSettingProvider));
      const std::optional<WindowProps> geometry = co_await capturing;
      if (geometry) container_.notifier(state::windowSettingProvider).setValue(*geometry);
    } catch (const TaskCancelled&) {
      throw;
    } catch (...) {
      commonPrint().log("Window geometry capture failed: " + compactError(std::current_exception()),
                        LogLevel::warning);
    }
  }
  auto saving = orDone(env_.saveConfig);
  co_await saving;
}

Task<void> SystemAction::savePreferencesSafely() {
  try {
    auto saving = savePreferences();
    co_await saving;
  } catch (const TaskCancelled&) {
    throw;
  } catch (...) {
    commonPrint().log("Preferences save failed: " + compactError(std::current_exception()), LogLevel::error);
  }
}

Task<void> SystemAction::updateTray() { return orDone(env_.updateTray); }

void SystemAction::copyProxyEnv() {
  if (!env_.setClipboardText || !env_.proxyEnvCommand) return;
  env_.setClipboardText(env_.proxyEnvCommand(static_cast<int>(container_.read(state::patchDirarConfigProvider).mixedPort)));
}

void SystemAction::updateAutoLaunch() {
  container_.notifier(state::appSettingProvider).update([](AppSettingProps p) {
    p.autoLaunch = !p.autoLaunch;
    return p;
  });
}

void SystemAction::updateSystemProxy() {
  container_.notifier(state::networkSettingProvider).update([](NetworkProps p) {
    p.systemProxy = !p.systemProxy;
    return p;
  });
}

void SystemAction::updateTun() {
  container_.notifier(state::patchDirarConfigProvider).update([](PatchDirarConfig p) {
    p.tun.enable = !p.tun.enable;
    return p;
  });
}

Task<void> SystemAction::updateLocalIp() {
  container_.notifier(state::localIpProvider).setValue(std::nullopt);
  co_await delay(env_.localIpRefreshDelay);
  // An address that cannot be found is no address: the card says so
  // instead of waiting for one for good.
  std::optional<std::string> ip;
  if (env_.localIpAddress) {
    try {
      auto reading = env_.localIpAddress();
      ip = co_await reading;
    } catch (...) {
      commonPrint().log("local address not found: " + compactError(std::current_exception()), LogLevel::warning);
    }
  }
  container_.notifier(state::localIpProvider).setValue(ip.value_or(std::string()));
}

Task<void> SystemAction::updateVisible() {
  if (!windowShown()) return Task<void>::done();
  return orDone(env_.toggleWindow);
}

}  // namespace quorvex
