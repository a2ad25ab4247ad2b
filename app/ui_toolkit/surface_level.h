// The level of a surface (page, card, block, inset) and its colour.
#pragma once

#include "app/ui_toolkit/color_scheme.h"

#include <string>

namespace quorvex::ui {

// Declared in the order of raising.
enum class SurfaceLevel { page, card, block, inset };
std::string toString(SurfaceLevel level);  // "SurfaceLevel.<name>"

// A pure look-up: light and dark schemes step through different containers.
Color colorOf(SurfaceLevel level, const ColorScheme& scheme);
// One step deeper; inset stays inset.
SurfaceLevel raised(SurfaceLevel level);

}  // namespace quorvex::ui
