#include "app/pages/mitm/mitm_glyphs.h"

namespace quorvex::pages::MitmGlyphs {

namespace {
using ui::box;
using ui::circle;
using ui::GlyphRole;
using ui::polyline;
// Outlines only: a filled body reads as a blot at menu sizes.
constexpr auto body = GlyphRole::line;
constexpr auto detail = GlyphRole::line;

ui::GlyphPtr make(std::vector<ui::GlyphShapePtr> parts) {
  return std::make_shared<const ui::Glyph>(ui::Glyph{std::move(parts), false});
}
}  // namespace

ui::GlyphPtr link() {
  // Two links of a chain.
  static const ui::GlyphPtr g = make({box(body, 2.5, 8, 13.5, 16, 4), box(detail, 10.5, 8, 21.5, 16, 4)});
  return g;
}

ui::GlyphPtr code() {
  // A pair of angle brackets.
  static const ui::GlyphPtr g = make({polyline(body, {{8.5, 6.5}, {3.5, 12}, {8.5, 17.5}}),
                                      polyline(body, {{15.5, 6.5}, {20.5, 12}, {15.5, 17.5}})});
  return g;
}

ui::GlyphPtr copy() {
  // Two overlapping sheets.
  static const ui::GlyphPtr g =
      make({box(body, 8.5, 8.5, 20.5, 20.5, 2.5),
            polyline(detail, {{15.5, 8.5}, {15.5, 3.5, 2.5}, {3.5, 3.5, 2.5}, {3.5, 15.5, 2.5}, {8.5, 15.5}})});
  return g;
}

ui::GlyphPtr exportTray() {
  // An arrow out of a tray.
  static const ui::GlyphPtr g = make({polyline(body, {{4, 14}, {4, 20, 2}, {20, 20, 2}, {20, 14}}),
                                      polyline(detail, {{12, 3.5}, {12, 15}}),
                                      polyline(detail, {{8, 7.5}, {12, 3.5}, {16, 7.5}})});
  return g;
}

ui::GlyphPtr reject() {
  // A circle with a diagonal stroke.
  static const ui::GlyphPtr g =
      make({circle(body, 12, 12, 8.5), polyline(detail, {{6, 6}, {18, 18}})});
  return g;
}

ui::GlyphPtr mapLocal() {
  // A pair of arrows, one each way.
  static const ui::GlyphPtr g = make({polyline(body, {{4, 8.5}, {19, 8.5}}), polyline(body, {{15.5, 5}, {19, 8.5}, {15.5, 12}}),
                                      polyline(detail, {{20, 15.5}, {5, 15.5}}),
                                      polyline(detail, {{8.5, 12}, {5, 15.5}, {8.5, 19}})});
  return g;
}

}  // namespace quorvex::pages::MitmGlyphs
