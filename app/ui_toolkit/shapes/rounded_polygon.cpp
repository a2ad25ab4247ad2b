/*
 * Builds closed outlines of cubics from vertices with rounded, optionally smoothed corners.
 * fromVertices first asks each RoundedCorner how much of its sides it wants, then shares out sides
 * that are too short, and only then has the corners produce cubics, which it stores as alternating
 * corner and edge features. The RoundedPolygon constructor flattens the features into one gapless
 * chain through initCubics. Transforming works on the features and rebuilds that chain, so the two
 * stay consistent.
 */
#include "app/ui_toolkit/shapes/rounded_polygon.h"

#include "app/ui_toolkit/shapes/utils.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <stdexcept>

namespace quorvex::ui::shapes {
namespace {

// Finds the point on the line q0 + t * e0 that also lies on the line through q1 along e1. den is
// zero for parallel directions. For q0 (0, 0), e0 (1, 0), q1 (2, -1), e1 (0, 1), den is -1 and num
// is -2, giving (2, 0).
std::optional<Point> lineIntersection(const Point& q0, const Point& e0, const Point& q1, const Point& e1) {
  const Point r = e1.rotate90();
  const double den = e0.dotProduct(r);
  if (std::abs(den) < kDistanceEpsilon) return std::nullopt;
  const double num = (q1 - q0).dotProduct(r);
  // Nearly parallel relative to the distance between the lines.
  if (std::abs(den) < kDistanceEpsilon * std::abs(num)) return std::nullopt;
  return q0 + e0 * (num / den);
}

// One vertex while its polygon is built: how far the rounding would cut into
// each side, and the corner's cubics once the sides say how far it may.
class RoundedCorner {
 public:
  RoundedCorner(Point p0, Point p1, Point p2, CornerRounding rounding) : p0_(p0), p1_(p1), p2_(p2) {
    const Point a = p0 - p1;
    const Point b = p2 - p1;
    const double la = a.getDistance();
    const double lb = b.getDistance();
    // If the vertex coincides with a neighbour, the fields stay zero and getCubics yields a sharp
    // corner.
    if (la > 0 && lb > 0) {
      d1_ = a / la;
      d2_ = b / lb;
      cornerRadius_ = rounding.radius;
      smoothing_ = rounding.smoothing;
      cosAngle_ = d1_.dotProduct(d2_);
      sinAngle_ = std::sqrt(1 - cosAngle_ * cosAngle_);
      // The distance from the vertex to where the circle touches a side, r / tan(angle / 2): r for
      // a right angle, about 1.73 r for 60 degrees. Nearly straight or folded corners have a tiny
      // sine and get no cut. A NaN sine from rounding also fails the comparison.
      expectedRoundCut_ = sinAngle_ > 1e-3 ? cornerRadius_ * (cosAngle_ + 1) / sinAngle_ : 0;
    }
  }

  double expectedRoundCut() const { return expectedRoundCut_; }
  double expectedCut() const { return (1 + smoothing_) * expectedRoundCut_; }

  // The two limits may differ, one for each side. The circle uses the smaller so that it touches
  // both sides equally far from the vertex, while smoothing is worked out per side.
  std::vector<Cubic> getCubics(double allowedCut0, double allowedCut1) {
    const double allowedCut = std::min(allowedCut0, allowedCut1);
    if (expectedRoundCut_ < kDistanceEpsilon || allowedCut < kDistanceEpsilon || cornerRadius_ < kDistanceEpsilon) {
      // A single zero-length cubic marks the sharp corner. It gives the neighbouring edges their
      // anchors, and initCubics can drop it later.
      center_ = p1_;
      return {Cubic::straightLine(p1_.x, p1_.y, p1_.x, p1_.y)};
    }
    const double actualRoundCut = std::min(allowedCut, expectedRoundCut_);
    const double s0 = actualSmoothing(allowedCut0);
    const double s1 = actualSmoothing(allowedCut1);
    // Radius shrinks in proportion to the cut, which keeps the circle tangent to both sides:
    // radius 0.5 with a wanted cut of 0.5 and 0.3 allowed becomes 0.3.
    const double actualR = cornerRadius_ * actualRoundCut / expectedRoundCut_;
    const double centerDistance = std::sqrt(actualR * actualR + actualRoundCut * actualRoundCut);
    // The centre lies on the bisector, at the hypotenuse of radius and cut. It must be set before
    // flankingCurve runs, which reads center_.
    center_ = p1_ + ((d1_ + d2_) / 2).getDirection() * centerDistance;
    const Point i0 = p1_ + d1_ * actualRoundCut;
    const Point i2 = p1_ + d2_ * actualRoundCut;
    const Cubic flank0 = flankingCurve(p0_, i0, i2, actualRoundCut, s0, actualR);
    // Built from the far side towards the arc like the first flank, then reversed so that the
    // three cubics run in order from p0_ to p2_.
    const Cubic flank2 = flankingCurve(p2_, i2, i0, actualRoundCut, s1, actualR).reverse();
    return {flank0,
            Cubic::circularArc(center_.x, center_.y, flank0.anchor1X(), flank0.anchor1Y(), flank2.anchor0X(),
                               flank2.anchor0Y()),
            flank2};
  }

