#include "app/ui_toolkit/shapes/feature_mapping.h"
#include "app/ui_toolkit/shapes/material_shapes.h"
#include "app/ui_toolkit/shapes/morph.h"
#include "app/ui_toolkit/shapes/shapes.h"
#include "tests/app/ui_toolkit/shapes/shape_test_util.h"

#include <QPainterPath>
#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>
#include <string>

namespace quorvex::ui::shapes {
namespace {

std::string mapperFailure(const std::vector<std::pair<double, double>>& pairs) {
  try {
    DoubleMapper m(pairs);
  } catch (const std::invalid_argument& e) {
    return e.what();
  }
  return "(accepted)";
}

void expectPairs(const std::vector<std::pair<double, double>>& actual,
                 const std::vector<std::pair<double, double>>& expected) {
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < actual.size(); ++i) {
    EXPECT_NEAR(actual[i].first, expected[i].first, 1e-12) << i;
    EXPECT_NEAR(actual[i].second, expected[i].second, 1e-12) << i;
  }
}

// A corner feature at `progress` whose representative point is (x, y).
ProgressableFeature cornerFeatureAt(double progress, double x, double y, bool convex = true) {
  return {progress, std::make_shared<CornerFeature>(std::vector{Cubic::straightLine(x, y, x, y)}, convex)};
}

TEST(FeatureMapping, Helpers) {
  EXPECT_NEAR(progressDistance(0.1, 0.9), 0.2, 1e-12);
  EXPECT_NEAR(progressDistance(0.2, 0.5), 0.3, 1e-12);
  const std::vector<int> sorted{1, 3, 5, 7};
  const std::function<int(const int&)> key = [](const int& v) { return v; };
  const std::function<int(const int&, const int&)> cmp = [](const int& a, const int& b) { return a - b; };
  EXPECT_EQ(binarySearchBy(sorted, key, cmp, 5), 2);
  EXPECT_EQ(binarySearchBy(sorted, key, cmp, 4), -3);
  EXPECT_EQ(binarySearchBy(sorted, key, cmp, 0), -1);
  EXPECT_EQ(binarySearchBy(sorted, key, cmp, 9), -5);
  const EdgeFeature edge(std::vector{Cubic::straightLine(0, 0, 2, 4)});
  EXPECT_EQ(featureRepresentativePoint(edge), Point(1, 2));
}

TEST(FeatureMapping, Pairing) {
  // Only corners of different convexity: the identity mapping.
  expectPairs(doMapping({cornerFeatureAt(0.1, 0, 0, true)}, {cornerFeatureAt(0.3, 0, 0, false)}), {{0, 0}, {0.5, 0.5}});
  // One admissible pair: a second one half way round on both outlines.
  expectPairs(doMapping({cornerFeatureAt(0.1, 0, 0)}, {cornerFeatureAt(0.3, 1, 0)}), {{0.1, 0.3}, {0.6, 0.8}});

  // Nearest first: (0.1, 0.1) and (0.5, 0.5) are taken; (0.3, 0.7) would
  // cross them and is skipped; (0.8, 0.500001) repeats a taken progress;
  // the farther (0.8, 0.7) fits after them.
  const std::vector<ProgressableFeature> a{cornerFeatureAt(0.1, 0, 0), cornerFeatureAt(0.5, 10, 0), cornerFeatureAt(0.3, 20, 0),
                                           cornerFeatureAt(0.8, 30, 0)};
  const std::vector<ProgressableFeature> b{cornerFeatureAt(0.1, 0, 0), cornerFeatureAt(0.5, 10, 0), cornerFeatureAt(0.7, 20, 0.5),
                                           cornerFeatureAt(0.500001, 30, 1)};
  expectPairs(doMapping(a, b), {{0.1, 0.1}, {0.5, 0.5}, {0.8, 0.7}});

  // Every record shares one corner: one pair taken, completed half way round
  // so that the mapper does not repeat a single value.
  const std::vector<ProgressableFeature> three{cornerFeatureAt(0.1, 0, 0), cornerFeatureAt(0.4, 5, 0), cornerFeatureAt(0.7, 9, 0)};
  const auto single = doMapping(three, {cornerFeatureAt(0.2, 0, 0), cornerFeatureAt(0.6, 0, 0, false)});
  expectPairs(single, {{0.1, 0.2}, {0.6, 0.7}});
  EXPECT_NO_THROW(DoubleMapper{single});

  // Two features with the same progress on the first outline.
  EXPECT_THROW(doMapping({cornerFeatureAt(0.2, 0, 0), cornerFeatureAt(0.2, 1, 0)}, {cornerFeatureAt(0.2, 0, 0), cornerFeatureAt(0.6, 1, 0)}),
               std::logic_error);
}

TEST(DoubleMapper, ValidationMessages) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(mapperFailure({}), "List is empty.");
  EXPECT_EQ(mapperFailure({{0.25, 0.5}}), "FloatMapping - Progress repeats a value: 0.25");
  EXPECT_EQ(mapperFailure({{1, 0}, {0.2, 0.5}}), "FloatMapping - Progress outside of range: 1, 0.2");
  EXPECT_EQ(mapperFailure({{nan, 0}, {0.2, 0.5}}), "FloatMapping - Progress outside of range: nan, 0.2");
  EXPECT_EQ(mapperFailure({{0, -0.25}, {0.2, 0.5}}), "FloatMapping - Progress outside of range: -0.25, 0.5");
  EXPECT_EQ(mapperFailure({{0.1, 0.1}, {0.1000001, 0.5}}), "FloatMapping - Progress repeats a value: 0.1, 0.1000001");
  EXPECT_EQ(mapperFailure({{0, 0.5}, {0.5, 0.1}, {0.7, 0.6}, {0.8, 0.2}}),
            "FloatMapping - Progress wraps more than once: 0.5, 0.1, 0.6, 0.2");
  EXPECT_EQ(mapperFailure({{0, 0.5}, {0.5, 0.9}, {0.7, 0.1}}), "(accepted)");
}

