// Outline progress: the fraction (0..1) of an outline's length before a
// point. Cubics are measured by a three-chord polyline, laid out along the
// progress range, and cut at a given progress.
#pragma once

#include "app/ui_toolkit/shapes/features.h"

#include <cstddef>
#include <utility>
#include <vector>

namespace quorvex::ui::shapes {

class RoundedPolygon;

class LengthMeasurer {
 public:
  double measureCubic(const Cubic& c) const;
  // The parameter t at which the approximate length from anchor0 reaches m.
  double findCubicCutPoint(const Cubic& c, double m) const;
};

class MeasuredCubic {
 public:
  MeasuredCubic(const Cubic& cubic, double startOutlineProgress, double endOutlineProgress);

  const Cubic& cubic() const { return cubic_; }
  double measuredSize() const { return measuredSize_; }
  double startOutlineProgress() const { return start_; }
  double endOutlineProgress() const { return end_; }

  // Throws std::invalid_argument when the end would lie below the start.
  void updateProgressRange(double startOutlineProgress, double endOutlineProgress);
  // (before, after) the outline progress `p`, clamped into this cubic's range.
  std::pair<MeasuredCubic, MeasuredCubic> cutAtProgress(double p) const;

 private:
  Cubic cubic_;
  double start_;
  double end_;
  double measuredSize_;
};

struct ProgressableFeature {
  double progress = 0;
  FeaturePtr feature;
};

class MeasuredPolygon {
 public:
  static MeasuredPolygon measurePolygon(const RoundedPolygon& polygon);
  // `progresses` has one more entry than `cubics`, from 0 to 1. Cubics with
  // a share under the distance tolerance are dropped.
  MeasuredPolygon(std::vector<ProgressableFeature> features, const std::vector<Cubic>& cubics,
                  const std::vector<double>& progresses);

  const std::vector<ProgressableFeature>& features() const { return features_; }
  std::size_t size() const { return cubics_.size(); }
  const MeasuredCubic& operator[](std::size_t i) const { return cubics_[i]; }
  const MeasuredCubic* getOrNull(std::size_t i) const { return i < cubics_.size() ? &cubics_[i] : nullptr; }

  // The same outline re-based to start at `cuttingPoint` (0..1).
  MeasuredPolygon cutAndShift(double cuttingPoint) const;

 private:
  std::vector<ProgressableFeature> features_;
  std::vector<MeasuredCubic> cubics_;
};

}  // namespace quorvex::ui::shapes
