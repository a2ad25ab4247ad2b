/*
 * Turns a polygon's chain of cubics into one closed QPainterPath, curve by curve in list order.
 */
#include "app/ui_toolkit/shapes/shapes.h"

#include "app/ui_toolkit/shapes/rounded_polygon.h"

#include <QPainterPath>

#include <stdexcept>

namespace quorvex::ui::shapes {

QPainterPath pathFromCubics(const std::vector<Cubic>& cubics) {
  if (cubics.empty()) throw std::invalid_argument("A path needs at least one cubic.");
  QPainterPath path;
  path.moveTo(cubics.front().anchor0X(), cubics.front().anchor0Y());
  // cubicTo starts at the path's current point, so a later cubic's anchor0 is never read; it must
  // equal the previous anchor1.
  for (const Cubic& c : cubics)
    path.cubicTo(c.control0X(), c.control0Y(), c.control1X(), c.control1Y(), c.anchor1X(), c.anchor1Y());
  path.closeSubpath();
  return path;
}

QPainterPath toPath(const RoundedPolygon& polygon) { return pathFromCubics(polygon.cubics()); }

}  // namespace quorvex::ui::shapes
