// Outlines of panes that melt into each other like liquid: contours of the
// smooth union of two rounded-box distance fields, as closed paths in the
// caller's logical pixels. Pure; every call builds new paths.
#pragma once

#include <QPainterPath>
#include <QPointF>
#include <QRectF>

#include <optional>
#include <vector>

namespace quorvex::ui {

// One outline for a left-to-right row of pills, with a neck between
// neighbours i − 1 and i wherever they come closer than smoothing[i − 1]
// (0: no neck). Non-finite rectangles or smoothing add nothing.
QPainterPath gooOutline(const std::vector<QRectF>& rects, const std::vector<double>& smoothing);

// A rounded rectangle A (corner `radius`) and a pill B melted through a
// bridge of smoothing k; `coarse` casts fewer rays with a looser tolerance.
QPainterPath gooPairOutline(const QRectF& a, const QRectF& b, bool coarse, double radius, double k);

// How far B's farthest corner lies inside A's rounded box, less k (≥ 0: A swallows B).
double gooPairDepth(const QRectF& a, const QRectF& b, double radius, double k);

namespace goo {

// Signed distance (negative inside) from p to the box `r` with corner radius `radius`.
double roundedDistance(const QRectF& r, QPointF p, double radius);
double pillDistance(const QRectF& r, QPointF p);
// Polynomial smooth minimum: min(a, b) where |a − b| ≥ k, up to k / 4 below it otherwise.
double smoothMin(double a, double b, double k);
// The pill path of a rectangle (corner radius half its shorter side).
QPainterPath pillPath(const QRectF& r);

// Class of a bridge ray by the depth of its end point in A.
enum class Reach { deep, flowing, clear };

// Neck polygons between the left pill A and the right pill B; none when the
// pair cannot have one.
std::optional<QPainterPath> neck(const QRectF& a, const QRectF& b, double k);
// Fan polygons around B's centre reaching into A; none when no ray touches A.
std::optional<QPainterPath> bridge(const QRectF& a, const QRectF& b, int rays, double radius, double k,
                                   double tolerance);
std::vector<QPointF> douglasPeucker(const std::vector<QPointF>& points, double tolerance);
// Distance of p from the line through a and b (from a when they coincide).
double offChord(QPointF a, QPointF b, QPointF p);

// Caps that keep huge rectangles from looping or allocating without bound.
inline constexpr int kMaxNeckColumns = 4096;
inline constexpr int kMaxMarchSteps = 4096;

}  // namespace goo
}  // namespace quorvex::ui
