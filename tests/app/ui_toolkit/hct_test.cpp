/*
 * Pins the colour conversions and viewing conditions to known numbers, then tests the solver that
 * turns hue, chroma and tone into a packed ARGB colour. The round-trip tests solve a request,
 * measure the result again through Hct::fromInt and compare the two. They need tolerances because
 * a solved colour has 8-bit channels, so it rarely lands exactly on the request. Chroma may come
 * back lower, since a hue and tone can hold just so much of it, while tone has to stay within 0.5.
 */
#include "app/ui_toolkit/hct/color_math.h"
#include "app/ui_toolkit/hct/hct.h"
#include "app/ui_toolkit/hct/hct_solver.h"
#include "app/ui_toolkit/hct/viewing_conditions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace quorvex::ui {
namespace {

TEST(ColorMath, ConversionsAndClamps) {
  EXPECT_EQ(ColorUtils::delinearized(150.0), 255);
  EXPECT_EQ(ColorUtils::delinearized(-3.0), 0);
  // Converting NaN to an integer is undefined in C++, so it has to be caught first and comes out
  // as 0.
  EXPECT_EQ(ColorUtils::delinearized(std::numeric_limits<double>::quiet_NaN()), 0);
  EXPECT_DOUBLE_EQ(ColorUtils::lstarFromArgb(0xFFFFFFFF), 100.0);
  EXPECT_DOUBLE_EQ(ColorUtils::lstarFromArgb(0xFF000000), 0.0);
  for (double l : {0.0, 12.5, 50.0, 87.0, 100.0}) EXPECT_NEAR(ColorUtils::lstarFromY(ColorUtils::yFromLstar(l)), l, 1e-9);
  for (int c = 0; c <= 255; ++c) EXPECT_EQ(ColorUtils::delinearized(ColorUtils::linearized(c)), c);
  EXPECT_DOUBLE_EQ(MathUtils::sanitizeDegreesDouble(-30.0), 330.0);
  EXPECT_DOUBLE_EQ(MathUtils::sanitizeDegreesDouble(360.0), 0.0);
  EXPECT_DOUBLE_EQ(MathUtils::sanitizeDegreesDouble(725.0), 5.0);
  EXPECT_DOUBLE_EQ(MathUtils::sanitizeDegreesDouble(std::numeric_limits<double>::infinity()), 0.0);
  // Halves round away from zero; floor(x + 0.5) would turn -2.5 into -2.
  EXPECT_EQ(MathUtils::roundToInt(2.5, 0, 10), 3);
  EXPECT_EQ(MathUtils::roundToInt(-2.5, -10, 10), -3);
}

TEST(ViewingConditions, DerivedValues) {
  const auto& vc = ViewingConditions::sRgb();
  EXPECT_NEAR(vc.n(), 0.18419, 1e-5);
  EXPECT_NEAR(vc.fl(), 0.38848, 1e-5);
  EXPECT_DOUBLE_EQ(vc.c(), 0.69);
  EXPECT_DOUBLE_EQ(vc.nbb(), vc.ncb());
  EXPECT_NEAR(vc.z(), 1.48 + std::sqrt(vc.n()), 1e-12);
  // Each plane lies halfway between two neighbouring channel values: 0.5 / 255 / 12.92 × 100 =
  // 0.0151763. The 256 values leave 255 gaps, so index 254 is the last.
  EXPECT_DOUBLE_EQ(HctSolver::criticalPlanes()[0], 0.015176349177441876);
  EXPECT_NEAR(HctSolver::criticalPlanes()[254], 99.5545, 1e-4);
}

TEST(Hct, MeasuresKnownColours) {
  struct Case {
    Argb argb;
    double hue, chroma, tone;
  };
  // White measures a chroma of 2.869 instead of 0, so near-greys carry a hue that means little.
  const Case cases[] = {
      {0xFFFF0000, 27.408, 113.357, 53.233},
      {0xFF00FF00, 142.139, 108.410, 87.737},
      {0xFF0000FF, 282.788, 87.230, 32.302},
      {0xFFFFFFFF, 209.492, 2.869, 100.0},
  };
  for (const auto& c : cases) {
    const Hct h = Hct::fromInt(c.argb);
    EXPECT_NEAR(h.hue(), c.hue, 1e-3) << std::hex << c.argb;
    EXPECT_NEAR(h.chroma(), c.chroma, 1e-3) << std::hex << c.argb;
    EXPECT_NEAR(h.tone(), c.tone, 1e-3) << std::hex << c.argb;
  }
  // Alpha is kept but does not take part in the measurement.
  const Hct translucent = Hct::fromInt(0x800000FF);
  EXPECT_EQ(translucent.toInt(), 0x800000FFu);
  EXPECT_DOUBLE_EQ(translucent.hue(), Hct::fromInt(0xFF0000FF).hue());
  EXPECT_DOUBLE_EQ(translucent.tone(), Hct::fromInt(0xFF0000FF).tone());
}

TEST(HctSolver, EndsGreysAndHueWrap) {
  for (double hue : {0.0, 90.0, 200.0, 359.0}) {
    for (double chroma : {0.0, 50.0, 200.0}) {
      // At tone 0 and 100 the answer is black and white, whatever hue and chroma ask for.
      EXPECT_EQ(HctSolver::solveToInt(hue, chroma, 0.0), 0xFF000000u);
      EXPECT_EQ(HctSolver::solveToInt(hue, chroma, 100.0), 0xFFFFFFFFu);
    }
    EXPECT_EQ(HctSolver::solveToInt(hue, 0.00005, 50.0), ColorUtils::argbFromLstar(50.0));
  }
  EXPECT_EQ(HctSolver::solveToInt(-30.0, 40.0, 60.0), HctSolver::solveToInt(330.0, 40.0, 60.0));
  EXPECT_EQ(HctSolver::solveToInt(360.0, 40.0, 60.0), HctSolver::solveToInt(0.0, 40.0, 60.0));
}

TEST(HctSolver, OutOfGamutKeepsHueAndTone) {
  for (double hue = 0; hue < 360; hue += 30) {
    const Hct h = Hct::from(hue, 200.0, 50.0);
    EXPECT_EQ(ColorUtils::alphaFromArgb(h.toInt()), 255);
    EXPECT_LT(h.chroma(), 200.0);
    EXPECT_NEAR(h.tone(), 50.0, 0.5) << hue;
    // Shortest way round the circle: a measured 359 against 0 gives 539, wrapped to 179, less 180
    // is -1, so the distance is 1 and not 359.
    const double dh = std::abs(MathUtils::sanitizeDegreesDouble(h.hue() - hue + 180.0) - 180.0);
    EXPECT_LT(dh, 4.0) << hue;
  }
}

TEST(HctSolver, NonFiniteInputFallsBack) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(HctSolver::solveToInt(nan, 40.0, 60.0), HctSolver::solveToInt(0.0, 40.0, 60.0));
  EXPECT_EQ(HctSolver::solveToInt(inf, 40.0, 60.0), HctSolver::solveToInt(0.0, 40.0, 60.0));
  EXPECT_EQ(HctSolver::solveToInt(120.0, nan, 60.0), ColorUtils::argbFromLstar(60.0));
  EXPECT_EQ(HctSolver::solveToInt(120.0, 40.0, inf), 0xFFFFFFFFu);
  EXPECT_EQ(HctSolver::solveToInt(120.0, 40.0, -inf), 0xFF000000u);
  // A NaN tone acts as 50, while the infinite ones go to the nearest end.
  EXPECT_EQ(HctSolver::solveToInt(120.0, 40.0, nan), HctSolver::solveToInt(120.0, 40.0, 50.0));
  EXPECT_EQ(HctSolver::solveToInt(120.0, inf, 60.0), HctSolver::solveToInt(120.0, 1000.0, 60.0));
}

