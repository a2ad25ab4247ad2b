#include "app/pages/profiles/profiles_glyphs.h"

#include <numbers>

namespace quorvex::pages::ProfilesGlyphs {

namespace {
using ui::box;
using ui::circle;
using ui::GlyphRole;
using ui::polyline;
constexpr auto body = GlyphRole::body;
constexpr auto detail = GlyphRole::detail;

ui::GlyphPtr make(std::vector<ui::GlyphShapePtr> parts) {
  return std::make_shared<const ui::Glyph>(ui::Glyph{std::move(parts), false});
}
}  // namespace

ui::GlyphPtr update() {
  // Two arrows chasing each other round a circle.
  constexpr double pi = std::numbers::pi;
  static const ui::GlyphPtr g = make({ui::arc(GlyphRole::line, 12, 12, 7.5, -0.9 * pi, 0.8 * pi),
                                      polyline(GlyphRole::line, {{19.9, 5.4}, {19.1, 9.7}, {14.9, 8.9}}),
                                      ui::arc(GlyphRole::line, 12, 12, 7.5, 0.1 * pi, 0.8 * pi),
                                      polyline(GlyphRole::line, {{4.1, 18.6}, {4.9, 14.3}, {9.1, 15.1}})});
  return g;
}

ui::GlyphPtr qrcode() {
  static const ui::GlyphPtr g =
      make({box(body, 3.5, 3.5, 10, 10, 1.5), box(body, 14, 3.5, 20.5, 10, 1.5), box(body, 3.5, 14, 10, 20.5, 1.5),
            box(detail, 5.8, 5.8, 7.7, 7.7, 0.4, true), box(detail, 16.3, 5.8, 18.2, 7.7, 0.4, true),
            box(detail, 5.8, 16.3, 7.7, 18.2, 0.4, true), box(detail, 14, 14, 16.5, 16.5, 0.4, true),
            box(detail, 18, 18, 20.5, 20.5, 0.4, true), box(detail, 18, 14, 20.5, 15.8, 0.4, true),
            box(detail, 14, 18.4, 15.8, 20.5, 0.4, true)});
  return g;
}

ui::GlyphPtr file() {
  static const ui::GlyphPtr g =
      make({polyline(body, {{5, 3, 2.5}, {13.5, 3, 1}, {19, 8.5, 1}, {19, 21, 2.5}, {5, 21, 2.5}}, true),
            polyline(detail, {{13.5, 3.2}, {13.5, 8.5, 1.5}, {18.8, 8.5}})});
  return g;
}

ui::GlyphPtr link() {
  // A cloud with an arrow down.
  static const ui::GlyphPtr g = make({polyline(body, {{7, 18}, {3.5, 14.5, 3.5}, {6.5, 9.5, 3.5}, {12, 5.5, 5},
                                                      {17.5, 9, 4}, {20.5, 13.5, 3.5}, {17, 18}}),
                                      polyline(detail, {{12, 10.5}, {12, 20.5}}),
                                      polyline(detail, {{9, 17.5}, {12, 20.5}, {15, 17.5}})});
  return g;
}

ui::GlyphPtr custom() {
  // Three tiles and a plus.
  static const ui::GlyphPtr g =
      make({box(body, 3.5, 3.5, 10.5, 10.5, 2), box(body, 13.5, 3.5, 20.5, 10.5, 2), box(body, 3.5, 13.5, 10.5, 20.5, 2),
            polyline(detail, {{17, 13.5}, {17, 20.5}}), polyline(detail, {{13.5, 17}, {20.5, 17}})});
  return g;
}

ui::GlyphPtr exportFile() {
  static const ui::GlyphPtr g = make({polyline(body, {{4, 14}, {4, 20, 2}, {20, 20, 2}, {20, 14}}),
                                      polyline(detail, {{12, 3.5}, {12, 15}}),
                                      polyline(detail, {{8, 7.5}, {12, 3.5}, {16, 7.5}})});
  return g;
}

ui::GlyphPtr runtime() {
  // A code bracket pair.
  static const ui::GlyphPtr g = make({polyline(body, {{8.5, 6}, {3, 12}, {8.5, 18}}),
                                      polyline(body, {{15.5, 6}, {21, 12}, {15.5, 18}}),
                                      polyline(detail, {{13.5, 4.5}, {10.5, 19.5}})});
  return g;
}

ui::GlyphPtr rename() {
  static const ui::GlyphPtr g = make({box(body, 3, 7, 21, 17, 2.5), polyline(detail, {{7, 10}, {7, 14}}),
                                      polyline(detail, {{10.5, 12}, {17, 12}})});
  return g;
}

ui::GlyphPtr extend() {
  static const ui::GlyphPtr g = make({box(body, 3.5, 3.5, 20.5, 20.5, 3), polyline(detail, {{12, 8}, {12, 16}}),
                                      polyline(detail, {{8, 12}, {16, 12}})});
  return g;
}

}  // namespace quorvex::pages::ProfilesGlyphs
