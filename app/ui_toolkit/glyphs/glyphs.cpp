/*
 * Builds icons out of lines, circles, boxes, arcs and path strings, each part tagged as line, body
 * or detail so the painter knows how it changes with the fill. A constant glyph sits in a
 * function-local static: the first call builds it, thread-safely, and later calls return the same
 * pointer. That identity matters, because raster cache keys compare the glyph's pointer and not
 * its shapes. The sidebar glyph depends on a number, so it is returned by value and shared only at
 * its two resting states.
 */
#include "app/ui_toolkit/glyphs/glyphs.h"

#include <cmath>
#include <numbers>

namespace quorvex::ui {
namespace {

using GR = GlyphRole;

// The glyph is const once shared, so no holder can change shapes that others paint or that cached
// rasters were made from. Only the right chevron and the sidebar pass `mirror`.
GlyphPtr makeGlyph(std::vector<GlyphShapePtr> parts, bool mirror = false) {
  return std::make_shared<const Glyph>(Glyph{std::move(parts), mirror});
}

}  // namespace

const GlyphPtr& Glyphs::close() {
  static const GlyphPtr g = makeGlyph({polyline(GR::line, {{6, 6}, {18, 18}}), polyline(GR::line, {{18, 6}, {6, 18}})});
  return g;
}

const GlyphPtr& Glyphs::check() {
  static const GlyphPtr g = makeGlyph({polyline(GR::line, {{4.8, 12.5}, {9.6, 17.3}, {19.4, 6.7}})});
  return g;
}

const GlyphPtr& Glyphs::chevronRight() {
  static const GlyphPtr g = makeGlyph({polyline(GR::line, {{8.75, 5.5}, {15.25, 12.0, 0.4}, {8.75, 18.5}})}, true);
  return g;
}

const GlyphPtr& Glyphs::chevronDown() {
  // The same points as chevronRight with x and y swapped; change both together to keep them a
  // pair.
  static const GlyphPtr g = makeGlyph({polyline(GR::line, {{5.5, 8.75}, {12.0, 15.25, 0.4}, {18.5, 8.75}})});
  return g;
}

const GlyphPtr& Glyphs::dragHandle() {
  static const GlyphPtr g = makeGlyph({polyline(GR::line, {{4, 7}, {20, 7}}), polyline(GR::line, {{4, 12}, {20, 12}}),
                                       polyline(GR::line, {{4, 17}, {20, 17}})});
  return g;
}

const GlyphPtr& Glyphs::expand() {
  static const GlyphPtr g = makeGlyph({polyline(GR::body, {{5.2, 8.0, 1}, {18.8, 8.0, 1}, {12.0, 16.0, 1}}, true)});
  return g;
}

const GlyphPtr& Glyphs::clear() {
  // The cross is a detail on a body here, so it shrinks away towards half fill and returns cut out
  // of the disc, while the cross in close() is made of lines and only thickens.
  static const GlyphPtr g = makeGlyph({circle(GR::body, 12, 12, 8.8), polyline(GR::detail, {{9.3, 9.3}, {14.7, 14.7}}),
                                       polyline(GR::detail, {{14.7, 9.3}, {9.3, 14.7}})});
  return g;
}

const GlyphPtr& Glyphs::broom() {
  static const GlyphPtr g = makeGlyph({
      polyline(GR::line, {{17.5, 3.5}, {12.5, 11}}),
      polyline(GR::line, {{8.5, 10}, {15.5, 13.5, 0.8}, {13.5, 20.5, 0.6}, {4, 16, 0.6}, {8.5, 10, 0.8}}),
      polyline(GR::line, {{8.3, 17.8}, {10, 14.8}}),
      polyline(GR::line, {{11.5, 19.4}, {12.6, 16.2}}),
  });
  return g;
}

const GlyphPtr& Glyphs::search() {
  // The handle starts on the ring: 15.18 is 4.88 from the centre at 10.3 on both axes, and 4.88
  // times the root of 2 is 6.9, the radius.
  static const GlyphPtr g =
      makeGlyph({circle(GR::line, 10.3, 10.3, 6.9), polyline(GR::line, {{15.18, 15.18}, {20.6, 20.6}})});
  return g;
}

const GlyphPtr& Glyphs::copy() {
  // The back sheet is only a left and a top edge, both outside the front box that begins at x 8.5
  // and y 7.5, so nothing has to be hidden behind the box.
  static const GlyphPtr g = makeGlyph(
      {box(GR::body, 8.5, 7.5, 20.5, 21.0, 2.5), polyline(GR::line, {{4, 16.5}, {4, 3, 2.5}, {16, 3}})});
  return g;
}

const GlyphPtr& Glyphs::cut() {
  // Each blade points at its ring's centre but starts about 4.6 from it, 1.6 clear of the radius
  // of 3. The two halves mirror each other about x 12.
  static const GlyphPtr g =
      makeGlyph({circle(GR::body, 7, 17.5, 3), circle(GR::body, 17, 17.5, 3),
                 polyline(GR::line, {{9.64, 13.73}, {16.8, 3.5}}), polyline(GR::line, {{14.36, 13.73}, {7.2, 3.5}})});
  return g;
}

const GlyphPtr& Glyphs::paste() {
  // A clipboard with its clip on the top edge.
  static const GlyphPtr g = makeGlyph({
      polyline(GR::body, {{5, 5, 2.5}, {19, 5, 2.5}, {19, 21.5, 2.5}, {5, 21.5, 2.5}}, true),
      polyline(GR::detail, {{9, 3, 1}, {15, 3, 1}, {15, 7, 1}, {9, 7, 1}}, true),
  });
  return g;
}

const GlyphPtr& Glyphs::selectAll() {
  static const GlyphPtr g = makeGlyph({
      polyline(GR::line, {{3.5, 7}, {3.5, 3.5, 1.5}, {7, 3.5}}),
      polyline(GR::line, {{17, 3.5}, {20.5, 3.5, 1.5}, {20.5, 7}}),
      polyline(GR::line, {{20.5, 17}, {20.5, 20.5, 1.5}, {17, 20.5}}),
      polyline(GR::line, {{7, 20.5}, {3.5, 20.5, 1.5}, {3.5, 17}}),
      polyline(GR::line, {{10.5, 3.5}, {13.5, 3.5}}),
      polyline(GR::line, {{20.5, 10.5}, {20.5, 13.5}}),
      polyline(GR::line, {{13.5, 20.5}, {10.5, 20.5}}),
      polyline(GR::line, {{3.5, 13.5}, {3.5, 10.5}}),
      polyline(GR::line, {{8.5, 12.2}, {11, 14.7}, {15.5, 9.5}}),
  });
  return g;
}

const GlyphPtr& Glyphs::visibility() {
  static const GlyphPtr g = makeGlyph({
      pathData(GR::body, "M2.5 12C4.6 7.9 8 5.5 12 5.5s7.4 2.4 9.5 6.5c-2.1 4.1-5.5 6.5-9.5 6.5S4.6 16.1 2.5 12Z"),
      circle(GR::detail, 12, 12, 2.8),
  });
  return g;
}

const GlyphPtr& Glyphs::visibilityOff() {
  // The outline has the same curves as visibility(), split into an upper and a lower open stroke.
  // As lines they never flood the way a body does.
  static const GlyphPtr g = makeGlyph({
      pathData(GR::line, "M2.5 12C4.6 7.9 8 5.5 12 5.5s7.4 2.4 9.5 6.5"),
      pathData(GR::line, "M21.5 12c-2.1 4.1-5.5 6.5-9.5 6.5S4.6 16.1 2.5 12"),
      arc(GR::line, 12, 12, 2.8, std::numbers::pi / 4, std::numbers::pi),
      polyline(GR::line, {{4, 4}, {20, 20}}),
  });
  return g;
}

const GlyphPtr& Glyphs::edit() {
  // A pencil leaning right, with the ferrule's line across it.
  static const GlyphPtr g = makeGlyph({
      polyline(GR::body, {{4, 20, 0.5}, {4.6, 15.8, 1}, {15.6, 4.8, 1.6}, {19.2, 8.4, 1.6}, {8.2, 19.4, 1}}, true),
      polyline(GR::detail, {{13.2, 7.2}, {16.8, 10.8}}),
  });
  return g;
}

namespace {

// The divider's x goes from 8.5 at `t` 0 to 11.5 at `t` 1. The three short rows end 2.5 before it,
// so they grow from 0.5 to 3.5 long.
GlyphPtr sidebarGlyph(double t) {
  const double x = 8.5 + (11.5 - 8.5) * t;
  std::vector<GlyphShapePtr> parts{box(GR::body, 3.0, 4.5, 21.0, 19.5, 3.5), polyline(GR::detail, {{x, 4.5}, {x, 19.5}})};
  for (double y : {8.5, 11.0, 13.5}) parts.push_back(polyline(GR::detail, {{5.5, y}, {x - 2.5, y}}));
  return makeGlyph(std::move(parts), true);
}

}  // namespace

GlyphPtr Glyphs::sidebar(double t) {
  // The resting ones are the same objects each time, so their rasters are
  // found again; the motion between makes its own.
  static const GlyphPtr closed = sidebarGlyph(0);
  static const GlyphPtr open = sidebarGlyph(1);
  // The comparisons are exact: a motion must finish on 0 or 1 itself to get the shared glyph, as
  // 0.999 builds a new one.
  if (t == 0) return closed;
  if (t == 1) return open;
  return sidebarGlyph(t);
}

}  // namespace quorvex::ui
