#include "platform/desktop_theme.h"

#include "desktop_command.h"
#include "platform/registry.h"
#include "platform/system_proxy.h"

#include <string>

namespace quorvex::platform {

namespace {

std::optional<std::string> gnomeInterfaceValue(const std::string& key) {
  if (!gnomeDesktopPresent()) return std::nullopt;
  auto ran = posix::runCommand("gsettings", {"get", "org.gnome.desktop.interface", key});
  if (!ran || ran->exitCode != 0) return std::nullopt;
  return ran->output;
}

}  // namespace

std::optional<ColorSchemePreference> systemColorScheme() {
  const auto scheme = gnomeInterfaceValue("color-scheme");
  const auto theme = gnomeInterfaceValue("gtk-theme");
  if (scheme || theme) {
    if (auto found = colorSchemeFromGnome(scheme.value_or(""), theme.value_or(""))) return found;
  }
  auto light = systemRegistry().dwordValue(RegistryHive::currentUser, kPersonalizeKey, "AppsUseLightTheme");
  if (!light) return std::nullopt;
  return *light == 0 ? ColorSchemePreference::dark : ColorSchemePreference::light;
}

std::optional<std::uint32_t> systemAccentColor() {
  if (const auto name = gnomeInterfaceValue("accent-color")) {
    if (auto colour = gnomeAccentColor(*name)) return colour;
  }
  auto abgr = systemRegistry().dwordValue(RegistryHive::currentUser, kDwmKey, "AccentColor");
  if (!abgr) return std::nullopt;
  return argbFromAbgr(*abgr);
}

}  // namespace quorvex::platform
