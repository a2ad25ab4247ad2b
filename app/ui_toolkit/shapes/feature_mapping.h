// Pairs the corners of two measured outlines so that each corner travels to
// one in a similar place that bends the same way.
#pragma once

#include "app/ui_toolkit/shapes/float_mapping.h"
#include "app/ui_toolkit/shapes/polygon_measure.h"

#include <functional>
#include <utility>
#include <vector>

namespace quorvex::ui::shapes {

struct DistanceVertex {
  double distance;  // squared, between the representative points
  std::size_t f1;   // index into the first feature list
  std::size_t f2;   // index into the second
};

// Midway between the first cubic's anchor0 and the last cubic's anchor1.
Point featureRepresentativePoint(const Feature& feature);
// Distance around the unit circle of progress.
double progressDistance(double p1, double p2);

// The index of an element whose key compares equal to `key`, else
// −(insertion point) − 1.
template <typename T, typename K>
long binarySearchBy(const std::vector<T>& list, const std::function<K(const T&)>& keyOf,
                    const std::function<int(const K&, const K&)>& compare, const K& key) {
  long lo = 0, hi = static_cast<long>(list.size());
  while (lo < hi) {
    const long mid = lo + (hi - lo) / 2;
    const int c = compare(keyOf(list[static_cast<std::size_t>(mid)]), key);
    if (c == 0) return mid;
    if (c < 0) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return -lo - 1;
}

std::vector<std::pair<double, double>> doMapping(const std::vector<ProgressableFeature>& features1,
                                                 const std::vector<ProgressableFeature>& features2);
// From the corner features of each list only.
DoubleMapper featureMapper(const std::vector<ProgressableFeature>& features1,
                           const std::vector<ProgressableFeature>& features2);

}  // namespace quorvex::ui::shapes
