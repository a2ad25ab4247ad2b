/*
 * Packs the rectangles, necks and radius of a melted outline into one flat value array and bundles
 * it with the outline and its inputs.
 */
#include "app/ui_toolkit/goo/liquid_glass_goo.h"

#include "app/ui_toolkit/app_shape.h"

#include <algorithm>
#include <memory>

namespace quorvex::ui {

GooValues gooUniforms(const std::vector<QRectF>& rects, const std::vector<double>& smoothing,
                      std::optional<double> radius) {
  constexpr std::size_t kSlots = 6;
  // Starts all zero, so unused slots stay 0. Slot i owns four values from 4i, four from 32 + 4i
  // and two from 56 + 2i.
  GooValues v{};
  const std::size_t filled = std::min(rects.size(), kSlots);
  for (std::size_t i = 0; i < filled; ++i) {
    const QRectF& r = rects[i];
    const double hw = r.width() / 2, hh = r.height() / 2;
    v[i * 4 + 0] = r.center().x();
    v[i * 4 + 1] = r.center().y();
    v[i * 4 + 2] = hw;
    v[i * 4 + 3] = hh;
    // The longer half goes first, so a wide and a tall pill of equal size get the same fit.
    const SuperellipseOctant fit = superellipseOctant(std::max(hw, hh), std::min(hw, hh));
    v[32 + i * 4 + 0] = fit.n;
    v[32 + i * 4 + 1] = fit.joint.x();
    v[32 + i * 4 + 2] = fit.joint.y();
    v[32 + i * 4 + 3] = fit.radius;
    v[56 + i * 2 + 0] = fit.center.x();
    v[56 + i * 2 + 1] = fit.center.y();
  }
  // The full count, not capped: eight rectangles store 8 while only six slots are filled.
  v[24] = static_cast<double>(rects.size());
  for (std::size_t i = 1; i < kSlots; ++i) {
    // Neck between rect i − 1 and rect i; a short list leaves the rest 0.
    if (i < rects.size() && i - 1 < smoothing.size()) v[24 + i] = smoothing[i - 1];
  }
  // No radius and a radius of 0 look the same here; goo.radius keeps the difference.
  v[30] = radius.value_or(0);
  return v;
}

LiquidGlassGoo makeLiquidGlassGoo(const QPainterPath& outline, std::vector<QRectF> rects,
                                  std::vector<double> smoothing, std::optional<double> radius) {
  LiquidGlassGoo goo;
  // Must come before the moves below, which empty both vectors.
  goo.values = gooUniforms(rects, smoothing, radius);
  goo.outline = std::make_shared<const QPainterPath>(outline);
  goo.rects = std::move(rects);
  goo.smoothing = std::move(smoothing);
  goo.radius = radius;
  return goo;
}

}  // namespace quorvex::ui
