// The catalogue of named decorative shapes, each in the unit square, built
// on first use and shared for the life of the process (shapes are immutable).
#pragma once

#include "app/ui_toolkit/shapes/rounded_polygon.h"

namespace quorvex::ui::shapes {

// A template vertex of a catalogue shape.
struct PointNRound {
  Point o;
  CornerRounding r;
};

class MaterialShapes {
 public:
  static const RoundedPolygon& circle();
  static const RoundedPolygon& cookie6Sided();
  static const RoundedPolygon& cookie9Sided();
  static const RoundedPolygon& cookie12Sided();
  static const RoundedPolygon& clover4Leaf();

  // The template turned `reps` times about (0.5, 0.5); with mirroring each
  // repetition is the template and its mirror image.
  static std::vector<PointNRound> doRepeat(const std::vector<PointNRound>& points, int reps, bool mirroring);
  static RoundedPolygon customPolygon(const std::vector<PointNRound>& points, int reps, bool mirroring = false);
  // Rotation about the origin.
  static PointTransformer rotated(double radians);
};

}  // namespace quorvex::ui::shapes
