// The glyphs of the theme screens' group headers and controls.
#pragma once

#include "app/ui_toolkit/glyphs/glyph.h"

namespace quorvex::pages {

// Groups static accessors that need no instance: each hands back a const reference to a glyph
// pointer, which the item builders pass straight into an info header, a choice group or an icon
// widget.
struct ThemeGlyphs {
  static const ui::GlyphPtr& sun();
  static const ui::GlyphPtr& monitor();
  static const ui::GlyphPtr& bottomBar();
  static const ui::GlyphPtr& tabAnimation();
  static const ui::GlyphPtr& drop();
  static const ui::GlyphPtr& sidebar();
  static const ui::GlyphPtr& textScale();
  static const ui::GlyphPtr& letterA();
  static const ui::GlyphPtr& chevron();
  static const ui::GlyphPtr& palette();
  static const ui::GlyphPtr& check();
  static const ui::GlyphPtr& reset();
  static const ui::GlyphPtr& eyedropper();
  static const ui::GlyphPtr& plus();
};

}  // namespace quorvex::pages
