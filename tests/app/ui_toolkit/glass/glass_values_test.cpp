/*
 * Checks the glass toolkit's value types against pinned numbers: style presets with their scaling
 * and blending, the colour matrix, corner geometry, outline profiles and rim stops. Nothing here
 * is shown or painted; each test calls functions and compares what they return. The geometry tests
 * build on one another, as the corner values that a shader-style array holds are also used to
 * probe the painter path, so the two descriptions of one corner must agree. NaN and out-of-range
 * arguments are fed in throughout, with a defined fallback expected from each.
 */
#include "app/ui_toolkit/color_scheme.h"
#include "app/ui_toolkit/glass/corner_geometry.h"
#include "app/ui_toolkit/glass/liquid_glass_rim.h"
#include "app/ui_toolkit/glass/liquid_glass_style.h"
#include "app/ui_toolkit/seeded_color_scheme.h"

#include <QPainterPath>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace quorvex::ui {
namespace {

ColorSchemePtr valuesScheme(Brightness b, Argb seed = 0xFF3F7F5F) { return seededColorScheme(b, seed); }

TEST(GlassStyle, ScaleKeepsLengthsAndDetailsAndClampsT) {
  const ColorSchemePtr light = valuesScheme(Brightness::light);
  const LiquidGlassStyle r = LiquidGlassStyle::regular(*light);
  // At t = 0 the effect must vanish, and what that means differs by field. Amounts go to 0, while
  // saturation and brightness go to 1, the factor that changes nothing. The tint loses its alpha
  // only and keeps its red.
  const LiquidGlassStyle zero = r.scale(0);
  EXPECT_EQ(zero.tint.alpha, 0);
  EXPECT_EQ(zero.tint.red, r.tint.red);
  EXPECT_EQ(zero.saturation, 1);
  EXPECT_EQ(zero.brightness, 1);
  // The last entry dereferences edgeShadeEnd, so this list relies on the light regular preset
  // having one and on scale keeping it.
  for (double v : {zero.lightness, zero.blur, zero.haze, zero.refraction, zero.highlight, zero.bend, zero.spread,
                   zero.spreadBlur, zero.edgeShade, *zero.edgeShadeEnd})
    EXPECT_EQ(v, 0);
  // These widths and details describe the shape of the effect rather than its strength, so they
  // must survive even a scale of 0.
  EXPECT_EQ(zero.hazeBlur, r.hazeBlur);
  EXPECT_EQ(zero.edgeWidth, r.edgeWidth);
  EXPECT_EQ(zero.highlightWidth, r.highlightWidth);
  EXPECT_EQ(zero.detailA, r.detailA);
  EXPECT_EQ(zero.detailB, r.detailB);
  EXPECT_EQ(zero.detailC, r.detailC);
  // t is held to at most 1, so 1.5 gives the same style as 1, and 1 must give back an equal style.
  // NaN counts as 0.
  EXPECT_EQ(r.scale(1.5), r.scale(1));
  EXPECT_EQ(r.scale(1), r);
  EXPECT_EQ(r.scale(std::nan("")), r.scale(0));
  // Absent stays absent.
  EXPECT_FALSE(LiquidGlassStyle::menu(*light).scale(0.5).edgeShadeEnd.has_value());
}

TEST(GlassStyle, LerpAlwaysHasEdgeShadeEndAndEqualityIsNumeric) {
  LiquidGlassStyle a, b;
  a.edgeShade = 0.2;
  b.edgeShade = 0.6;
  const LiquidGlassStyle mid = LiquidGlassStyle::lerp(a, b, 0.5);
  ASSERT_TRUE(mid.edgeShadeEnd.has_value());
  // Neither input sets an end value here, so the blend has to supply one: the expected 0.4 is the
  // midpoint of the two edgeShade values, 0.2 + (0.6 - 0.2) * 0.5.
  EXPECT_DOUBLE_EQ(*mid.edgeShadeEnd, 0.4);
  EXPECT_DOUBLE_EQ(mid.edgeShade, 0.4);
  LiquidGlassStyle without = mid;
  without.edgeShadeEnd.reset();
  EXPECT_FALSE(mid == without);
  // A NaN position falls back to the first style, hence exactly 0.2.
  EXPECT_EQ(LiquidGlassStyle::lerp(a, b, std::nan("")).edgeShade, 0.2);
  LiquidGlassStyle nan;
  nan.blur = std::nan("");
  // Equality follows floating point rules, where NaN differs from itself, so a style holding one
  // never matches, not even its own copy. sane() swaps the NaN blur for 2.5.
  EXPECT_FALSE(nan == nan);
  EXPECT_EQ(nan.sane().blur, 2.5);
  // Equal styles must hash alike even when computed separately. The next check also wants a
  // present and an absent edgeShadeEnd to hash apart, although both styles are otherwise the same.
  EXPECT_EQ(qHash(mid), qHash(LiquidGlassStyle::lerp(a, b, 0.5)));
  EXPECT_NE(qHash(mid), qHash(without));
}

TEST(GlassStyle, PresetsFollowTheSchemeBrightness) {
  const ColorSchemePtr light = valuesScheme(Brightness::light), dark = valuesScheme(Brightness::dark);
  for (const ColorSchemePtr& s : {light, dark}) {
    // alert is menu with a stronger blur, nothing else.
    LiquidGlassStyle alert = LiquidGlassStyle::alert(*s);
    EXPECT_EQ(alert.blur, 16);
    EXPECT_EQ(LiquidGlassStyle::menu(*s).blur, 12);
    // Overwriting the one field that may differ lets the whole-style comparison prove that all the
    // others match.
    alert.blur = 12;
    EXPECT_EQ(alert, LiquidGlassStyle::menu(*s));
    // banner without colour takes regular's highlight, details and edges.
    const LiquidGlassStyle banner = LiquidGlassStyle::banner(*s), regular = LiquidGlassStyle::regular(*s);
    EXPECT_EQ(banner.highlight, regular.highlight);
    EXPECT_EQ(banner.highlightWidth, regular.highlightWidth);
    EXPECT_EQ(banner.detailA, regular.detailA);
    EXPECT_EQ(banner.detailB, regular.detailB);
    EXPECT_EQ(banner.detailC, regular.detailC);
    EXPECT_EQ(banner.edgeShade, regular.edgeShade);
    EXPECT_EQ(banner.edgeShadeEnd, regular.edgeShadeEnd);
  }
  const LiquidGlassStyle darkBanner = LiquidGlassStyle::banner(*dark);
  // The dark tints derive from the scheme's surfaceContainer, shifted in tone and given a fixed
  // alpha, whereas the light ones for banner and regular are constants that ignore the seed.
  EXPECT_EQ(darkBanner.tint, dark->surfaceContainer.shiftTone(18).withAlpha(0.42));
  EXPECT_EQ(LiquidGlassStyle::banner(*light).tint, Color::fromArgb(0x86F9F9F9));
  EXPECT_EQ(LiquidGlassStyle::banner(*light, kWhite).tint, kWhite.withAlpha(0.8));
  EXPECT_EQ(LiquidGlassStyle::regular(*light).tint, Color::fromArgb(0x8AFDFDFD));
  EXPECT_EQ(LiquidGlassStyle::regular(*dark).tint, dark->surfaceContainer.shiftTone(7).withAlpha(0.62));
  EXPECT_EQ(LiquidGlassStyle::regular(*dark).edgeShade, 0);
  EXPECT_EQ(LiquidGlassStyle::menu(*light).tint, light->surfaceBright.withAlpha(0.55));
  EXPECT_EQ(LiquidGlassStyle::pill(*dark).saturation, 1.925);
  EXPECT_FALSE(LiquidGlassStyle::pill(*light).edgeShadeEnd.has_value());
  EXPECT_EQ(LiquidGlassStyle::lens(*dark).brightness, 1.33);
  EXPECT_EQ(LiquidGlassStyle::lens(*light).refraction, -4.3);
  // edgeShadeEnd is optional, and an empty optional never equals a number, so this also proves
  // that the value is present.
  EXPECT_EQ(LiquidGlassStyle::tinted(*dark, kWhite).edgeShadeEnd, 0.73);
  EXPECT_EQ(glassFillOf(*dark), kWhite.withAlpha(0.13));
  EXPECT_EQ(glassFillOf(*light), kBlack.withAlpha(0.13));
}

TEST(GlassStyle, MenuShadowsAndDarkTintCache) {
  const ColorSchemePtr light = valuesScheme(Brightness::light), dark = valuesScheme(Brightness::dark);
  const auto d = menuShadows(*dark), l = menuShadows(*light);
  ASSERT_EQ(d.size(), 1u);
  EXPECT_NEAR(d[0].color.alpha, 0.177, 1e-6);
  EXPECT_NEAR(l[0].color.alpha, 0.118, 1e-6);
  EXPECT_EQ(d[0].offset, QPointF(0, 8));
  EXPECT_EQ(d[0].blurRadius, 29);
  // A NaN second argument yields a fully transparent shadow instead of carrying NaN into the
  // colour.
  EXPECT_EQ(menuShadows(*light, std::nan(""))[0].color.alpha, 0);
  // Ten different seeds are tried against a bound of nine entries. The step raises each colour
  // byte without a carry: at seed 9 the sum is 0xFF3D7AB7, so alpha stays 0xFF.
  for (Argb seed = 0; seed < 10; ++seed) {
    darkGlassTint(*valuesScheme(Brightness::dark, 0xFF102030 + seed * 0x00050A0F));
    EXPECT_LE(darkGlassTintCacheSize(), 9u);
  }
}

TEST(GlassStyle, OpticsKeepsGreyAndBoostsSaturation) {
  const ColorMatrix keep = optics(1, 1);
  EXPECT_TRUE(keep.isIdentity());
  // Rows are five values long, so indices 0, 6 and 12 are the red, green and blue diagonals, and
  // 18 is alpha's.
  const ColorMatrix grey = optics(0, 1);
  // Saturation 0: every row is the luma weights.
  EXPECT_FLOAT_EQ(grey.m[0], 0.2126f);
  EXPECT_FLOAT_EQ(grey.m[6], 0.7152f);
  EXPECT_FLOAT_EQ(grey.m[12], 0.0722f);
  // Brightness 2 doubles the colour diagonal but must leave alpha at 1, or the pane's coverage
  // would change with it.
  const ColorMatrix bright = optics(1, 2);
  EXPECT_FLOAT_EQ(bright.m[0], 2);
  EXPECT_FLOAT_EQ(bright.m[18], 1);
  const ColorMatrix m = optics(2.08, 1);
  // With equal channels the red output is the input times this sum, so a grey of 0.5 stays 0.5 at
  // any saturation whose row adds up to 1.
  EXPECT_FLOAT_EQ(m.m[0] + m.m[1] + m.m[2], 1);  // a grey stays grey
}

TEST(GlassGeometry, OctantFitTable) {
  const OctantFit three = octantFit(3.0);
  EXPECT_NEAR(three.n, 3.36298265, 1e-8);
  EXPECT_NEAR(three.t, 0.495684, 1e-6);
  // Ratios under 2.0 are held to the first entry, so 1.5 and 2.0 must give identical results.
  const OctantFit below = octantFit(1.5), first = octantFit(2.0);
  EXPECT_EQ(below.n, first.n);
  EXPECT_EQ(below.t, first.t);
  EXPECT_NEAR(octantFit(7).n, 9.54943674, 1e-8);
  // Between entries the exponent is interpolated linearly: 2.05 lies halfway, so the expected
  // value is the mean of 2.0 and 2.18349805, about 2.09175.
  EXPECT_NEAR(octantFit(2.05).n, (2.0 + 2.18349805) / 2, 1e-8);
  EXPECT_EQ(octantFit(std::nan("")).n, 2.0);
}

TEST(GlassGeometry, PillOctantIsAQuarterCircle) {
  const double a = 50;
  // When the radius equals the half side the exponent is 2, which makes the superellipse a plain
  // circle. Its joint then lies on the unit circle (0.11721² + 0.99311² is about 1), and the arc
  // shares the origin as centre and a as radius.
  const SuperellipseOctant o = superellipseOctant(a, a);
  EXPECT_EQ(o.n, 2);
  EXPECT_NEAR(o.joint.x() / a, 0.11721, 1e-5);
  EXPECT_NEAR(o.joint.y() / a, 0.99311, 1e-5);
  EXPECT_NEAR(o.center.x(), 0, 1e-6);
  EXPECT_NEAR(o.center.y(), 0, 1e-6);
  EXPECT_NEAR(o.radius, a, 1e-6);
  for (double r : {0.0, 0.001, -3.0, std::nan("")}) EXPECT_TRUE(superellipseOctant(a, r).isDegenerate()) << r;
  // Each corner owns 12 consecutive values, so a square first corner zeroes slots 0 to 11, and
  // slot 12 already belongs to the next, rounded one.
  const CornerCurves zero = liquidGlassCornerCurves(QSizeF(100, 60), {0, 10, 10, 10});
  for (int i = 0; i < 12; ++i) EXPECT_EQ(zero[static_cast<std::size_t>(i)], 0) << i;
  EXPECT_NE(zero[12], 0);
}

// Smallest distance from `p` to the flattened outline.
double distanceToPath(const QPainterPath& path, QPointF p) {
  // Starting at infinity makes an empty path fail each nearness check instead of passing by
  // default.
  double best = std::numeric_limits<double>::infinity();
  for (const QPolygonF& poly : path.toSubpathPolygons()) {
    for (int i = 0; i + 1 < poly.size(); ++i) {
      const QPointF a = poly[i], d = poly[i + 1] - a;
      const double len2 = QPointF::dotProduct(d, d);
      // Projects p on the segment and clamps to its ends. For a segment from (0,0) to (10,0) and p
      // = (12,5), t is 1.2, clamped to 1, and the distance is hypot(2,5), about 5.39. Repeated
      // points have zero length, so t is set to 0 to avoid dividing by zero.
      const double t = len2 > 0 ? std::clamp(QPointF::dotProduct(p - a, d) / len2, 0.0, 1.0) : 0.0;
      const QPointF q = a + d * t;
      best = std::min(best, std::hypot(p.x() - q.x(), p.y() - q.y()));
    }
  }
  return best;
}

TEST(GlassGeometry, SuperellipsePathPassesThroughTheCornerValues) {
  struct Case {
    QRectF rect;
    CornerRadii radii;
  };
  // The cases cover a tall pane, a pill whose radius is half its height, a square, and unequal
  // radii with one of them zero. Each needs a rounded top-right corner, because the sampling loop
  // at the end steps by a fraction of that corner's joint and would never finish with a step of
  // zero.
  const Case cases[] = {
      {QRectF(10, 20, 280, 400), AppRadius::all(34)}, {QRectF(0, 0, 200, 30), AppRadius::all(15)},
      {QRectF(0, 0, 120, 120), AppRadius::all(20)},   {QRectF(5, 5, 300, 80), {40, 8, 0, 20}},
  };
  for (const Case& c : cases) {
    const QPainterPath path = roundedSuperellipsePath(c.rect, c.radii);
    const QRectF bounds = path.boundingRect();
    EXPECT_NEAR(bounds.left(), c.rect.left(), 1e-9);
    EXPECT_NEAR(bounds.top(), c.rect.top(), 1e-9);
    EXPECT_NEAR(bounds.right(), c.rect.right(), 1e-9);
    EXPECT_NEAR(bounds.bottom(), c.rect.bottom(), 1e-9);
    const CornerCurves v = liquidGlassCornerCurves(c.rect.size(), c.radii);
    const QPointF centre = c.rect.center();
    // The top octant is computed for a square of half side hw and the side octant for one of hh;
    // cOff moves both into the pane's frame. For 300 by 80 it is 150 - 40 = 110, so the top edge
    // at 150 lands on 150 - 110 = 40, which is hh.
    const double hw = c.rect.width() / 2, hh = c.rect.height() / 2, cOff = hw - hh;
    // Corner i's mirror signs: top-left, top-right, bottom-right, bottom-left.
    const double sx[4] = {-1, 1, 1, -1}, sy[4] = {-1, -1, 1, 1};
    const double rs[4] = {c.radii.topLeft, c.radii.topRight, c.radii.bottomRight, c.radii.bottomLeft};
    for (int i = 0; i < 4; ++i) {
      const double* k = &v[static_cast<std::size_t>(i * 12)];
      if (k[3] == 0) continue;
      // The top octant's joint (its frame shifted by -c), the side octant's
      // joint (axes swapped, shifted by c) and the diagonal point where the
      // two arcs meet; in a frame with y toward the top edge.
      const double d = 0.2928932188134524 * rs[i];
      // The factor in d is 1 - 1/√2, the inset on each axis of a circular corner's 45 degree
      // point. A radius of 34 gives about 9.96.
      const QPointF topJoint(k[1], k[2] - cOff), sideJoint(cOff + k[6], k[5]), diagonal(hw - d, hh - d);
      for (QPointF q : {topJoint, sideJoint, diagonal}) {
        // q is measured outward from the centre, so the signs mirror the same three points into
        // each corner; a negative sy moves up because screen y grows downward.
        const QPointF onScreen(centre.x() + sx[i] * q.x(), centre.y() + sy[i] * q.y());
        EXPECT_LT(distanceToPath(path, onScreen), 0.05) << "corner " << i << " at " << q.x() << "," << q.y();
      }
    }
    // Between the joints the curve is the superellipse itself.
    const double* k = &v[12];  // top-right
    const double a = hw, n = k[0];
    // Solves (x/a)^n + (y/a)^n = 1 for y at steps of a seventh of the joint's x. The formula holds
    // only up to the joint, after which a circular arc takes over.
    for (double u = 0; u <= k[1]; u += k[1] / 7) {
      const double y = a * std::pow(1 - std::pow(u / a, n), 1 / n) - cOff;
      EXPECT_LT(distanceToPath(path, QPointF(centre.x() + u, centre.y() - y)), 0.05) << u;
    }
  }
  EXPECT_TRUE(roundedSuperellipsePath(QRectF(0, 0, std::nan(""), 10), AppRadius::all(4)).isEmpty());
}

TEST(GlassGeometry, ProfileOfCircleAndOfPathsAside) {
  QPainterPath circle;
  circle.addEllipse(QPointF(0, 0), 30, 30);
  const GlassProfile p = liquidGlassProfile(circle, QPointF(0, 0));
  for (double v : p) EXPECT_NEAR(v, 30, 0.05);
  QPainterPath big;
  big.addEllipse(QPointF(100, 100), 50, 50);
  for (double v : liquidGlassProfile(big, QPointF(100, 100))) EXPECT_NEAR(v, 50, 0.05);
  // A small square off to the right is crossed only by the directions near 0.
  QPainterPath aside;
  aside.addRect(QRectF(100, -10, 20, 20));
  const GlassProfile side = liquidGlassProfile(aside, QPointF(0, 0));
  // The ray toward the square meets it between x = 100 and 120. Directions 16 and 32 miss it, and
  // a miss is stored as 0.
  EXPECT_GT(side[0], 99);
  EXPECT_EQ(side[16], 0);
  EXPECT_EQ(side[32], 0);
  EXPECT_EQ(liquidGlassProfile(circle, QPointF(std::nan(""), 0)), flatProfile());
  // A huge outline still finishes: its samples are capped.
  QPainterPath huge;
  huge.addEllipse(QPointF(0, 0), 1e7, 1e7);
  // The tolerance is relative here, since capped samples on a radius of 1e7 cannot keep an
  // absolute 0.05.
  for (double v : liquidGlassProfile(huge, QPointF(0, 0))) EXPECT_NEAR(v / 1e7, 1, 1e-3);
}

TEST(GlassRim, TurnsStopsAndUniforms) {
  const QSizeF size(300, 200);
  // A negative radius is treated as 0, which collapses points 1 to 6 onto the corner itself. The
  // angle is atan2(half width, half height), so it is measured from the vertical axis. At the
  // other extreme 500 is cut to 100, half the shorter side.
  const auto flat = rimTurns(size, rimRoundOf(size, -5));
  const double corner = std::atan2(150, 100);
  for (int i = 1; i <= 6; ++i) EXPECT_DOUBLE_EQ(flat[static_cast<std::size_t>(i)].first, corner);
  EXPECT_EQ(rimRoundOf(size, 500), 100);
  // Narrow pane: along x r beyond half the width puts points 1 and 2 on top.
  const auto narrow = rimTurns(QSizeF(40, 200), 20);
  EXPECT_EQ(narrow[1].first, 0);
  EXPECT_EQ(narrow[2].first, 0);
  const auto turns = rimTurns(size, 30);
  for (int i = 1; i < 8; ++i) EXPECT_GE(turns[static_cast<std::size_t>(i)].first, turns[static_cast<std::size_t>(i - 1)].first);
  const auto stops = rimSweepStops(size, 30);
  EXPECT_EQ(stops.front().first, 0);
  EXPECT_EQ(stops.front().second, 0);
  EXPECT_DOUBLE_EQ(stops[7].first, 0.25);
  EXPECT_EQ(stops[7].second, 1.0);
  EXPECT_DOUBLE_EQ(stops.back().first, 1.0);
  // Gradient stops must not run backwards, and the first quarter ends at stop 7 exactly on 0.25.
  for (std::size_t i = 1; i < stops.size(); ++i) EXPECT_GE(stops[i].first, stops[i - 1].first);
  const LiquidGlassRim rim{0.27, 0.1, 0.02, 0.22};
  // The values are checked by slot, so inserting or moving an entry in the array shows up here.
  const ShineValues u = rim.uniforms(size, 30);
  EXPECT_DOUBLE_EQ(u[8], 0.22);
  EXPECT_DOUBLE_EQ(u[16], 1.0 / 3);
  EXPECT_DOUBLE_EQ(u[24], 5);
  EXPECT_DOUBLE_EQ(u[27], 5);
  EXPECT_DOUBLE_EQ(u[28], 1.0);
  EXPECT_EQ(u[37], 0);
  EXPECT_EQ(rim.scale(2), rim.scale(1));
  // All four rim members scale with t, unlike the style, which keeps its widths.
  EXPECT_EQ(rim.scale(0.5), (LiquidGlassRim{0.135, 0.05, 0.01, 0.11}));
}

}  // namespace
}  // namespace quorvex::ui
