/*
 * Builds the two eye icons on first use and hands out the same shared, constant glyph from then
 * on.
 */
#include "app/ui_toolkit/forms/form_glyphs.h"

#include <numbers>

namespace quorvex::ui {

const GlyphPtr& FormGlyphs::eye() {
  static const GlyphPtr g = std::make_shared<const Glyph>(Glyph{
      {pathData(GlyphRole::body,
                "M3.01 11.32A10.08 10.08 0 0 1 20.99 11.32A1.5 1.5 0 0 1 20.99 12.68A10.08 10.08 0 0 1 3.01 "
                "12.68A1.5 1.5 0 0 1 3.01 11.32Z"),
       circle(GlyphRole::detail, 12, 12, 2.8)},
      false});
  return g;
}

// The outline is split in two to leave a gap beside the diagonal stroke: the upper piece runs from
// (10.95, 5.86) to (19.71, 14.62), both 5.09 to the right of the line x = y that the stroke
// follows.
const GlyphPtr& FormGlyphs::crossedEye() {
  static const GlyphPtr g = std::make_shared<const Glyph>(Glyph{
      {pathData(GlyphRole::line,
                "M10.95 5.86A10.08 10.08 0 0 1 20.99 11.32A1.5 1.5 0 0 1 20.99 12.68A10.08 10.08 0 0 1 19.71 14.62"),
       pathData(GlyphRole::line,
                "M16.92 16.92A10.08 10.08 0 0 1 3.01 12.68A1.5 1.5 0 0 1 3.01 11.32A10.08 10.08 0 0 1 7.08 7.08"),
       arc(GlyphRole::line, 12, 12, 2.8, std::numbers::pi / 4, std::numbers::pi),
       polyline(GlyphRole::line, {{4, 4}, {20, 20}})},
      false});
  return g;
}

}  // namespace quorvex::ui
