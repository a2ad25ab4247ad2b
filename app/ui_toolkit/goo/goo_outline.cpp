/*
 * Outlines shapes that melt together, by blending their signed distances (negative inside) with a
 * smooth minimum whose zero line bulges where two shapes come close. Only the joining piece is
 * traced, as a polygon; the pills and boxes stay true rounded paths and are united with it. A row
 * of pills is joined neighbour by neighbour through a neck scanned in columns, a single pair
 * through a bridge scanned by rays from the second shape's centre. Nothing is kept between calls.
 */
#include "app/ui_toolkit/goo/goo_outline.h"

#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

namespace quorvex::ui {
namespace {

double shortestSideOf(const QRectF& r) { return std::min(std::abs(r.width()), std::abs(r.height())); }
double longestSideOf(const QRectF& r) { return std::max(std::abs(r.width()), std::abs(r.height())); }

bool finiteRect(const QRectF& r) {
  return std::isfinite(r.x()) && std::isfinite(r.y()) && std::isfinite(r.width()) && std::isfinite(r.height());
}

QPainterPath roundedBoxPath(const QRectF& r, double radius) {
  QPainterPath path;
  path.setFillRule(Qt::WindingFill);
  if (!finiteRect(r) || !std::isfinite(radius)) return path;
  const double rr = std::clamp(radius, 0.0, shortestSideOf(r) / 2);
  path.addRoundedRect(r.normalized(), rr, rr);
  return path;
}

double crossOf(QPointF a, QPointF b) { return a.x() * b.y() - a.y() * b.x(); }

// A rounded box's field with its numbers worked out once: the neck and the
// bridge probe it thousands of times per outline.
struct FieldBox {
  // Centre, half sizes and corner radius, the radius capped at half the shorter side.
  double cx, cy, hw, hh, r;
  FieldBox(const QRectF& rect, double radius)
      : cx(rect.x() + rect.width() / 2),
        cy(rect.y() + rect.height() / 2),
        hw(std::abs(rect.width()) / 2),
        hh(std::abs(rect.height()) / 2),
        r(std::min(radius, std::min(hw, hh))) {}
  double at(double x, double y) const {
    // The point is folded into one quadrant and measured from the corner arc's centre. For a 100
    // by 40 box with radius 20, a point 60 right of the centre gives qx 30 and qy 0, so 30 - 20 =
    // 10 outside.
    const double qx = std::abs(x - cx) - hw + r;
    const double qy = std::abs(y - cy) - hh + r;
    const double ox = std::max(qx, 0.0), oy = std::max(qy, 0.0);
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0) - r;
  }
  double at(QPointF p) const { return at(p.x(), p.y()); }
};

FieldBox pillBox(const QRectF& rect) { return FieldBox(rect, shortestSideOf(rect) / 2); }

}  // namespace

