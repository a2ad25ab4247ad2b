/*
 * Hands the network layer its view of the app state: one function copies the proxy, login and
 * certificate cells into a plain snapshot, another turns a core method exception into a failure
 * record, and the start-up coroutine registers both. The registered reader takes a new snapshot
 * from the container at each call, so a settings change shows in the next one.
 */
#include "app/network_wiring.h"

#include "app/core/core_method.h"
#include "app/net/net_startup.h"
#include "app/providers/state/runtime_cells.h"
#include "app/providers/state/settings_cells.h"

#include <algorithm>

namespace quorvex {

HttpStateSnapshot readHttpState(state::Container& container) {
  HttpStateSnapshot s;
  s.coreRunning = container.read(state::runTimeProvider).has_value();
  const auto& ssid = container.read(state::currentSSIDProvider);
  if (ssid) {
    const auto& excluded = container.read(state::excludeSSIDsProvider);
    s.suspended = std::find(excluded.begin(), excluded.end(), *ssid) != excluded.end();
  }
  const auto& patch = container.read(state::patchDirarConfigProvider);
  s.mixedPort = static_cast<int>(patch.mixedPort);
  s.globalUa = patch.globalUa;
  const auto& auth = container.read(state::networkSettingProvider).authentication;
  s.authenticationEnabled = auth.enable;
  s.authUser = auth.username;
  s.authPassword = auth.password;
  s.checkCertificate = container.read(state::appSettingProvider).checkCertificate;
  return s;
}

std::optional<CoreRequestFailure> coreRequestFailureOf(const std::exception_ptr& failure) {
  if (!failure) return std::nullopt;
  try {
    std::rethrow_exception(failure);
  } catch (const CoreMethodException& e) {
    return CoreRequestFailure{e.code(), e.message(), e.details()};
  } catch (...) {
  }
  return std::nullopt;
}

Task<void> installNetworkServices(state::Container& container) {
  auto trusting = trustCoreRootsFromAssets();
  co_await trusting;
  // The reader outlives this coroutine, so it captures a copy of a plain pointer and nothing from
  // the coroutine's frame.
  state::Container* held = &container;
  setHttpStateReader([held] { return readHttpState(*held); });
  setCoreFailureExtractor(&coreRequestFailureOf);
}

}  // namespace quorvex
