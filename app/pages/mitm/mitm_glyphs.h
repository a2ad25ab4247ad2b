// The glyphs of the captured-exchange menu and pages.
#pragma once

#include "app/ui_toolkit/glyphs/glyph.h"

namespace quorvex::pages::MitmGlyphs {

ui::GlyphPtr link();
ui::GlyphPtr code();
ui::GlyphPtr copy();
ui::GlyphPtr exportTray();
ui::GlyphPtr reject();
ui::GlyphPtr mapLocal();

}  // namespace quorvex::pages::MitmGlyphs
