// Turns one rounded polygon into another: both outlines are cut into the
// same number of cubics along a corner-matched progress mapping, once, and
// any in-between shape interpolates the paired cubics.
#pragma once

#include "app/ui_toolkit/shapes/cubic.h"

#include <utility>
#include <vector>

class QPainterPath;

namespace quorvex::ui::shapes {

class RoundedPolygon;

class Morph {
 public:
  Morph(const RoundedPolygon& start, const RoundedPolygon& end);

  // The closed in-between outline; t is not clamped (outside 0..1 extrapolates).
  std::vector<Cubic> asCubics(double t) const;
  const std::vector<std::pair<Cubic, Cubic>>& pairs() const { return morphMatch_; }

 private:
  static std::vector<std::pair<Cubic, Cubic>> match(const RoundedPolygon& p1, const RoundedPolygon& p2);
  std::vector<std::pair<Cubic, Cubic>> morphMatch_;
};

QPainterPath toPath(const Morph& morph, double progress);

}  // namespace quorvex::ui::shapes
