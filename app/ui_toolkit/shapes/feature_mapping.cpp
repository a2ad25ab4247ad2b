/*
 * Pairs features greedily: compatible pairs are ranked by the distance between their
 * representative points, and the nearest are taken first as long as they keep the cyclic order of
 * both outlines. MappingHelper holds the accepted pairs sorted by their progress on the first
 * outline. The result becomes the control points of a DoubleMapper, whose constructor validates
 * them, so the pairing avoids values it would refuse.
 */
#include "app/ui_toolkit/shapes/feature_mapping.h"

#include "app/ui_toolkit/shapes/utils.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <stdexcept>

namespace quorvex::ui::shapes {
namespace {

// Keeps references to both lists, which must outlive it. Each feature is used at most once, and
// mapping_ stays sorted by first progress, which the binary search relies on.
class MappingHelper {
 public:
  MappingHelper(const std::vector<ProgressableFeature>& f1, const std::vector<ProgressableFeature>& f2)
      : features1_(f1), features2_(f2) {}

  void addMapping(std::size_t i1, std::size_t i2) {
    if (used1_.count(i1) || used2_.count(i2)) return;
    const double p1 = features1_[i1].progress;
    const double p2 = features2_[i2].progress;
    const long index = binarySearchBy<std::pair<double, double>, double>(
        mapping_, [](const std::pair<double, double>& m) { return m.first; },
        [](const double& a, const double& b) { return a < b ? -1 : (a > b ? 1 : 0); }, p1);
    if (index >= 0) throw std::logic_error("There can't be two features with the same progress.");
    // Undoes the encoding of a missed search: -3 means insert at 2.
    const std::size_t insertion = static_cast<std::size_t>(-index - 1);
    const std::size_t n = mapping_.size();
    if (n >= 1) {
      // Neighbours wrap round the circle: with three pairs, inserting at 0 or at 3 gives pair 2
      // before and pair 0 after. The new target must lie between theirs, so between 0.8 and 0.2 a
      // target of 0.9 fits and 0.5 does not.
      const auto& before = mapping_[(insertion + n - 1) % n];
      const auto& after = mapping_[insertion % n];
      // Values this close to a neighbour would count as repeats in validateProgress and make the
      // mapper throw, so the pair is dropped here.
      if (progressDistance(p1, before.first) < kDistanceEpsilon || progressDistance(p1, after.first) < kDistanceEpsilon ||
          progressDistance(p2, before.second) < kDistanceEpsilon || progressDistance(p2, after.second) < kDistanceEpsilon)
        return;
      // A pair that would cross an existing one is not taken.
      if (n > 1 && !progressInRange(p2, before.second, after.second)) return;
    }
    mapping_.insert(mapping_.begin() + static_cast<long>(insertion), {p1, p2});
    used1_.insert(i1);
    used2_.insert(i2);
  }

  const std::vector<std::pair<double, double>>& mapping() const { return mapping_; }

 private:
  const std::vector<ProgressableFeature>& features1_;
  const std::vector<ProgressableFeature>& features2_;
  std::vector<std::pair<double, double>> mapping_;
  std::set<std::size_t> used1_, used2_;
};

// Adds the opposite point of the circle: (0.2, 0.7) is joined by (0.7, 0.2).
std::vector<std::pair<double, double>> withHalfTurn(double p1, double p2) {
  return {{p1, p2}, {positiveModulo(p1 + 0.5), positiveModulo(p2 + 0.5)}};
}

}  // namespace

Point featureRepresentativePoint(const Feature& feature) {
  const Cubic& first = feature.cubics().front();
  const Cubic& last = feature.cubics().back();
  return (first.anchor0() + last.anchor1()) / 2;
}

double progressDistance(double p1, double p2) {
  const double d = std::abs(p1 - p2);
  // The shorter way round, for progress within 0..1: 0.95 and 0.05 are 0.1 apart, not 0.9.
  return std::min(d, 1 - d);
}

std::vector<std::pair<double, double>> doMapping(const std::vector<ProgressableFeature>& features1,
                                                 const std::vector<ProgressableFeature>& features2) {
  std::vector<DistanceVertex> records;
  for (std::size_t i = 0; i < features1.size(); ++i) {
    for (std::size_t j = 0; j < features2.size(); ++j) {
      const Feature& a = *features1[i].feature;
      const Feature& b = *features2[j].feature;
      // A convex corner is never matched with a concave one.
      if (a.isCorner() && b.isCorner() &&
          static_cast<const CornerFeature&>(a).convex() != static_cast<const CornerFeature&>(b).convex())
        continue;
      const Point d = featureRepresentativePoint(a) - featureRepresentativePoint(b);
      records.push_back({distanceSquared(d.x, d.y), i, j});
    }
  }
  // Stable, so equally distant pairs keep list order and the greedy choice is repeatable.
  std::stable_sort(records.begin(), records.end(),
                   [](const DistanceVertex& a, const DistanceVertex& b) { return a.distance < b.distance; });
  // With nothing to pair, two points on the diagonal map progress to itself.
  if (records.empty()) return {{0, 0}, {0.5, 0.5}};
  if (records.size() == 1)
    return withHalfTurn(features1[records[0].f1].progress, features2[records[0].f2].progress);
  MappingHelper helper(features1, features2);
  for (const DistanceVertex& r : records) helper.addMapping(r.f1, r.f2);
  // When only one pair could be taken (every record shares a corner), a
  // mapper of one value would repeat itself; complete it half way round.
  if (helper.mapping().size() == 1) return withHalfTurn(helper.mapping()[0].first, helper.mapping()[0].second);
  return helper.mapping();
}

DoubleMapper featureMapper(const std::vector<ProgressableFeature>& features1,
                           const std::vector<ProgressableFeature>& features2) {
  std::vector<ProgressableFeature> corners1, corners2;
  for (const auto& f : features1)
    if (f.feature->isCorner()) corners1.push_back(f);
  for (const auto& f : features2)
    if (f.feature->isCorner()) corners2.push_back(f);
  return DoubleMapper(doMapping(corners1, corners2));
}

}  // namespace quorvex::ui::shapes
