// Helpers shared by the shape library tests.
#pragma once

#include "app/ui_toolkit/shapes/cubic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace quorvex::ui::shapes::testing {

// Points along every cubic of an outline, `steps` per cubic.
inline std::vector<Point> sampleOutline(const std::vector<Cubic>& cubics, int steps) {
  std::vector<Point> out;
  for (const Cubic& c : cubics)
    for (int i = 0; i <= steps; ++i) out.push_back(c.pointOnCurve(static_cast<double>(i) / steps));
  return out;
}

// The largest distance from a point of `a` to the nearest point of `b`.
inline double oneSidedDistance(const std::vector<Point>& a, const std::vector<Point>& b) {
  double worst = 0;
  for (const Point& p : a) {
    double best = std::numeric_limits<double>::infinity();
    for (const Point& q : b) best = std::min(best, (p - q).getDistance());
    worst = std::max(worst, best);
  }
  return worst;
}

// The last cubic ends exactly where the first starts, and every other one
// within `joint` of where the next starts (0: exactly).
inline bool closesExactly(const std::vector<Cubic>& cubics, double joint = 0) {
  if (cubics.empty() || cubics.back().anchor1() != cubics.front().anchor0()) return false;
  for (std::size_t i = 0; i + 1 < cubics.size(); ++i)
    if ((cubics[i].anchor1() - cubics[i + 1].anchor0()).getDistance() > joint) return false;
  return true;
}

inline void expectCubicNear(const Cubic& a, const Cubic& b, double tol = 1e-12) {
  for (std::size_t k = 0; k < 8; ++k) EXPECT_NEAR(a.points()[k], b.points()[k], tol) << k;
}

}  // namespace quorvex::ui::shapes::testing
