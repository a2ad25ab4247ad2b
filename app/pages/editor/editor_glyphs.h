// The editor page's glyphs, in the toolkit's 24 x 24 glyph format.
#pragma once

#include "app/ui_toolkit/glyphs/glyph.h"

namespace quorvex {

struct EditorGlyphs {
  // Bar and menu. Undo, redo and word wrap mirror in right-to-left layouts.
  static const ui::GlyphPtr& check();
  static const ui::GlyphPtr& undo();
  static const ui::GlyphPtr& redo();
  static const ui::GlyphPtr& fontSize();
  static const ui::GlyphPtr& wrap();
  // Find panel.
  static const ui::GlyphPtr& replace();
  static const ui::GlyphPtr& matchCase();
  static const ui::GlyphPtr& regex();
  static const ui::GlyphPtr& previous();
  static const ui::GlyphPtr& next();
};

}  // namespace quorvex
