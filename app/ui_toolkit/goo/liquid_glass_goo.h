// The goo shape of a glass pane: the melted outline with the rects and
// smoothing it came from, and the 68 values the glass shader reads to draw
// the same join.
#pragma once

#include "app/ui_toolkit/glass/liquid_glass_pane.h"

#include <QPainterPath>
#include <QRectF>

#include <optional>
#include <vector>

namespace quorvex::ui {

// Rect i < 6 fills slot i; rects beyond have no slot but still count.
GooValues gooUniforms(const std::vector<QRectF>& rects, const std::vector<double>& smoothing,
                      std::optional<double> radius);
// All coordinates local to the glass pane's rectangle.
LiquidGlassGoo makeLiquidGlassGoo(const QPainterPath& outline, std::vector<QRectF> rects,
                                  std::vector<double> smoothing, std::optional<double> radius = std::nullopt);

}  // namespace quorvex::ui
