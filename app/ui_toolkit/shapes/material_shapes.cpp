/*
 * Expands short vertex templates around a centre into closed polygons and keeps the finished
 * shapes. customPolygon repeats a template through doRepeat, flattens the points and hands them to
 * RoundedPolygon, while two of the cookies turn a generated star about the origin. These results
 * are then normalized, since their vertices may lie outside the unit square. Each accessor holds
 * its shape in a function-local static, so concurrent first calls build it once.
 */
#include "app/ui_toolkit/shapes/material_shapes.h"

#include <cmath>
#include <numbers>

namespace quorvex::ui::shapes {

std::vector<PointNRound> MaterialShapes::doRepeat(const std::vector<PointNRound>& points, int reps, bool mirroring) {
  const Point center(0.5, 0.5);
  const std::size_t n = points.size();
  std::vector<PointNRound> out;
  if (n == 0 || reps <= 0) return out;
  if (!mirroring) {
    for (std::size_t k = 0; k < n * static_cast<std::size_t>(reps); ++k) {
      // k / n counts whole turns: with 2 points and 6 reps, k = 5 takes point 1 and turns it by 2
      // * 60 = 120 degrees.
      const PointNRound& p = points[k % n];
      out.push_back({p.o.rotate(static_cast<double>(k / n) * 360.0 / reps), p.r});
    }
    return out;
  }
  std::vector<double> angles, distances;
  for (const PointNRound& p : points) {
    const Point d = p.o - center;
    angles.push_back(std::atan2(d.y, d.x));
    distances.push_back(d.getDistance());
  }
  const int sections = 2 * reps;
  const double s = 2 * std::numbers::pi / sections;
  // Odd sections mirror the template and run it backwards, so the outline keeps one direction.
  // With 4 reps s is 45 degrees: template angles -90 and -69 give -21 in section 1, and section 2
  // starts at 0.
  for (int k = 0; k < sections; ++k) {
    const bool even = k % 2 == 0;
    for (std::size_t j = 0; j < n; ++j) {
      const std::size_t i = even ? j : n - 1 - j;
      // Point 0 lies on the mirror line and is already there.
      if (!even && i == 0) continue;
      const double a = even ? k * s + angles[i] : k * s + s - angles[i] + 2 * angles[0];
      out.push_back({center + Point(std::cos(a), std::sin(a)) * distances[i], points[i].r});
    }
  }
  return out;
}

RoundedPolygon MaterialShapes::customPolygon(const std::vector<PointNRound>& points, int reps, bool mirroring) {
  const auto expanded = doRepeat(points, reps, mirroring);
  std::vector<double> vertices;
  std::vector<CornerRounding> roundings;
  // Coordinates go in as x, y pairs with one rounding per pair, which keeps the two list sizes in
  // step for fromVertices.
  for (const PointNRound& p : expanded) {
    vertices.push_back(p.o.x);
    vertices.push_back(p.o.y);
    roundings.push_back(p.r);
  }
  return RoundedPolygon::fromVertices(vertices,
                                      {.perVertexRounding = std::move(roundings), .centerX = 0.5, .centerY = 0.5});
}

PointTransformer MaterialShapes::rotated(double radians) {
  const double c = std::cos(radians), s = std::sin(radians);
  return [c, s](double x, double y) { return Point(x * c - y * s, x * s + y * c); };
}

const RoundedPolygon& MaterialShapes::circle() {
  static const RoundedPolygon shape = RoundedPolygon::circle();
  return shape;
}

const RoundedPolygon& MaterialShapes::cookie6Sided() {
  static const RoundedPolygon shape =
      customPolygon({{{0.723, 0.884}, {0.394, 0}}, {{0.5, 1.099}, {0.398, 0}}}, 6).normalized();
  return shape;
}

const RoundedPolygon& MaterialShapes::cookie9Sided() {
  // The star's first outer vertex lies at angle 0, so the quarter turn takes it from (1, 0) to (0,
  // -1).
  static const RoundedPolygon shape =
      RoundedPolygon::star(9).transformed(rotated(-std::numbers::pi / 2)).normalized();
  return shape;
}

const RoundedPolygon& MaterialShapes::cookie12Sided() {
  static const RoundedPolygon shape =
      RoundedPolygon::star(12).transformed(rotated(-std::numbers::pi / 2)).normalized();
  return shape;
}

const RoundedPolygon& MaterialShapes::clover4Leaf() {
  static const RoundedPolygon shape =
      customPolygon({{{0.5, 0.074}, {0, 0}}, {{0.725, -0.099}, {0.476, 0}}}, 4, true).normalized();
  return shape;
}

}  // namespace quorvex::ui::shapes