namespace goo {

double roundedDistance(const QRectF& r, QPointF p, double radius) { return FieldBox(r, radius).at(p); }

double pillDistance(const QRectF& r, QPointF p) { return pillBox(r).at(p); }

// Differs from the plain minimum only where `a` and `b` are less than `k` apart, and most where
// they are equal, by k / 4: with `k` 8, a point 2 away from both shapes lands exactly on the
// outline. `k` must not be zero.
double smoothMin(double a, double b, double k) {
  const double h = std::clamp(0.5 + 0.5 * (b - a) / k, 0.0, 1.0);
  return b + (a - b) * h - k * h * (1 - h);
}

QPainterPath pillPath(const QRectF& r) { return roundedBoxPath(r, shortestSideOf(r) / 2); }

std::optional<QPainterPath> neck(const QRectF& a, const QRectF& b, double k) {
  if (!finiteRect(a) || !finiteRect(b) || !std::isfinite(k)) return std::nullopt;
  const double x0 = a.right() - shortestSideOf(a) / 2;
  const double x1 = b.left() + shortestSideOf(b) / 2;
  // The comparisons are negated so that NaN is refused too. A gap below `k` bulges the ends but
  // need not join them: for level pills with `k` 8, a gap of 6 gives 3 - 2 = 1 in the middle,
  // still outside, and only a gap under 4 closes.
  if (!(k > 0) || !(x0 < x1) || !(b.left() - a.right() < k)) return std::nullopt;

  const double ay = a.center().y(), by = b.center().y();
  const FieldBox pa = pillBox(a), pb = pillBox(b);
  const auto axis = [&](double x) { return ay + (by - ay) * (x - x0) / (x1 - x0); };
  const auto field = [&](QPointF p) { return smoothMin(pa.at(p), pb.at(p), k); };
  // Where this is false the blend equals the nearer pill's own distance, so the pill's path
  // already draws that edge.
  const auto bulges = [&](QPointF p) { return std::abs(pa.at(p) - pb.at(p)) < k; };
  const double reach = std::max(std::abs(a.height()), std::abs(b.height())) / 2 + k;

  // Halves the way from the axis outward, up for `s` -1 and down for +1. The axis point must be
  // inside, which the loop below checks before calling.
  const auto edge = [&](double x, double s) {
    double in = 0, out = reach;
    for (int i = 0; i < 16; ++i) {
      const double mid = (in + out) / 2;
      if (field(QPointF(x, axis(x) + s * mid)) >= 0) {
        out = mid;
      } else {
        in = mid;
      }
    }
    return axis(x) + s * (in + out) / 2;
  };
  // Finds where the axis crosses the outline, between an inside and an outside x, which may lie in
  // either order.
  const auto tip = [&](double xIn, double xOut) {
    for (int i = 0; i < 16; ++i) {
      const double mid = (xIn + xOut) / 2;
      if (field(QPointF(mid, axis(mid))) >= 0) {
        xOut = mid;
      } else {
        xIn = mid;
      }
    }
    const double m = (xIn + xOut) / 2;
    return QPointF(m, axis(m));
  };

  const int columns = std::clamp(static_cast<int>(std::ceil((x1 - x0) / 0.5)), 2, kMaxNeckColumns);
  QPainterPath path;
  QPolygonF upper, lower;
  // Goes out along the upper edge and back along the lower one. Tips are stored in `upper` alone,
  // so the two lists may differ in length.
  const auto closeRun = [&] {
    if (upper.isEmpty()) return;
    QPolygonF polygon = upper;
    for (qsizetype i = lower.size() - 1; i >= 0; --i) polygon << lower[i];
    polygon << polygon.front();
    path.addPolygon(polygon);
    path.closeSubpath();
    upper.clear();
    lower.clear();
  };
  bool hasPrev = false, prevInside = false;
  double prevX = x0;
  for (int i = 0; i <= columns; ++i) {
    const double x = x0 + i * (x1 - x0) / columns;
    const bool inside = field(QPointF(x, axis(x))) < 0;
    bool belongs = false;
    QPointF top, bottom;
    if (inside) {
      top = QPointF(x, edge(x, -1));
      bottom = QPointF(x, edge(x, +1));
      belongs = bulges(top) || bulges(bottom);
    }
    if (belongs) {
      // If the column before was outside, the run begins in a point. If it was inside but not
      // bulging, the run begins with a straight cut within the pill.
      if (upper.isEmpty() && hasPrev && !prevInside) upper << tip(x, prevX);
      upper << top;
      lower << bottom;
    } else if (!upper.isEmpty()) {
      if (!inside) upper << tip(prevX, x);
      closeRun();
    }
    hasPrev = true;
    prevInside = inside;
    prevX = x;
  }
  closeRun();
  if (path.isEmpty()) return std::nullopt;
  return path;
}

std::optional<QPainterPath> bridge(const QRectF& a, const QRectF& b, int rays, double radius, double k,
                                   double tolerance) {
  // `rays` should be a multiple of 4, as 64 and 128 are: the coarse pass casts every fourth ray,
  // and the last span has to end on ray 0 again.
  if (!finiteRect(a) || !finiteRect(b) || !std::isfinite(k) || !std::isfinite(radius) || rays < 4) return std::nullopt;
  if (!(k > 0) || !(b.left() < b.right() && b.top() < b.bottom())) return std::nullopt;
  const int n = rays;
  const QPointF c = b.center();
  const double limit = longestSideOf(b) / 2 + longestSideOf(a) + k;
  // At least 0.5 px per step; longer steps only where the reach is huge.
  const double minStep = std::max(0.5, limit / kMaxMarchSteps);
  const FieldBox boxA(a, radius), pillB = pillBox(b);
  const auto fA = [&](QPointF p) { return boxA.at(p); };
  const auto merged = [&](QPointF p) { return smoothMin(fA(p), pillB.at(p), k); };

  // Steps outward by the distance the field still allows, but never less than `minStep`, so it
  // cannot stall near the edge. It starts inside `b`, so there is always an inside point to fall
  // back on.
  const auto march = [&](QPointF d) {
    double t = 0, tPrev = 0;
    for (;;) {
      if (t >= limit) return c + d * tPrev;
      const QPointF p = c + d * t;
      const double depthA = fA(p);
      if (depthA < -k) return p;  // sank deep into A
      const double m = smoothMin(depthA, pillB.at(p), k);
      if (m >= 0) break;
      const double step = std::max(std::min(-m, depthA + k), minStep);
      tPrev = t;
      t += step;
    }
    // Four halvings narrow a step of 0.5 to about 0.03; the inside end is returned.
    double in = tPrev, out = t;
    for (int i = 0; i < 4; ++i) {
      const double mid = (in + out) / 2;
      if (merged(c + d * mid) >= 0) {
        out = mid;
      } else {
        in = mid;
      }
    }
    return c + d * in;
  };

  // An empty end marks a ray that was skipped; its depth is then copied from a neighbour.
  std::vector<std::optional<QPointF>> ends(static_cast<std::size_t>(n));
  std::vector<double> depth(static_cast<std::size_t>(n), 0.0);
  const auto at = [n](int i) { return static_cast<std::size_t>(((i % n) + n) % n); };
  const auto cast = [&](int i) {
    const double angle = 2 * std::numbers::pi * (i % n) / n;
    const QPointF e = march(QPointF(std::cos(angle), std::sin(angle)));
    ends[at(i)] = e;
    depth[at(i)] = fA(e);
  };
  // Sorts a ray by how far its end is from `a`: with `k` 8, -10 is deep, 3 is flowing and 12 is
  // clear.
  const auto classOf = [k](double d) { return d < -k ? Reach::deep : (d < k ? Reach::flowing : Reach::clear); };
  const auto fill = [&](int i0, int i1) {
    for (int j = i0 + 1; j < i1; ++j)
      if (!ends[at(j)]) depth[at(j)] = depth[at(i0)];
  };
  // Skips the rays between two that are both deep or both clear. Otherwise it casts the middle one
  // and stops if that lies close enough to the chord, or else refines both halves. Both end rays
  // must have been cast already.
  std::function<void(int, int)> refine = [&](int i0, int i1) {
    if (i1 - i0 < 2) return;
    const Reach c0 = classOf(depth[at(i0)]);
    const Reach c1 = classOf(depth[at(i1)]);
    if (c0 == c1 && c0 != Reach::flowing) {
      fill(i0, i1);
      return;
    }
    const int m = (i0 + i1) / 2;
    cast(m);
    if (c0 == c1 && classOf(depth[at(m)]) == c0 && offChord(*ends[at(i0)], *ends[at(i1)], *ends[at(m)]) <= tolerance) {
      fill(i0, i1);
      return;
    }
    refine(i0, m);
    refine(m, i1);
  };
  // All coarse rays come first, because each span reads the ray at its far end.
  for (int i = 0; i < n; i += 4) cast(i);
  for (int i = 0; i < n; i += 4) refine(i, i + 4);

  const auto touches = [&](int i) { return depth[at(i)] < k; };
  const auto isDeep = [&](int i) { return depth[at(i)] < -k; };
  int firstOff = -1;
  for (int i = 0; i < n; ++i) {
    if (!touches(i)) {
      firstOff = i;
      break;
    }
  }
  bool any = false;
  for (int i = 0; i < n && !any; ++i) any = touches(i);
  if (!any) return std::nullopt;

  QPainterPath path;
  std::vector<int> run;
  // Makes a fan from the centre through the run's ends and back. Deep rays between deep neighbours
  // are dropped, since `a` covers that area anyway.
  const auto closeRun = [&] {
    if (run.size() >= 2) {
      std::vector<QPointF> points;
      for (std::size_t j = 0; j < run.size(); ++j) {
        const int g = run[j];
        if (!ends[at(g)]) continue;
        const bool inner = j > 0 && j + 1 < run.size();
        if (inner && isDeep(g) && isDeep(run[j - 1]) && isDeep(run[j + 1])) continue;
        points.push_back(*ends[at(g)]);
      }
      QPolygonF polygon;
      polygon << c;
      for (const QPointF& p : douglasPeucker(points, tolerance)) polygon << p;
      polygon << c;
      path.addPolygon(polygon);
      path.closeSubpath();
    }
    run.clear();
  };
  // Starting on a ray that does not touch keeps a run that passes ray 0 in one piece.
  const int s = firstOff < 0 ? 0 : firstOff;
  // The first ray is visited twice: the second visit closes the last run or, where all rays touch,
  // completes the ring.
  for (int i = 0; i <= n; ++i) {
    const int g = (s + i) % n;
    if (touches(g)) {
      run.push_back(g);
    } else {
      closeRun();
    }
  }
  closeRun();
  return path;
}

std::vector<QPointF> douglasPeucker(const std::vector<QPointF>& points, double tolerance) {
  if (points.size() < 3) return points;
  std::vector<bool> keep(points.size(), false);
  keep.front() = keep.back() = true;
  // Keeps the point farthest from the chord if it is off by more than the tolerance, then does the
  // same on either side of it.
  std::function<void(std::size_t, std::size_t)> split = [&](std::size_t i0, std::size_t i1) {
    double best = 0;
    std::size_t index = 0;
    for (std::size_t j = i0 + 1; j < i1; ++j) {
      const double d = offChord(points[i0], points[i1], points[j]);
      if (d > best) {
        best = d;
        index = j;
      }
    }
    if (index && best > tolerance) {
      keep[index] = true;
      split(i0, index);
      split(index, i1);
    }
  };
  split(0, points.size() - 1);
  std::vector<QPointF> out;
  for (std::size_t i = 0; i < points.size(); ++i)
    if (keep[i]) out.push_back(points[i]);
  return out;
}

double offChord(QPointF a, QPointF b, QPointF p) {
  const QPointF ab = b - a;
  const double len = std::hypot(ab.x(), ab.y());
  // With both ends on the same point, as in a full ring of rays, there is no chord, and the plain
  // distance is used instead.
  if (len != 0) return std::abs(crossOf(p - a, ab)) / len;
  const QPointF ap = p - a;
  return std::hypot(ap.x(), ap.y());
}

}  // namespace goo

