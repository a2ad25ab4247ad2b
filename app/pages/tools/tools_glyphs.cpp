/*
 * Builds the icons of the tools screens as immutable lists of shapes, with coordinates that stay
 * between 0 and 24 and y growing downwards. Shape lists go through glyphOf, which wraps them in a
 * shared const glyph. Each ToolsGlyphs accessor keeps its glyph in a function-local static, so it
 * is built on the first call and later calls return a reference to the same pointer.
 * hotActionGlyph maps an action to a glyph, either from its own statics or borrowed from
 * ToolsGlyphs and AppGlyphs, and returns the pointer by value.
 */
#include "app/pages/tools/tools_glyphs.h"

#include "app/views/app_glyphs.h"
#include "app/views/page_glyphs.h"

namespace quorvex::pages {

namespace {

using ui::arc;
using ui::box;
using ui::circle;
using ui::GlyphRole;
using ui::pathData;
using ui::polyline;
constexpr auto body = GlyphRole::body;
constexpr auto detail = GlyphRole::detail;
constexpr auto line = GlyphRole::line;

// Takes the list by value and moves it on, so a temporary or moved-in vector hands over its
// shapes. The result points to const because callers share one glyph. The mirrors flag stays false
// unless passed, as the two list-shaped glyphs do, addedRules and ruleMode.
ui::GlyphPtr glyphOf(std::vector<ui::GlyphShapePtr> parts, bool mirrors = false) {
  return std::make_shared<const ui::Glyph>(ui::Glyph{std::move(parts), mirrors});
}

std::vector<ui::GlyphShapePtr> speechBubbleA() {
  // The letter's crossbar has to end on its legs. At y 11.6 the left leg, running from (8.6, 14.1)
  // to (12, 7.3), is at x = 8.6 + 3.4 * 2.5 / 6.8 = 9.85, and the right one at 14.15. Moving the
  // legs means working these out again.
  return {polyline(body, {{3.2, 3.9, 3}, {20.8, 3.9, 3}, {20.8, 17.5, 3}, {10, 17.5, 0.8}, {6.2, 21, 0.6},
                          {6.2, 17.5, 0.6}, {3.2, 17.5, 3}},
                   true),
          polyline(detail, {{8.6, 14.1}, {12, 7.3, 0.4}, {15.4, 14.1}}), polyline(detail, {{9.85, 11.6}, {14.15, 11.6}})};
}

std::vector<ui::GlyphShapePtr> keyboardParts() {
  std::vector<ui::GlyphShapePtr> parts{box(body, 3, 4.6, 21, 19.4, 2.8)};
  // Two rows of four keys, 3.5 apart. The columns run from 6.75 to 17.25, which centres them on x
  // 12 like the case and the space bar below.
  for (double y : {8.3, 11.9})
    for (double x : {6.75, 10.25, 13.75, 17.25}) parts.push_back(circle(detail, x, y, 1.1, true));
  parts.push_back(polyline(detail, {{8.6, 15.6}, {15.4, 15.6}}));
  return parts;
}

std::vector<ui::GlyphShapePtr> crossParts() {
  return {polyline(line, {{6, 6}, {18, 18}}), polyline(line, {{18, 6}, {6, 18}})};
}

}  // namespace

const ui::GlyphPtr& ToolsGlyphs::locale() {
  static const ui::GlyphPtr g = glyphOf(speechBubbleA());
  return g;
}

// The handle is a rectangle turned by 45 degrees, and the upper right edge of the bristles, from
// (9.1, 10.51) to (13.49, 14.9), runs parallel to its lower end. Shifting one without the other
// changes the gap between them.
const ui::GlyphPtr& ToolsGlyphs::theme() {
  // A brush.
  static const ui::GlyphPtr g = glyphOf(
      {polyline(body, {{9.1, 10.51, 1.2}, {13.49, 14.9, 1.2}, {9.95, 18.43, 3.6}, {4.08, 20.2, 1}, {5.57, 14.05, 3.6}},
                true),
       polyline(body, {{12.64, 8.96, 0.6}, {15.04, 11.36, 0.6}, {21.4, 5, 1.7}, {19, 2.6, 1.7}}, true)});
  return g;
}

const ui::GlyphPtr& ToolsGlyphs::keyboard() {
  static const ui::GlyphPtr g = glyphOf(keyboardParts());
  return g;
}

// The arc is given as centre, radius, start angle and sweep in radians. It starts at 35 degrees
// and sweeps 270, ending at 305 degrees, which is (11 + 3 * 0.574, 13.2 - 3 * 0.819) = (12.72,
// 10.74). The short line starts at that point and carries the stroke on to the arrow's tip at
// (13.46, 11.26), so a new radius or angle needs new points there too.
const ui::GlyphPtr& ToolsGlyphs::backup() {
  // A cloud with a turning arrow.
  static const ui::GlyphPtr g = glyphOf(
      {pathData(body, "M7 19.4A4.2 4.2 0 0 1 5.06 11.47A6 6 0 1 1 16.95 9.83A4.8 4.8 0 0 1 16.4 19.4Z"),
       arc(detail, 11, 13.2, 3, 0.6107, 4.7124), polyline(detail, {{12.72, 10.74}, {13.46, 11.26}}),
       polyline(detail, {{13.01, 8.7}, {13.46, 11.26, 0.4}, {10.9, 11.71}})});
  return g;
}

const ui::GlyphPtr& ToolsGlyphs::wrench() {
  static const ui::GlyphPtr g = glyphOf({pathData(
      body,
      "M3.58 17.59L10.1 11.07A1.2 1.2 0 0 0 10.41 9.89A5.4 5.4 0 0 1 16.36 3.05A0.9 0.9 0 0 1 16.87 4.58L14.04 "
      "7.41A1.8 1.8 0 0 0 16.59 9.96L19.42 7.13A0.9 0.9 0 0 1 20.95 7.64A5.4 5.4 0 0 1 14.11 13.59A1.2 1.2 0 0 0 "
      "12.93 13.9L6.41 20.42A2 2 0 0 1 3.58 17.59Z")});
  return g;
}

const ui::GlyphPtr& ToolsGlyphs::gear() {
  // Six teeth of four points, running clockwise around (12, 12). The tips lie about 9.2 from the
  // centre and the roots about 6.9: (10.09, 3) is a tip and (9.87, 5.44) a root. To reshape a
  // tooth, change the matching points of the other five, or the gear becomes uneven.
  static const ui::GlyphPtr g = glyphOf(
      {polyline(body,
                {{9.87, 5.44, 0.6},   {10.09, 3, 0.9},     {13.91, 3, 0.9},     {14.13, 5.44, 0.6},  {16.62, 6.87, 0.6},
                 {18.84, 5.84, 0.9},  {20.75, 9.16, 0.9},  {18.75, 10.57, 0.6}, {18.75, 13.43, 0.6}, {20.75, 14.84, 0.9},
                 {18.84, 18.16, 0.9}, {16.62, 17.13, 0.6}, {14.13, 18.56, 0.6}, {13.91, 21, 0.9},    {10.09, 21, 0.9},
                 {9.87, 18.56, 0.6},  {7.38, 17.13, 0.6},  {5.16, 18.16, 0.9},  {3.25, 14.84, 0.9},  {5.25, 13.43, 0.6},
                 {5.25, 10.57, 0.6},  {3.25, 9.16, 0.9},   {5.16, 5.84, 0.9},   {7.38, 6.87, 0.6}},
                true),
       circle(detail, 12, 12, 3)});
  return g;
}

const ui::GlyphPtr& ToolsGlyphs::chip() {
  // The lambda is called on the spot, so the loop can fill the list while the static stays const
  // and is initialised once.
  static const ui::GlyphPtr g = [] {
    std::vector<ui::GlyphShapePtr> parts{box(body, 5.5, 5.5, 18.5, 18.5, 2.2), box(detail, 9.2, 9.2, 14.8, 14.8, 1.2)};
    // Each pass adds one pin per side: top, bottom, left, right. The pins start on the body's edge
    // at 5.5 or 18.5 and are 2.6 long, so a resized body needs new pin ends.
    for (double at : {8.4, 12.0, 15.6}) {
      parts.push_back(polyline(line, {{at, 5.5}, {at, 2.9}}));
      parts.push_back(polyline(line, {{at, 18.5}, {at, 21.1}}));
      parts.push_back(polyline(line, {{5.5, at}, {2.9, at}}));
      parts.push_back(polyline(line, {{18.5, at}, {21.1, at}}));
    }
    return glyphOf(std::move(parts));
  }();
  return g;
}

const ui::GlyphPtr& ToolsGlyphs::info() {
  static const ui::GlyphPtr g =
      glyphOf({circle(body, 12, 12, 8.8), circle(detail, 12, 7.5, 1.4, true), polyline(detail, {{12, 11.8}, {12, 16.7}})});
  return g;
}

// The links stop at the rims of the nodes instead of their centres. The bottom one runs from 5.5 +
// 2.6 = 8.1 to 18.5 - 2.6 = 15.9, so its ends depend on the node radius.
const ui::GlyphPtr& ToolsGlyphs::network() {
  // Three linked nodes.
  static const ui::GlyphPtr g =
      glyphOf({circle(body, 12, 5.5, 2.6), circle(body, 5.5, 18, 2.6), circle(body, 18.5, 18, 2.6),
               polyline(detail, {{10.7, 7.8}, {6.8, 15.7}}), polyline(detail, {{13.3, 7.8}, {17.2, 15.7}}),
               polyline(detail, {{8.1, 18}, {15.9, 18}})});
  return g;
}

// The third row ends at x 10 rather than 14 to leave room for the plus, whose bar begins at 13.5.
const ui::GlyphPtr& ToolsGlyphs::addedRules() {
  // A list with a plus.
  static const ui::GlyphPtr g = glyphOf({polyline(detail, {{4, 6.5}, {14, 6.5}}), polyline(detail, {{4, 12}, {14, 12}}),
                                         polyline(detail, {{4, 17.5}, {10, 17.5}}),
                                         polyline(line, {{17, 14}, {17, 21}}), polyline(line, {{13.5, 17.5}, {20.5, 17.5}})},
                                        true);
  return g;
}

const ui::GlyphPtr& ToolsGlyphs::script() {
  // A page with braces.
  static const ui::GlyphPtr g =
      glyphOf({box(body, 4, 3, 20, 21, 3), polyline(detail, {{10, 8}, {8, 8, 1}, {8, 11, 1}, {6.8, 12}, {8, 13, 1},
                                                               {8, 16, 1}, {10, 16}}),
               polyline(detail, {{14, 8}, {16, 8, 1}, {16, 11, 1}, {17.2, 12}, {16, 13, 1}, {16, 16, 1}, {14, 16}})});
  return g;
}

// Just the top sheet is a closed outline. The two below show their front edges alone, each 4
// further down, as if the sheet above covered the rest.
const ui::GlyphPtr& ToolsGlyphs::ruleProviders() {
  // Stacked sheets.
  static const ui::GlyphPtr g = glyphOf({polyline(body, {{12, 3.5}, {21, 8, 0.8}, {12, 12.5}, {3, 8, 0.8}}, true),
                                         polyline(detail, {{3, 12}, {12, 16.5}, {21, 12}}),
                                         polyline(detail, {{3, 16}, {12, 20.5}, {21, 16}})});
  return g;
}

const ui::GlyphPtr& ToolsGlyphs::filters() {
  // A funnel.
  static const ui::GlyphPtr g = glyphOf(
      {polyline(body, {{3.5, 4.5, 1}, {20.5, 4.5, 1}, {14, 12.5, 0.8}, {14, 19.5, 0.8}, {10, 17.5, 0.8}, {10, 12.5, 0.8}},
                true)});
  return g;
}

const ui::GlyphPtr& ToolsGlyphs::iconSets() {
  // Four shapes.
  static const ui::GlyphPtr g =
      glyphOf({circle(body, 7.5, 7.5, 3.7), box(body, 13.5, 3.8, 20.5, 11.2, 1.5), box(body, 3.8, 13.5, 11.2, 20.5, 1.5),
               circle(body, 16.5, 16.5, 3.7)});
  return g;
}

// The frame is left open at its top right corner, between (11, 4.5) and (19.5, 13), and the arrow
// passes through that gap.
const ui::GlyphPtr& ToolsGlyphs::externalLink() {
  static const ui::GlyphPtr g = glyphOf({polyline(body, {{11, 4.5}, {4.5, 4.5, 2}, {4.5, 19.5, 2}, {19.5, 19.5, 2}, {19.5, 13}}),
                                         polyline(line, {{14, 4.5}, {19.5, 4.5, 0.4}, {19.5, 10}}),
                                         polyline(line, {{19.2, 4.8}, {11, 13}})});
  return g;
}

// The shoulders are an open half circle: the ends are 15 apart, twice the radius of 7.5.
const ui::GlyphPtr& ToolsGlyphs::account() {
  static const ui::GlyphPtr g =
      glyphOf({circle(body, 12, 8.2, 4), pathData(body, "M4.5 20.2A7.5 7.5 0 0 1 19.5 20.2")});
  return g;
}

const ui::GlyphPtr& ToolsGlyphs::cross() {
  static const ui::GlyphPtr g = glyphOf(crossParts());
  return g;
}

// Returns a shared pointer by value, so the caller holds a share in the glyph. The braces around
// the cases give each static g a scope of its own, and such a glyph is built when its action is
// first asked for.
ui::GlyphPtr hotActionGlyph(HotAction action) {
  switch (action) {
    case HotAction::start: return views::AppGlyphs::playPause(0);
    case HotAction::view: {
      static const ui::GlyphPtr g = glyphOf(
          {pathData(body,
                    "M3.01 11.32A10.08 10.08 0 0 1 20.99 11.32A1.5 1.5 0 0 1 20.99 12.68A10.08 10.08 0 0 1 3.01 "
                    "12.68A1.5 1.5 0 0 1 3.01 11.32Z"),
           circle(detail, 12, 12, 2.8)});
      return g;
    }
    // Both branches run from a top corner to (12, 11.5) and then down the same stem, which is
    // therefore drawn twice. The last two lines are the arrowheads at the corners.
    case HotAction::mode: {
      static const ui::GlyphPtr g = glyphOf({polyline(line, {{4.5, 4}, {12, 11.5, 2.5}, {12, 20.5}}),
                                             polyline(line, {{19.5, 4}, {12, 11.5, 2.5}, {12, 20.5}}),
                                             polyline(line, {{4.5, 9.5}, {4.5, 4, 0.5}, {10, 4}}),
                                             polyline(line, {{14, 4}, {19.5, 4, 0.5}, {19.5, 9.5}})});
      return g;
    }
    // Two paths cross at (11, 12). The falling one is unbroken, while the rising one is split in
    // two, stopping at (8.69, 14.88) and resuming at (13.31, 9.12), so it seems to pass
    // underneath.
    case HotAction::proxy: {
      static const ui::GlyphPtr g = glyphOf({polyline(line, {{3, 7}, {7, 7, 2}, {15, 17, 2}, {20.5, 17}}),
                                             pathData(line, "M3 17H5Q7 17 8.25 15.44L8.69 14.88"),
                                             pathData(line, "M13.31 9.12L13.75 8.56Q15 7 17 7H20.5"),
                                             polyline(line, {{17.5, 4}, {20.5, 7, 0.4}, {17.5, 10}}),
                                             polyline(line, {{17.5, 14}, {20.5, 17, 0.4}, {17.5, 20}})});
      return g;
    }
    case HotAction::tun: {
      // The keyhole's slot starts at y 11, inside the dot that reaches down to 10.2 + 1.6 = 11.8,
      // so the two join without a gap.
      static const ui::GlyphPtr g = glyphOf(
          {polyline(body, {{12, 2.9, 1.5}, {19.6, 5.5, 2}, {19.6, 12.5, 5}, {12, 21.1, 2.5}, {4.4, 12.5, 5}, {4.4, 5.5, 2}},
                    true),
           circle(detail, 12, 10.2, 1.6, true), polyline(detail, {{12, 11}, {12, 14.6}})});
      return g;
    }
    case HotAction::ruleMode: {
      static const ui::GlyphPtr g = [] {
        std::vector<ui::GlyphShapePtr> parts{box(body, 3, 4, 21, 20, 3)};
        for (double y : {8.0, 12.0, 16.0}) {
          parts.push_back(circle(detail, 7, y, 1.1, true));
          parts.push_back(polyline(detail, {{10.8, y}, {17.2, y}}));
        }
        return glyphOf(std::move(parts), true);
      }();
      return g;
    }
    // Shares the language row's glyph object, so a change to that drawing shows here too.
    case HotAction::globalMode: return ToolsGlyphs::locale();
    case HotAction::directMode: {
      // Two arcs leave equal openings at the right and left of the ring. The upper one ends at
      // -2.9217 + 2.7018 = -0.2199 and the lower one starts at 0.2199, an opening of about 25
      // degrees.
      static const ui::GlyphPtr g = glyphOf({arc(line, 12, 12, 8.8, -2.9217, 2.7018), arc(line, 12, 12, 8.8, 0.2199, 2.7018),
                                             circle(body, 12, 12, 2)});
      return g;
    }
    case HotAction::delayTest: {
      // The bolt is unchanged by a half turn about (12, 12): (14.5, 2.8) pairs with (9.5, 21.2).
      // Move points in such pairs to keep it balanced.
      static const ui::GlyphPtr g = glyphOf({polyline(
          body, {{14.5, 2.8, 1}, {5, 13.7, 1}, {11.2, 13.7, 0.6}, {9.5, 21.2, 1}, {19, 10.3, 1}, {12.8, 10.3, 0.6}}, true)});
      return g;
    }
    case HotAction::updateProfiles: {
      // The arcs start half a turn apart, 3.594 - 0.4524 being pi. Each starts at the corner of
      // its arrowhead, the first at (5, 8.6) and the second at (19, 15.4), so radius, angles and
      // arrowheads have to change together.
      static const ui::GlyphPtr g = glyphOf({arc(line, 12, 12, 7.78, 3.594, 2.7929),
                                             polyline(line, {{5, 5}, {5, 8.6, 0.4}, {8.6, 8.6}}),
                                             arc(line, 12, 12, 7.78, 0.4524, 2.7929),
                                             polyline(line, {{19, 19}, {19, 15.4, 0.4}, {15.4, 15.4}})});
      return g;
    }
    case HotAction::copyEnv: {
      static const ui::GlyphPtr g = glyphOf({polyline(line, {{7.5, 7.5}, {3, 12, 0.5}, {7.5, 16.5}}),
                                             polyline(line, {{16.5, 7.5}, {21, 12, 0.5}, {16.5, 16.5}}),
                                             polyline(line, {{13.8, 5}, {10.2, 19}})});
      return g;
    }
    case HotAction::exit: return ToolsGlyphs::cross();
  }
  // Reached when the value matches none of the cases, since each of them returns. Without it such
  // a value would run off the end of the function, which is undefined behaviour.
  return ToolsGlyphs::keyboard();
}

}  // namespace quorvex::pages
