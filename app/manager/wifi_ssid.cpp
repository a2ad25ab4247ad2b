#include "app/manager/wifi_ssid.h"

namespace quorvex {

WifiSsidPermission wifiSsidPermissionOf(const QVariant& answer) {
  if (!answer.isValid() || answer.isNull()) return WifiSsidPermission::denied;
  bool ok = false;
  const int n = answer.toInt(&ok);
  if (ok && n == 0) return WifiSsidPermission::granted;
  if (ok && n == 1) return WifiSsidPermission::denied;
  if (ok && n == 2) return WifiSsidPermission::permanentlyDenied;
  throw PluginException("INVALID_PERMISSION_STATE", "Native wifi_ssid returned an invalid permission state.");
}

Task<WifiSsidPermission> WifiSsidManager::permission(QString method) {
  auto call = channel_.invoke(method);
  co_return wifiSsidPermissionOf(co_await call);
}

Task<WifiSsidPermission> WifiSsidManager::checkPermission() { return permission(QStringLiteral("checkPermission")); }
Task<WifiSsidPermission> WifiSsidManager::requestPermission() { return permission(QStringLiteral("requestPermission")); }

Task<std::optional<std::string>> WifiSsidManager::getSsid() {
  auto call = channel_.invoke(QStringLiteral("getSsid"));
  const QVariant answer = co_await call;
  if (!answer.isValid() || answer.isNull()) co_return std::nullopt;
  co_return answer.toString().toStdString();
}

WifiSsidManager& WifiSsidManager::instance() {
  static WifiSsidManager manager(pluginChannel(QStringLiteral("wifi_ssid")));
  return manager;
}

}  // namespace quorvex
