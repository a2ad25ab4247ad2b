// The password field's eye and crossed eye.
#pragma once

#include "app/ui_toolkit/glyphs/glyph.h"

namespace quorvex::ui {

struct FormGlyphs {
  static const GlyphPtr& eye();
  static const GlyphPtr& crossedEye();
};

}  // namespace quorvex::ui
