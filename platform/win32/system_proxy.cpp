#include "platform/system_proxy.h"

#include "platform/registry.h"

#include <windows.h>
#include <wininet.h>

namespace quorvex::platform {

namespace {

std::string joined(const std::vector<std::string>& items) {
  std::string out;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i) out += ';';
    out += items[i];
  }
  return out;
}

// Running programs (browsers, WinINet users) read the settings again.
Status notifyChanged() {
  if (!InternetSetOptionW(nullptr, INTERNET_OPTION_SETTINGS_CHANGED, nullptr, 0)) return lastSystemError();
  if (!InternetSetOptionW(nullptr, INTERNET_OPTION_REFRESH, nullptr, 0)) return lastSystemError();
  return Status::success();
}

}  // namespace

Status setSystemProxy(const SystemProxySettings& settings) {
  auto& reg = systemRegistry();
  Status first = reg.setValue(RegistryHive::currentUser, kInternetSettingsKey, "ProxyServer",
                              settings.host + ":" + std::to_string(settings.port));
  auto keep = [&first](Status s) {
    if (first && !s) first = s;
  };
  keep(reg.setValue(RegistryHive::currentUser, kInternetSettingsKey, "ProxyOverride", joined(settings.bypass)));
  keep(reg.setValue(RegistryHive::currentUser, kInternetSettingsKey, "ProxyEnable", std::uint32_t{1}));
  keep(notifyChanged());
  return first;
}

Status clearSystemProxy() {
  Status first = systemRegistry().setValue(RegistryHive::currentUser, kInternetSettingsKey, "ProxyEnable", std::uint32_t{0});
  Status notified = notifyChanged();
  if (first && !notified) first = notified;
  return first;
}

}  // namespace quorvex::platform
