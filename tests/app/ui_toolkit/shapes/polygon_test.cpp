#include "app/ui_toolkit/shapes/material_shapes.h"
#include "app/ui_toolkit/shapes/rounded_polygon.h"
#include "app/ui_toolkit/shapes/shapes.h"
#include "tests/app/ui_toolkit/shapes/shape_test_util.h"

#include <QPainterPath>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>

namespace quorvex::ui::shapes {
namespace {

std::string failureOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::invalid_argument& e) {
    return e.what();
  }
  return "(no invalid_argument)";
}

std::vector<double> unitSquare() { return {0, 0, 1, 0, 1, 1, 0, 1}; }

const CornerFeature& cornerAt(const RoundedPolygon& p, std::size_t vertex) {
  return static_cast<const CornerFeature&>(*p.features()[2 * vertex]);
}

TEST(RoundedPolygon, RefusesBadInputWithItsMessages) {
  const std::vector<CornerRounding> three(3);
  struct Case {
    std::function<void()> build;
    std::string message;
  } cases[] = {
      {[] { RoundedPolygon::fromVertices({0, 0, 1, 0, 1}); }, "Polygons must have at least 3 vertices."},
      {[] { RoundedPolygon::fromVertices({0, 0, 1, 0, 1, 1, 0}); }, "The vertices array should have even size."},
      {[&] { RoundedPolygon::fromVertices(unitSquare(), {.perVertexRounding = three}); },
       "perVertexRounding list should be either null or the same size as the number of vertices (vertices.size / "
       "2)."},
      {[] { RoundedPolygon::fromVertices(unitSquare(), {.perVertexRounding = std::vector<CornerRounding>{}}); },
       "perVertexRounding list should be either null or the same size as the number of vertices (vertices.size / "
       "2)."},
      {[] {
         RoundedPolygon::fromFeatures({std::make_shared<EdgeFeature>(std::vector{Cubic::straightLine(0, 0, 1, 1)})});
       },
       "Polygons must have at least 2 features."},
  };
  for (const Case& c : cases) EXPECT_EQ(failureOf(c.build), c.message);
}

TEST(RoundedPolygon, SharpSquareIsItsSidesFromVertexZero) {
  const RoundedPolygon p = RoundedPolygon::fromVertices({2, 1, 3, 1, 3, 2, 2, 2});
  ASSERT_EQ(p.features().size(), 8u);
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(p.features()[2 * i]->cubics().size(), 1u);
    EXPECT_TRUE(p.features()[2 * i]->cubics()[0].zeroLength());
    EXPECT_TRUE(cornerAt(p, i).convex());
    EXPECT_FALSE(p.features()[2 * i + 1]->isCorner());
  }
  ASSERT_EQ(p.cubics().size(), 4u);
  EXPECT_EQ(p.cubics()[0].anchor0(), Point(2, 1));
  EXPECT_EQ(p.cubics()[0], Cubic::straightLine(2, 1, 3, 1));
  EXPECT_TRUE(testing::closesExactly(p.cubics()));
  EXPECT_EQ(p.center(), Point(2.5, 1.5));
  EXPECT_EQ(p.calculateBounds(), (std::array<double, 4>{2, 1, 3, 2}));
}

TEST(RoundedPolygon, CirclePresetIsARoundCircle) {
  const RoundedPolygon c = RoundedPolygon::circle();
  EXPECT_EQ(c.center(), Point(0.5, 0.5));
  // Flanks and sides have no length: ten arcs remain, the first in two
  // halves at the start and the end of the outline.
  EXPECT_EQ(c.cubics().size(), 11u);
  EXPECT_TRUE(testing::closesExactly(c.cubics()));
  for (const Point& p : testing::sampleOutline(c.cubics(), 32))
    EXPECT_NEAR((p - Point(0.5, 0.5)).getDistance(), 0.5, 1e-3);
  // The outline starts in the middle of the first corner's arc (angle 0).
  EXPECT_NEAR(c.cubics()[0].anchor0X(), 1.0, 1e-9);
  EXPECT_NEAR(c.cubics()[0].anchor0Y(), 0.5, 1e-9);
}

