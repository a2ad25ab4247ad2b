/*
 * Moves features by transforming their cubics one by one into a new feature of the same kind; the
 * source stays unchanged, and a corner carries its convex flag over.
 */
#include "app/ui_toolkit/shapes/features.h"

namespace quorvex::ui::shapes {

std::vector<Cubic> Feature::transformedCubics(const PointTransformer& f) const {
  std::vector<Cubic> out;
  out.reserve(cubics_.size());
  for (const Cubic& c : cubics_) out.push_back(c.transformed(f));
  return out;
}

FeaturePtr CornerFeature::transformed(const PointTransformer& f) const {
  return std::make_shared<CornerFeature>(transformedCubics(f), convex_);
}

FeaturePtr EdgeFeature::transformed(const PointTransformer& f) const {
  return std::make_shared<EdgeFeature>(transformedCubics(f));
}

}  // namespace quorvex::ui::shapes
