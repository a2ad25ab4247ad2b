// One seed colour, a brightness and a style to a complete ColorScheme.
#pragma once

#include "app/ui_toolkit/color_scheme.h"
#include "app/ui_toolkit/hct/color_math.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace quorvex::ui {

class DynamicScheme;

enum class ColorStyle { vivid, tinted, soft, monochrome };
std::string toString(ColorStyle style);  // "ColorStyle.<name>"
// By the value's name ("vivid"), or none.
std::optional<ColorStyle> colorStyleFromName(std::string_view name);

// Never fails: any seed gives a scheme. Called on the UI thread only.
ColorSchemePtr seededColorScheme(Brightness brightness, Argb seed, ColorStyle style = ColorStyle::vivid);

// The tone the seed is moved to when it stays the primary colour: dark
// schemes lift it by 3 into 50..75, light ones clamp it into 35..60. A NaN
// goes to the upper end.
double accentTone(double seedTone, bool isDark);

// The dynamic scheme the last call was built on (shared palettes), for tests.
std::shared_ptr<const DynamicScheme> lastSeededDynamicScheme();

}  // namespace quorvex::ui