 private:
  double actualSmoothing(double allowedCut) const {
    // With smoothing 0 both cuts are equal, so this test catches larger values before the division
    // below could meet a zero divisor. For smoothing 1, cuts 0.28 and 0.56 and 0.42 allowed, the
    // result is 0.5.
    if (allowedCut > expectedCut()) return smoothing_;
    if (allowedCut > expectedRoundCut_)
      return smoothing_ * (allowedCut - expectedRoundCut_) / (expectedCut() - expectedRoundCut_);
    return 0;
  }

  Cubic flankingCurve(Point sideStart, Point circlePoint, Point otherCirclePoint, double actualRoundCut,
                      double smoothing, double actualR) const {
    const Point sideDirection = (sideStart - p1_).getDirection();
    const Point curveStart = p1_ + sideDirection * actualRoundCut * (1 + smoothing);
    // Smoothing moves the flank's end along the circle. At 0 it stays on circlePoint and the flank
    // has no length; towards 1 it nears the middle of the arc, leaving less circle between the
    // flanks.
    const Point p = interpolate(circlePoint, (circlePoint + otherCirclePoint) / 2, smoothing);
    const Point curveEnd = center_ + directionVector(p.x - center_.x, p.y - center_.y) * actualR;
    const Point tangent = (curveEnd - center_).rotate90();
    // Placing the control point where the circle's tangent meets the side makes the flank join the
    // arc without a kink. With smoothing 0 the tangent is parallel to the side, there is no
    // intersection, and circlePoint is used.
    const Point anchorEnd = lineIntersection(sideStart, sideDirection, curveEnd, tangent).value_or(circlePoint);
    // Two thirds of the way to anchorEnd and so still on the side's line, which makes the curve
    // leave the edge straight.
    const Point anchorStart = (curveStart + anchorEnd * 2) / 3;
    return Cubic::fromPoints(curveStart, anchorStart, anchorEnd, curveEnd);
  }

  Point p0_, p1_, p2_;
  Point d1_, d2_;
  double cornerRadius_ = 0;
  double smoothing_ = 0;
  double cosAngle_ = 0;
  double sinAngle_ = 0;
  double expectedRoundCut_ = 0;
  Point center_;
};

std::vector<double> starVerticesFromNumVerts(int numPoints, double radius, double innerRadius) {
  std::vector<double> out;
  out.reserve(static_cast<std::size_t>(numPoints) * 4);
  // Inner vertices sit half a step after the outer ones: 9 points put outer vertices at 0, 40, 80
  // degrees and inner ones at 20, 60, 100.
  for (int i = 0; i < numPoints; ++i) {
    const double outer = 2.0 * i * std::numbers::pi / numPoints;
    const double inner = (2.0 * i + 1) * std::numbers::pi / numPoints;
    out.push_back(radius * std::cos(outer));
    out.push_back(radius * std::sin(outer));
    out.push_back(innerRadius * std::cos(inner));
    out.push_back(innerRadius * std::sin(inner));
  }
  return out;
}

}  // namespace

RoundedPolygon::RoundedPolygon(std::vector<FeaturePtr> features, Point center)
    : features_(std::move(features)), center_(center) {
  // Needs features_ and center_ already set, as the centre serves as the fallback outline.
  initCubics();
}

RoundedPolygon RoundedPolygon::fromVertices(const std::vector<double>& vertices, const VertexOptions& options) {
  if (vertices.size() < 6) throw std::invalid_argument("Polygons must have at least 3 vertices.");
  if (vertices.size() % 2 == 1) throw std::invalid_argument("The vertices array should have even size.");
  const std::size_t n = vertices.size() / 2;
  if (options.perVertexRounding && options.perVertexRounding->size() != n)
    throw std::invalid_argument(
        "perVertexRounding list should be either null or the same size as the number of vertices (vertices.size / "
        "2).");
  auto vertex = [&](std::size_t i) { return Point(vertices[2 * i], vertices[2 * i + 1]); };

  std::vector<RoundedCorner> corners;
  corners.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    const CornerRounding r = options.perVertexRounding ? (*options.perVertexRounding)[i] : options.rounding;
    corners.emplace_back(vertex((i + n - 1) % n), vertex(i), vertex((i + 1) % n), r);
  }

