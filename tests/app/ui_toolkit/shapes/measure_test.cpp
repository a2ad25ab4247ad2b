/*
 * Checks that an outline is measured by length, so that each cubic owns a share of progress from 0
 * to 1, and that it can be cut and restarted elsewhere. The tests build upwards: first finding a
 * cut point by length, then cutting one cubic that has a progress range, then a whole polygon with
 * its features. Expected values come from squares and straight lines, whose lengths can be worked
 * out by hand.
 */
#include "app/ui_toolkit/shapes/polygon_measure.h"
#include "app/ui_toolkit/shapes/rounded_polygon.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

namespace quorvex::ui::shapes {
namespace {

// Returns the message of the std::invalid_argument thrown by f. If f throws nothing, a placeholder
// text comes back, so the comparison fails readably; other exception types pass through to the
// test.
std::string invalidArgumentOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::invalid_argument& e) {
    return e.what();
  }
  return "(no invalid_argument)";
}

// Compares with exact equality because neighbouring ranges must share the same bound, leaving no
// gap or overlap in progress. The size check comes first since size() - 1 would wrap around on an
// empty polygon.
void expectTiled(const MeasuredPolygon& m) {
  ASSERT_GT(m.size(), 0u);
  EXPECT_EQ(m[0].startOutlineProgress(), 0.0);
  EXPECT_EQ(m[m.size() - 1].endOutlineProgress(), 1.0);
  for (std::size_t i = 1; i < m.size(); ++i)
    EXPECT_EQ(m[i].startOutlineProgress(), m[i - 1].endOutlineProgress()) << i;
}

TEST(LengthMeasurer, StraightCubics) {
  const LengthMeasurer measurer;
  const Cubic line = Cubic::straightLine(1, 1, 4, 5);
  EXPECT_NEAR(measurer.measureCubic(line), 5, 1e-12);
  // The line spans 3 by 4, so it is 5 long and a length of 2.5 lies at t = 0.5. A length of 7 is
  // past the end and gives 1.
  EXPECT_NEAR(measurer.findCubicCutPoint(line, 2.5), 0.5, 1e-12);
  EXPECT_EQ(measurer.findCubicCutPoint(line, 0), 0);
  EXPECT_EQ(measurer.findCubicCutPoint(line, 7), 1);
  // A zero-length cubic cut at length 0 cuts at its start (no 0/0).
  EXPECT_EQ(measurer.findCubicCutPoint(Cubic::straightLine(2, 2, 2, 2), 0), 0);
}

TEST(MeasuredCubic, CutsClampIntoTheRange) {
  const MeasuredCubic m(Cubic::straightLine(0, 0, 10, 0), 0.2, 0.6);
  // Progress 0.3 is (0.3 − 0.2) / (0.6 − 0.2) = 0.25 of the way along, so the cut is at x = 2.5
  // and 7.5 remains.
  const auto [a, b] = m.cutAtProgress(0.3);
  EXPECT_NEAR(a.cubic().anchor1X(), 2.5, 1e-9);
  EXPECT_EQ(a.startOutlineProgress(), 0.2);
  EXPECT_EQ(a.endOutlineProgress(), 0.3);
  EXPECT_EQ(b.startOutlineProgress(), 0.3);
  EXPECT_NEAR(b.measuredSize(), 7.5, 1e-9);
  // 0.0 lies before the range, so the cut moves to 0.2 and the first part is empty. Below, 0.9
  // moves to 0.6 and the second part is empty.
  const auto [below, whole] = m.cutAtProgress(0.0);
  EXPECT_TRUE(below.cubic().zeroLength());
  EXPECT_EQ(below.endOutlineProgress(), 0.2);
  const auto [all, above] = m.cutAtProgress(0.9);
  EXPECT_TRUE(above.cubic().zeroLength());
  EXPECT_EQ(all.endOutlineProgress(), 0.6);
  EXPECT_EQ(invalidArgumentOf([&] { m.cutAtProgress(std::numeric_limits<double>::quiet_NaN()); }),
            "Cubic cut point is expected to be between 0 and 1.");
  // An empty range is cut at its start.
  const MeasuredCubic point(Cubic::straightLine(0, 0, 10, 0), 0.4, 0.4);
  EXPECT_TRUE(point.cutAtProgress(0.4).first.cubic().zeroLength());

  MeasuredCubic r = m;
  EXPECT_EQ(invalidArgumentOf([&] { r.updateProgressRange(0.5, 0.4); }),
            "endOutlineProgress is expected to be equal or greater than startOutlineProgress");
  r.updateProgressRange(0.2, 1);
  EXPECT_EQ(r.endOutlineProgress(), 1);
}

