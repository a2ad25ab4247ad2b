/*
 * Computes the rectangles, page offsets and opacities that a painted miniature needs, and maps a
 * point back to a bar cell. The functions keep no state, so results depend on the arguments alone.
 * The bar rectangle derived from the size and bar style is the one the hit test later divides into
 * four cells. Page transitions come out as a short list of layers, with the outgoing page ahead of
 * the incoming one.
 */
#include "app/features/theme/mini_geometry.h"

#include <algorithm>
#include <cmath>

namespace quorvex::theme {

MiniGeometry miniGeometry(QSizeF size, bool floating) {
  MiniGeometry g;
  g.size = size;
  // For a width of 168 the unit is 8.4, the margin 12.6 and a docked bar 30.24 high.
  g.unit = size.width() / 20.0;
  g.margin = 1.5 * g.unit;
  g.barHeight = (floating ? 3.2 : 3.6) * g.unit;
  const double w = size.width(), h = size.height();
  if (floating) {
    // The page keeps the margin at the bottom too: a sketch running on to
    // the frame's edge would show below the rounded outline.
    g.pageBottom = g.margin;
    g.bar = QRectF(QPointF(g.margin, h - g.margin - g.barHeight), QPointF(w - g.margin, h - g.margin));
  } else {
    g.pageBottom = g.barHeight;
    g.bar = QRectF(QPointF(0, h - g.barHeight), QPointF(w, h));
  }
  return g;
}

double snapSketchRadius(double radius) {
  // The steps must stay in descending order, since the first one not above the radius wins: 23.9
  // gives 20, and 3.9 falls through to 0.
  for (double step : {28.0, 24.0, 20.0, 16.0, 8.0, 4.0})
    if (radius >= step) return step;
  return 0;
}

// C++ keeps the sign of the dividend in %, so -1 becomes -1, then 3 after adding 4; the outer %
// brings 4..7 back into range.
int miniPageIndex(int page) { return ((page % 4) + 4) % 4; }

std::vector<PageLayer> pageLayers(int page, std::optional<int> previousPage, double progress, TabAnimation animation,
                                  double width) {
  if (!previousPage) return {{page, 0, 1}};
  // A progress that is not finite counts as a finished transition.
  const double t = std::isfinite(progress) ? std::clamp(progress, 0.0, 1.0) : 1.0;
  std::vector<PageLayer> out;
  if (animation == TabAnimation::fade) {
    out = {{*previousPage, 0, 1 - t}, {page, 0, t}};
  } else {
    // A lower page index enters from the left, otherwise from the right. Going from page 1 to 2 at
    // t = 0.25 and width 100 puts the old page at -25 and the new one at 75, exactly one width
    // apart.
    const double d = page < *previousPage ? -1 : 1;
    out = {{*previousPage, -d * width * t, 1}, {page, d * width * (1 - t), 1}};
  }
  // A fade at t = 0 or 1 therefore yields one layer; a slide keeps both, because their opacity is
  // 1.
  std::erase_if(out, [](const PageLayer& l) { return layerAlpha(l.opacity) == 0; });
  return out;
}

int layerAlpha(double opacity) {
  if (!std::isfinite(opacity)) return 0;
  return static_cast<int>(std::lround(std::clamp(opacity, 0.0, 1.0) * 255.0));
}

QPolygonF diagonalClip(QSizeF size) {
  const double w = size.width(), h = size.height();
  return QPolygonF({QPointF(0.7 * w, 0), QPointF(w, 0), QPointF(w, h), QPointF(0.3 * w, h)});
}

std::optional<int> barCellAt(const MiniGeometry& geometry, QPointF point) {
  const QRectF& bar = geometry.bar;
  if (bar.width() <= 0 || point.x() < bar.left() || point.x() >= bar.right() || point.y() < bar.top() ||
      point.y() >= bar.bottom())
    return std::nullopt;
  // With a bar 80 wide, a point 45 from its left lies in cell 2 (45 / 20 = 2.25). The clamp covers
  // rounding at the right edge.
  const int cell = static_cast<int>(std::floor((point.x() - bar.left()) / (bar.width() / 4.0)));
  return std::clamp(cell, 0, 3);
}

}  // namespace quorvex::theme
