// The Wi-Fi name plugin (channel "wifi_ssid"): the current network's name
// and the location permission some systems ask before they give it.
#pragma once

#include "app/common/task.h"
#include "app/manager/plugin_channel.h"
#include "app/providers/state/location_permissions.h"

#include <optional>
#include <string>

namespace quorvex {

// 0 granted; 1 or null denied; 2 permanently denied; anything else fails
// with "INVALID_PERMISSION_STATE".
WifiSsidPermission wifiSsidPermissionOf(const QVariant& answer);

class WifiSsidManager {
 public:
  explicit WifiSsidManager(PluginChannel channel) : channel_(channel) {}

  Task<WifiSsidPermission> checkPermission();
  Task<WifiSsidPermission> requestPermission();
  // None when not on Wi-Fi (a null answer), never an empty text.
  Task<std::optional<std::string>> getSsid();

  static WifiSsidManager& instance();

 private:
  Task<WifiSsidPermission> permission(QString method);
  PluginChannel channel_;
};

}  // namespace quorvex
