#include "platform/system_proxy.h"

#include "desktop_command.h"
#include "platform/registry.h"

#include <cerrno>

namespace quorvex::platform {

namespace {

std::string joined(const std::vector<std::string>& items, char separator) {
  std::string out;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i) out += separator;
    out += items[i];
  }
  return out;
}

// Runs every command; answers the first failure.
Status applyOnGnome(const std::optional<SystemProxySettings>& settings) {
  if (!gnomeDesktopPresent() || !posix::findInPath("gsettings")) return Status::success();
  Status first;
  for (const auto& args : gnomeProxyCommands(settings)) {
    auto ran = posix::runCommand("gsettings", args);
    if (!ran) {
      if (first) first = ran.error();
    } else if (ran->exitCode != 0 && first) {
      first = SystemError{static_cast<std::uint32_t>(EIO), "gsettings " + joined(args, ' ') + " exited with " +
                                                                std::to_string(ran->exitCode)};
    }
  }
  return first;
}

}  // namespace

Status setSystemProxy(const SystemProxySettings& settings) {
  auto& reg = systemRegistry();
  Status first = reg.setValue(RegistryHive::currentUser, kInternetSettingsKey, "ProxyServer",
                              settings.host + ":" + std::to_string(settings.port));
  auto keep = [&first](Status s) {
    if (first && !s) first = s;
  };
  keep(reg.setValue(RegistryHive::currentUser, kInternetSettingsKey, "ProxyOverride", joined(settings.bypass, ';')));
  keep(reg.setValue(RegistryHive::currentUser, kInternetSettingsKey, "ProxyEnable", std::uint32_t{1}));
  keep(applyOnGnome(settings));
  return first;
}

Status clearSystemProxy() {
  Status first = systemRegistry().setValue(RegistryHive::currentUser, kInternetSettingsKey, "ProxyEnable", std::uint32_t{0});
  Status gnome = applyOnGnome(std::nullopt);
  if (first && !gnome) first = gnome;
  return first;
}

}  // namespace quorvex::platform
