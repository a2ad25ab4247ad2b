// Starting, stopping and keeping the core running (applying set-ups is in
// setup_action.cpp; the two together took too long to compile as one file).
#include "app/providers/actions/setup_action.h"

#include "app/common/app_exception.h"
#include "app/common/app_path.h"
#include "app/providers/actions/config_file.h"
#include "app/providers/actions/listening_ports.h"
#include "app/common/text_helpers.h"
#include "app/core/core_method.h"
#include "app/l10n/app_localizations.h"
#include "app/models/name_refs.h"
#include "app/native/script_bindings.h"
#include "app/net/request.h"
#include "app/providers/state/busy_keys.h"
#include "app/providers/state/profiles.h"
#include "app/providers/state/record_buffers.h"
#include "app/providers/state/runtime_cells.h"
#include "app/providers/state/settings_cells.h"

#include <QFile>

#include <algorithm>

namespace quorvex {

using namespace state;

// ---- running ------------------------------------------------------------------------

Task<bool> SetupAction::setRunning(bool running, bool initialize) {
  if (running && !initialize && !container_.read(initProvider)) co_return true;
  if (!running) initialize = false;
  auto switching = run(running, initialize);
  co_return co_await switching;
}

Task<bool> SetupAction::run(bool running, bool initialize) {
  auto request = std::make_shared<const RunRequest>(RunRequest{running, initialize, startTime_});
  runRequest_ = request;
  setLocalRunning(running);
  if (initialize) ctx_.initialRunPending = false;
  if (running) {
    auto starting = start(request);
    co_return co_await starting;
  }
  auto stopping = stop(request);
  co_return co_await stopping;
}

Task<bool> SetupAction::start(Request request) {
  if (request->initialize) {
    bool ok = false;
    try {
      ApplyOptions o;
      o.force = true;
      o.preloadInvoke = [this, request] { return startCoreRunning(request); };
      auto applying = applyProfile(o);
      ok = co_await applying;
    } catch (...) {
      ok = false;
    }
    if (!ok && isCurrent(request)) {
      auto stopping = ctx_.safeRun([this] { return setRunning(false); });
      co_await stopping;
    }
    co_return ok;
  }
  std::exception_ptr failure;
  try {
    auto starting = startCoreRunning(request);
    co_await starting;
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    rollbackRunning(request);
    std::rethrow_exception(failure);
  }
  auto asking = inputsApplied();
  const bool applied = co_await asking;
  if (isCurrent(request) && !applied) applyProfileDebounce(true);
  co_return true;
}

Task<void> SetupAction::startCoreRunning(Request request) {
  try {
    auto switching = setCoreRunning(request);
    co_await switching;
  } catch (...) {
    const auto e = std::current_exception();
    if (!isCurrent(request) && isUnanswered(e)) co_return;
    throw;
  }
}

Task<bool> SetupAction::stop(Request request) {
  std::exception_ptr kept;
  std::exception_ptr answered;
  try {
    auto switching = setCoreRunning(request);
    co_await switching;
  } catch (...) {
    const auto e = std::current_exception();
    if (isUnanswered(e)) {
      kept = e;
    } else {
      answered = e;
    }
  }
  if (answered) {
    rollbackRunning(request);
    std::rethrow_exception(answered);
  }
  if (isCurrent(request)) {
    resetCoreTraffic();
    container_.notifier(trafficsProvider).clear();
    container_.notifier(totalTrafficProvider).setValue(Traffic{});
    if (kept) std::rethrow_exception(kept);
  }
  co_return true;
}

Task<void> SetupAction::setCoreRunning(Request request) {
  return runningScheduler_.run([this, request] { return setCoreRunningStep(request); });
}

Task<void> SetupAction::setCoreRunningStep(Request request) {
  if (!isCurrent(request)) co_return;
  if (request->running && env_.suspended()) co_return;
  if (safeMode()) co_return;
  auto switching = setListening(request->running);
  co_await switching;
}

Task<void> SetupAction::setListening(bool listening) {
  if (listening) {
    // Refused before the core: it would start with nothing listening, or
    // with two of the app's ports on one.
    if (auto issue = listeningPortIssue(container_.read(patchDirarConfigProvider), currentAppLocalizations()))
      throw MessageException(issue->toStdString());
  }
  auto reading = env_.vpnOptions();
  const VpnOptions options = co_await reading;
  std::exception_ptr failure;
  try {
    auto switching = listening ? core().startListener() : core().stopListener();
    co_await switching;
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    if (isUnanswered(failure)) container_.notifier(runningVpnOptionsProvider).setValue(std::nullopt);
    std::rethrow_exception(failure);
  }
  container_.notifier(runningVpnOptionsProvider)
      .setValue(listening ? std::optional<VpnOptions>(options) : std::nullopt);
}

bool SetupAction::isUnanswered(const std::exception_ptr& error) {
  if (isUnansweredCoreError(error)) return true;
  try {
    std::rethrow_exception(error);
  } catch (const CoreMethodException& e) {
    return e.code() == "service_refused";
  } catch (...) {
  }
  return false;
}

void SetupAction::setLocalRunning(bool running) {
  stopRuntimeTicker();
  if (running) {
    if (!startTime_) startTime_ = scheduler().wallTimeMs();
    updateRunTime();
    syncRuntimeTicker();
    return;
  }
  startTime_.reset();
  debouncer().cancel(FunctionTag::applyProfile);
  pendingForce_ = false;
  updateRunTime();
}

void SetupAction::rollbackRunning(const Request& request) {
  if (!isCurrent(request)) return;
  startTime_ = request->previousStartTime;
  setLocalRunning(!request->running);
}

void SetupAction::updateRunTime() {
  auto& cell = container_.notifier(runTimeProvider);
  if (!startTime_) {
    cell.setValue(std::nullopt);
  } else {
    cell.setValue(scheduler().wallTimeMs() - *startTime_);
  }
}

void SetupAction::syncRuntimeTicker() {
  if (startTime_ && container_.read(appVisibleProvider)) {
    if (ticker_) return;
    refreshRunningState();
    armTicker();
    return;
  }
  stopRuntimeTicker();
}

void SetupAction::armTicker() {
  ticker_ = scheduler().startTimer(kRuntimeTick, [this] {
    ticker_.reset();
    armTicker();
    refreshRunningState();
  });
}

void SetupAction::refreshRunningState() {
  updateRunTime();
  auto polling = env_.updateTraffic();
  polling.then([](const Task<void>&) {});
}

void SetupAction::stopRuntimeTicker() {
  if (ticker_) scheduler().cancelTimer(*ticker_);
  ticker_.reset();
}

void SetupAction::syncSuspend() {
  debouncer().call(FunctionTag::suspend,
                   [this] { return runningScheduler_.run([this] { return suspendStep(); }); });
}

Task<void> SetupAction::suspendStep() {
  if (!container_.read(runTimeProvider) || safeMode()) co_return;
  std::exception_ptr failure;
  try {
    auto switching = setListening(!env_.suspended());
    co_await switching;
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure && !isUnanswered(failure)) std::rethrow_exception(failure);
}

void SetupAction::updateConfigDebounce(UpdateParams params) {
  debouncer().call(FunctionTag::updateConfig,
                   [this, params = std::move(params)] { return updateConfig(params); });
}

Task<void> SetupAction::updateConfig(UpdateParams params) {
  auto updating = ctx_.safeRun([this, params = std::move(params)] { return updateConfigStep(params); });
  co_await updating;
}

Task<void> SetupAction::updateConfigStep(UpdateParams params) {
  if (container_.read(runningVpnOptionsProvider)) {
    // A port no listener can take (from a settings file or a backup) would
    // close the one that works.
    if (auto issue = mixedPortIssue(container_.read(patchDirarConfigProvider), currentAppLocalizations())) {
      restoreListeningPort(params.mixedPort);
      throw MessageException(issue->toStdString());
    }
  }
  auto admitting = requestAdmin(params.tun.enable);
  if (co_await admitting) {
    std::exception_ptr failure;
    try {
      // Read after the admission, which may have just authorised TUN.
      auto updating = core().updateConfig(
          effectiveUpdateParams(params, safeMode(), container_.read(authorizedTunEnableProvider)));
      co_await updating;
    } catch (...) {
      failure = std::current_exception();
    }
    if (failure) {
      if (isListenerFailure(failure, "mixed")) restoreListeningPort(params.mixedPort);
      std::rethrow_exception(failure);
    }
    // The core listens there now: the system proxy may follow.
    auto& running = container_.notifier(runningVpnOptionsProvider);
    if (running.state() && running.state()->port != params.mixedPort) {
      VpnOptions next = *running.state();
      next.port = params.mixedPort;
      running.setValue(std::move(next));
    }
    co_return;
  }
  auto restarting = restartCoreAfterAuthorization();
  co_await restarting;
}

void SetupAction::restoreListeningPort(Int refused) {
  const std::optional<VpnOptions>& running = container_.read(runningVpnOptionsProvider);
  if (running) restorePort(&PatchDirarConfig::mixedPort, refused, running->port);
}

void SetupAction::restoreListeningPorts(const std::exception_ptr& failure, const PatchDirarConfig& refused) {
  if (isListenerFailure(failure, "mixed")) restoreListeningPort(refused.mixedPort);
  if (!takenPorts_) return;
  // The core keeps these where the last set-up it took put them.
  for (const auto& [kind, field] : {std::pair{"http", &PatchDirarConfig::port}, {"socks", &PatchDirarConfig::socksPort}}) {
    if (isListenerFailure(failure, kind)) restorePort(field, refused.*field, (*takenPorts_).*field);
  }
}

void SetupAction::restorePort(Int PatchDirarConfig::*field, Int refused, Int inForce) {
  if (refused == inForce) return;
  container_.notifier(patchDirarConfigProvider).update([field, refused, inForce](const PatchDirarConfig& p) {
    if (p.*field != refused) return p;
    PatchDirarConfig next = p;
    next.*field = inForce;
    return next;
  });
}

bool SetupAction::isListenerFailure(const std::exception_ptr& error, const std::string& kind) {
  try {
    std::rethrow_exception(error);
  } catch (const CoreMethodException& e) {
    if (e.code() != "listener_error") return false;
    if (!e.details() || !e.details()->is_object()) return true;
    const auto k = e.details()->find("kind");
    return k == e.details()->end() || !k->is_string() || k->get<std::string>() == kind;
  } catch (...) {
  }
  return false;
}

void SetupAction::changeMode(Mode mode) {
  container_.notifier(patchDirarConfigProvider).update([mode](const PatchDirarConfig& p) {
    PatchDirarConfig next = p;
    next.mode = mode;
    return next;
  });
  if (mode == Mode::global) env_.updateCurrentGroupName("GLOBAL");
}

void SetupAction::resetCoreTraffic() {
  auto resetting = core().resetTraffic();
  resetting.then([](const Task<void>& t) {
    if (t.hasError()) commonPrint().log("traffic.reset failed: " + compactError(t.error()), LogLevel::warning);
  });
}

}  // namespace quorvex
