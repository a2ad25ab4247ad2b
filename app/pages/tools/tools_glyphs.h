// The glyphs of the tools screens: the rows of the tools list, the
// advanced hub's rows, the hot-key actions and the about screen's badges.
#pragma once

#include "app/models/enums.h"
#include "app/ui_toolkit/glyphs/glyph.h"

namespace quorvex::pages {

struct ToolsGlyphs {
  static const ui::GlyphPtr& locale();
  static const ui::GlyphPtr& theme();
  static const ui::GlyphPtr& keyboard();
  static const ui::GlyphPtr& backup();
  static const ui::GlyphPtr& wrench();
  static const ui::GlyphPtr& gear();
  static const ui::GlyphPtr& chip();
  static const ui::GlyphPtr& info();
  // The advanced hub.
  static const ui::GlyphPtr& network();
  static const ui::GlyphPtr& addedRules();
  static const ui::GlyphPtr& script();
  static const ui::GlyphPtr& ruleProviders();
  static const ui::GlyphPtr& filters();
  static const ui::GlyphPtr& iconSets();
  // About and backup.
  static const ui::GlyphPtr& externalLink();
  static const ui::GlyphPtr& account();
  static const ui::GlyphPtr& cross();
};

// A hot-key action's glyph.
ui::GlyphPtr hotActionGlyph(HotAction action);

}  // namespace quorvex::pages
