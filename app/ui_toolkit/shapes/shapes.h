// Where the shape library meets painting: outlines as closed QPainterPaths.
#pragma once

#include "app/ui_toolkit/shapes/cubic.h"

#include <vector>

class QPainterPath;

namespace quorvex::ui::shapes {

class RoundedPolygon;

// A closed path through the cubics (default fill rule). Throws
// std::invalid_argument for an empty list: there is no point to start at.
QPainterPath pathFromCubics(const std::vector<Cubic>& cubics);
QPainterPath toPath(const RoundedPolygon& polygon);

}  // namespace quorvex::ui::shapes