TEST(DoubleMapper, MapsPiecewiseAndCyclically) {
  const DoubleMapper m({{0.1, 0.2}, {0.5, 0.4}, {0.8, 0.9}});
  struct Case {
    double x, y;
  } forward[] = {{0.1, 0.2}, {0.3, 0.3}, {0.65, 0.65}, {0.8, 0.9},
                 // Across the wrap: 0.8 → 0.1 (0.3 wide) onto 0.9 → 0.2 (0.3 wide).
                 {0.95, 0.05}, {0.0, 0.1}};
  for (const Case& c : forward) EXPECT_NEAR(m.map(c.x), c.y, 1e-12) << c.x;
  EXPECT_NEAR(m.mapBack(0.3), 0.3, 1e-12);
  EXPECT_NEAR(m.mapBack(m.map(0.42)), 0.42, 1e-12);
  // Source values closer than 0.001 send everything between to the middle of
  // their target segment.
  EXPECT_NEAR(linearMap({0.1, 0.1005, 0.6}, {0.1, 0.3, 0.7}, 0.1002), 0.2, 1e-12);
  EXPECT_THROW(m.map(std::numeric_limits<double>::quiet_NaN()), std::logic_error);
}

void expectSameOutline(const std::vector<Cubic>& a, const std::vector<Cubic>& b) {
  const auto sa = testing::sampleOutline(a, 24);
  const auto sb = testing::sampleOutline(b, 400);
  EXPECT_LT(testing::oneSidedDistance(sa, sb), 2e-3);
  EXPECT_LT(testing::oneSidedDistance(testing::sampleOutline(b, 24), testing::sampleOutline(a, 400)), 2e-3);
}

TEST(Morph, EndsReproduceTheirOutlines) {
  const RoundedPolygon& from = MaterialShapes::circle();
  const RoundedPolygon& to = MaterialShapes::cookie9Sided();
  const Morph morph(from, to);
  ASSERT_GE(morph.pairs().size(), to.cubics().size());
  const auto start = morph.asCubics(0);
  const auto end = morph.asCubics(1);
  // Dropped slivers of the measured outlines leave joints off by at most their length.
  EXPECT_TRUE(testing::closesExactly(start, 1e-4));
  EXPECT_TRUE(testing::closesExactly(end, 1e-4));
  EXPECT_TRUE(testing::closesExactly(morph.asCubics(0.5), 1e-4));
  expectSameOutline(start, from.cubics());
  expectSameOutline(end, to.cubics());
  // At 0 the chain is the circle's own, cut into more pieces, from the start
  // of its first feature.
  const Point origin = from.features().front()->cubics().front().anchor0();
  EXPECT_NEAR(start.front().anchor0X(), origin.x, 1e-12);
  EXPECT_NEAR(start.front().anchor0Y(), origin.y, 1e-12);

  const QPainterPath path = toPath(morph, 0.5);
  EXPECT_EQ(path.elementCount(), 1 + 3 * static_cast<int>(morph.pairs().size()));
}

TEST(Morph, IntoItselfIsUnchanged) {
  const RoundedPolygon& clover = MaterialShapes::clover4Leaf();
  const Morph morph(clover, clover);
  for (const auto& [a, b] : morph.pairs())
    for (std::size_t k = 0; k < 8; ++k) EXPECT_NEAR(a.points()[k], b.points()[k], 1e-9);
  const auto mid = morph.asCubics(0.37);
  expectSameOutline(mid, clover.cubics());
}

TEST(Morph, DifferentCornerCountsAndConvexity) {
  // A triangle into a square with one dent: few corners of matching convexity.
  const RoundedPolygon tri = RoundedPolygon::fromVertices({0, 0, 1, 0, 0.5, 1}, {.rounding = {0.1, 0}});
  const RoundedPolygon dented =
      RoundedPolygon::fromVertices({0, 0, 1, 0, 1, 1, 0.5, 0.6, 0, 1}, {.rounding = {0.05, 0.5}});
  const Morph morph(tri, dented);
  expectSameOutline(morph.asCubics(0), tri.cubics());
  expectSameOutline(morph.asCubics(1), dented.cubics());
}

}  // namespace
}  // namespace quorvex::ui::shapes
