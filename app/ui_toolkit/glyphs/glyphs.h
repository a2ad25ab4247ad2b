// The toolkit's own small glyph set (the app defines the rest of its icons
// in the same format). Each constant glyph is built once and shared.
#pragma once

#include "app/ui_toolkit/glyphs/glyph.h"

namespace quorvex::ui {

struct Glyphs {
  static const GlyphPtr& close();
  static const GlyphPtr& check();
  static const GlyphPtr& chevronRight();
  static const GlyphPtr& chevronDown();
  static const GlyphPtr& dragHandle();
  static const GlyphPtr& expand();
  static const GlyphPtr& clear();
  static const GlyphPtr& search();
  static const GlyphPtr& copy();
  static const GlyphPtr& cut();
  static const GlyphPtr& paste();
  static const GlyphPtr& selectAll();
  static const GlyphPtr& visibility();
  static const GlyphPtr& visibilityOff();
  static const GlyphPtr& edit();
  // Clearing away (records, memory, the app's data).
  static const GlyphPtr& broom();
  // The sidebar toggle for a sidebar that is `t` open (0 closed, 1 open).
  static GlyphPtr sidebar(double t);
};

}  // namespace quorvex::ui
