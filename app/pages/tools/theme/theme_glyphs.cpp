/*
 * Draws the theme screen's glyphs as vector shapes laid out around the point 12, 12, with y
 * growing downwards. Each accessor builds its glyph on first use in a function-local static and
 * returns a reference to that same shared pointer from then on, so callers may keep the reference
 * and repeated paints build nothing.
 */
#include "app/pages/tools/theme/theme_glyphs.h"

#include <numbers>

namespace quorvex::pages {

namespace {

using ui::arc;
using ui::box;
using ui::circle;
using ui::GlyphRole;
using ui::pathData;
using ui::polyline;
constexpr auto kBody = GlyphRole::body;
constexpr auto kDetail = GlyphRole::detail;
constexpr auto kLine = GlyphRole::line;

// The mirrors flag is for glyphs whose direction carries meaning; the chevron is the one that sets
// it here.
ui::GlyphPtr themeGlyph(std::vector<ui::GlyphShapePtr> parts, bool mirrors = false) {
  return std::make_shared<const ui::Glyph>(ui::Glyph{std::move(parts), mirrors});
}

ui::GlyphShapePtr segment(double x1, double y1, double x2, double y2) {
  return polyline(kLine, {{x1, y1}, {x2, y2}});
}

// Turns degrees into the radians arc() is given: 207 becomes about 3.61.
double degrees(double d) { return d * std::numbers::pi / 180.0; }

}  // namespace

const ui::GlyphPtr& ThemeGlyphs::sun() {
  // The straight rays run from 7.6 to 9.1 away from the centre. The diagonal ends come from the
  // same distances: 9.1 / 1.414 is about 6.43, and 12 - 6.43 = 5.57.
  static const ui::GlyphPtr g = themeGlyph({circle(kBody, 12, 12, 4), segment(12, 2.9, 12, 4.4), segment(12, 19.6, 12, 21.1),
                                            segment(2.9, 12, 4.4, 12), segment(19.6, 12, 21.1, 12),
                                            segment(5.57, 5.57, 6.63, 6.63), segment(18.43, 5.57, 17.37, 6.63),
                                            segment(5.57, 18.43, 6.63, 17.37), segment(18.43, 18.43, 17.37, 17.37)});
  return g;
}

const ui::GlyphPtr& ThemeGlyphs::monitor() {
  // The inner screen keeps 2.5 from the body on every side: 3 to 5.5, 3.5 to 6, 18.5 to 21 and 14
  // to 16.5.
  static const ui::GlyphPtr g = themeGlyph(
      {box(kBody, 3, 3.5, 21, 16.5, 2.5),
       pathData(kDetail, "M7 6H17A1.5 1.5 0 0 1 18.5 7.5V12.5A1.5 1.5 0 0 1 17 14H7A1.5 1.5 0 0 1 5.5 12.5V7.5A1.5 1.5 0 0 1 7 6Z",
                true),
       segment(12, 16.5, 12, 20.4), segment(8, 20.4, 16, 20.4)});
  return g;
}

const ui::GlyphPtr& ThemeGlyphs::bottomBar() {
  // The two open lines repeat the lower edge of the diamond, each 4.4 further down: side points at
  // 7.6, 12 and 16.4.
  static const ui::GlyphPtr g =
      themeGlyph({polyline(kBody, {{12, 3, 1.5}, {20.8, 7.6, 1.2}, {12, 12.2, 1.5}, {3.2, 7.6, 1.2}}, true),
                  polyline(kLine, {{3.2, 12, 0}, {12, 16.6, 1.5}, {20.8, 12, 0}}),
                  polyline(kLine, {{3.2, 16.4, 0}, {12, 21, 1.5}, {20.8, 16.4, 0}})});
  return g;
}

const ui::GlyphPtr& ThemeGlyphs::tabAnimation() {
  static const ui::GlyphPtr g = themeGlyph(
      {circle(kBody, 15.6, 12, 5.3), segment(4.4, 8, 7.6, 8), segment(2.9, 12, 6.5, 12), segment(4.4, 16, 7.6, 16)});
  return g;
}

const ui::GlyphPtr& ThemeGlyphs::drop() {
  // The highlight arc shares its centre, 12, 14.4, with the round bottom of the drop, at radius
  // 3.4 inside 6.4.
  static const ui::GlyphPtr g =
      themeGlyph({pathData(kBody, "M12 3.4C14.6 6.2 18.4 10.2 18.4 14.4A6.4 6.4 0 0 1 5.6 14.4C5.6 10.2 9.4 6.2 12 3.4Z"),
                  arc(kDetail, 12, 14.4, 3.4, 0.6 * std::numbers::pi, 0.36 * std::numbers::pi)});
  return g;
}

const ui::GlyphPtr& ThemeGlyphs::sidebar() {
  // Dots on a 4 x 4 grid with a step of 5.2 and the corners left out: four larger ones inside,
  // eight smaller ones around. The first pair in each list names its type, since bare braces alone
  // would give the loop nothing to deduce.
  static const ui::GlyphPtr g = [] {
    std::vector<ui::GlyphShapePtr> parts;
    for (auto [x, y] : {std::pair{9.4, 9.4}, {14.6, 9.4}, {9.4, 14.6}, {14.6, 14.6}})
      parts.push_back(circle(kLine, x, y, 1.6, true));
    for (auto [x, y] : {std::pair{9.4, 4.2}, {14.6, 4.2}, {4.2, 9.4}, {19.8, 9.4}, {4.2, 14.6}, {19.8, 14.6},
                        {9.4, 19.8}, {14.6, 19.8}})
      parts.push_back(circle(kLine, x, y, 1.1, true));
    return themeGlyph(std::move(parts));
  }();
  return g;
}

const ui::GlyphPtr& ThemeGlyphs::textScale() {
  // Two letters T on one baseline at 19.6; each stem stands at the middle of its bar, as in (3.2 +
  // 14) / 2 = 8.6.
  static const ui::GlyphPtr g = themeGlyph({segment(3.2, 4.4, 14, 4.4), segment(8.6, 4.4, 8.6, 19.6),
                                            segment(14.8, 10.8, 21, 10.8), segment(17.9, 10.8, 17.9, 19.6)});
  return g;
}

const ui::GlyphPtr& ThemeGlyphs::letterA() {
  // The crossbar's ends lie on the legs: at y = 14 the left leg has reached x = 7.7. Moving the
  // bar means working out both ends again.
  static const ui::GlyphPtr g =
      themeGlyph({polyline(kLine, {{5.2, 19.6, 0}, {12, 4.4, 0.6}, {18.8, 19.6, 0}}), segment(7.7, 14, 16.3, 14)});
  return g;
}

const ui::GlyphPtr& ThemeGlyphs::chevron() {
  static const ui::GlyphPtr g = themeGlyph({polyline(kLine, {{8.75, 5.5, 0}, {15.25, 12, 0.4}, {8.75, 18.5, 0}})}, true);
  return g;
}

const ui::GlyphPtr& ThemeGlyphs::palette() {
  // The four wells lie about 4.85 from the centre and leave the lower right free, where the
  // outline curves inwards.
  static const ui::GlyphPtr g = themeGlyph(
      {pathData(kBody,
                "M20.59 13.9A8.8 8.8 0 1 0 13.9 20.59A1.2 1.2 0 0 0 14.83 19.28A4 4 0 0 1 19.28 14.83A1.2 1.2 0 0 0 20.59 13.9Z"),
       circle(kDetail, 7.54, 13.89, 1.4, true), circle(kDetail, 7.96, 9.32, 1.4, true),
       circle(kDetail, 12, 7.15, 1.4, true), circle(kDetail, 16.04, 9.32, 1.4, true)});
  return g;
}

const ui::GlyphPtr& ThemeGlyphs::check() {
  static const ui::GlyphPtr g = themeGlyph({polyline(kLine, {{4.8, 12.5}, {9.6, 17.3}, {19.4, 6.7}})});
  return g;
}

const ui::GlyphPtr& ThemeGlyphs::reset() {
  // The arc starts at 207 degrees and sweeps back 297 to -90, the top of the circle, at 12, 13.77
  // - 7.07 = 6.7. The segment starts at that point and leads to the arrow's tip at 9.9, 6.7, so
  // the three parts must move together.
  static const ui::GlyphPtr g = themeGlyph({arc(kLine, 12, 13.77, 7.07, degrees(207), degrees(-297)),
                                            segment(12, 6.7, 9.9, 6.7),
                                            polyline(kLine, {{13.7, 10.5, 0}, {9.9, 6.7, 0.4}, {13.7, 2.9, 0}})});
  return g;
}

const ui::GlyphPtr& ThemeGlyphs::eyedropper() {
  // The outline is symmetric about the diagonal x + y = 24: a point x, y has its partner at 24 -
  // y, 24 - x, as 21.4, 6.7 has 17.3, 2.6. Points must be changed in pairs to keep the shape even.
  static const ui::GlyphPtr g = themeGlyph({polyline(
      kBody,
      {{4.79, 19.21, 0.9}, {8.46, 18.08, 1.2}, {14.4, 12.14, 0.5}, {16.24, 13.98, 1.0}, {18.79, 11.43, 1.0},
       {17.73, 10.37, 0.5}, {21.4, 6.7, 2.9}, {17.3, 2.6, 2.9}, {13.63, 6.27, 0.5}, {12.57, 5.21, 1.0},
       {10.02, 7.76, 1.0}, {11.86, 9.6, 0.5}, {5.92, 15.54, 1.2}},
      true)});
  return g;
}

const ui::GlyphPtr& ThemeGlyphs::plus() {
  static const ui::GlyphPtr g = themeGlyph({segment(12, 5, 12, 19), segment(5, 12, 19, 12)});
  return g;
}

}  // namespace quorvex::pages
