/*
 * Checks the point and cubic arithmetic that the other shape code builds on. Points are tested
 * first, then the wrapping of progress values, then cubics: their construction, bounds, arcs,
 * splitting, reversal and transformation. Exact equality is used where coordinates should be
 * carried over unchanged, and a small tolerance where rounding can enter.
 */
#include "app/ui_toolkit/shapes/cubic.h"
#include "app/ui_toolkit/shapes/utils.h"
#include "tests/app/ui_toolkit/shapes/shape_test_util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <vector>

namespace quorvex::ui::shapes {
namespace {

void expectPoint(const Point& p, double x, double y, double tol = 1e-12) {
  EXPECT_NEAR(p.x, x, tol);
  EXPECT_NEAR(p.y, y, tol);
}

TEST(ShapePoint, OperationsAndRotationAboutTheUnitCentre) {
  const Point a(3, 4), b(1, -2);
  expectPoint(a - b, 2, 6);
  expectPoint(a + b, 4, 2);
  expectPoint(a * 2, 6, 8);
  expectPoint(a / 2, 1.5, 2);
  // (3, 4) has length 5, so its unit direction is (0.6, 0.8).
  expectPoint(a.getDirection(), 0.6, 0.8);
  expectPoint(a.rotate90(), -4, 3);
  // Rotation turns about (0.5, 0.5), not the origin.
  expectPoint(Point(1, 0.5).rotate(90), 0.5, 1);
  // The point is 0.5 from the centre on one side, and half a turn puts it 0.5 away on the other.
  expectPoint(Point(0.5, 0).rotate(180), 0.5, 1);
  expectPoint(a.transformed([](double x, double y) { return Point(y, -x); }), 4, -3);
  expectPoint(directionVector(0, -5), 0, -1);
  expectPoint(directionVectorFromAngle(std::acos(-1.0)), -1, 0);
  expectPoint(interpolate(Point(0, 0), Point(10, -10), 0.25), 2.5, -2.5);
}

TEST(ShapePoint, PositiveModuloStaysInTheUnitRange) {
  // Whole numbers of either sign give 0, not 1, and negative input wraps upwards: −2.5 leaves
  // −0.5, which becomes 0.5.
  struct Case {
    double in, out;
  } cases[] = {{0, 0}, {0.25, 0.25}, {1, 0}, {1.75, 0.75}, {-0.25, 0.75}, {-1, 0}, {-2.5, 0.5}};
  for (const Case& c : cases) EXPECT_NEAR(positiveModulo(c.in), c.out, 1e-12) << c.in;
}

TEST(ShapeCubic, StraightLineAndZeroLength) {
  const Cubic line = Cubic::straightLine(0, 0, 3, 6);
  // A straight line has its controls at one third and two thirds of the way.
  EXPECT_EQ(line.points(), (std::array<double, 8>{0, 0, 1, 2, 2, 4, 3, 6}));
  EXPECT_FALSE(line.zeroLength());
  EXPECT_TRUE(Cubic::straightLine(2, 2, 2, 2).zeroLength());

  // Anchors within the tolerance: zero length whatever the controls, bounds a point.
  const Cubic loop(1, 1, 50, -40, -30, 60, 1 + 5e-6, 1 - 5e-6);
  EXPECT_TRUE(loop.zeroLength());
  EXPECT_EQ(loop.calculateBounds(), (std::array<double, 4>{1, 1, 1, 1}));
  // Otherwise the control polygon's box, which may exceed the curve.
  const Cubic bump(0, 0, 1, 3, 2, -1, 3, 0);
  // Bounds are ordered least x, least y, greatest x, greatest y. The −1 and 3 in y come from the
  // controls, as both anchors have y = 0.
  EXPECT_EQ(bump.calculateBounds(), (std::array<double, 4>{0, -1, 3, 3}));

  EXPECT_THROW(Cubic(std::vector<double>{1, 2, 3}), std::invalid_argument);
  EXPECT_EQ(Cubic(std::vector<double>{1, 2, 3, 4, 5, 6, 7, 8}), Cubic(1, 2, 3, 4, 5, 6, 7, 8));
}

TEST(ShapeCubic, CircularArc) {
  // Quarter circle of radius 2 about the origin: controls k = r·4/3·(√2 − 1) along the tangents.
  const Cubic q = Cubic::circularArc(0, 0, 2, 0, 0, 2);
  const double k = 2 * 4.0 / 3.0 * (std::sqrt(2.0) - 1);
  expectPoint(q.anchor0(), 2, 0);
  expectPoint(q.control0(), 2, k);
  expectPoint(q.control1(), k, 2);
  expectPoint(q.anchor1(), 0, 2);
  // The middle of the curve is at 1 + 3k/8 in both coordinates, which equals √2 for this k, a
  // point on the circle.
  expectPoint(q.pointOnCurve(0.5), std::sqrt(2.0), std::sqrt(2.0), 1e-3);
  // The other way round bends the controls the other way.
  const Cubic back = Cubic::circularArc(0, 0, 0, 2, 2, 0);
  expectPoint(back.control0(), k, 2);
  // Ends seen under an angle with cosine above 0.999: a straight line.
  const double a = 0.04;
  // cos(0.04) is about 0.9992, just above the limit.
  EXPECT_EQ(Cubic::circularArc(0, 0, 1, 0, std::cos(a), std::sin(a)), Cubic::straightLine(1, 0, std::cos(a), std::sin(a)));
}

TEST(ShapeCubic, SplitReverseTransform) {
  const Cubic line = Cubic::straightLine(0, 0, 4, 2);
  const auto [a, b] = line.split(0.5);
  testing::expectCubicNear(a, Cubic::straightLine(0, 0, 2, 1));
  testing::expectCubicNear(b, Cubic::straightLine(2, 1, 4, 2));
  const auto [empty, whole] = line.split(0);
  EXPECT_TRUE(empty.zeroLength());
  testing::expectCubicNear(whole, line);

  const Cubic c(0, 0, 1, 3, 2, -1, 3, 0);
  // The first part covers t from 0 to 0.3 and the second from 0.3 to 1, so their middles are at
  // 0.15 and 0.65 of the original. Both parts must hold exactly the same joint, or the outline
  // would open there.
  const auto [c1, c2] = c.split(0.3);
  EXPECT_EQ(c1.anchor1(), c.pointOnCurve(0.3));
  EXPECT_EQ(c2.anchor0(), c.pointOnCurve(0.3));
  expectPoint(c1.pointOnCurve(0.5), c.pointOnCurve(0.15).x, c.pointOnCurve(0.15).y);
  expectPoint(c2.pointOnCurve(0.5), c.pointOnCurve(0.65).x, c.pointOnCurve(0.65).y);

  // Reversal swaps the order of the four points but keeps each x and y pair together.
  EXPECT_EQ(c.reverse(), Cubic(3, 0, 2, -1, 1, 3, 0, 0));
  EXPECT_EQ(c.reverse().reverse(), c);
  // The function is applied to anchors and controls alike: (1, 3) becomes (2, 6).
  EXPECT_EQ(c.transformed([](double x, double y) { return Point(x + 1, 2 * y); }), Cubic(1, 0, 2, 6, 3, -2, 4, 0));
}

}  // namespace
}  // namespace quorvex::ui::shapes
