/*
 * Draws the app's icons as vector shapes on a grid whose middle is (12, 12), y growing downwards.
 * Each fixed icon is built by `make` on its first request, kept in a function-local static and
 * handed out by reference, so repeated calls return the same shared, immutable glyph. The
 * play/pause icon is the exception: it depends on a progress value, so its outline is computed and
 * allocated anew on each call, from the constant corner tables and `turned`.
 */
#include "app/views/app_glyphs.h"

#include <QPointF>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace quorvex::views {

namespace {

using ui::GlyphRole;

// `mirrored` is set for the back, right-chevron and sort glyphs, which point or align to one side;
// the search glyph is lopsided too but leaves it false.
ui::GlyphPtr make(std::vector<ui::GlyphShapePtr> parts, bool mirrored = false) {
  return std::make_shared<const ui::Glyph>(ui::Glyph{std::move(parts), mirrored});
}

ui::GlyphShapePtr line(double x1, double y1, double x2, double y2) {
  return ui::polyline(GlyphRole::line, {{x1, y1}, {x2, y2}});
}

using Quad = std::array<QPointF, 4>;

constexpr std::array<QPointF, 3> kPlay{QPointF(8.3, 5.6), QPointF(18.8, 12.0), QPointF(8.3, 18.4)};
// The play triangle cut along y = 12. The tip (18.8, 12) is listed twice so that this half has
// four corners, each paired by index with a corner of `kFirstBar`; reordering either table would
// twist the morph.
constexpr Quad kUpperHalf{QPointF(8.3, 5.6), QPointF(18.8, 12.0), QPointF(18.8, 12.0), QPointF(8.3, 12.0)};
// The bars lie flat here, because the quarter turn at the end of the morph is what stands them
// upright.
constexpr Quad kFirstBar{QPointF(5.9, 6.9), QPointF(18.1, 6.9), QPointF(18.1, 9.1), QPointF(5.9, 9.1)};
constexpr Quad kLowerHalf{QPointF(8.3, 12.0), QPointF(18.8, 12.0), QPointF(18.8, 12.0), QPointF(8.3, 18.4)};
constexpr Quad kSecondBar{QPointF(5.9, 14.9), QPointF(18.1, 14.9), QPointF(18.1, 17.1), QPointF(5.9, 17.1)};
constexpr double kPlayCorner = 1.2;

// Rotates about (12, 12), clockwise on screen for a positive angle. At a quarter turn the bar
// corner (5.9, 6.9) goes to (17.1, 5.9), so the first bar ends up on the right.
ui::GlyphVertex turned(QPointF v, double angle) {
  const double dx = v.x() - 12, dy = v.y() - 12;
  const double c = std::cos(angle), s = std::sin(angle);
  return {dx * c - dy * s + 12, dx * s + dy * c + 12, kPlayCorner};
}

}  // namespace

const ui::GlyphPtr& AppGlyphs::search() {
  // The handle starts on the ring itself: 15.18 is 4.88 from the centre on both axes, a distance
  // of about 6.9, the radius.
  static const ui::GlyphPtr g = make({ui::circle(GlyphRole::line, 10.3, 10.3, 6.9), line(15.18, 15.18, 20.6, 20.6)});
  return g;
}

const ui::GlyphPtr& AppGlyphs::close() {
  static const ui::GlyphPtr g = make({line(6, 6, 18, 18), line(18, 6, 6, 18)});
  return g;
}

const ui::GlyphPtr& AppGlyphs::trash() {
  static const ui::GlyphPtr g = make({line(4, 6.5, 20, 6.5), ui::polyline(GlyphRole::line, {{9.5, 6.5}, {9.5, 4, 0.4}, {14.5, 4, 0.4}, {14.5, 6.5}}),
                                      ui::polyline(GlyphRole::line, {{6, 6.5}, {7, 20, 0.6}, {17, 20, 0.6}, {18, 6.5}}),
                                      line(10, 10.5, 10, 16.5), line(14, 10.5, 14, 16.5)});
  return g;
}

const ui::GlyphPtr& AppGlyphs::plus() {
  static const ui::GlyphPtr g = make({line(12, 5, 12, 19), line(5, 12, 19, 12)});
  return g;
}

const ui::GlyphPtr& AppGlyphs::plusCircle() {
  static const ui::GlyphPtr g = make({ui::circle(GlyphRole::line, 12, 12, 8.8), line(12, 8, 12, 16), line(8, 12, 16, 12)});
  return g;
}

