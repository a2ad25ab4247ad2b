// The app's own small glyphs, in the toolkit's glyph format (24 x 24 grid).
#pragma once

#include "app/ui_toolkit/glyphs/glyph.h"

namespace quorvex::views {

struct AppGlyphs {
  // The bar's.
  static const ui::GlyphPtr& search();
  static const ui::GlyphPtr& close();
  // The back chevron on macOS, the back arrow elsewhere; mirrored.
  static const ui::GlyphPtr& back();
  static const ui::GlyphPtr& backChevron();
  static const ui::GlyphPtr& backArrow();
  static const ui::GlyphPtr& sort();
  static const ui::GlyphPtr& more();
  static const ui::GlyphPtr& titleChevron();
  // The list editor's.
  static const ui::GlyphPtr& trash();
  static const ui::GlyphPtr& plus();
  static const ui::GlyphPtr& plusCircle();
  // Rows and banners.
  static const ui::GlyphPtr& errorSign();
  static const ui::GlyphPtr& chevronRight();
  static const ui::GlyphPtr& chevronUpDown();
  // An "i" in a circle (tips and issue buttons).
  static const ui::GlyphPtr& infoCircle();
  // The start control's play triangle (0) morphing into the pause bars (1),
  // turned by p x 90 degrees.
  static ui::GlyphPtr playPause(double p);
};

}  // namespace quorvex::views
