/*
 * Implements lengths, directions, rotation about the unit square's centre and the wrap of a
 * progress value into [0, 1).
 */
#include "app/ui_toolkit/shapes/point.h"

#include "app/ui_toolkit/shapes/utils.h"

#include <cmath>
#include <numbers>

namespace quorvex::ui::shapes {

double Point::getDistance() const { return std::sqrt(x * x + y * y); }

Point Point::getDirection() const { return *this / getDistance(); }

Point Point::rotate(double degrees) const {
  const double a = degrees * std::numbers::pi / 180.0;
  const Point d = *this - Point(0.5, 0.5);
  return Point(d.x * std::cos(a) - d.y * std::sin(a), d.x * std::sin(a) + d.y * std::cos(a)) + Point(0.5, 0.5);
}

// Needs a non-zero vector, since its length is the divisor.
Point directionVector(double x, double y) {
  const double d = distance(x, y);
  return {x / d, y / d};
}

Point directionVectorFromAngle(double radians) { return {std::cos(radians), std::sin(radians)}; }

double distance(double x, double y) { return std::sqrt(x * x + y * y); }
double distanceSquared(double x, double y) { return x * x + y * y; }

double positiveModulo(double x) {
  // Same value as ((x mod 1) + 1) mod 1 without rounding a positive remainder.
  double r = std::fmod(x, 1.0);
  // fmod keeps the sign, so -0.25 becomes 0.75. A tiny negative remainder can round to exactly 1.0
  // here, which the return turns into 0.
  if (r < 0) r += 1.0;
  return r >= 1.0 ? 0.0 : r;
}

}  // namespace quorvex::ui::shapes