  // Per side: (round-cut ratio, smoothing-cut ratio) for sides too short for both corners.
  std::vector<std::pair<double, double>> cutAdjusts(n);
  // Entry i describes the side from vertex i to vertex i + 1. Rounding takes priority: smoothing
  // gets only the length that the two round cuts leave over.
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t next = (i + 1) % n;
    const double roundCut = corners[i].expectedRoundCut() + corners[next].expectedRoundCut();
    const double cut = corners[i].expectedCut() + corners[next].expectedCut();
    const Point side = vertex(next) - vertex(i);
    const double sideSize = side.getDistance();
    if (roundCut > sideSize) {
      // A side of 1 with round cuts adding up to 1.25 scales both by 0.8 and leaves no room for
      // smoothing.
      cutAdjusts[i] = {sideSize / roundCut, 0};
    } else if (cut > sideSize) {
      // For the shape made by rectangle, the side is 0.9, roundCut 0.56 and cut 1.12, so smoothing
      // keeps 0.34 / 0.56, about 0.61, and each corner gets 0.45, half the side.
      cutAdjusts[i] = {1, (sideSize - roundCut) / (cut - roundCut)};
    } else {
      cutAdjusts[i] = {1, 1};
    }
  }

  std::vector<std::vector<Cubic>> cornerCubics(n);
  for (std::size_t i = 0; i < n; ++i) {
    double allowed[2];
    for (std::size_t j = 0; j < 2; ++j) {
      // j = 0 picks the side before the vertex and j = 1 the side after it; for vertex 0 of 4
      // these are sides 3 and 0.
      const auto [roundRatio, cutRatio] = cutAdjusts[(i + n - 1 + j) % n];
      allowed[j] = corners[i].expectedRoundCut() * roundRatio +
                   (corners[i].expectedCut() - corners[i].expectedRoundCut()) * cutRatio;
    }
    cornerCubics[i] = corners[i].getCubics(allowed[0], allowed[1]);
  }

  std::vector<FeaturePtr> features;
  features.reserve(2 * n);
  for (std::size_t i = 0; i < n; ++i) {
    const Point prev = vertex((i + n - 1) % n), cur = vertex(i), next = vertex((i + 1) % n);
    const Point a = cur - prev, b = next - cur;
    // The sign of the cross product depends on vertex order. The order used in rectangle gives a
    // positive value at its corners; a vertex on a straight line counts as not convex.
    const bool convex = a.x * b.y - a.y * b.x > 0;
    features.push_back(std::make_shared<CornerFeature>(cornerCubics[i], convex));
    const Cubic& last = cornerCubics[i].back();
    const Cubic& first = cornerCubics[(i + 1) % n].front();
    // The edge joins the two corners' outer anchors. It has zero length when their cuts use up the
    // whole side.
    features.push_back(std::make_shared<EdgeFeature>(
        std::vector<Cubic>{Cubic::straightLine(last.anchor1X(), last.anchor1Y(), first.anchor0X(), first.anchor0Y())}));
  }

  Point center;
  // Both coordinates must be given; with just one, the vertex average replaces both.
  if (options.centerX && options.centerY) {
    center = Point(*options.centerX, *options.centerY);
  } else {
    center = calculateCenter(vertices);
  }
  return fromFeatures(std::move(features), center.x, center.y);
}

RoundedPolygon RoundedPolygon::fromFeatures(std::vector<FeaturePtr> features, std::optional<double> centerX,
                                            std::optional<double> centerY) {
  if (features.size() < 2) throw std::invalid_argument("Polygons must have at least 2 features.");
  // Here a single missing coordinate is filled in on its own, from the average of the cubics'
  // start anchors.
  if (!centerX || !centerY) {
    std::vector<double> anchors;
    for (const FeaturePtr& f : features) {
      for (const Cubic& c : f->cubics()) {
        anchors.push_back(c.anchor0X());
        anchors.push_back(c.anchor0Y());
      }
    }
    const Point average = calculateCenter(anchors);
    if (!centerX) centerX = average.x;
    if (!centerY) centerY = average.y;
  }
  return RoundedPolygon(std::move(features), Point(*centerX, *centerY));
}

RoundedPolygon RoundedPolygon::fromVerticesNum(int numVertices, double radius, double centerX, double centerY,
                                               const CornerRounding& rounding) {
  std::vector<double> vertices;
  // A count of zero or less yields an empty list, which fromVertices rejects.
  for (int i = 0; i < std::max(numVertices, 0); ++i) {
    const Point p = directionVectorFromAngle(std::numbers::pi / numVertices * 2 * i) * radius;
    vertices.push_back(p.x + centerX);
    vertices.push_back(p.y + centerY);
  }
  return fromVertices(vertices, {.rounding = rounding, .centerX = centerX, .centerY = centerY});
}

