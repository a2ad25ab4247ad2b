// The profiles pages' own glyphs: update, QR code, file, link, custom,
// export, runtime and rename.
#pragma once

#include "app/ui_toolkit/glyphs/glyph.h"

namespace quorvex::pages::ProfilesGlyphs {

ui::GlyphPtr update();
ui::GlyphPtr qrcode();
ui::GlyphPtr file();
ui::GlyphPtr link();
ui::GlyphPtr custom();
ui::GlyphPtr exportFile();
ui::GlyphPtr runtime();
ui::GlyphPtr rename();
ui::GlyphPtr extend();

}  // namespace quorvex::pages::ProfilesGlyphs
