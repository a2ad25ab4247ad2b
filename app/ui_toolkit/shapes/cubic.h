// One cubic Bézier segment as eight doubles: anchor0, control0, control1,
// anchor1 (x then y each). Outlines of the shape library are closed chains
// of these.
#pragma once

#include "app/ui_toolkit/shapes/point.h"

#include <array>
#include <span>
#include <utility>
#include <vector>

namespace quorvex::ui::shapes {

class Cubic {
 public:
  Cubic() = default;
  Cubic(double anchor0X, double anchor0Y, double control0X, double control0Y, double control1X, double control1Y,
        double anchor1X, double anchor1Y)
      : points_{anchor0X, anchor0Y, control0X, control0Y, control1X, control1Y, anchor1X, anchor1Y} {}
  explicit Cubic(const std::array<double, 8>& points) : points_(points) {}
  // Throws std::invalid_argument unless `points` holds exactly eight numbers.
  explicit Cubic(std::span<const double> points);

  static Cubic fromPoints(const Point& anchor0, const Point& control0, const Point& control1, const Point& anchor1);
  // Controls at 1/3 and 2/3 of the way; equal ends give a zero-length cubic.
  static Cubic straightLine(double x0, double y0, double x1, double y1);
  // Approximates the circular arc about the centre from (x0, y0) to (x1, y1).
  static Cubic circularArc(double centerX, double centerY, double x0, double y0, double x1, double y1);

  double anchor0X() const { return points_[0]; }
  double anchor0Y() const { return points_[1]; }
  double control0X() const { return points_[2]; }
  double control0Y() const { return points_[3]; }
  double control1X() const { return points_[4]; }
  double control1Y() const { return points_[5]; }
  double anchor1X() const { return points_[6]; }
  double anchor1Y() const { return points_[7]; }
  Point anchor0() const { return {points_[0], points_[1]}; }
  Point control0() const { return {points_[2], points_[3]}; }
  Point control1() const { return {points_[4], points_[5]}; }
  Point anchor1() const { return {points_[6], points_[7]}; }
  const std::array<double, 8>& points() const { return points_; }

  // Anchors within the distance tolerance of each other; controls ignored.
  bool zeroLength() const;
  Point pointOnCurve(double t) const;
  std::pair<Cubic, Cubic> split(double t) const;
  Cubic reverse() const;
  Cubic transformed(const PointTransformer& f) const;
  // minX, minY, maxX, maxY of the control polygon (contains the curve).
  std::array<double, 4> calculateBounds() const;

  // A copy with anchor1 moved (used when stitching outlines).
  Cubic withAnchor1(const Point& p) const;

  bool operator==(const Cubic&) const = default;

 protected:
  std::array<double, 8> points_{};
};

// The cubic that `Cubic::transformed` rewrites in place, once.
class MutableCubic : public Cubic {
 public:
  using Cubic::Cubic;
  explicit MutableCubic(const Cubic& c) : Cubic(c) {}
  void transform(const PointTransformer& f);

 private:
  void transformOnePoint(const PointTransformer& f, int index);
};

}  // namespace quorvex::ui::shapes