TEST(MeasuredPolygon, SharpSquare) {
  const MeasuredPolygon m = MeasuredPolygon::measurePolygon(RoundedPolygon::fromVertices({0, 0, 1, 0, 1, 1, 0, 1}));
  // The zero-length corner cubics get no range of their own.
  ASSERT_EQ(m.size(), 4u);
  expectTiled(m);
  // Four sides of length 1 out of a perimeter of 4 take 0.25 each.
  EXPECT_NEAR(m[1].startOutlineProgress(), 0.25, 1e-12);
  ASSERT_EQ(m.features().size(), 4u);
  const double expected[] = {0, 0.25, 0.5, 0.75};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_NEAR(m.features()[i].progress, expected[i], 1e-12);
    EXPECT_TRUE(m.features()[i].feature->isCorner());
  }
  EXPECT_EQ(m.getOrNull(4), nullptr);
  // The pointer refers to the polygon's own element, not to a copy.
  EXPECT_EQ(m.getOrNull(3), &m[3]);
}

TEST(MeasuredPolygon, CutAndShift) {
  const RoundedPolygon p = RoundedPolygon::fromVertices({0, 0, 1, 0, 1, 1, 0, 1}, {.rounding = {0.2, 0.5}});
  const MeasuredPolygon m = MeasuredPolygon::measurePolygon(p);
  expectTiled(m);

  for (double bad : {1.5, -0.1, std::numeric_limits<double>::quiet_NaN()})
    EXPECT_EQ(invalidArgumentOf([&] { m.cutAndShift(bad); }), "Cutting point is expected to be between 0 and 1")
        << bad;

  // A cut this close to 0 leaves the cubics as they were instead of splitting off a sliver.
  const MeasuredPolygon same = m.cutAndShift(5e-6);
  ASSERT_EQ(same.size(), m.size());
  for (std::size_t i = 0; i < m.size(); ++i) EXPECT_EQ(same[i].cubic(), m[i].cubic());

  // The point at progress 0.5 before the cut.
  const MeasuredCubic* at = nullptr;
  // If 0.5 is a shared bound, two cubics match and the later one wins; the point found is the
  // same.
  for (std::size_t i = 0; i < m.size(); ++i)
    if (m[i].startOutlineProgress() <= 0.5 && 0.5 <= m[i].endOutlineProgress()) at = &m[i];
  ASSERT_NE(at, nullptr);
  const Point half = at->cutAtProgress(0.5).first.cubic().anchor1();

  const MeasuredPolygon shifted = m.cutAndShift(0.5);
  expectTiled(shifted);
  EXPECT_NEAR(shifted[0].cubic().anchor0X(), half.x, 1e-12);
  EXPECT_NEAR(shifted[0].cubic().anchor0Y(), half.y, 1e-12);
  EXPECT_NEAR(shifted[shifted.size() - 1].cubic().anchor1X(), half.x, 1e-12);
  EXPECT_NEAR(shifted[shifted.size() - 1].cubic().anchor1Y(), half.y, 1e-12);
  // Features move by the cut, modulo 1.
  for (std::size_t i = 0; i < m.features().size(); ++i) {
    // Adding 1 keeps the fmod argument from going negative, as fmod keeps the sign of its
    // dividend. A feature at 0.25 moves to 0.75, and one at 0.75 moves to 0.25.
    const double moved = std::fmod(m.features()[i].progress - 0.5 + 1, 1.0);
    EXPECT_NEAR(shifted.features()[i].progress, moved, 1e-12);
  }
  // Cutting at the very end is a full turn.
  const MeasuredPolygon full = m.cutAndShift(1.0);
  expectTiled(full);
  EXPECT_EQ(full.size(), m.size());
}

TEST(MeasuredPolygon, RefusesAnOutlineWithoutLength) {
  // Every cubic at one point: nothing to measure.
  const Cubic point(0, 0, 0, 0, 0, 0, 0, 0);
  // Two features are the fewest a polygon accepts, so the refusal comes from measuring and not
  // from building.
  const RoundedPolygon dot = RoundedPolygon::fromFeatures(
      {std::make_shared<CornerFeature>(std::vector{point}, true), std::make_shared<EdgeFeature>(std::vector{point})});
  EXPECT_THROW(MeasuredPolygon::measurePolygon(dot), std::logic_error);
  // One cubic with a single progress value has no end for its range.
  EXPECT_THROW(MeasuredPolygon({}, {Cubic::straightLine(0, 0, 1, 0)}, {0.0}), std::invalid_argument);
}

}  // namespace
}  // namespace quorvex::ui::shapes
