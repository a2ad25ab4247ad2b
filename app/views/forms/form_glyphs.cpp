/*
 * Draws the line icons of the form pages from circles, arcs and polylines, all in one coordinate
 * space centred near (12, 12). Each getter keeps its glyph in a function-local static, so the
 * shapes are built on the first call and later calls hand out the same shared pointer. The
 * reference it returns therefore outlives any widget that uses it.
 */
#include "app/views/forms/form_glyphs.h"

#include <numbers>

namespace quorvex::views {

namespace {

using ui::GlyphRole;

// The glyphs that leave `mirrored` false look the same when flipped about x = 12; the two that
// pass true are lopsided.
ui::GlyphPtr glyphOf(std::vector<ui::GlyphShapePtr> parts, bool mirrored = false) {
  return std::make_shared<const ui::Glyph>(ui::Glyph{std::move(parts), mirrored});
}

ui::GlyphShapePtr stroke(double x1, double y1, double x2, double y2) {
  return ui::polyline(GlyphRole::line, {{x1, y1}, {x2, y2}});
}

}  // namespace

const ui::GlyphPtr& FormPageGlyphs::addCircle() {
  static const ui::GlyphPtr g =
      glyphOf({ui::circle(GlyphRole::line, 12, 12, 9), stroke(12, 8, 12, 16), stroke(8, 12, 16, 12)});
  return g;
}

const ui::GlyphPtr& FormPageGlyphs::removeCircle() {
  static const ui::GlyphPtr g = glyphOf({ui::circle(GlyphRole::line, 12, 12, 9), stroke(8, 12, 16, 12)});
  return g;
}

const ui::GlyphPtr& FormPageGlyphs::plus() {
  static const ui::GlyphPtr g = glyphOf({stroke(12, 5, 12, 19), stroke(5, 12, 19, 12)});
  return g;
}

// The ring's top is the arrow's tip: centre y 12.5 less radius 7 gives (12, 5.5), so move both
// together.
const ui::GlyphPtr& FormPageGlyphs::reset() {
  // Three quarters of a ring turning back to the top, the arrow head there.
  static const ui::GlyphPtr g =
      glyphOf({ui::arc(GlyphRole::line, 12, 12.5, 7, -std::numbers::pi / 2, 1.5 * std::numbers::pi),
               ui::polyline(GlyphRole::line, {{14.5, 3}, {12, 5.5, 0.4}, {14.5, 8}})},
              true);
  return g;
}

const ui::GlyphPtr& FormPageGlyphs::trash() {
  static const ui::GlyphPtr g =
      glyphOf({stroke(4.5, 6.5, 19.5, 6.5), ui::polyline(GlyphRole::line, {{9.5, 6.5}, {9.5, 4, 0.8}, {14.5, 4, 0.8},
                                                                           {14.5, 6.5}}),
               ui::polyline(GlyphRole::line, {{6.5, 6.5}, {7.5, 19.5, 1.2}, {16.5, 19.5, 1.2}, {17.5, 6.5}}),
               stroke(10.2, 10.5, 10.5, 16), stroke(13.8, 10.5, 13.5, 16)});
  return g;
}

const ui::GlyphPtr& FormPageGlyphs::editBox() {
  static const ui::GlyphPtr g = glyphOf(
      {ui::polyline(GlyphRole::line, {{11, 4.5}, {4.5, 4.5, 2}, {4.5, 19.5, 2}, {19.5, 19.5, 2}, {19.5, 13}}),
       ui::polyline(GlyphRole::line, {{17.5, 3.8}, {20.2, 6.5}, {12, 14.7}, {8.8, 15.2}, {9.3, 12}}, true)},
      true);
  return g;
}

}  // namespace quorvex::views
