/*
 * Converts between packed sRGB colours and HCT coordinates. Measuring runs the CAM16 forward model
 * for hue and chroma and takes tone from L*. Building from coordinates goes through the solver and
 * then measures the result, so both routes end in the same measurement.
 */
#include "app/ui_toolkit/hct/hct.h"

#include "app/ui_toolkit/hct/hct_solver.h"
#include "app/ui_toolkit/hct/viewing_conditions.h"

#include <cmath>
#include <numbers>

namespace quorvex::ui {

Hct Hct::fromInt(Argb argb) {
  const auto [hue, chroma] = hueAndChroma(argb);
  return Hct(argb, hue, chroma, ColorUtils::lstarFromArgb(argb));
}

Hct Hct::from(double hue, double chroma, double tone) { return fromInt(HctSolver::solveToInt(hue, chroma, tone)); }

std::pair<double, double> Hct::hueAndChroma(Argb argb) {
  const ViewingConditions& vc = ViewingConditions::sRgb();
  const Vec3 xyz = ColorUtils::xyzFromArgb(argb);
  const Vec3 cone = MathUtils::matrixMultiply(xyz, kM16);
  Vec3 adapted{};
  for (int i = 0; i < 3; ++i) {
    const double x = cone[i] * vc.rgbD()[i];
    // The power needs a non-negative base, so the magnitude is compressed here and the sign put
    // back on the next line.
    const double y = std::pow(vc.fl() * std::abs(x) / 100.0, 0.42);
    adapted[i] = MathUtils::signum(x) * 400.0 * y / (y + 27.13);
  }
  const double r = adapted[0], g = adapted[1], b = adapted[2];
  const double a = (11.0 * r - 12.0 * g + b) / 11.0;
  const double bb = (r + g - 2.0 * b) / 9.0;
  double hue = std::atan2(bb, a) * 180.0 / std::numbers::pi;
  // atan2 gives -180 to 180. A tiny negative angle plus 360 can round to exactly 360, which the
  // next test folds to 0.
  if (hue < 0) hue += 360.0;
  if (hue >= 360.0) hue -= 360.0;

  const double u = (20.0 * r + 20.0 * g + 21.0 * b) / 20.0;
  const double achromatic = (40.0 * r + 20.0 * g + b) / 20.0 * vc.nbb();
  const double j = 100.0 * std::pow(achromatic / vc.aw(), vc.c() * vc.z());
  const double huePrime = hue < 20.14 ? hue + 360.0 : hue;
  const double e = (std::cos(huePrime * std::numbers::pi / 180.0 + 2.0) + 3.8) / 4.0;
  // The 0.305 keeps the divisor non-zero for black, where the other terms are all 0.
  const double t = (50000.0 / 13.0) * e * vc.nc() * vc.ncb() * std::sqrt(a * a + bb * bb) / (u + 0.305);
  const double chroma = std::pow(t, 0.9) * std::sqrt(j / 100.0) * std::pow(1.64 - std::pow(0.29, vc.n()), 0.73);
  return {hue, chroma};
}

}  // namespace quorvex::ui
