// Registers the theme screens' routes: tools/theme (with ?mode=light, dark
// or system), tools/theme/fonts and tools/theme/colour.
#pragma once

namespace quorvex::pages {

void registerThemeRoutes();

}  // namespace quorvex::pages