TEST(RoundedPolygon, RoundedCornersAndSideBudgets) {
  // Wide rectangle, radius 0.2 with smoothing 1: the long sides fit both
  // corners fully, the short sides (0.5) fit the arcs but not all smoothing.
  const RoundedPolygon p =
      RoundedPolygon::fromVertices({0, 0, 2, 0, 2, 0.5, 0, 0.5}, {.rounding = {0.2, 1.0}});
  for (std::size_t i = 0; i < 4; ++i) ASSERT_EQ(p.features()[2 * i]->cubics().size(), 3u);
  const auto& c0 = p.features()[0]->cubics();
  // At a right angle the round cut equals the radius: the arc of radius 0.2 about (0.2, 0.2).
  for (double t : {0.0, 0.5, 1.0}) EXPECT_NEAR((c0[1].pointOnCurve(t) - Point(0.2, 0.2)).getDistance(), 0.2, 1e-3);
  // Toward the long side (vertex 1) the full cut of 0.4; toward the short side
  // (vertex 3) only (0.5 − 0.4) / 2 + 0.2 = 0.25 of smoothing room.
  EXPECT_NEAR(c0.back().anchor1X(), 0.4, 1e-9);
  EXPECT_NEAR(c0.back().anchor1Y(), 0, 1e-9);
  EXPECT_NEAR(c0.front().anchor0X(), 0, 1e-9);
  EXPECT_NEAR(c0.front().anchor0Y(), 0.25, 1e-9);
  // The outline starts mid-arc of corner 0 and closes there.
  const auto [a, b] = c0[1].split(0.5);
  EXPECT_EQ(p.cubics().front().anchor0(), b.anchor0());
  EXPECT_TRUE(testing::closesExactly(p.cubics()));

  // A side shorter than both round cuts scales the arcs down and drops smoothing.
  const RoundedPolygon narrow = RoundedPolygon::fromVertices({0, 0, 1, 0, 1, 0.2, 0, 0.2}, {.rounding = {0.3, 1.0}});
  const auto& n0 = narrow.features()[0]->cubics();
  ASSERT_EQ(n0.size(), 3u);
  // On the short side the cut is 0.2 · 0.3 / 0.6 = 0.1, unsmoothed; the long
  // side allows 0.5, so that side keeps smoothing (0.5 − 0.3) / 0.3 of the arc's cut.
  EXPECT_NEAR(n0.front().anchor0Y(), 0.1, 1e-9);
  EXPECT_NEAR(n0.back().anchor1X(), 0.1 * (1 + 2.0 / 3.0), 1e-9);
}

TEST(RoundedPolygon, DegenerateCornersAreSharp) {
  // Two equal consecutive vertices: both corners at the zero-length side are sharp.
  const RoundedPolygon dup = RoundedPolygon::fromVertices({0, 0, 1, 0, 1, 0, 1, 1, 0, 1}, {.rounding = {0.2, 0}});
  EXPECT_EQ(dup.features()[2]->cubics().size(), 1u);
  EXPECT_EQ(dup.features()[4]->cubics().size(), 1u);
  EXPECT_EQ(dup.features()[0]->cubics().size(), 3u);
  for (const Cubic& c : dup.cubics()) EXPECT_FALSE(c.zeroLength());
  EXPECT_TRUE(testing::closesExactly(dup.cubics()));
  // A nearly straight corner (vertex 1) is sharp whatever its rounding.
  const RoundedPolygon flat =
      RoundedPolygon::fromVertices({0, 0, 1, 0.0001, 2, 0, 1, 1}, {.rounding = {0.2, 0}});
  EXPECT_EQ(flat.features()[2]->cubics().size(), 1u);
  // A concave corner is flagged as such.
  const RoundedPolygon dart = RoundedPolygon::fromVertices({0, 0, 1, 0.5, 2, 0, 1, 2});
  EXPECT_FALSE(cornerAt(dart, 1).convex());
  EXPECT_TRUE(cornerAt(dart, 0).convex());
}

