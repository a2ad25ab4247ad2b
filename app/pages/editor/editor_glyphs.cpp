/*
 * Builds the editor's icons from lines, polylines, arcs and circles, with y growing downward and
 * coordinates between 2.5 and 21. Each accessor makes its glyph on the first call, keeps it in a
 * function-local static and returns a reference to that same shared, immutable glyph from then on.
 * Strokes of one icon meet because their end points are equal, so moving one means moving its
 * neighbours.
 */
#include "app/pages/editor/editor_glyphs.h"

#include <numbers>

namespace quorvex {

namespace {

using ui::GlyphRole;

// The mirrored flag is stored in the glyph; undo, redo and wrap set it, the rest leave it false.
ui::GlyphPtr make(std::vector<ui::GlyphShapePtr> parts, bool mirrored = false) {
  return std::make_shared<const ui::Glyph>(ui::Glyph{std::move(parts), mirrored});
}

ui::GlyphShapePtr line(double x1, double y1, double x2, double y2) {
  return ui::polyline(GlyphRole::line, {{x1, y1}, {x2, y2}});
}

constexpr double kPi = std::numbers::pi;

}  // namespace

const ui::GlyphPtr& EditorGlyphs::check() {
  static const ui::GlyphPtr g = make({ui::polyline(GlyphRole::line, {{5, 12.5}, {10, 17.5, 0.5}, {19, 6.5}})});
  return g;
}

const ui::GlyphPtr& EditorGlyphs::undo() {
  // A curved arrow turning back to the left.
  static const ui::GlyphPtr g =
      make({ui::arc(GlyphRole::line, 13, 14, 6, -kPi / 2, kPi), line(13, 20, 8, 20), line(13, 8, 5, 8),
            ui::polyline(GlyphRole::line, {{8.5, 4.5}, {5, 8, 0.4}, {8.5, 11.5}})},
           true);
  return g;
}

const ui::GlyphPtr& EditorGlyphs::redo() {
  // The undo shape reflected about x = 12: 13 becomes 11 and the arrow tip moves from 5 to 19.
  // Change both together.
  static const ui::GlyphPtr g =
      make({ui::arc(GlyphRole::line, 11, 14, 6, kPi / 2, kPi), line(11, 20, 16, 20), line(11, 8, 19, 8),
            ui::polyline(GlyphRole::line, {{15.5, 4.5}, {19, 8, 0.4}, {15.5, 11.5}})},
           true);
  return g;
}

const ui::GlyphPtr& EditorGlyphs::fontSize() {
  // A large and a small letter T.
  static const ui::GlyphPtr g =
      make({line(3, 5, 13, 5), line(8, 5, 8, 19), line(13, 11, 21, 11), line(17, 11, 17, 19)});
  return g;
}

const ui::GlyphPtr& EditorGlyphs::wrap() {
  // Lines, the middle one wrapping round into the one below.
  static const ui::GlyphPtr g =
      make({line(4, 6, 20, 6), line(4, 12, 16, 12), ui::arc(GlyphRole::line, 16, 15, 3, -kPi / 2, kPi),
            line(16, 18, 12, 18), ui::polyline(GlyphRole::line, {{14, 16}, {12, 18, 0.3}, {14, 20}}),
            line(4, 18, 8, 18)},
           true);
  return g;
}

const ui::GlyphPtr& EditorGlyphs::replace() {
  // Two opposed arrows: right above, left below.
  static const ui::GlyphPtr g =
      make({line(4, 8, 19, 8), ui::polyline(GlyphRole::line, {{15.5, 4.5}, {19, 8, 0.4}, {15.5, 11.5}}),
            line(20, 16, 5, 16), ui::polyline(GlyphRole::line, {{8.5, 12.5}, {5, 16, 0.4}, {8.5, 19.5}})});
  return g;
}

const ui::GlyphPtr& EditorGlyphs::matchCase() {
  // A capital A beside a small a.
  static const ui::GlyphPtr g =
      make({ui::polyline(GlyphRole::line, {{2.5, 18}, {7.5, 6, 0.3}, {12.5, 18}}), line(4.4, 13.5, 10.6, 13.5),
            ui::circle(GlyphRole::line, 17.5, 15, 3), line(20.5, 11.5, 20.5, 18)});
  return g;
}

const ui::GlyphPtr& EditorGlyphs::regex() {
  // A dot beside an asterisk.
  static const ui::GlyphPtr g =
      make({ui::circle(GlyphRole::body, 6, 17, 1.8, true), line(16, 5, 16, 15), line(11.7, 7.5, 20.3, 12.5),
            line(11.7, 12.5, 20.3, 7.5)});
  return g;
}

const ui::GlyphPtr& EditorGlyphs::previous() {
  static const ui::GlyphPtr g = make({ui::polyline(GlyphRole::line, {{6, 15}, {12, 9, 0.4}, {18, 15}})});
  return g;
}

const ui::GlyphPtr& EditorGlyphs::next() {
  // The chevron of previous() with its y values 9 and 15 swapped, so it points down.
  static const ui::GlyphPtr g = make({ui::polyline(GlyphRole::line, {{6, 9}, {12, 15, 0.4}, {18, 9}})});
  return g;
}

}  // namespace quorvex
