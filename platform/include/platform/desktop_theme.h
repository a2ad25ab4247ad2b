// The desktop's light/dark preference and accent colour.
// Windows: AppsUseLightTheme of the user's Personalize key and DWM's
// AccentColor. POSIX: the GNOME desktop's settings (color-scheme, gtk-theme,
// accent-color) when that desktop is present, else the same values as
// Windows keeps them in the registry store; none when nothing says.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace quorvex::platform {

enum class ColorSchemePreference { light, dark };

inline constexpr const char* kPersonalizeKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
inline constexpr const char* kDwmKey = "Software\\Microsoft\\Windows\\DWM";

std::optional<ColorSchemePreference> systemColorScheme();
// As 0xAARRGGBB with alpha 0xFF.
std::optional<std::uint32_t> systemAccentColor();

// ---- readers shared with the tests --------------------------------------------

// GNOME's color-scheme ('prefer-dark', 'prefer-light'; quoted or not)
// decides; with 'default' (or nothing) a gtk-theme named "...-dark" is dark,
// any other named theme light; none when both are empty.
std::optional<ColorSchemePreference> colorSchemeFromGnome(std::string_view colorScheme, std::string_view gtkTheme);
// The colour of a GNOME accent-color name ('blue', 'teal', ...); none for others.
std::optional<std::uint32_t> gnomeAccentColor(std::string_view name);
// DWM keeps the accent as 0xAABBGGRR.
std::uint32_t argbFromAbgr(std::uint32_t abgr);

}  // namespace quorvex::platform
