// The glyphs of the form pages and editors that the toolkit does not carry.
#pragma once

#include "app/ui_toolkit/glyphs/glyph.h"

namespace quorvex::views {

struct FormPageGlyphs {
  // Plus and minus in a circle: the add and remove buttons of entries.
  static const ui::GlyphPtr& addCircle();
  static const ui::GlyphPtr& removeCircle();
  // The plain plus of an "Add" menu entry.
  static const ui::GlyphPtr& plus();
  // A circular arrow: back to the start.
  static const ui::GlyphPtr& reset();
  static const ui::GlyphPtr& trash();
  // A box with a pen: edit as text.
  static const ui::GlyphPtr& editBox();
};

}  // namespace quorvex::views
