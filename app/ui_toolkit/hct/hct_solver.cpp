/*
 * Turns hue, chroma and tone into an sRGB colour in two stages. Tone fixes the luminance Y, and a
 * Newton iteration on CAM16 lightness looks for a colour with the exact chroma. If that leaves the
 * gamut, the search moves to the edge of the RGB cube at the same Y and bisects there for the
 * requested hue, which gives the highest chroma available. Both stages share matrices and code
 * boundaries that are built once on first use.
 */
#include "app/ui_toolkit/hct/hct_solver.h"

#include "app/ui_toolkit/hct/viewing_conditions.h"

#include <array>
#include <cmath>
#include <numbers>

namespace quorvex::ui {
namespace {

constexpr double kPi = std::numbers::pi;
// The weights sum to 1, so linear white at 100 per channel has Y = 100.
constexpr Vec3 kYFromLinrgb = {0.2126, 0.7152, 0.0722};
// A chroma far beyond any sRGB colour: the solver then returns the gamut limit.
constexpr double kChromaLimit = 1000.0;

Mat3 multiply(const Mat3& a, const Mat3& b) {
  Mat3 r{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
  return r;
}

// Divides the cofactors by the determinant without testing it, so the matrix must be invertible.
Mat3 inverse(const Mat3& m) {
  const double a = m[0][0], b = m[0][1], c = m[0][2];
  const double d = m[1][0], e = m[1][1], f = m[1][2];
  const double g = m[2][0], h = m[2][1], i = m[2][2];
  const double A = e * i - f * h, B = -(d * i - f * g), C = d * h - e * g;
  const double det = a * A + b * B + c * C;
  return {{{A / det, -(b * i - c * h) / det, (b * f - c * e) / det},
           {B / det, (a * i - c * g) / det, -(a * f - c * d) / det},
           {C / det, -(a * h - b * g) / det, (a * e - b * d) / det}}};
}

struct Tables {
  Mat3 scaledDiscountFromLinrgb{};
  Mat3 linrgbFromScaledDiscount{};
  std::array<double, 255> criticalPlanes{};
};

// The function-local static is initialised once even when several threads arrive together, and is
// read-only afterwards.
const Tables& tables() {
  static const Tables t = [] {
    Tables r;
    const ViewingConditions& vc = ViewingConditions::sRgb();
    Mat3 scale{};
    // Folds the per-channel discount and the fl / 100 factor into the matrix, so
    // chromaticAdaptation needs no scaling of its own.
    for (int k = 0; k < 3; ++k) scale[k][k] = vc.rgbD()[k] * vc.fl() / 100.0;
    r.scaledDiscountFromLinrgb = multiply(multiply(scale, kM16), ColorUtils::kSrgbToXyz);
    r.linrgbFromScaledDiscount = inverse(r.scaledDiscountFromLinrgb);
    for (int i = 0; i < 255; ++i) {
      // Entry i is the linear value at code i + 0.5; entry 0 is 0.5 / 255 / 12.92 * 100, about
      // 0.0152.
      const double v = (i + 0.5) / 255.0;
      r.criticalPlanes[static_cast<std::size_t>(i)] =
          (v <= 0.040449936 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4)) * 100.0;
    }
    return r;
  }();
  return t;
}

double sanitizeRadians(double angle) {
  // Floored remainder, so the result is never negative.
  const double x = angle + kPi * 8.0;
  return x - 2.0 * kPi * std::floor(x / (2.0 * kPi));
}

// Returns a fractional code from 0 to 255. It is left unrounded because bisectToLimit needs to
// know on which side of a boundary the value lies.
double trueDelinearized(double rgbComponent) {
  const double normalized = rgbComponent / 100.0;
  const double d = normalized <= 0.0031308 ? normalized * 12.92 : 1.055 * std::pow(normalized, 1.0 / 2.4) - 0.055;
  return d * 255.0;
}

double chromaticAdaptation(double component) {
  const double af = std::pow(std::abs(component), 0.42);
  return MathUtils::signum(component) * 400.0 * af / (af + 27.13);
}

double inverseChromaticAdaptation(double adapted) {
  const double adaptedAbs = std::abs(adapted);
  // For magnitudes above 400 the quotient is negative, and the max turns it into 0 so that the
  // power stays defined.
  const double base = std::max(0.0, 27.13 * adaptedAbs / (400.0 - adaptedAbs));
  return MathUtils::signum(adapted) * std::pow(base, 1.0 / 0.42);
}

double hueOf(const Vec3& linrgb) {
  const Vec3 sd = MathUtils::matrixMultiply(linrgb, tables().scaledDiscountFromLinrgb);
  const double rA = chromaticAdaptation(sd[0]);
  const double gA = chromaticAdaptation(sd[1]);
  const double bA = chromaticAdaptation(sd[2]);
  const double a = (11.0 * rA - 12.0 * gA + bA) / 11.0;
  const double b = (rA + gA - 2.0 * bA) / 9.0;
  return std::atan2(b, a);
}

// True when b is met before c going upwards from a. In degrees, 350, 10, 30 compares 20 with 40
// and holds, although the raw numbers wrap.
bool areInCyclicOrder(double a, double b, double c) {
  return sanitizeRadians(b - a) < sanitizeRadians(c - a);
}

Vec3 lerpPoint(const Vec3& source, double t, const Vec3& target) {
  return {source[0] + (target[0] - source[0]) * t, source[1] + (target[1] - source[1]) * t,
          source[2] + (target[2] - source[2]) * t};
}

// Finds the point on the line through source and target whose given axis equals coordinate. The
// two must differ on that axis, or the division is by zero.
Vec3 setCoordinate(const Vec3& source, double coordinate, const Vec3& target, int axis) {
  const auto ax = static_cast<std::size_t>(axis);
  const double t = (coordinate - source[ax]) / (target[ax] - source[ax]);
  return lerpPoint(source, t, target);
}

Vec3 midpoint(const Vec3& a, const Vec3& b) {
  return {(a[0] + b[0]) / 2.0, (a[1] + b[1]) / 2.0, (a[2] + b[2]) / 2.0};
}

bool isBounded(double x) { return 0.0 <= x && x <= 100.0; }

// Intersects the plane of luminance y with one of the cube's 12 edges: n 0 to 3 run along red, 4
// to 7 along green, 8 to 11 along blue. For y = 50, n = 4 gives green 50 / 0.7152, about 69.9,
// while n = 0 would need red 235 and returns the -1 marker.
Vec3 nthVertex(double y, int n) {
  const double kR = kYFromLinrgb[0], kG = kYFromLinrgb[1], kB = kYFromLinrgb[2];
  const double coordA = n % 4 <= 1 ? 0.0 : 100.0;
  const double coordB = n % 2 == 0 ? 0.0 : 100.0;
  constexpr Vec3 none = {-1.0, -1.0, -1.0};
  if (n < 4) {
    const double g = coordA, b = coordB;
    const double r = (y - g * kG - b * kB) / kR;
    return isBounded(r) ? Vec3{r, g, b} : none;
  }
  if (n < 8) {
    const double b = coordA, r = coordB;
    const double g = (y - r * kR - b * kB) / kG;
    return isBounded(g) ? Vec3{r, g, b} : none;
  }
  const double r = coordA, g = coordB;
  const double b = (y - r * kR - g * kG) / kB;
  return isBounded(b) ? Vec3{r, g, b} : none;
}

// The valid vertices outline a polygon of constant luminance. Each one that falls inside the
// current hue interval cuts it, until left and right are the ends of the side holding the target
// hue.
std::array<Vec3, 2> bisectToSegment(double y, double targetHue) {
  Vec3 left = {-1.0, -1.0, -1.0};
  Vec3 right = left;
  double leftHue = 0.0, rightHue = 0.0;
  bool initialized = false;
  bool uncut = true;
  for (int n = 0; n < 12; ++n) {
    const Vec3 mid = nthVertex(y, n);
    if (mid[0] < 0) continue;
    const double midHue = hueOf(mid);
    if (!initialized) {
      left = right = mid;
      leftHue = rightHue = midHue;
      initialized = true;
      continue;
    }
    // After the first vertex left equals right, an empty interval that no hue falls in, so uncut
    // lets the second vertex through unconditionally.
    if (uncut || areInCyclicOrder(leftHue, midHue, rightHue)) {
      uncut = false;
      if (areInCyclicOrder(leftHue, targetHue, midHue)) {
        right = mid;
        rightHue = midHue;
      } else {
        left = mid;
        leftHue = midHue;
      }
    }
  }
  return {left, right};
}

Vec3 bisectToLimit(double y, double targetHue) {
  auto [left, right] = bisectToSegment(y, targetHue);
  double leftHue = hueOf(left);
  const auto& planes = tables().criticalPlanes;
  for (int axis = 0; axis < 3; ++axis) {
    const auto ax = static_cast<std::size_t>(axis);
    if (left[ax] == right[ax]) continue;
    int lPlane = 0, rPlane = 0;
    if (left[ax] < right[ax]) {
      // Rounding is outwards so that the planes enclose the whole segment. For 0 to 100 this gives
      // -1 and 255, which are outside the table and act only as limits; the first probe is 127.
      lPlane = static_cast<int>(std::floor(trueDelinearized(left[ax]) - 0.5));
      rPlane = static_cast<int>(std::ceil(trueDelinearized(right[ax]) - 0.5));
    } else {
      lPlane = static_cast<int>(std::ceil(trueDelinearized(left[ax]) - 0.5));
      rPlane = static_cast<int>(std::floor(trueDelinearized(right[ax]) - 0.5));
    }
    // Eight halvings are enough to bring the widest span of 256 down to 1.
    for (int i = 0; i < 8; ++i) {
      if (std::abs(rPlane - lPlane) <= 1) break;
      const int mPlane = static_cast<int>(std::floor((lPlane + rPlane) / 2.0));
      if (mPlane < 0 || mPlane > 254) break;
      const Vec3 mid = setCoordinate(left, planes[static_cast<std::size_t>(mPlane)], right, axis);
      const double midHue = hueOf(mid);
      if (areInCyclicOrder(leftHue, targetHue, midHue)) {
        right = mid;
        rPlane = mPlane;
      } else {
        left = mid;
        leftHue = midHue;
        lPlane = mPlane;
      }
    }
  }
  // Between neighbouring planes a channel has a single 8-bit code, so the midpoint stands for the
  // whole remaining segment.
  return midpoint(left, right);
}

// Newton's method on CAM16 lightness J; 0 when the result is out of gamut.
Argb findResultByJ(double hueRadians, double chroma, double y) {
  const ViewingConditions& vc = ViewingConditions::sRgb();
  const Tables& tb = tables();
  // Starting guess only: Y = 25 gives 55 and Y = 100 gives 110.
  double j = std::sqrt(y) * 11.0;
  const double tInnerCoeff = 1.0 / std::pow(1.64 - std::pow(0.29, vc.n()), 0.73);
  const double eHue = 0.25 * (std::cos(hueRadians + 2.0) + 3.8);
  const double p1 = eHue * (50000.0 / 13.0) * vc.nc() * vc.ncb();
  const double hSin = std::sin(hueRadians);
  const double hCos = std::cos(hueRadians);
  for (int round = 0; round < 5; ++round) {
    const double jNormalized = j / 100.0;
    // Avoids dividing by zero when j is 0; alpha 0 then leads to a grey.
    const double alpha = chroma == 0.0 || j == 0.0 ? 0.0 : chroma / std::sqrt(jNormalized);
    const double t = std::pow(alpha * tInnerCoeff, 1.0 / 0.9);
    const double ac = vc.aw() * std::pow(jNormalized, 1.0 / vc.c() / vc.z());
    const double p2 = ac / vc.nbb();
    // With the hue fixed, a and b are gamma times its cosine and sine, so the chroma equation
    // reduces to this one unknown.
    const double gamma = 23.0 * (p2 + 0.305) * t / (23.0 * p1 + 11.0 * t * hCos + 108.0 * t * hSin);
    const double a = gamma * hCos;
    const double b = gamma * hSin;
    const double rA = (460.0 * p2 + 451.0 * a + 288.0 * b) / 1403.0;
    const double gA = (460.0 * p2 - 891.0 * a - 261.0 * b) / 1403.0;
    const double bA = (460.0 * p2 - 220.0 * a - 6300.0 * b) / 1403.0;
    const Vec3 scaled = {inverseChromaticAdaptation(rA), inverseChromaticAdaptation(gA),
                         inverseChromaticAdaptation(bA)};
    const Vec3 linrgb = MathUtils::matrixMultiply(scaled, tb.linrgbFromScaledDiscount);
    // Written as negated comparisons so that NaN is rejected along with negative channels.
    if (!(linrgb[0] >= 0) || !(linrgb[1] >= 0) || !(linrgb[2] >= 0)) return 0;
    const double fnj = kYFromLinrgb[0] * linrgb[0] + kYFromLinrgb[1] * linrgb[1] + kYFromLinrgb[2] * linrgb[2];
    if (!(fnj > 0)) return 0;
    // The fifth round is accepted even if Y is still off by more than 0.002. Earlier rounds return
    // only once they are close enough.
    if (round == 4 || std::abs(fnj - y) < 0.002) {
      if (linrgb[0] > 100.01 || linrgb[1] > 100.01 || linrgb[2] > 100.01) return 0;
      return ColorUtils::argbFromLinrgb(linrgb);
    }
    // Treats Y as proportional to j squared, so the slope is 2 * fnj / j. With j = 50, fnj = 25
    // and a target of 20, the next j is 45.
    j = j - (fnj - y) * j / (2.0 * fnj);
  }
  return 0;
}

}  // namespace

// Points to 255 entries that live as long as the program; the last valid index is 254.
const double* HctSolver::criticalPlanes() { return tables().criticalPlanes.data(); }

Argb HctSolver::solveToInt(double hueDegrees, double chroma, double tone) {
  // NaN would fail each comparison below and slip into the solver, so it is replaced first.
  if (std::isnan(tone)) tone = 50.0;
  if (std::isnan(chroma)) chroma = 0.0;
  if (chroma > kChromaLimit) chroma = kChromaLimit;
  // Almost no chroma, or a tone at either end, leaves only a grey, so hue is ignored. This also
  // keeps y strictly between black and white, where the polygon search has vertices to find.
  if (chroma < 0.0001 || tone < 0.0001 || tone > 99.9999) {
    return ColorUtils::argbFromLstar(MathUtils::clampFinite(0.0, 100.0, tone, 50.0));
  }
  const double hueRadians = MathUtils::sanitizeDegreesDouble(hueDegrees) / 180.0 * kPi;
  const double y = ColorUtils::yFromLstar(tone);
  const Argb exact = findResultByJ(hueRadians, chroma, y);
  // Colours found are opaque and so never 0, which leaves 0 free to mean failure.
  if (exact != 0) return exact;
  // Chroma is not passed on, because the edge of the gamut already is the most this hue and
  // luminance allow.
  return ColorUtils::argbFromLinrgb(bisectToLimit(y, hueRadians));
}

}  // namespace quorvex::ui
