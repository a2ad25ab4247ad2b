// The parts of a polygon's outline that morphs match against each other:
// rounded (or sharp) corners and straight edges, each a few cubics.
#pragma once

#include "app/ui_toolkit/shapes/cubic.h"

#include <memory>
#include <vector>

namespace quorvex::ui::shapes {

class Feature {
 public:
  virtual ~Feature() = default;
  const std::vector<Cubic>& cubics() const { return cubics_; }
  virtual bool isCorner() const = 0;
  // A copy with every cubic moved through `f` (kinds and flags kept).
  virtual std::shared_ptr<const Feature> transformed(const PointTransformer& f) const = 0;

 protected:
  explicit Feature(std::vector<Cubic> cubics) : cubics_(std::move(cubics)) {}
  std::vector<Cubic> transformedCubics(const PointTransformer& f) const;

 private:
  std::vector<Cubic> cubics_;
};

using FeaturePtr = std::shared_ptr<const Feature>;

// One rounded corner (flank, arc, flank) or a sharp one (one zero-length cubic).
class CornerFeature final : public Feature {
 public:
  CornerFeature(std::vector<Cubic> cubics, bool convex) : Feature(std::move(cubics)), convex_(convex) {}
  bool convex() const { return convex_; }
  bool isCorner() const override { return true; }
  FeaturePtr transformed(const PointTransformer& f) const override;

 private:
  bool convex_;
};

// One straight side.
class EdgeFeature final : public Feature {
 public:
  explicit EdgeFeature(std::vector<Cubic> cubics) : Feature(std::move(cubics)) {}
  bool isCorner() const override { return false; }
  FeaturePtr transformed(const PointTransformer& f) const override;
};

}  // namespace quorvex::ui::shapes
