// The look of a glass pane: a tint and eighteen numbers that drive the
// backdrop capture, the frost fallback and the glass shader, with the
// presets every glass user picks from by the scheme's brightness.
#pragma once

#include "app/ui_toolkit/box_shadow.h"
#include "app/ui_toolkit/color.h"
#include "app/ui_toolkit/layer.h"

#include <cstddef>
#include <optional>
#include <vector>

namespace quorvex::ui {

struct ColorScheme;

struct LiquidGlassStyle {
  Color tint = kTransparent;
  double lightness = 0;
  double blur = 2.5;
  double haze = 0;
  double hazeBlur = 0;
  double refraction = 60;
  double edgeWidth = 20;
  double saturation = 1.5;
  double brightness = 1.0;
  double highlight = 0.6;
  double highlightWidth = 1.3;
  double detailA = 0;
  double detailB = 0;
  double detailC = 0;
  double bend = 0;
  double spread = 0;
  double spreadBlur = 0;
  double edgeShade = 0;
  // Absent means equal to `edgeShade` wherever it is read.
  std::optional<double> edgeShadeEnd;

  LiquidGlassStyle copyWith(std::optional<double> blur, std::optional<double> hazeBlur = std::nullopt) const;
  // Numbers linearly, the tint by colour interpolation; the result always
  // has `edgeShadeEnd`. A NaN t counts as 0.
  static LiquidGlassStyle lerp(const LiquidGlassStyle& a, const LiquidGlassStyle& b, double t);
  // The style weakened toward no effect: t clamped to 0..1 (NaN as 0).
  LiquidGlassStyle scale(double t) const;
  double edgeShadeEndOrShade() const { return edgeShadeEnd.value_or(edgeShade); }
  // Every number finite (non-finite ones take the default style's value),
  // the tint's channels in 0..1.
  LiquidGlassStyle sane() const;

  // Numeric equality: a NaN field is never equal.
  bool operator==(const LiquidGlassStyle& o) const;
  std::size_t hash() const;

  static LiquidGlassStyle regular(const ColorScheme& scheme);
  static LiquidGlassStyle tinted(const ColorScheme& scheme, Color color);
  static LiquidGlassStyle pill(const ColorScheme& scheme);
  static LiquidGlassStyle menu(const ColorScheme& scheme);
  static LiquidGlassStyle alert(const ColorScheme& scheme);
  static LiquidGlassStyle banner(const ColorScheme& scheme, std::optional<Color> color = std::nullopt);
  static LiquidGlassStyle lens(const ColorScheme& scheme);
  static LiquidGlassStyle lensContent(const ColorScheme& scheme);
};

std::size_t qHash(const LiquidGlassStyle& style, std::size_t seed = 0);

// The fill of controls on a glass card while glass is on.
Color glassFillOf(const ColorScheme& scheme);
// The one shadow of floating glass cards.
std::vector<BoxShadow> menuShadows(const ColorScheme& scheme, double strength = 1.0);
// The scheme's surface container moved 7 tone steps, memoised (the cache is
// emptied when it holds more than 8 before a lookup).
Color darkGlassTint(const ColorScheme& scheme);
std::size_t darkGlassTintCacheSize();
// The frost fallback's colour matrix: saturation about Rec. 709 luma, then
// brightness as a gain on the colour channels.
ColorMatrix optics(double saturation, double brightness);

}  // namespace quorvex::ui
