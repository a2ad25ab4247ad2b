// Small vector and number helpers shared by the shape library.
#pragma once

#include "app/ui_toolkit/shapes/point.h"

namespace quorvex::ui::shapes {

// When a cubic has zero length, two lines are parallel, a corner cut is too
// small to round, a measured cubic is empty, two progress values coincide.
inline constexpr double kDistanceEpsilon = 1e-5;

// (x / d, y / d), d the length of (x, y); no check of d.
Point directionVector(double x, double y);
Point directionVectorFromAngle(double radians);
double distance(double x, double y);
double distanceSquared(double x, double y);

inline double interpolate(double start, double stop, double fraction) {
  return start * (1 - fraction) + stop * fraction;
}
inline Point interpolate(const Point& start, const Point& stop, double fraction) {
  return {interpolate(start.x, stop.x, fraction), interpolate(start.y, stop.y, fraction)};
}

// The value in [0, 1) congruent to x modulo 1.
double positiveModulo(double x);

}  // namespace quorvex::ui::shapes
