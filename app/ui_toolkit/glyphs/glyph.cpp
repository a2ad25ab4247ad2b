/*
 * Builds the outline of each kind of icon part as a QPainterPath in grid units. The buildPath
 * overrides are reached through GlyphShape::path(), which keeps what they return. Polylines share
 * one corner calculation, which shortens the two edges at a vertex and bridges the cut with a
 * quadratic curve. SVG data is parsed on demand, and the path and the error come from that same
 * parse. The builder functions at the end hand parts out as shared pointers to const.
 */
#include "app/ui_toolkit/glyphs/glyph.h"

#include "app/ui_toolkit/app_shape.h"
#include "app/ui_toolkit/glyphs/svg_path.h"

#include <cmath>
#include <numbers>

namespace quorvex::ui {
namespace {

// Grid units left free at each end of a link. A link of length 10 keeps a middle of 1.6, and one
// of 8.4 or less draws nothing.
constexpr double kLinkGap = 4.2;

double glyphLength(QPointF p) { return std::hypot(p.x(), p.y()); }

// The direction toward `to`, or zero for a zero-length edge (which then
// gets a sharp corner instead of a NaN).
QPointF glyphUnit(QPointF d) {
  const double n = glyphLength(d);
  return n > 0 ? d / n : QPointF();
}

struct GlyphCorner {
  QPointF start;
  QPointF end;
};

// Cuts each edge by the radius, but by no more than half that edge, so the curves at its two ends
// can meet but never cross. With edges of 10 and 4 and radius 3, the cuts are 3 and 2. The
// neighbours wrap around the list, so the ends of an open line must not be passed here.
GlyphCorner glyphCornerOf(const std::vector<GlyphVertex>& v, std::size_t i) {
  const std::size_t n = v.size();
  const QPointF p = v[i].offset();
  const QPointF a = v[(i + n - 1) % n].offset();
  const QPointF b = v[(i + 1) % n].offset();
  const double r = std::isfinite(v[i].radius) ? std::max(0.0, v[i].radius) : 0.0;
  const double ea = std::min(r, glyphLength(a - p) / 2);
  const double eb = std::min(r, glyphLength(b - p) / 2);
  return {p + glyphUnit(a - p) * ea, p + glyphUnit(b - p) * eb};
}

}  // namespace

QPainterPath roundedPolylinePath(const std::vector<GlyphVertex>& v, bool closed) {
  QPainterPath path;
  const std::size_t n = v.size();
  if (n < 2) return path;
  // A closed outline starts where corner 0 ends, so the last round (i == n) draws corner 0 itself
  // and lands on the start. Three closed vertices are visited as 1, 2, 0; open ones as 1, then a
  // plain line to 2.
  path.moveTo(closed ? glyphCornerOf(v, 0).end : v[0].offset());
  const std::size_t last = closed ? n : n - 1;
  for (std::size_t i = 1; i <= last; ++i) {
    const std::size_t c = i % n;
    if (closed || i < n - 1) {
      const GlyphCorner corner = glyphCornerOf(v, c);
      path.lineTo(corner.start);
      path.quadTo(v[c].offset(), corner.end);
    } else {
      path.lineTo(v[c].offset());
    }
  }
  if (closed) path.closeSubpath();
  return path;
}

QPainterPath GlyphPolyline::buildPath() const { return roundedPolylinePath(vertices_, closed_); }

QPainterPath GlyphCircle::buildPath() const {
  QPainterPath p;
  p.addEllipse(QPointF(cx_, cy_), r_, r_);
  return p;
}

QPainterPath GlyphBox::buildPath() const {
  return roundedSuperellipsePath(QRectF(QPointF(l_, t_), QPointF(r_, b_)), AppRadius::all(radius_));
}

QPainterPath GlyphArc::buildPath() const {
  QPainterPath p;
  const QRectF square(cx_ - r_, cy_ - r_, 2 * r_, 2 * r_);
  // Qt's angles are degrees counter-clockwise; the grid's turn clockwise.
  const double startDeg = -start_ * 180.0 / std::numbers::pi;
  const double sweepDeg = -sweep_ * 180.0 / std::numbers::pi;
  // Without this move, arcTo would first draw a line from the path's current point to the start of
  // the arc.
  p.arcMoveTo(square, startDeg);
  p.arcTo(square, startDeg, sweepDeg);
  return p;
}

QPainterPath GlyphOval::buildPath() const {
  QPainterPath p;
  p.addEllipse(QRectF(QPointF(l_, t_), QPointF(r_, b_)));
  return p;
}

QPainterPath GlyphLink::buildPath() const {
  QPainterPath p;
  const QPointF d = to_ - from_;
  // Too short to leave the gaps at both ends: nothing, never a reversed line.
  if (!(glyphLength(d) > 2 * kLinkGap)) return p;
  const QPointF u = glyphUnit(d);
  p.moveTo(from_ + u * kLinkGap);
  p.lineTo(to_ - u * kLinkGap);
  return p;
}

void GlyphPath::parse() const {
  // parsed_ is also the "done" mark. It is set even when parsing fails, so bad data is not parsed
  // again and buildPath can dereference it right after this call.
  if (parsed_) return;
  ++parses_;
  SvgPathResult r = parseSvgPath(data_);
  if (!r.ok()) error_ = r.error;
  parsed_ = std::move(r.path);
}

QPainterPath GlyphPath::buildPath() const {
  parse();
  return *parsed_;
}

const std::optional<std::string>& GlyphPath::error() const {
  parse();
  return error_;
}

GlyphShapePtr polyline(GlyphRole role, std::vector<GlyphVertex> vertices, bool closed, bool filled) {
  return std::make_shared<GlyphPolyline>(role, std::move(vertices), closed, filled);
}
GlyphShapePtr circle(GlyphRole role, double cx, double cy, double radius, bool filled) {
  return std::make_shared<GlyphCircle>(role, cx, cy, radius, filled);
}
GlyphShapePtr box(GlyphRole role, double left, double top, double right, double bottom, double radius, bool filled) {
  return std::make_shared<GlyphBox>(role, left, top, right, bottom, radius, filled);
}
GlyphShapePtr arc(GlyphRole role, double cx, double cy, double radius, double start, double sweep) {
  return std::make_shared<GlyphArc>(role, cx, cy, radius, start, sweep);
}
GlyphShapePtr pathData(GlyphRole role, std::string data, bool filled) {
  return std::make_shared<GlyphPath>(role, std::move(data), filled);
}

}  // namespace quorvex::ui
