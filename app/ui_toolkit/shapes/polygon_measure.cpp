/*
 * Measures outlines by length and lays their cubics end to end over progress 0 to 1.
 * measurePolygon sums the cubic lengths, divides by the total and places each corner at the middle
 * of its central cubic; cutAndShift splits one cubic and reorders the rest behind the cut. The
 * MeasuredPolygon constructor then drops tiny pieces and closes the range. Cutting uses the same
 * chord walk as measuring, so sizes and cut points agree.
 */
#include "app/ui_toolkit/shapes/polygon_measure.h"

#include "app/ui_toolkit/shapes/rounded_polygon.h"
#include "app/ui_toolkit/shapes/utils.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace quorvex::ui::shapes {
namespace {

// (progress at which the polyline length reaches `threshold`, total length).
std::pair<double, double> closestProgressTo(const Cubic& c, double threshold) {
  double total = 0;
  double remaining = threshold;
  Point prev = c.anchor0();
  // Walks chords ending at t = 1/3, 2/3 and 1. With chord lengths 2, 2, 4 and threshold 3, the
  // second chord has 1 left to cover, so fraction is 0.5 and t is 2/3 - 0.5/3 = 0.5.
  for (int k = 1; k <= 3; ++k) {
    const Point p = c.pointOnCurve(k / 3.0);
    const double len = (p - prev).getDistance();
    if (len >= remaining) {
      // A zero-length chord reached with nothing left cuts at its start.
      const double fraction = len > 0 ? remaining / len : 0;
      return {k / 3.0 - (1 - fraction) / 3.0, total};
    }
    remaining -= len;
    total += len;
    prev = p;
  }
  return {1.0, total};
}

const LengthMeasurer kMeasurer;

}  // namespace

double LengthMeasurer::measureCubic(const Cubic& c) const {
  // No finite chord reaches an infinite threshold, so the walk covers all three and the second
  // value is the whole length.
  return closestProgressTo(c, std::numeric_limits<double>::infinity()).second;
}

double LengthMeasurer::findCubicCutPoint(const Cubic& c, double m) const { return closestProgressTo(c, m).first; }

MeasuredCubic::MeasuredCubic(const Cubic& cubic, double startOutlineProgress, double endOutlineProgress)
    : cubic_(cubic), start_(startOutlineProgress), end_(endOutlineProgress), measuredSize_(kMeasurer.measureCubic(cubic)) {}

void MeasuredCubic::updateProgressRange(double startOutlineProgress, double endOutlineProgress) {
  if (endOutlineProgress < startOutlineProgress)
    throw std::invalid_argument("endOutlineProgress is expected to be equal or greater than startOutlineProgress");
  start_ = startOutlineProgress;
  end_ = endOutlineProgress;
}

std::pair<MeasuredCubic, MeasuredCubic> MeasuredCubic::cutAtProgress(double p) const {
  // NaN cannot be clamped into the range; it names no cut point.
  if (std::isnan(p)) throw std::invalid_argument("Cubic cut point is expected to be between 0 and 1.");
  const double clamped = std::clamp(p, start_, end_);
  // An empty range is cut at its start rather than divided by.
  const double range = end_ - start_;
  // Progress turns into length: for a range of 0.2 to 0.6 and p = 0.3, relative is 0.25, so a
  // cubic of size 8 is cut after length 2.
  const double relative = range > 0 ? (clamped - start_) / range : 0;
  const double t = kMeasurer.findCubicCutPoint(cubic_, relative * measuredSize_);
  // Written as a negation so that a NaN parameter is rejected too.
  if (!(0 <= t && t <= 1)) throw std::invalid_argument("Cubic cut point is expected to be between 0 and 1.");
  const auto [c1, c2] = cubic_.split(t);
  // Both halves share clamped as their border, so no progress is lost between them.
  return {MeasuredCubic(c1, start_, clamped), MeasuredCubic(c2, clamped, end_)};
}