// Solving and measuring gives back the tone, and the hue and chroma where
// the request is inside the gamut.
TEST(HctSolver, GridRoundTrip) {
  for (double hue = 0; hue < 360; hue += 15) {
    for (double chroma = 0; chroma <= 150; chroma += 10) {
      for (double tone = 1; tone <= 99; tone += 7) {
        const Hct h = Hct::from(hue, chroma, tone);
        ASSERT_NEAR(h.tone(), tone, 0.5) << hue << ' ' << chroma << ' ' << tone;
        // One-sided, as chroma drops outside the gamut. The slack also covers greys, which can
        // measure nearly 3 for a request of 0.
        ASSERT_LE(h.chroma(), chroma + 3.0) << hue << ' ' << chroma << ' ' << tone;
        // Near grey or black one channel step swings the hue widely, so it is not compared there.
        if (h.chroma() > 5.0 && tone > 10) {
          const double dh = std::abs(MathUtils::sanitizeDegreesDouble(h.hue() - hue + 180.0) - 180.0);
          ASSERT_LT(dh, 5.0) << hue << ' ' << chroma << ' ' << tone;
        }
      }
    }
  }
}

TEST(HctSolver, RandomRoundTrip) {
  // The fixed seed repeats the same draws with a given standard library; the distributions' output
  // may differ between libraries.
  std::mt19937 rng(1234);
  std::uniform_real_distribution<double> hue(0, 360), chroma(0, 150), tone(0, 100);
  for (int i = 0; i < 10000; ++i) {
    const double h = hue(rng), c = chroma(rng), t = tone(rng);
    const Argb argb = HctSolver::solveToInt(h, c, t);
    ASSERT_EQ(ColorUtils::alphaFromArgb(argb), 255);
    ASSERT_NEAR(Hct::fromInt(argb).tone(), t, 0.5) << h << ' ' << c << ' ' << t;
  }
}

// A measured in-gamut colour solves back to itself.
TEST(HctSolver, MeasuredColoursSolveToThemselves) {
  std::mt19937 rng(99);
  std::uniform_int_distribution<int> byte(0, 255);
  int exact = 0;
  for (int i = 0; i < 2000; ++i) {
    const Argb argb = ColorUtils::argbFromRgb(byte(rng), byte(rng), byte(rng));
    const Hct h = Hct::fromInt(argb);
    const Argb back = HctSolver::solveToInt(h.hue(), h.chroma(), h.tone());
    for (int shift : {0, 8, 16}) {
      // The channels are cast to int first, since an unsigned 3 - 5 would wrap to a huge number.
      ASSERT_LE(std::abs(static_cast<int>((argb >> shift) & 0xff) - static_cast<int>((back >> shift) & 0xff)), 2)
          << std::hex << argb << " -> " << back;
    }
    exact += back == argb;
  }
  // Over 90 % must come back bit for bit; the rest may be off by up to 2 a channel.
  EXPECT_GT(exact, 1800);
}

}  // namespace
}  // namespace quorvex::ui
