// How one corner of a polygon is rounded: a circular arc of `radius`, eased
// into the sides by `smoothing` (0: pure arc; 1: the cut along each side is
// doubled and filled with smoothing curves).
#pragma once

namespace quorvex::ui::shapes {

struct CornerRounding {
  double radius = 0;
  double smoothing = 0;

  static constexpr CornerRounding unrounded() { return {}; }
  bool operator==(const CornerRounding&) const = default;
};

}  // namespace quorvex::ui::shapes
