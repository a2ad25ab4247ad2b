#include "app/ui_toolkit/app_shape.h"

#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>

namespace quorvex::ui {
namespace {

// Distance of a corner's Bézier handles from the corner point, as a share
// of the radius: tighter than a circle's 0.4477, the squarer look of a
// superellipse of exponent three.
constexpr qreal kShapeHandle = 0.2168;

qreal saneRadius(qreal r, qreal limit) {
  if (!std::isfinite(r) || r <= 0) return 0;
  return std::min(r, limit);
}

}  // namespace

BorderSide BorderSide::lerp(const BorderSide& a, const BorderSide& b, double t) {
  if (t <= 0) return a;
  if (t >= 1) return b;
  const qreal w = std::max<qreal>(0, a.width + (b.width - a.width) * t);
  const qreal align = a.strokeAlign + (b.strokeAlign - a.strokeAlign) * t;
  if (a.style == b.style) return {Color::lerp(a.color, b.color, t), w, a.style, align};
  // One of them paints nothing: fade the painting one's colour out.
  const BorderSide& painted = a.style == BorderStyle::none ? b : a;
  const Color from = a.style == BorderStyle::none ? painted.color.opacity0() : a.color;
  const Color to = b.style == BorderStyle::none ? painted.color.opacity0() : b.color;
  return {Color::lerp(from, to, t), w, BorderStyle::solid, align};
}

QPainterPath roundedSuperellipsePath(const QRectF& rect, const CornerRadii& radii) {
  QPainterPath path;
  if (!(rect.width() > 0) || !(rect.height() > 0) || !std::isfinite(rect.width()) || !std::isfinite(rect.height()))
    return path;
  const qreal limit = std::min(rect.width(), rect.height()) / 2;
  const qreal tl = saneRadius(radii.topLeft, limit), tr = saneRadius(radii.topRight, limit);
  const qreal br = saneRadius(radii.bottomRight, limit), bl = saneRadius(radii.bottomLeft, limit);
  const qreal l = rect.left(), t = rect.top(), r = rect.right(), b = rect.bottom();
  const qreal k = kShapeHandle;
  path.moveTo(l + tl, t);
  path.lineTo(r - tr, t);
  if (tr > 0) path.cubicTo(r - tr * k, t, r, t + tr * k, r, t + tr);
  path.lineTo(r, b - br);
  if (br > 0) path.cubicTo(r, b - br * k, r - br * k, b, r - br, b);
  path.lineTo(l + bl, b);
  if (bl > 0) path.cubicTo(l + bl * k, b, l, b - bl * k, l, b - bl);
  path.lineTo(l, t + tl);
  if (tl > 0) path.cubicTo(l, t + tl * k, l + tl * k, t, l + tl, t);
  path.closeSubpath();
  return path;
}

QPainterPath RoundedSuperellipseBorder::outerPath(const QRectF& rect) const {
  return roundedSuperellipsePath(rect, radii);
}

void RoundedSuperellipseBorder::paint(QPainter& painter, const QRectF& rect) const {
  if (!side.paints() || side.color.alpha <= 0) return;
  // The stroke's centre line sits at (align + 1) / 2 × width outside the
  // outline: -1 puts the stroke just inside, 2 leaves a one-width gap.
  const qreal w = side.width;
  const qreal out = (side.strokeAlign + 1.0) / 2.0 * w - w / 2.0;
  const QRectF centre = rect.adjusted(-out, -out, out, out);
  auto grow = [out](qreal v) { return v > 0 ? std::max<qreal>(0, v + out) : 0; };
  const CornerRadii r{grow(radii.topLeft), grow(radii.topRight), grow(radii.bottomRight), grow(radii.bottomLeft)};
  const QPainterPath p = roundedSuperellipsePath(centre, r);
  if (p.isEmpty()) return;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setBrush(Qt::NoBrush);
  QPen pen(side.color.toQColor(), w);
  pen.setJoinStyle(Qt::MiterJoin);
  painter.setPen(pen);
  painter.drawPath(p);
  painter.restore();
}

}  // namespace quorvex::ui
