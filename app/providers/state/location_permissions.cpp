/*
 * Keeps the permission cell current by asking the plugin held in a provider. refresh() checks
 * first and goes on to request() only after a plain denial, with excluded networks listed and
 * asked_ still false. A failed check is logged and leaves the cell as it was.
 */
#include "app/providers/state/location_permissions.h"

#include "app/common/common_print.h"
#include "app/models/enums.h"
#include "app/providers/state/runtime_cells.h"
#include "app/providers/state/settings_cells.h"

namespace quorvex::state {

const Provider<WifiPermissionPlugin*> wifiPermissionPluginProvider("wifiPermissionPluginProvider",
                                                                   [](Ref&) -> WifiPermissionPlugin* {
                                                                     return nullptr;
                                                                   });
const NotifierProvider<LocationPermissions> locationPermissionsProvider("locationPermissionsProvider");

// Turns a null plugin into the exception a failing one gives, so callers handle both in one path.
WifiPermissionPlugin& LocationPermissions::plugin() {
  WifiPermissionPlugin* p = ref().read(wifiPermissionPluginProvider);
  if (!p) throw PlatformException("no Wi-Fi plugin");
  return *p;
}

Task<void> LocationPermissions::refresh() {
  if (ref().read(safeModeProvider)) co_return;
  WifiSsidPermission answer = WifiSsidPermission::denied;
  std::exception_ptr failure;
  try {
    auto checking = plugin().checkPermission();
    answer = co_await checking;
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    commonPrint().log("checkPermission error " + compactError(failure), LogLevel::warning);
    co_return;
  }
  // Only a grant leaves a permanent denial.
  if (answer == WifiSsidPermission::granted || state() != WifiSsidPermission::permanentlyDenied) setValue(answer);
  // Emptying the list clears asked_, so a network added later can lead to a new request.
  if (ref().read(excludeSSIDsProvider).empty()) {
    asked_ = false;
    co_return;
  }
  if (answer != WifiSsidPermission::denied || asked_) co_return;
  std::optional<WifiSsidPermission> asking;
  try {
    auto requesting = request();
    asking = co_await requesting;
  } catch (const PlatformException&) {
    failure = std::current_exception();
  }
  if (failure) {
    commonPrint().log("requestPermission error " + compactError(failure), LogLevel::warning);
    co_return;
  }
  // None means another request was in flight: asked_ stays false and the next refresh may ask. A
  // failed request returns above, with the same effect.
  asked_ = asking.has_value();
}

Task<std::optional<WifiSsidPermission>> LocationPermissions::request() {
  if (requesting_) co_return std::nullopt;
  requesting_ = true;
  WifiSsidPermission answer = WifiSsidPermission::denied;
  try {
    auto requesting = plugin().requestPermission();
    answer = co_await requesting;
  } catch (...) {
    // Cleared on failure too; left set, it would make later calls return none without asking.
    requesting_ = false;
    throw;
  }
  setValue(answer);
  requesting_ = false;
  co_return answer;
}

}  // namespace quorvex::state