RoundedPolygon RoundedPolygon::circle() {
  constexpr int n = 10;
  // Dividing by cos(pi / n) puts the middle of each side at distance 0.5 from the centre. Corner
  // circles of radius 0.5 then share that centre, and neighbouring arcs meet at the side middles.
  return fromVerticesNum(n, 0.5 / std::cos(std::numbers::pi / n), 0.5, 0.5, {0.5, 0});
}

RoundedPolygon RoundedPolygon::star(int numPoints) {
  return fromVertices(starVerticesFromNumVerts(numPoints, 1.0, 0.8),
                      {.rounding = {0.5, 0}, .centerX = 0.0, .centerY = 0.0});
}

RoundedPolygon RoundedPolygon::rectangle() {
  const double lo = 0.5 - 0.45, hi = 0.5 + 0.45;
  return fromVertices({hi, hi, lo, hi, lo, lo, hi, lo}, {.rounding = {0.28, 1.0}, .centerX = 0.5, .centerY = 0.5});
}

Point RoundedPolygon::calculateCenter(const std::vector<double>& vertices) {
  double sx = 0, sy = 0;
  for (std::size_t i = 0; i + 1 < vertices.size(); i += 2) {
    sx += vertices[i];
    sy += vertices[i + 1];
  }
  // Needs at least one coordinate pair, since the count is the divisor.
  const double count = static_cast<double>(vertices.size() / 2);
  return {sx / count, sy / count};
}

void RoundedPolygon::initCubics() {
  cubics_.clear();
  std::optional<Cubic> pending;
  std::optional<Cubic> firstKept;
  // Holds back the latest kept cubic in pending, because its end may still be moved over dropped
  // pieces that follow. Tiny cubics before the first kept one are skipped, and the closing step
  // bridges them.
  auto take = [&](const Cubic& c) {
    if (!c.zeroLength()) {
      if (pending) cubics_.push_back(*pending);
      pending = c;
      if (!firstKept) firstKept = c;
    } else if (pending) {
      // The dropped piece's end is kept so that a run of tiny cubics leaves no gap.
      pending = pending->withAnchor1(c.anchor1());
    }
  };

  std::vector<Cubic> tail;
  std::size_t from = 0;
  // A three-cubic first corner is split halfway along its arc, so the outline starts in the middle
  // of the corner. The first flank and the arc's first half wait in tail and are taken last.
  if (!features_.empty() && features_.front()->cubics().size() == 3) {
    const auto& first = features_.front()->cubics();
    const auto [a, b] = first[1].split(0.5);
    take(b);
    take(first[2]);
    tail = {first[0], a};
    from = 1;
  }
  for (std::size_t i = from; i < features_.size(); ++i) {
    for (const Cubic& c : features_[i]->cubics()) take(c);
  }
  for (const Cubic& c : tail) take(c);

  if (pending && firstKept) {
    // The last cubic ends exactly on the first one's start, so rounding or skipped pieces leave no
    // gap.
    cubics_.push_back(pending->withAnchor1(firstKept->anchor0()));
  } else {
    // With no cubic of any length, one point-like cubic at the centre keeps the list from being
    // empty.
    cubics_ = {Cubic(center_.x, center_.y, center_.x, center_.y, center_.x, center_.y, center_.x, center_.y)};
  }
}

std::array<double, 4> RoundedPolygon::calculateBounds() const {
  std::array<double, 4> out{std::numeric_limits<double>::max(), std::numeric_limits<double>::max(),
                            std::numeric_limits<double>::lowest(), std::numeric_limits<double>::lowest()};
  for (const Cubic& c : cubics_) {
    const auto b = c.calculateBounds();
    out[0] = std::min(out[0], b[0]);
    out[1] = std::min(out[1], b[1]);
    out[2] = std::max(out[2], b[2]);
    out[3] = std::max(out[3], b[3]);
  }
  return out;
}

// Scales both axes by the longer side, which keeps proportions, and centres the shorter one:
// bounds of 2 by 1 from the origin end up as 0 to 1 in x and 0.25 to 0.75 in y. The shape needs
// some extent, as side is the divisor.
RoundedPolygon RoundedPolygon::normalized() const {
  const auto b = calculateBounds();
  const double width = b[2] - b[0];
  const double height = b[3] - b[1];
  const double side = std::max(width, height);
  const double offsetX = (side - width) / 2 - b[0];
  const double offsetY = (side - height) / 2 - b[1];
  return transformed([=](double x, double y) { return Point((x + offsetX) / side, (y + offsetY) / side); });
}

// Builds new features and leaves this polygon unchanged; the constructor derives the cubics again,
// including the dropping of tiny ones at the new scale.
RoundedPolygon RoundedPolygon::transformed(const PointTransformer& f) const {
  std::vector<FeaturePtr> features;
  features.reserve(features_.size());
  for (const FeaturePtr& feature : features_) features.push_back(feature->transformed(f));
  return RoundedPolygon(std::move(features), center_.transformed(f));
}

}  // namespace quorvex::ui::shapes
