#include "app/pages/profiles/custom/custom_glyphs.h"

#include <numbers>

namespace quorvex::pages::CustomGlyphs {

namespace {

using ui::GlyphRole;
constexpr auto kBody = GlyphRole::body;
constexpr auto kDetail = GlyphRole::detail;
constexpr auto kLine = GlyphRole::line;

ui::GlyphPtr glyphOf(std::vector<ui::GlyphShapePtr> parts) {
  return std::make_shared<const ui::Glyph>(ui::Glyph{std::move(parts), false});
}

}  // namespace

ui::GlyphPtr list() {
  static const ui::GlyphPtr g = glyphOf({ui::circle(kDetail, 5, 7, 1.2, true), ui::circle(kDetail, 5, 12, 1.2, true),
                                         ui::circle(kDetail, 5, 17, 1.2, true), ui::polyline(kLine, {{9, 7}, {20, 7}}),
                                         ui::polyline(kLine, {{9, 12}, {20, 12}}), ui::polyline(kLine, {{9, 17}, {20, 17}})});
  return g;
}

ui::GlyphPtr archive() {
  static const ui::GlyphPtr g = glyphOf({ui::box(kBody, 3, 4, 21, 8.5, 1.2), ui::box(kBody, 4.5, 8.5, 19.5, 20, 1.5),
                                         ui::polyline(kLine, {{10, 12}, {14, 12}})});
  return g;
}

ui::GlyphPtr serverRack() {
  static const ui::GlyphPtr g = glyphOf({ui::box(kBody, 3.5, 4, 20.5, 11, 2), ui::box(kBody, 3.5, 13, 20.5, 20, 2),
                                         ui::circle(kDetail, 7, 7.5, 1, true), ui::circle(kDetail, 7, 16.5, 1, true),
                                         ui::polyline(kLine, {{11, 7.5}, {17, 7.5}}),
                                         ui::polyline(kLine, {{11, 16.5}, {17, 16.5}})});
  return g;
}

ui::GlyphPtr sliders() {
  static const ui::GlyphPtr g = glyphOf({ui::polyline(kLine, {{4, 7}, {20, 7}}), ui::polyline(kLine, {{4, 17}, {20, 17}}),
                                         ui::circle(kBody, 9, 7, 2.3, true), ui::circle(kBody, 15, 17, 2.3, true)});
  return g;
}

ui::GlyphPtr chainLink() {
  static const ui::GlyphPtr g = glyphOf({ui::box(kBody, 2.5, 8.5, 12.5, 15.5, 3.5), ui::box(kBody, 11.5, 8.5, 21.5, 15.5, 3.5),
                                         ui::polyline(kLine, {{8.5, 12}, {15.5, 12}})});
  return g;
}

ui::GlyphPtr clock() {
  static const ui::GlyphPtr g =
      glyphOf({ui::circle(kBody, 12, 12, 8.5), ui::polyline(kLine, {{12, 7}, {12, 12}, {15.5, 14}})});
  return g;
}

ui::GlyphPtr eye() {
  constexpr double pi = std::numbers::pi;
  static const ui::GlyphPtr g = glyphOf({ui::arc(kBody, 12, 19, 11, -0.8 * pi, 0.6 * pi),
                                         ui::arc(kBody, 12, 5, 11, 0.2 * pi, 0.6 * pi), ui::circle(kDetail, 12, 12, 3, true)});
  return g;
}

ui::GlyphPtr shield() {
  static const ui::GlyphPtr g = glyphOf(
      {ui::polyline(kBody, {{12, 3}, {19.5, 6}, {19, 13}, {12, 21}, {5, 13}, {4.5, 6}}, true),
       ui::polyline(kLine, {{9, 12}, {11.2, 14.2}, {15.5, 9.8}})});
  return g;
}

ui::GlyphPtr importArrow() {
  static const ui::GlyphPtr g = glyphOf({ui::polyline(kLine, {{12, 3.5}, {12, 15}}),
                                         ui::polyline(kLine, {{7.5, 10.5}, {12, 15}, {16.5, 10.5}}),
                                         ui::polyline(kLine, {{4.5, 15.5}, {4.5, 20}, {19.5, 20}, {19.5, 15.5}})});
  return g;
}

ui::GlyphPtr pencil() {
  static const ui::GlyphPtr g = glyphOf({ui::polyline(kBody, {{15.5, 4.5}, {19.5, 8.5}, {9, 19}, {4.5, 19.5}, {5, 15}}, true),
                                         ui::polyline(kLine, {{13, 7}, {17, 11}})});
  return g;
}

}  // namespace quorvex::pages::CustomGlyphs
