/*
 * Draws glyphs from stroke points, except the broom, which the toolkit already has. Each drawn
 * glyph is a static inside its function, built on the first call and returned by reference from
 * then on. The references therefore stay valid until the program's statics are destroyed.
 */
#include "app/views/record_glyphs.h"

#include "app/ui_toolkit/glyphs/glyphs.h"

namespace quorvex::views {

namespace {

using ui::GlyphRole;

ui::GlyphPtr make(std::vector<ui::GlyphShapePtr> parts) {
  return std::make_shared<const ui::Glyph>(ui::Glyph{std::move(parts), false});
}

ui::GlyphShapePtr line(double x1, double y1, double x2, double y2) {
  return ui::polyline(GlyphRole::line, {{x1, y1}, {x2, y2}});
}

}  // namespace

const ui::GlyphPtr& RecordGlyphs::filter() {
  // Strokes 16, 10 and 4 wide, each centred on x = 12.
  static const ui::GlyphPtr g = make({line(4, 7, 20, 7), line(7, 12, 17, 12), line(10, 17, 14, 17)});
  return g;
}

const ui::GlyphPtr& RecordGlyphs::layers() {
  // The first shape ends on its starting point (12, 4) to close the outline.
  static const ui::GlyphPtr g = make({
      ui::polyline(GlyphRole::line, {{12, 4}, {20.5, 8.5, 0.6}, {12, 13, 0.6}, {3.5, 8.5, 0.6}, {12, 4, 0.6}}),
      ui::polyline(GlyphRole::line, {{3.5, 12.5}, {12, 17, 0.6}, {20.5, 12.5}}),
      ui::polyline(GlyphRole::line, {{3.5, 16}, {12, 20.5, 0.6}, {20.5, 16}}),
  });
  return g;
}

const ui::GlyphPtr& RecordGlyphs::exportFile() {
  static const ui::GlyphPtr g = make({
      ui::polyline(GlyphRole::line, {{4.5, 13.5}, {4.5, 19.5, 1.2}, {19.5, 19.5, 1.2}, {19.5, 13.5}}),
      line(12, 4, 12, 15),
      ui::polyline(GlyphRole::line, {{7.5, 8.5}, {12, 4, 0.4}, {16.5, 8.5}}),
  });
  return g;
}

const ui::GlyphPtr& RecordGlyphs::broom() { return ui::Glyphs::broom(); }

const ui::GlyphPtr& RecordGlyphs::arrowUp() {
  static const ui::GlyphPtr g =
      make({line(12, 19, 12, 5), ui::polyline(GlyphRole::line, {{6.5, 10.5}, {12, 5, 0.4}, {17.5, 10.5}})});
  return g;
}

const ui::GlyphPtr& RecordGlyphs::arrowDown() {
  // arrowUp mirrored about y = 12: each y becomes 24 - y, so 10.5 turns into 13.5.
  static const ui::GlyphPtr g =
      make({line(12, 5, 12, 19), ui::polyline(GlyphRole::line, {{6.5, 13.5}, {12, 19, 0.4}, {17.5, 13.5}})});
  return g;
}

}  // namespace quorvex::views
