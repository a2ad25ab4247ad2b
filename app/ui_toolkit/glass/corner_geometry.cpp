/*
 * Turns pane outlines into flat arrays of doubles. For corners, one octant fit per half-extent is
 * packed into 12 numbers, and four such groups make a pane. For an arbitrary path, the outline is
 * flattened to polylines, each is walked by arc length, and every short chord writes its distance
 * on the rays it crosses. The functions at the end hand out shared zero-filled arrays.
 */
#include "app/ui_toolkit/glass/corner_geometry.h"

#include <QLineF>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <vector>

namespace quorvex::ui {

CornerCurve cornerCurve(double halfWidth, double halfHeight, double radius) {
  const SuperellipseOctant w = superellipseOctant(halfWidth, radius);
  const SuperellipseOctant h = superellipseOctant(halfHeight, radius);
  return {w.n,          w.joint.x(),  w.joint.y(),  w.radius,     h.n,          h.joint.x(),
          h.joint.y(),  h.radius,     w.center.x(), w.center.y(), h.center.x(), h.center.y()};
}

CornerCurves liquidGlassCornerCurves(QSizeF size, const CornerRadii& radii) {
  const double hw = size.width() / 2, hh = size.height() / 2;
  CornerCurves out{};
  const double rs[4] = {radii.topLeft, radii.topRight, radii.bottomRight, radii.bottomLeft};
  for (int i = 0; i < 4; ++i) {
    const CornerCurve c = cornerCurve(hw, hh, rs[i]);
    // Corner i fills entries 12i to 12i + 11, so the bottom-right one (i = 2) starts at 24.
    std::copy(c.begin(), c.end(), out.begin() + i * 12);
  }
  return out;
}

GlassProfile liquidGlassProfile(const QPainterPath& path, QPointF centre) {
  GlassProfile out{};
  const QRectF bounds = path.boundingRect();
  if (!std::isfinite(bounds.left()) || !std::isfinite(bounds.top()) || !std::isfinite(bounds.width()) ||
      !std::isfinite(bounds.height()) || !std::isfinite(centre.x()) || !std::isfinite(centre.y()))
    return out;
  // This is 2π/64, the angle between neighbouring rays.
  constexpr double kStep = 0.09817477042468103;
  // One contour at a time, flattened finely enough that chords stay within
  // a few thousandths of a pixel of the curve at the sizes panes have.
  std::vector<std::vector<QPointF>> contours;
  for (int i = 0; i < path.elementCount(); ++i) {
    const QPainterPath::Element e = path.elementAt(i);
    if (e.isMoveTo()) {
      contours.push_back({QPointF(e.x, e.y)});
    } else if (e.isLineTo()) {
      // A line with no move before it starts at the origin, which also gives the contour a first
      // point for later back() calls.
      if (contours.empty()) contours.push_back({QPointF(0, 0)});
      contours.back().push_back(QPointF(e.x, e.y));
    } else if (e.isCurveTo() && i + 2 < path.elementCount()) {
      if (contours.empty()) contours.push_back({QPointF(0, 0)});
      const QPointF p0 = contours.back().back(), c1(e.x, e.y);
      const QPointF c2(path.elementAt(i + 1).x, path.elementAt(i + 1).y), p3(path.elementAt(i + 2).x, path.elementAt(i + 2).y);
      const double hull = QLineF(p0, c1).length() + QLineF(c1, c2).length() + QLineF(c2, p3).length();
      // The control polygon is at least as long as the curve, so half its length bounds the mean
      // step to about two units until the cap: a hull of 100 takes 50 steps, one of 6 the minimum
      // of 8.
      const int steps = std::clamp(static_cast<int>(std::ceil(hull / 2)), 8, 256);
      for (int k = 1; k <= steps; ++k) {
        const double t = static_cast<double>(k) / steps, u = 1 - t;
        contours.back().push_back(p0 * (u * u * u) + c1 * (3 * u * u * t) + c2 * (3 * u * t * t) + p3 * (t * t * t));
      }
      // A cubic takes three path elements; the loop's own increment passes the third.
      i += 2;
    }
  }
  for (const std::vector<QPointF>& poly : contours) {
    if (poly.size() < 2) continue;
    std::vector<double> along(poly.size(), 0.0);
    for (std::size_t k = 1; k < poly.size(); ++k) along[k] = along[k - 1] + QLineF(poly[k - 1], poly[k]).length();
    const double length = along.back();
    if (!(length > 0) || !std::isfinite(length)) continue;
    const int count = std::min(kProfileMaxSamples, std::max(256, static_cast<int>(std::ceil(length))));
    std::size_t seg = 1;
    // Successive calls must not pass a smaller s, because seg only moves forward; each contour
    // starts with a fresh seg.
    const auto sampleAt = [&](double s) {
      while (seg + 1 < poly.size() && along[seg] < s) ++seg;
      const double span = along[seg] - along[seg - 1];
      const double f = span > 0 ? std::clamp((s - along[seg - 1]) / span, 0.0, 1.0) : 0.0;
      return poly[seg - 1] + (poly[seg] - poly[seg - 1]) * f - centre;
    };
    QPointF p0 = sampleAt(0);
    for (int j = 1; j <= count; ++j) {
      const QPointF p1 = sampleAt(length * j / count);
      const double a0 = std::atan2(p0.y(), p0.x());
      double diff = std::atan2(p1.y(), p1.x()) - a0;
      // Takes the short way round: from 3.1 to -3.1 the raw difference is -6.2, which becomes
      // about 0.08, so the chord meets only the ray at π and not nearly all of them.
      if (diff > M_PI) diff -= 2 * M_PI;
      if (diff <= -M_PI) diff += 2 * M_PI;
      const double a1 = a0 + diff;
      const QPointF d = p1 - p0;
      const int first = static_cast<int>(std::ceil(std::min(a0, a1) / kStep));
      const int last = static_cast<int>(std::floor(std::max(a0, a1) / kStep));
      for (int i = first; i <= last; ++i) {
        const double theta = i * kStep;
        const double q = std::cos(theta) * d.y() - std::sin(theta) * d.x();
        // Intersects the ray with the chord's line by a ratio of cross products. A chord lying
        // almost along the ray makes q vanish, so its farther end is used.
        const double value = std::abs(q) >= 1e-9 ? (p0.x() * d.y() - p0.y() * d.x()) / q
                                                 : std::max(std::hypot(p0.x(), p0.y()), std::hypot(p1.x(), p1.y()));
        // The double modulo folds negative indices, so -3 becomes 61. A ray crossed more than once
        // keeps the last crossing in path order.
        out[static_cast<std::size_t>(((i % 64) + 64) % 64)] = value;
      }
      p0 = p1;
    }
  }
  return out;
}

// The static lives until the program ends, so callers may hold on to the reference.
const GlassProfile& flatProfile() {
  static const GlassProfile zeros{};
  return zeros;
}

const GooValues& noGoo() {
  static const GooValues zeros{};
  return zeros;
}

const ShineValues& noShine() {
  static const ShineValues zeros{};
  return zeros;
}

}  // namespace quorvex::ui
