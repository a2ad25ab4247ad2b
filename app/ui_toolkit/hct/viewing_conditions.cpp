/*
 * Derives the CAM16 constants for a D65 white, a mid-grey background and an average surround, and
 * keeps one shared instance. make() computes in locals, because later terms build on earlier ones,
 * and fills the object at the end.
 */
#include "app/ui_toolkit/hct/viewing_conditions.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace quorvex::ui {

const ViewingConditions& ViewingConditions::sRgb() {
  static const ViewingConditions instance = make();
  return instance;
}

ViewingConditions ViewingConditions::make() {
  const Vec3 white = ColorUtils::kWhitePointD65;
  // L* 50 has a luminance of about 18.4, which gives roughly 11.7 here.
  const double adaptingLuminance = (200.0 / std::numbers::pi) * ColorUtils::yFromLstar(50.0) / 100.0;
  const double backgroundLstar = 50.0;
  const double surround = 2.0;

  const Vec3 rgbW = MathUtils::matrixMultiply(white, kM16);
  const double f = 0.8 + surround / 10.0;
  // A surround of 2 makes f 1.0, so the first branch applies and c is 0.69.
  const double c = f >= 0.9 ? 0.59 + (0.69 - 0.59) * ((f - 0.9) * 10.0) : 0.525 + (0.59 - 0.525) * ((f - 0.8) * 10.0);
  double d = f * (1.0 - (1.0 / 3.6) * std::exp((-adaptingLuminance - 42.0) / 92.0));
  d = std::clamp(d, 0.0, 1.0);
  const double nc = f;
  // With d at 1 each channel of the white would be scaled to 100; at 0 it would stay unchanged.
  const Vec3 rgbD = {d * (100.0 / rgbW[0]) + 1.0 - d, d * (100.0 / rgbW[1]) + 1.0 - d,
                     d * (100.0 / rgbW[2]) + 1.0 - d};
  const double k = 1.0 / (5.0 * adaptingLuminance + 1.0);
  const double k4 = k * k * k * k;
  const double k4F = 1.0 - k4;
  const double fl = k4 * adaptingLuminance + 0.1 * k4F * k4F * std::cbrt(5.0 * adaptingLuminance);
  const double n = ColorUtils::yFromLstar(backgroundLstar) / white[1];
  const double z = 1.48 + std::sqrt(n);
  const double nbb = 0.725 / std::pow(n, 0.2);
  Vec3 rgbA{};
  for (int i = 0; i < 3; ++i) {
    const double af = std::pow(fl * rgbD[i] * rgbW[i] / 100.0, 0.42);
    rgbA[i] = 400.0 * af / (af + 27.13);
  }
  const double aw = (2.0 * rgbA[0] + rgbA[1] + 0.05 * rgbA[2]) * nbb;

  ViewingConditions vc;
  vc.n_ = n;
  vc.aw_ = aw;
  vc.nbb_ = nbb;
  vc.ncb_ = nbb;
  vc.c_ = c;
  vc.nc_ = nc;
  vc.rgbD_ = rgbD;
  vc.fl_ = fl;
  vc.z_ = z;
  return vc;
}

}  // namespace quorvex::ui
