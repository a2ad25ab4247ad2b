// A 2-D point (or vector) of the shape library: plain doubles in an abstract
// shape space whose catalogue shapes live in the unit square.
#pragma once

#include <functional>

namespace quorvex::ui::shapes {

struct Point;

// Maps (x, y) to (x', y'); polygons, cubics and points are moved through one.
using PointTransformer = std::function<Point(double x, double y)>;

struct Point {
  double x = 0;
  double y = 0;

  constexpr Point() = default;
  constexpr Point(double px, double py) : x(px), y(py) {}

  Point operator-(const Point& o) const { return {x - o.x, y - o.y}; }
  Point operator+(const Point& o) const { return {x + o.x, y + o.y}; }
  Point operator*(double factor) const { return {x * factor, y * factor}; }
  Point operator/(double divisor) const { return {x / divisor, y / divisor}; }
  Point operator-() const { return {-x, -y}; }

  double getDistance() const;
  double dotProduct(const Point& o) const { return x * o.x + y * o.y; }
  // The point divided by its length; undefined for (0, 0).
  Point getDirection() const;
  Point rotate90() const { return {-y, x}; }
  // Rotation by `degrees` about (0.5, 0.5), the centre of the unit square.
  Point rotate(double degrees) const;
  Point transformed(const PointTransformer& f) const { return f(x, y); }

  bool operator==(const Point&) const = default;
};

}  // namespace quorvex::ui::shapes