MeasuredPolygon::MeasuredPolygon(std::vector<ProgressableFeature> features, const std::vector<Cubic>& cubics,
                                 const std::vector<double>& progresses)
    : features_(std::move(features)) {
  if (progresses.size() != cubics.size() + 1)
    throw std::invalid_argument("Outline progress list must have one more entry than the cubics.");
  // start moves on with kept cubics alone, so the next one kept absorbs the share of those
  // dropped. Progresses 0, 0.4, 0.4, 1 leave two cubics, 0 to 0.4 and 0.4 to 1.
  double start = 0;
  for (std::size_t k = 0; k < cubics.size(); ++k) {
    if (progresses[k + 1] - progresses[k] > kDistanceEpsilon) {
      cubics_.emplace_back(cubics[k], start, progresses[k + 1]);
      start = progresses[k + 1];
    }
  }
  if (cubics_.empty()) throw std::logic_error("An outline without length cannot be measured.");
  // Takes in the share of cubics dropped at the end.
  cubics_.back().updateProgressRange(cubics_.back().startOutlineProgress(), 1.0);
}

MeasuredPolygon MeasuredPolygon::measurePolygon(const RoundedPolygon& polygon) {
  std::vector<Cubic> cubics;
  std::vector<std::pair<FeaturePtr, std::size_t>> corners;
  for (const FeaturePtr& f : polygon.features()) {
    const auto& fc = f->cubics();
    for (std::size_t i = 0; i < fc.size(); ++i) {
      // The middle cubic stands for the corner: index 1 of three, or index 0 of one. The stored
      // index counts the full list, before the constructor drops entries.
      if (f->isCorner() && i == fc.size() / 2) corners.emplace_back(f, cubics.size());
      cubics.push_back(fc[i]);
    }
  }
  std::vector<double> sums{0};
  sums.reserve(cubics.size() + 1);
  double total = 0;
  for (const Cubic& c : cubics) {
    const double size = kMeasurer.measureCubic(c);
    if (!(size >= 0)) throw std::logic_error("Measured cubic is expected to be greater or equal to zero");
    total += size;
    sums.push_back(total);
  }
  std::vector<double> progresses;
  progresses.reserve(sums.size());
  // A total of 0 gives all zeros, which the constructor rejects.
  for (double s : sums) progresses.push_back(total > 0 ? s / total : 0);
  std::vector<ProgressableFeature> features;
  features.reserve(corners.size());
  for (const auto& [feature, index] : corners)
    features.push_back({positiveModulo((progresses[index] + progresses[index + 1]) / 2), feature});
  return MeasuredPolygon(std::move(features), cubics, progresses);
}

MeasuredPolygon MeasuredPolygon::cutAndShift(double cuttingPoint) const {
  if (!(0 <= cuttingPoint && cuttingPoint <= 1))
    throw std::invalid_argument("Cutting point is expected to be between 0 and 1");
  if (cuttingPoint < kDistanceEpsilon) return *this;
  const std::size_t n = cubics_.size();
  std::size_t target = n - 1;
  for (std::size_t i = 0; i < n; ++i) {
    if (cubics_[i].startOutlineProgress() <= cuttingPoint && cuttingPoint <= cubics_[i].endOutlineProgress()) {
      target = i;
      break;
    }
  }
  const auto [b1, b2] = cubics_[target].cutAtProgress(cuttingPoint);
  // The second half of the split cubic leads and its first half closes the outline, making n + 1
  // cubics.
  std::vector<Cubic> cubics{b2.cubic()};
  for (std::size_t i = 1; i < n; ++i) cubics.push_back(cubics_[(target + i) % n].cubic());
  cubics.push_back(b1.cubic());
  std::vector<double> progresses{0};
  // Ends wrap past the cut: four equal cubics cut at 0.3 have target 1, and the list becomes 0,
  // 0.2, 0.45, 0.7, 0.95, 1.
  for (std::size_t i = 1; i <= n; ++i)
    progresses.push_back(positiveModulo(cubics_[(target + i - 1) % n].endOutlineProgress() - cuttingPoint));
  progresses.push_back(1);
  std::vector<ProgressableFeature> features;
  features.reserve(features_.size());
  for (const ProgressableFeature& f : features_) features.push_back({positiveModulo(f.progress - cuttingPoint), f.feature});
  return MeasuredPolygon(std::move(features), cubics, progresses);
}

}  // namespace quorvex::ui::shapes