TEST(RoundedPolygon, CentreGivenOrOmitted) {
  const auto tri = std::vector<double>{0, 0, 3, 0, 0, 3};
  EXPECT_EQ(RoundedPolygon::fromVertices(tri).center(), Point(1, 1));
  EXPECT_EQ(RoundedPolygon::fromVertices(tri, {.centerX = 5.0}).center(), Point(1, 1));
  EXPECT_EQ(RoundedPolygon::fromVertices(tri, {.centerX = 5.0, .centerY = 6.0}).center(), Point(5, 6));
  // Zero is a centre like any other.
  EXPECT_EQ(RoundedPolygon::fromVertices(tri, {.centerX = 0.0, .centerY = 0.0}).center(), Point(0, 0));

  const RoundedPolygon sharp = RoundedPolygon::fromVertices(tri);
  const RoundedPolygon onlyX = RoundedPolygon::fromFeatures(sharp.features(), 7.0, std::nullopt);
  // Anchors: three corners at the vertices, three edges starting at them.
  EXPECT_EQ(onlyX.center(), Point(7, 1));
  EXPECT_EQ(RoundedPolygon::fromFeatures(sharp.features()).center(), Point(1, 1));
  // Features are kept as given.
  EXPECT_EQ(onlyX.features(), sharp.features());
}

TEST(RoundedPolygon, NormalizedAndTransformed) {
  const RoundedPolygon wide = RoundedPolygon::fromVertices({1, 1, 5, 1, 5, 3, 1, 3});
  const auto b = wide.normalized().calculateBounds();
  EXPECT_NEAR(b[0], 0, 1e-12);
  EXPECT_NEAR(b[2], 1, 1e-12);
  EXPECT_NEAR(b[1], 0.25, 1e-12);
  EXPECT_NEAR(b[3], 0.75, 1e-12);
  EXPECT_EQ(wide.normalized().center(), Point(0.5, 0.5));

  const RoundedPolygon dart = RoundedPolygon::fromVertices({0, 0, 1, 0.5, 2, 0, 1, 2}, {.rounding = {0.1, 0}});
  const RoundedPolygon moved = dart.transformed([](double x, double y) { return Point(x + 10, y); });
  EXPECT_EQ(moved.center(), dart.center() + Point(10, 0));
  ASSERT_EQ(moved.cubics().size(), dart.cubics().size());
  EXPECT_NEAR(moved.cubics()[3].anchor1X(), dart.cubics()[3].anchor1X() + 10, 1e-12);
  EXPECT_FALSE(cornerAt(moved, 1).convex());
}

TEST(RoundedPolygon, StarAndRectanglePresets) {
  const RoundedPolygon star = RoundedPolygon::star(5);
  EXPECT_EQ(star.features().size(), 20u);
  EXPECT_EQ(star.center(), Point(0, 0));
  EXPECT_FALSE(cornerAt(star, 1).convex());
  const RoundedPolygon square = RoundedPolygon::rectangle();
  EXPECT_EQ(square.center(), Point(0.5, 0.5));
  const auto b = square.calculateBounds();
  EXPECT_NEAR(b[0], 0.05, 1e-12);
  EXPECT_NEAR(b[3], 0.95, 1e-12);
  EXPECT_TRUE(testing::closesExactly(square.cubics()));
}

std::size_t cornerCount(const RoundedPolygon& p) {
  std::size_t n = 0;
  for (const auto& f : p.features()) n += f->isCorner();
  return n;
}

