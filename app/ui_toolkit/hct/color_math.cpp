/*
 * Takes 8-bit colours through linear RGB to XYZ and L*a*b*, and turns a lightness back into a
 * grey. Linear components, Y and L* all run on a 0..100 scale.
 */
#include "app/ui_toolkit/hct/color_math.h"

#include <cmath>

namespace quorvex::ui {

double MathUtils::sanitizeDegreesDouble(double degrees) {
  if (!std::isfinite(degrees)) return 0.0;
  double d = std::fmod(degrees, 360.0);
  // fmod keeps the sign of its input: −30 stays −30 and becomes 330 here.
  if (d < 0) d += 360.0;
  // fmod of a tiny negative value can round up to exactly 360.
  if (d >= 360.0) d = 0.0;
  return d;
}

Vec3 MathUtils::matrixMultiply(const Vec3& row, const Mat3& m) {
  return {row[0] * m[0][0] + row[1] * m[0][1] + row[2] * m[0][2],
          row[0] * m[1][0] + row[1] * m[1][1] + row[2] * m[1][2],
          row[0] * m[2][0] + row[1] * m[2][1] + row[2] * m[2][2]};
}

double MathUtils::clampFinite(double lo, double hi, double x, double nanValue) {
  // NaN fails both comparisons below and would come back unchanged; infinities clamp normally.
  if (std::isnan(x)) return nanValue;
  return x < lo ? lo : (x > hi ? hi : x);
}

int MathUtils::roundToInt(double x, int lo, int hi) {
  if (std::isnan(x)) return lo;
  const double r = std::round(x);
  // The limits are tested as doubles because casting an out-of-range double to int is undefined.
  if (r <= lo) return lo;
  if (r >= hi) return hi;
  return static_cast<int>(r);
}

// Alpha is always opaque. Components are masked, not clamped, so 256 becomes 0.
Argb ColorUtils::argbFromRgb(int red, int green, int blue) {
  return (0xffu << 24) | (static_cast<Argb>(red & 0xff) << 16) | (static_cast<Argb>(green & 0xff) << 8) |
         static_cast<Argb>(blue & 0xff);
}

double ColorUtils::linearized(int rgbComponent) {
  const double normalized = rgbComponent / 255.0;
  // Dark components use the straight segment: 10 gives 0.0392 / 12.92 × 100 ≈ 0.30, while 11
  // already takes the power curve.
  if (normalized <= 0.040449936) return normalized / 12.92 * 100.0;
  return std::pow((normalized + 0.055) / 1.055, 2.4) * 100.0;
}

int ColorUtils::delinearized(double rgbComponent) {
  const double normalized = rgbComponent / 100.0;
  double d = 0.0;
  // Negative input also lands here, so pow() never sees a negative base; the final rounding clamps
  // it to 0.
  if (normalized <= 0.0031308) {
    d = normalized * 12.92;
  } else {
    d = 1.055 * std::pow(normalized, 1.0 / 2.4) - 0.055;
  }
  return MathUtils::roundToInt(d * 255.0, 0, 255);
}

Argb ColorUtils::argbFromLinrgb(const Vec3& linrgb) {
  return argbFromRgb(delinearized(linrgb[0]), delinearized(linrgb[1]), delinearized(linrgb[2]));
}

Vec3 ColorUtils::xyzFromArgb(Argb argb) {
  const Vec3 lin = {linearized(redFromArgb(argb)), linearized(greenFromArgb(argb)), linearized(blueFromArgb(argb))};
  return MathUtils::matrixMultiply(lin, kSrgbToXyz);
}

Vec3 ColorUtils::labFromArgb(Argb argb) {
  const Vec3 xyz = xyzFromArgb(argb);
  const double fx = labF(xyz[0] / kWhitePointD65[0]);
  const double fy = labF(xyz[1] / kWhitePointD65[1]);
  const double fz = labF(xyz[2] / kWhitePointD65[2]);
  // For greys the three terms nearly agree, so a and b come out close to 0.
  return {116.0 * fy - 16.0, 500.0 * (fx - fy), 200.0 * (fy - fz)};
}

double ColorUtils::lstarFromArgb(Argb argb) { return lstarFromY(xyzFromArgb(argb)[1]); }

double ColorUtils::lstarFromY(double y) { return labF(y / 100.0) * 116.0 - 16.0; }

double ColorUtils::yFromLstar(double lstar) { return 100.0 * labInvf((lstar + 16.0) / 116.0); }

// L* 50 gives 66 / 116 ≈ 0.569, cubed 0.184, so Y is about 18.4 before gamma encoding.
Argb ColorUtils::argbFromLstar(double lstar) {
  const int component = delinearized(yFromLstar(lstar));
  return argbFromRgb(component, component, component);
}

// Cube root above e; below it a straight line that meets the root at e.
double ColorUtils::labF(double t) {
  constexpr double e = 216.0 / 24389.0;
  constexpr double kappa = 24389.0 / 27.0;
  if (t > e) return std::cbrt(t);
  return (kappa * t + 16.0) / 116.0;
}

double ColorUtils::labInvf(double ft) {
  constexpr double e = 216.0 / 24389.0;
  constexpr double kappa = 24389.0 / 27.0;
  const double ft3 = ft * ft * ft;
  // Tests the cube against the same e as labF(), so each value returns through the branch it came
  // from.
  if (ft3 > e) return ft3;
  return (116.0 * ft - 16.0) / kappa;
}

}  // namespace quorvex::ui
