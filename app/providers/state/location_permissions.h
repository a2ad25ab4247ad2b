// Whether the app may read the current Wi-Fi network's name, which the
// on-demand takeover needs to suspend itself on the networks the user lists.
#pragma once

#include "app/common/app_exception.h"
#include "app/common/task.h"
#include "app/models/enum_table.h"
#include "app/providers/state/cell.h"

#include <optional>

namespace quorvex {

#define QV_WIFI_SSID_PERMISSION_VALUES(V, W) V(granted) V(denied) V(permanentlyDenied)
QV_ENUM(WifiSsidPermission, QV_WIFI_SSID_PERMISSION_VALUES)

// The Wi-Fi plugin gave no valid answer.
class PlatformException : public AppException {
 public:
  using AppException::AppException;
};

// The permission side of the Wi-Fi name plugin; both fail with a
// PlatformException when the plugin gives no valid answer.
class WifiPermissionPlugin {
 public:
  virtual ~WifiPermissionPlugin() = default;
  virtual Task<WifiSsidPermission> checkPermission() = 0;
  // May show the system's prompt.
  virtual Task<WifiSsidPermission> requestPermission() = 0;
};

}  // namespace quorvex

namespace quorvex::state {

class LocationPermissions : public Notifier<WifiSsidPermission> {
 public:
  WifiSsidPermission build() override { return WifiSsidPermission::denied; }
  // At start-up and on every resume: reads the permission and, while the
  // user excludes Wi-Fi networks, asks for it once.
  Task<void> refresh();
  // Asks the system; none at once while another request is in flight.
  Task<std::optional<WifiSsidPermission>> request();

 private:
  WifiPermissionPlugin& plugin();
  bool requesting_ = false;
  // Asked once since the excluded-network list became non-empty.
  bool asked_ = false;
};

// The start-up installs the Wi-Fi plugin here; without one every call fails
// as the plugin would.
extern const Provider<WifiPermissionPlugin*> wifiPermissionPluginProvider;
extern const NotifierProvider<LocationPermissions> locationPermissionsProvider;

}  // namespace quorvex::state
