// Corner radii, border sides and the toolkit's rounded-superellipse outline:
// every card, row, popup and sheet outline is made through AppShape.
#pragma once

#include "app/ui_toolkit/color.h"

#include <QPainterPath>
#include <QRegion>
#include <QRectF>

class QPainter;

namespace quorvex::ui {

// Circular corner radii, clockwise from the top left.
struct CornerRadii {
  qreal topLeft = 0;
  qreal topRight = 0;
  qreal bottomRight = 0;
  qreal bottomLeft = 0;
  bool isZero() const { return topLeft <= 0 && topRight <= 0 && bottomRight <= 0 && bottomLeft <= 0; }
  bool operator==(const CornerRadii&) const = default;
};

struct AppRadius {
  static CornerRadii all(qreal r) { return {r, r, r, r}; }
  static CornerRadii vertical(qreal top, qreal bottom) { return {top, top, bottom, bottom}; }
};

enum class BorderStyle { none, solid };

// Where the stroke lies relative to the outline: -1 just inside, 0 centred,
// 1 just outside; larger values stand off the outline.
struct BorderSide {
  Color color = kBlack;
  qreal width = 1.0;
  BorderStyle style = BorderStyle::solid;
  qreal strokeAlign = -1.0;

  static BorderSide none() { return {kBlack, 0.0, BorderStyle::none, -1.0}; }
  bool paints() const { return style != BorderStyle::none && width > 0; }
  // Sides of different styles meet through a zero-width side of the target.
  static BorderSide lerp(const BorderSide& a, const BorderSide& b, double t);
  bool operator==(const BorderSide&) const = default;
};

// The continuous-curvature rounded rectangle with a replaceable side.
struct RoundedSuperellipseBorder {
  CornerRadii radii;
  BorderSide side = BorderSide::none();

  RoundedSuperellipseBorder withSide(const BorderSide& s) const { return {radii, s}; }
  // The fill and clip outline of `rect`.
  QPainterPath outerPath(const QRectF& rect) const;
  // Strokes the side where its stroke alignment puts it; nothing when the
  // side does not paint.
  void paint(QPainter& painter, const QRectF& rect) const;
  bool operator==(const RoundedSuperellipseBorder&) const = default;
};

// One eighth of a rounded-superellipse square of half side a, in a frame at
// the square's centre (x along the edge, y toward it): the superellipse
// |x/a|^n + |y/a|^n = 1 from the edge's middle to `joint`, then a circular
// arc of `radius` about `center` to the diagonal. The degenerate octant (a
// sharp corner) has everything at zero.
struct SuperellipseOctant {
  QPointF center;
  QPointF joint;
  double n = 0;
  double radius = 0;
  bool isDegenerate() const { return radius == 0 && n == 0; }
};

// The exponent n and the joint's x as a share t of the half side, for a
// side / corner radius ratio (tabulated fit, extrapolated above 5).
struct OctantFit {
  double n = 0;
  double t = 0;
};
OctantFit octantFit(double ratio);
// The octant of half side `a` with corner radius `r` (degenerate when r is
// not above 0.001 or either is not finite).
SuperellipseOctant superellipseOctant(double a, double r);

// The outline path, built corner by corner from the octant fit, so that
// every clip, shadow and glass outline of the toolkit is the same curve.
// Each radius is limited to half the rectangle's shorter side; a rectangle
// with no area gives an empty path.
QPainterPath roundedSuperellipsePath(const QRectF& rect, const CornerRadii& radii);

// Widget masks for a rounded shape that is painted anti-aliased: `outer`
// holds every pixel the outline touches (the widget's clip and hit area, so
// the edge pixels can blend with what lies behind), `inner` only pixels the
// shape covers whole (the clip of children that paint opaquely, so that the
// painted edge stays visible).
struct ShapeMasks {
  QRegion outer;
  QRegion inner;
};
ShapeMasks roundedShapeMasks(const QSize& size, const CornerRadii& radii);

struct AppShape {
  static RoundedSuperellipseBorder all(qreal r) { return {AppRadius::all(r), BorderSide::none()}; }
  static RoundedSuperellipseBorder vertical(qreal top, qreal bottom) {
    return {AppRadius::vertical(top, bottom), BorderSide::none()};
  }
  static RoundedSuperellipseBorder of(const CornerRadii& radii) { return {radii, BorderSide::none()}; }
};

}  // namespace quorvex::ui
