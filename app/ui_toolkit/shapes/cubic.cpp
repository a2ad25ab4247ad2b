/*
 * Builds, evaluates, splits and moves cubic segments stored as eight doubles. Operations on a
 * Cubic return new values and leave the original as it was. Only MutableCubic rewrites its points,
 * and transformed uses it on a private copy.
 */
#include "app/ui_toolkit/shapes/cubic.h"

#include "app/ui_toolkit/shapes/utils.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace quorvex::ui::shapes {

Cubic::Cubic(std::span<const double> points) {
  if (points.size() != 8) throw std::invalid_argument("Points array size should be 8");
  std::copy(points.begin(), points.end(), points_.begin());
}

Cubic Cubic::fromPoints(const Point& anchor0, const Point& control0, const Point& control1, const Point& anchor1) {
  return Cubic(anchor0.x, anchor0.y, control0.x, control0.y, control1.x, control1.y, anchor1.x, anchor1.y);
}

Cubic Cubic::straightLine(double x0, double y0, double x1, double y1) {
  return Cubic(x0, y0, interpolate(x0, x1, 1.0 / 3.0), interpolate(y0, y1, 1.0 / 3.0), interpolate(x0, x1, 2.0 / 3.0),
               interpolate(y0, y1, 2.0 / 3.0), x1, y1);
}

Cubic Cubic::circularArc(double centerX, double centerY, double x0, double y0, double x1, double y1) {
  const Point p0d = directionVector(x0 - centerX, y0 - centerY);
  const Point p1d = directionVector(x1 - centerX, y1 - centerY);
  const Point r0 = p0d.rotate90();
  const Point r1 = p1d.rotate90();
  // The start tangent dotted with the end radius tells which way the arc turns; zero, as at an
  // exact half turn, counts as clockwise.
  const bool clockwise = r0.dotProduct(Point(x1 - centerX, y1 - centerY)) >= 0;
  const double cosa = p0d.dotProduct(p1d);
  // Ends less than about 2.6 degrees apart become a line, which also keeps 1 - cosa below from
  // reaching zero.
  if (cosa > 0.999) return straightLine(x0, y0, x1, y1);
  // Handle length along the tangents. For a quarter turn of radius 1, cosa is 0 and k is 4/3 *
  // (sqrt(2) - 1), about 0.552.
  double k = distance(x0 - centerX, y0 - centerY) * 4.0 / 3.0 *
             (std::sqrt(2 * (1 - cosa)) - std::sqrt(1 - cosa * cosa)) / (1 - cosa);
  // A negative length turns both handles round, so one formula serves both directions.
  if (!clockwise) k = -k;
  return Cubic(x0, y0, x0 + r0.x * k, y0 + r0.y * k, x1 - r1.x * k, y1 - r1.y * k, x1, y1);
}

bool Cubic::zeroLength() const {
  return std::abs(anchor0X() - anchor1X()) < kDistanceEpsilon && std::abs(anchor0Y() - anchor1Y()) < kDistanceEpsilon;
}

Point Cubic::pointOnCurve(double t) const {
  const double u = 1 - t;
  return {anchor0X() * (u * u * u) + control0X() * (3 * t * u * u) + control1X() * (3 * t * t * u) +
              anchor1X() * (t * t * t),
          anchor0Y() * (u * u * u) + control0Y() * (3 * t * u * u) + control1Y() * (3 * t * t * u) +
              anchor1Y() * (t * t * t)};
}

// Both halves use the same point m, so they join without a gap. At t = 0.5 the first half's
// controls are the midpoint of a0 and c0, then a0/4 + c0/2 + c1/4.
std::pair<Cubic, Cubic> Cubic::split(double t) const {
  const double u = 1 - t;
  const Point m = pointOnCurve(t);
  const Point a0 = anchor0(), c0 = control0(), c1 = control1(), a1 = anchor1();
  const Cubic first = fromPoints(a0, a0 * u + c0 * t, a0 * (u * u) + c0 * (2 * u * t) + c1 * (t * t), m);
  const Cubic second = fromPoints(m, c0 * (u * u) + c1 * (2 * u * t) + a1 * (t * t), c1 * u + a1 * t, a1);
  return {first, second};
}

Cubic Cubic::reverse() const { return fromPoints(anchor1(), control1(), control0(), anchor0()); }

Cubic Cubic::transformed(const PointTransformer& f) const {
  MutableCubic copy(*this);
  copy.transform(f);
  return copy;
}

std::array<double, 4> Cubic::calculateBounds() const {
  if (zeroLength()) return {anchor0X(), anchor0Y(), anchor0X(), anchor0Y()};
  const double xs[] = {anchor0X(), control0X(), control1X(), anchor1X()};
  const double ys[] = {anchor0Y(), control0Y(), control1Y(), anchor1Y()};
  // The box can be larger than the curve: anchors at y 0 with both controls at y 1 give a maximum
  // of 1, though the curve only reaches 0.75.
  return {*std::min_element(xs, xs + 4), *std::min_element(ys, ys + 4), *std::max_element(xs, xs + 4),
          *std::max_element(ys, ys + 4)};
}

Cubic Cubic::withAnchor1(const Point& p) const {
  Cubic c = *this;
  c.points_[6] = p.x;
  c.points_[7] = p.y;
  return c;
}

void MutableCubic::transform(const PointTransformer& f) {
  for (int i = 0; i < 8; i += 2) transformOnePoint(f, i);
}

// `index` is the slot of an x, hence even. Both coordinates are read before either is written,
// because `f` needs the old pair.
void MutableCubic::transformOnePoint(const PointTransformer& f, int index) {
  const Point p = f(points_[index], points_[index + 1]);
  points_[index] = p.x;
  points_[index + 1] = p.y;
}

}  // namespace quorvex::ui::shapes
