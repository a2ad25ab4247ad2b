// The glyphs of the app's eight destinations by page name ("dashboard",
// "proxies", ...): the navigation bar, the sidebar and the tools list show
// the same ones.
#pragma once

#include "app/ui_toolkit/glyphs/glyph.h"

#include <string>

namespace quorvex::views {

// The search glyph for a name that is no destination.
ui::GlyphPtr pageGlyph(const std::string& name);

}  // namespace quorvex::views
