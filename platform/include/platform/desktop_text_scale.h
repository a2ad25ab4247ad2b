// The desktop's text scale factor (1.0: text at its normal size).
// Windows: TextScaleFactor (a percentage, 100 to 225) of the user's
// Accessibility key. POSIX: the X resources' Xft.dpi over 96 when an X
// display answers (GNOME folds its text scaling into it); else the GNOME
// desktop's text-scaling-factor when that desktop is present; else the same
// value as Windows keeps it in the registry store; none when nothing says.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace quorvex::platform {

inline constexpr const char* kAccessibilityKey = "Software\\Microsoft\\Accessibility";

struct DesktopTextScale {
  double factor = 1.0;
  // From Xft.dpi, which Qt on X11 already applies to the whole window as its
  // device pixel ratio: only what that ratio leaves is a text scale.
  bool fromXResources = false;
  bool operator==(const DesktopTextScale&) const = default;
};

std::optional<DesktopTextScale> systemTextScale();

// ---- readers shared with the tests --------------------------------------------

// gsettings' text of a double ("1.25"); none for anything not a positive number.
std::optional<double> textScaleFromGnome(std::string_view value);
// The Xft.dpi entry of X resources over 96. Takes the resource text itself
// ("Xft.dpi:\t120") or xprop's quoted form of it, whose tabs and newlines
// show as "\t" and "\n".
std::optional<double> textScaleFromXResources(std::string_view resources);
// TextScaleFactor's percentage; none outside 100 to 225.
std::optional<double> textScaleFromPercent(std::uint32_t percent);

}  // namespace quorvex::platform
