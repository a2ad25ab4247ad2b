/*
 * Builds the vector glyphs of the proxies page from polylines, circles and boxes, each with a role
 * that says which part of the drawing it is. An accessor makes its glyph on the first call and
 * hands out a reference to that same shared object from then on, so a caller may keep the
 * reference and no call after the first allocates.
 */
#include "app/pages/proxies/proxies_glyphs.h"

namespace quorvex::pages {

namespace {

using ui::GlyphRole;

// The parts arrive by value, so the list can be moved into the glyph; the glyph is const from here
// on because every user shares it.
ui::GlyphPtr make(std::vector<ui::GlyphShapePtr> parts) {
  return std::make_shared<const ui::Glyph>(ui::Glyph{std::move(parts), false});
}

}  // namespace

const ui::GlyphPtr& ProxiesGlyphs::lightning() {
  static const ui::GlyphPtr g = make({ui::polyline(
      GlyphRole::body, {{13.5, 2.8, 0.8}, {5.2, 13.4, 0.8}, {11.4, 13.4, 0.6}, {10.2, 21.2, 0.8}, {18.8, 10.4, 0.8},
                        {12.6, 10.4, 0.6}},
      true)});
  return g;
}

const ui::GlyphPtr& ProxiesGlyphs::pin() {
  // The stem starts at 13.6, just under the head's lower edge at 13.5, so the two read as one pin.
  static const ui::GlyphPtr g = make({ui::polyline(GlyphRole::body,
                                                   {{9, 3.5, 1.2}, {15, 3.5, 1.2}, {14.2, 9.5}, {17.5, 13.5, 1},
                                                    {6.5, 13.5, 1}, {9.8, 9.5}},
                                                   true),
                                      ui::polyline(GlyphRole::line, {{12, 13.6}, {12, 20.5}})});
  return g;
}

const ui::GlyphPtr& ProxiesGlyphs::clock() {
  // Both hands are one line that bends at the dial's centre, 12, 12.
  static const ui::GlyphPtr g =
      make({ui::circle(GlyphRole::body, 12, 12, 8.8), ui::polyline(GlyphRole::detail, {{12, 7.4}, {12, 12, 0.6}, {15, 13.8}})});
  return g;
}

const ui::GlyphPtr& ProxiesGlyphs::target() {
  // The four ticks end on the ring: with centre 12 and radius 7 it crosses the axes at 5 and 19,
  // where the ticks stop or start.
  static const ui::GlyphPtr g = make({ui::circle(GlyphRole::body, 12, 12, 7), ui::circle(GlyphRole::detail, 12, 12, 2.4, true),
                                      ui::polyline(GlyphRole::line, {{12, 2.5}, {12, 5}}),
                                      ui::polyline(GlyphRole::line, {{12, 19}, {12, 21.5}}),
                                      ui::polyline(GlyphRole::line, {{2.5, 12}, {5, 12}}),
                                      ui::polyline(GlyphRole::line, {{19, 12}, {21.5, 12}})});
  return g;
}

const ui::GlyphPtr& ProxiesGlyphs::style() {
  static const ui::GlyphPtr g = make({ui::box(GlyphRole::body, 3.5, 4, 20.5, 9.5, 2), ui::box(GlyphRole::body, 3.5, 12.5, 20.5, 20, 2)});
  return g;
}

const ui::GlyphPtr& ProxiesGlyphs::layout() {
  // Four squares of 7 with a gap of 3 between them, even about the centre at 12.
  static const ui::GlyphPtr g = make({ui::box(GlyphRole::body, 3.5, 3.5, 10.5, 10.5, 2), ui::box(GlyphRole::body, 13.5, 3.5, 20.5, 10.5, 2),
                                      ui::box(GlyphRole::body, 3.5, 13.5, 10.5, 20.5, 2), ui::box(GlyphRole::body, 13.5, 13.5, 20.5, 20.5, 2)});
  return g;
}

const ui::GlyphPtr& ProxiesGlyphs::size() {
  static const ui::GlyphPtr g = make({ui::box(GlyphRole::body, 3.5, 5.5, 20.5, 18.5, 3),
                                      ui::polyline(GlyphRole::detail, {{7.5, 10}, {16.5, 10}}),
                                      ui::polyline(GlyphRole::detail, {{7.5, 14}, {13, 14}})});
  return g;
}

const ui::GlyphPtr& ProxiesGlyphs::iconStyle() {
  static const ui::GlyphPtr g = make({ui::box(GlyphRole::body, 3.5, 3.5, 20.5, 20.5, 5), ui::circle(GlyphRole::detail, 12, 12, 3.6, true)});
  return g;
}

}  // namespace quorvex::pages