TEST(MaterialShapes, CatalogueShapes) {
  struct Case {
    const char* name;
    const RoundedPolygon& shape;
    std::size_t vertices;
  } cases[] = {{"circle", MaterialShapes::circle(), 10},
               {"cookie6Sided", MaterialShapes::cookie6Sided(), 12},
               {"cookie9Sided", MaterialShapes::cookie9Sided(), 18},
               {"cookie12Sided", MaterialShapes::cookie12Sided(), 24},
               {"clover4Leaf", MaterialShapes::clover4Leaf(), 12}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(cornerCount(c.shape), c.vertices);
    EXPECT_TRUE(testing::closesExactly(c.shape.cubics()));
    const auto b = c.shape.calculateBounds();
    if (std::string(c.name) != "circle") {
      EXPECT_NEAR(std::max(b[2] - b[0], b[3] - b[1]), 1.0, 1e-12);
      EXPECT_NEAR(std::min(b[0], b[1]), 0.0, 1e-12);
    }
    // The path runs through the cubics from the first anchor0, one segment each.
    const QPainterPath path = toPath(c.shape);
    ASSERT_EQ(path.elementCount(), 1 + 3 * static_cast<int>(c.shape.cubics().size()));
    EXPECT_EQ(path.elementAt(0).type, QPainterPath::MoveToElement);
    EXPECT_DOUBLE_EQ(path.elementAt(0).x, c.shape.cubics()[0].anchor0X());
    EXPECT_DOUBLE_EQ(path.elementAt(0).y, c.shape.cubics()[0].anchor0Y());
    EXPECT_EQ(path.elementAt(1).type, QPainterPath::CurveToElement);
  }
  // Built once and shared.
  EXPECT_EQ(&MaterialShapes::cookie9Sided(), &MaterialShapes::cookie9Sided());
}

TEST(MaterialShapes, TemplateExpansion) {
  const std::vector<PointNRound> tmpl{{{0.5, 0.074}, {0, 0}}, {{0.725, -0.099}, {0.476, 0}}};
  const auto mirrored = MaterialShapes::doRepeat(tmpl, 4, true);
  ASSERT_EQ(mirrored.size(), 12u);
  // Even sections carry both points, odd ones only the mirrored second point.
  EXPECT_EQ(mirrored[0].r, tmpl[0].r);
  EXPECT_EQ(mirrored[1].r, tmpl[1].r);
  EXPECT_EQ(mirrored[2].r, tmpl[1].r);
  EXPECT_EQ(mirrored[3].r, tmpl[0].r);
  EXPECT_NEAR(mirrored[0].o.x, 0.5, 1e-12);
  EXPECT_NEAR(mirrored[0].o.y, 0.074, 1e-12);
  // Section 1 mirrors section 0 about the line at point 0's angle plus one
  // section (−π/2 + π/4): (dx, dy) about the centre becomes (−dy, −dx).
  const Point d1 = tmpl[1].o - Point(0.5, 0.5);
  EXPECT_NEAR(mirrored[2].o.x, 0.5 - d1.y, 1e-12);
  EXPECT_NEAR(mirrored[2].o.y, 0.5 - d1.x, 1e-12);
  // Section 2 starts with point 0 turned by two sections.
  EXPECT_NEAR(mirrored[3].o.x, 0.5 + 0.426, 1e-12);
  EXPECT_NEAR(mirrored[3].o.y, 0.5, 1e-12);

  const auto turned = MaterialShapes::doRepeat({{{0.723, 0.884}, {0.394, 0}}, {{0.5, 1.099}, {0.398, 0}}}, 6, false);
  ASSERT_EQ(turned.size(), 12u);
  for (std::size_t k = 2; k < 12; ++k) {
    const Point expected = turned[k - 2].o.rotate(60);
    EXPECT_NEAR(turned[k].o.x, expected.x, 1e-12);
    EXPECT_NEAR(turned[k].o.y, expected.y, 1e-12);
  }
  // Rotation about the origin by −90°: (x, y) → (y, −x).
  const Point r = Point(2, 3).transformed(MaterialShapes::rotated(-std::numbers::pi / 2));
  EXPECT_NEAR(r.x, 3, 1e-12);
  EXPECT_NEAR(r.y, -2, 1e-12);
}

TEST(ShapePath, EmptyCubicListIsRefused) {
  EXPECT_THROW(pathFromCubics({}), std::invalid_argument);
}

}  // namespace
}  // namespace quorvex::ui::shapes
