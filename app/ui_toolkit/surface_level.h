// The level of a surface (page, card, block, inset) and its colour.
#pragma once

#include "app/ui_toolkit/color_scheme.h"

namespace quorvex::ui {

enum class SurfaceLevel { page, card, block, inset };

// A pure look-up: light and dark schemes step through different containers.
Color colorOf(SurfaceLevel level, const ColorScheme& scheme);

}  // namespace quorvex::ui
