// The proxies page's own glyphs, on the toolkit's 24 x 24 grid.
#pragma once

#include "app/ui_toolkit/glyphs/glyph.h"

namespace quorvex::pages {

struct ProxiesGlyphs {
  static const ui::GlyphPtr& lightning();
  static const ui::GlyphPtr& pin();
  static const ui::GlyphPtr& clock();
  static const ui::GlyphPtr& target();
  static const ui::GlyphPtr& style();
  static const ui::GlyphPtr& layout();
  static const ui::GlyphPtr& size();
  static const ui::GlyphPtr& iconStyle();
};

}  // namespace quorvex::pages
