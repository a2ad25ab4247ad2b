// The toolkit's colour value: four floats in sRGB, exact to compare, cheap to
// interpolate. Painting turns it into a QColor only at the last moment.
#pragma once

#include "app/ui_toolkit/hct/color_math.h"

#include <cstddef>
#include <string>

class QColor;

namespace quorvex::ui {

struct Color {
  float alpha = 0;
  float red = 0;
  float green = 0;
  float blue = 0;

  // Each component is its byte divided by 255.
  static Color fromArgb(Argb argb);
  // Components rounded half away from zero to bytes.
  Argb toArgb() const;
  QColor toQColor() const;

  // The alpha replaced (clamped into 0..1), never multiplied.
  Color withAlpha(double alpha) const;
  Color opacity0() const { return withAlpha(0.0); }
  Color opacity10() const { return withAlpha(0.1); }
  Color opacity12() const { return withAlpha(0.12); }
  Color opacity15() const { return withAlpha(0.15); }
  Color opacity30() const { return withAlpha(0.3); }
  Color opacity38() const { return withAlpha(0.38); }
  Color opacity50() const { return withAlpha(0.5); }
  Color opacity60() const { return withAlpha(0.6); }
  Color opacity80() const { return withAlpha(0.8); }

  // Component-wise linear interpolation, each result clamped into 0..1.
  static Color lerp(const Color& a, const Color& b, double t);
  // Relative luminance (0..1) of the opaque colour.
  double computeLuminance() const;

  // HCT tone (0..100) of the colour's ARGB.
  double tone() const;
  // The colour re-solved at tone + delta (clamped; NaN goes to 100); opaque.
  Color shiftTone(double delta) const;
  // "#RRGGBB", upper case, alpha dropped.
  std::string hex() const;

  bool operator==(const Color&) const = default;
  std::size_t hash() const;
};

// `top` painted over `under` (source over); `under` is taken as opaque.
Color compositeOver(const Color& top, const Color& under);
// The contrast ratio (1..21) of two colours as readers see them: the
// lighter one's relative luminance plus 0.05 over the darker one's. Alpha is
// ignored; composite a translucent colour over what is under it first.
double contrastRatio(const Color& a, const Color& b);

inline constexpr Color kTransparent{0, 0, 0, 0};
inline constexpr Color kBlack{1, 0, 0, 0};
inline constexpr Color kWhite{1, 1, 1, 1};

}  // namespace quorvex::ui
