// The custom profile editor's row glyphs.
#pragma once

#include "app/ui_toolkit/glyphs/glyph.h"

namespace quorvex::pages::CustomGlyphs {

ui::GlyphPtr list();
ui::GlyphPtr archive();
ui::GlyphPtr serverRack();
ui::GlyphPtr sliders();
ui::GlyphPtr chainLink();
ui::GlyphPtr clock();
ui::GlyphPtr eye();
ui::GlyphPtr shield();
ui::GlyphPtr importArrow();
ui::GlyphPtr pencil();

}  // namespace quorvex::pages::CustomGlyphs
