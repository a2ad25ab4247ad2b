// The record pages' glyphs (24 x 24 grid): the filter and group-by menu
// entries, the export and clear-cache buttons, the sort arrows.
#pragma once

#include "app/ui_toolkit/glyphs/glyph.h"

namespace quorvex::views {

struct RecordGlyphs {
  // Three centred strokes of decreasing length.
  static const ui::GlyphPtr& filter();
  // Two stacked layers.
  static const ui::GlyphPtr& layers();
  // A tray with an arrow leaving it upwards.
  static const ui::GlyphPtr& exportFile();
  static const ui::GlyphPtr& broom();
  static const ui::GlyphPtr& arrowUp();
  static const ui::GlyphPtr& arrowDown();
};

}  // namespace quorvex::views
