// SVG path data (M L H V C S Q T A Z and their relative forms) into a
// QPainterPath of moves, lines, cubics and closes; arcs become cubics.
#pragma once

#include <QPainterPath>

#include <string>
#include <string_view>

namespace quorvex::ui {

struct SvgPathResult {
  QPainterPath path;
  // Empty when the whole text parsed; on an error the path is empty.
  std::string error;
  bool ok() const { return error.empty(); }
};

SvgPathResult parseSvgPath(std::string_view data);

}  // namespace quorvex::ui