const ui::GlyphPtr& AppGlyphs::backChevron() {
  static const ui::GlyphPtr g = make({ui::polyline(GlyphRole::line, {{15.25, 5.5}, {8.75, 12, 0.4}, {15.25, 18.5}})}, true);
  return g;
}

const ui::GlyphPtr& AppGlyphs::backArrow() {
  static const ui::GlyphPtr g =
      make({line(5, 12, 19, 12), ui::polyline(GlyphRole::line, {{11.5, 5.5}, {5, 12, 0.4}, {11.5, 18.5}})}, true);
  return g;
}

// Returns the very glyph of the platform's variant, not a copy.
const ui::GlyphPtr& AppGlyphs::back() {
#if defined(Q_OS_MACOS)
  return backChevron();
#else
  return backArrow();
#endif
}

const ui::GlyphPtr& AppGlyphs::sort() {
  static const ui::GlyphPtr g = make({line(4, 7, 20, 7), line(4, 12, 15, 12), line(4, 17, 10, 17)}, true);
  return g;
}

const ui::GlyphPtr& AppGlyphs::more() {
  // Body parts: a detail part is drawn only where it is knocked out of a body.
  static const ui::GlyphPtr g = make({ui::circle(GlyphRole::body, 12, 4.2, 1.65, true),
                                      ui::circle(GlyphRole::body, 12, 12, 1.65, true),
                                      ui::circle(GlyphRole::body, 12, 19.8, 1.65, true)});
  return g;
}

const ui::GlyphPtr& AppGlyphs::titleChevron() {
  static const ui::GlyphPtr g = make({ui::polyline(GlyphRole::line, {{5.5, 8.75}, {12, 15.25, 0.4}, {18.5, 8.75}})});
  return g;
}

const ui::GlyphPtr& AppGlyphs::errorSign() {
  static const ui::GlyphPtr g = make({ui::circle(GlyphRole::body, 12, 12, 8.8),
                                      ui::polyline(GlyphRole::detail, {{12, 7.3}, {12, 12.2}}),
                                      ui::circle(GlyphRole::detail, 12, 16.5, 1.4, true)});
  return g;
}

const ui::GlyphPtr& AppGlyphs::infoCircle() {
  static const ui::GlyphPtr g = make({ui::circle(GlyphRole::line, 12, 12, 8.8),
                                      ui::polyline(GlyphRole::line, {{12, 11}, {12, 16.5}}),
                                      ui::circle(GlyphRole::detail, 12, 7.6, 1.2, true)});
  return g;
}

const ui::GlyphPtr& AppGlyphs::chevronRight() {
  // The back chevron reflected about x = 12 (15.25 becomes 8.75), so a change to one shape needs
  // the same change in the other.
  static const ui::GlyphPtr g = make({ui::polyline(GlyphRole::line, {{8.75, 5.5}, {15.25, 12, 0.4}, {8.75, 18.5}})}, true);
  return g;
}

const ui::GlyphPtr& AppGlyphs::chevronUpDown() {
  static const ui::GlyphPtr g = make({ui::polyline(GlyphRole::line, {{8, 9.5}, {12, 5.5, 0.4}, {16, 9.5}}),
                                      ui::polyline(GlyphRole::line, {{8, 14.5}, {12, 18.5, 0.4}, {16, 14.5}})});
  return g;
}

ui::GlyphPtr AppGlyphs::playPause(double p) {
  // The shape stops at its ends; the turn follows an overshooting p.
  const double q = std::clamp(p, 0.0, 1.0);
  const double angle = p * std::numbers::pi / 2;
  // The clamp yields exactly 0 for any p at or below 0. A single triangle is used then, since two
  // halves would each round their own corners along the seam.
  if (q == 0) {
    std::vector<ui::GlyphVertex> v;
    for (const QPointF& point : kPlay) v.push_back(turned(point, angle));
    return make({ui::polyline(GlyphRole::body, std::move(v), /*closed=*/true)});
  }
  auto part = [&](const Quad& from, const Quad& to) {
    std::vector<ui::GlyphVertex> v;
    // Blends in the unturned frame, then turns. At p = 0.5 the first corner is midway between
    // (8.3, 5.6) and (5.9, 6.9), at (7.1, 6.25), before the 45 degree turn.
    for (std::size_t i = 0; i < from.size(); ++i) v.push_back(turned(from[i] * (1 - q) + to[i] * q, angle));
    return ui::polyline(GlyphRole::body, std::move(v), /*closed=*/true);
  };
  return make({part(kUpperHalf, kFirstBar), part(kLowerHalf, kSecondBar)});
}

}  // namespace quorvex::views
