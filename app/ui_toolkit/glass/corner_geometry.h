// The numbers the glass shader draws a pane's outline from: 12 per corner
// from the same octant fit that roundedSuperellipsePath uses, and a radial
// profile of an arbitrary outline path.
#pragma once

#include "app/ui_toolkit/app_shape.h"

#include <QPointF>
#include <QSizeF>

#include <array>

class QPainterPath;

namespace quorvex::ui {

using CornerCurve = std::array<double, 12>;
using CornerCurves = std::array<double, 48>;
using GlassProfile = std::array<double, 64>;
using GooValues = std::array<double, 68>;
using ShineValues = std::array<double, 40>;

// W = octant(half width, r), H = octant(half height, r): W.n, W.joint,
// W.radius, H.n, H.joint, H.radius, W.center, H.center.
CornerCurve cornerCurve(double halfWidth, double halfHeight, double radius);
// Top-left, top-right, bottom-right, bottom-left, each from its radius.
CornerCurves liquidGlassCornerCurves(QSizeF size, const CornerRadii& radii);

// Distances from `centre` to the outline in 64 directions (angle i · 2π/64
// from +x toward +y). A path that never crosses a direction leaves 0 there;
// non-finite paths give the flat profile, and long contours are sampled at
// a capped count so that a huge path cannot stall a paint.
GlassProfile liquidGlassProfile(const QPainterPath& path, QPointF centre);
inline constexpr int kProfileMaxSamples = 4096;

// The shared all-zero lists: no outline profile, no goo join, no rim.
const GlassProfile& flatProfile();
const GooValues& noGoo();
const ShineValues& noShine();

}  // namespace quorvex::ui