QPainterPath gooOutline(const std::vector<QRectF>& rects, const std::vector<double>& smoothing) {
  QPainterPath outline;
  // Under the winding rule overlapping pills stay filled; the default odd-even rule would leave
  // holes.
  outline.setFillRule(Qt::WindingFill);
  for (const QRectF& r : rects) outline.addPath(goo::pillPath(r));
  for (std::size_t j = 1; j < rects.size(); ++j) {
    // A missing entry counts as 0, which neck() refuses, so that pair stays unjoined.
    const double k = j - 1 < smoothing.size() ? smoothing[j - 1] : 0.0;
    if (const auto n = goo::neck(rects[j - 1], rects[j], k)) outline = outline.united(*n);
  }
  return outline;
}

double gooPairDepth(const QRectF& a, const QRectF& b, double radius, double k) {
  const QPointF corners[] = {b.topLeft(), b.topRight(), b.bottomLeft(), b.bottomRight()};
  double farthest = goo::roundedDistance(a, corners[0], radius);
  for (const QPointF& p : corners) {
    const double d = goo::roundedDistance(a, p, radius);
    // NaN wins, so that a non-finite pair never counts as swallowed.
    if (d > farthest || std::isnan(d)) farthest = d;
  }
  // Zero or more means even the farthest corner of `b` is at least `k` inside `a`: a farthest
  // distance of -12 with `k` 8 gives 4.
  return -farthest - k;
}

QPainterPath gooPairOutline(const QRectF& a, const QRectF& b, bool coarse, double radius, double k) {
  QPainterPath shapeA = roundedBoxPath(a, radius);
  const QPainterPath shapeB = goo::pillPath(b);
  // A swallowed shape adds nothing to the outline, so the other is returned alone and no rays are
  // cast.
  if (gooPairDepth(a, b, radius, k) >= 0) return shapeA;
  if (gooPairDepth(b, a, shortestSideOf(b) / 2, k) >= 0) return shapeB;
  const auto fan = goo::bridge(a, b, coarse ? 64 : 128, radius, k, coarse ? 0.15 : 0.05);
  if (fan) {
    shapeA.addPath(shapeB);
    return shapeA.united(*fan);
  }
  return shapeA.united(shapeB);
}

}  // namespace quorvex::ui
