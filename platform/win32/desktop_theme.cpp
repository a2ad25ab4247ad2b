#include "platform/desktop_theme.h"

#include "platform/registry.h"

namespace quorvex::platform {

std::optional<ColorSchemePreference> systemColorScheme() {
  auto light = systemRegistry().dwordValue(RegistryHive::currentUser, kPersonalizeKey, "AppsUseLightTheme");
  if (!light) return std::nullopt;
  return *light == 0 ? ColorSchemePreference::dark : ColorSchemePreference::light;
}

std::optional<std::uint32_t> systemAccentColor() {
  auto abgr = systemRegistry().dwordValue(RegistryHive::currentUser, kDwmKey, "AccentColor");
  if (!abgr) return std::nullopt;
  return argbFromAbgr(*abgr);
}

}  // namespace quorvex::platform
