// Colour-space conversions between 32-bit ARGB, linear RGB, XYZ and L*a*b*.
#pragma once

#include <array>
#include <cstdint>

namespace quorvex::ui {

using Argb = std::uint32_t;
using Vec3 = std::array<double, 3>;
using Mat3 = std::array<Vec3, 3>;

struct MathUtils {
  // Degrees into [0, 360); a non-finite angle becomes 0.
  static double sanitizeDegreesDouble(double degrees);
  // Component i is row i of `matrix` dotted with `row`.
  static Vec3 matrixMultiply(const Vec3& row, const Mat3& matrix);
  static double signum(double x) { return x < 0 ? -1.0 : (x > 0 ? 1.0 : 0.0); }
  // Clamp that never lets NaN through: NaN becomes `nanValue`.
  static double clampFinite(double lo, double hi, double x, double nanValue);
  // Half away from zero, then clamped into [lo, hi]; NaN gives lo.
  static int roundToInt(double x, int lo, int hi);
};

struct ColorUtils {
  static constexpr Mat3 kSrgbToXyz = {{{0.41233895, 0.35762064, 0.18051042},
                                       {0.2126, 0.7152, 0.0722},
                                       {0.01932141, 0.11916382, 0.95034478}}};
  static constexpr Vec3 kWhitePointD65 = {95.047, 100.0, 108.883};

  static int alphaFromArgb(Argb argb) { return static_cast<int>((argb >> 24) & 0xff); }
  static int redFromArgb(Argb argb) { return static_cast<int>((argb >> 16) & 0xff); }
  static int greenFromArgb(Argb argb) { return static_cast<int>((argb >> 8) & 0xff); }
  static int blueFromArgb(Argb argb) { return static_cast<int>(argb & 0xff); }
  static Argb argbFromRgb(int red, int green, int blue);

  // 8-bit component to linear 0..100.
  static double linearized(int rgbComponent);
  // Linear 0..100 to an 8-bit component, rounded and clamped.
  static int delinearized(double rgbComponent);
  static Argb argbFromLinrgb(const Vec3& linrgb);
  static Vec3 xyzFromArgb(Argb argb);
  static Vec3 labFromArgb(Argb argb);
  static double lstarFromArgb(Argb argb);
  static double lstarFromY(double y);
  static double yFromLstar(double lstar);
  static Argb argbFromLstar(double lstar);
  // Relative-luminance Y (0..100) of an ARGB colour.
  static double yFromArgb(Argb argb) { return xyzFromArgb(argb)[1]; }

  static double labF(double t);
  static double labInvf(double ft);
};

}  // namespace quorvex::ui
