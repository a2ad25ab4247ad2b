/*
 * Checks the colour maths in layers: contrast between tones, then palettes and scheme recipes,
 * then the roles that read a tone from a scheme. Schemes are built from fixed source colours, and
 * the tests compare tones, hues and chromas, with a few exact ARGB values to pin the whole chain.
 * A role turns a scheme into a tone through its own tone function, its background's contrast and,
 * for some, a paired role that must stay a set distance away. The last tests build roles by hand
 * to reach the pair and cache rules directly.
 */
#include "app/ui_toolkit/hct/dynamic_color.h"
#include "app/ui_toolkit/hct/dynamic_scheme.h"
#include "app/ui_toolkit/hct/material_dynamic_colors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <vector>

namespace quorvex::ui {
namespace {

using M = MaterialDynamicColors;

// Vivid enough (chroma above 64) to take the subtracting branch of the content recipe in
// PaletteRecipes.
const Hct kBlue = Hct::fromInt(0xFF0000FF);

TEST(Contrast, RatiosAndSearches) {
  EXPECT_DOUBLE_EQ(Contrast::ratioOfTones(40, 40), 1.0);
  EXPECT_DOUBLE_EQ(Contrast::ratioOfTones(0, 100), 21.0);
  // Tones outside 0 to 100 are clamped, so -10 against 110 counts as black against white: 1.05 /
  // 0.05 = 21.
  EXPECT_DOUBLE_EQ(Contrast::ratioOfTones(-10, 110), 21.0);
  EXPECT_DOUBLE_EQ(Contrast::ratioOfTones(100, 0), 21.0);
  EXPECT_DOUBLE_EQ(Contrast::ratioOfTones(30, 70), Contrast::ratioOfTones(70, 30));
  // White on tone 90 reaches only about 1.3, so 4.5 cannot be met. The plain search reports that
  // with -1, while the Unsafe form falls back to the end of the scale. Callers of the plain form
  // must test for -1 before using the result as a tone.
  EXPECT_EQ(Contrast::lighter(90, 4.5), -1.0);
  EXPECT_EQ(Contrast::lighterUnsafe(90, 4.5), 100.0);
  EXPECT_EQ(Contrast::darker(10, 7), -1.0);
  EXPECT_EQ(Contrast::darkerUnsafe(10, 7), 0.0);
  // NaN is listed because it compares false with both bounds, so a check written only as "below 0
  // or above 100" would let it through.
  for (double bad : {-1.0, 101.0, std::nan("")}) {
    EXPECT_EQ(Contrast::lighter(bad, 3), -1.0);
    EXPECT_EQ(Contrast::darker(bad, 3), -1.0);
  }
  const double l = Contrast::lighter(20, 4.5);
  ASSERT_GT(l, 20);
  // The found tone may miss the ratio by a little, hence the 0.04 allowance here and for the
  // darker search.
  EXPECT_GE(Contrast::ratioOfTones(20, l), 4.5 - 0.04);
  const double d = Contrast::darker(80, 4.5);
  ASSERT_GE(d, 0);
  EXPECT_GE(Contrast::ratioOfTones(80, d), 4.5 - 0.04);
  // The two probes pin the switch to the point where rounding to a whole tone goes from 59 to 60.
  EXPECT_TRUE(DynamicColor::tonePrefersLightForeground(59.4));
  EXPECT_FALSE(DynamicColor::tonePrefersLightForeground(59.5));
}

TEST(TonalPalette, EndsGreysAndCache) {
  const TonalPalette p(200, 40), grey(200, 0);
  EXPECT_EQ(p.get(100), 0xFFFFFFFFu);
  EXPECT_EQ(p.get(0), 0xFF000000u);
  // Tones 100 and 0 are already kept, so 40 makes the third entry and asking for it again must not
  // add a fourth.
  p.get(40);
  p.get(40);
  EXPECT_EQ(p.cacheSize(), 3u);
  for (int t = 0; t <= 100; t += 10) {
    const Argb c = grey.get(t);
    EXPECT_EQ(ColorUtils::redFromArgb(c), ColorUtils::greenFromArgb(c));
    EXPECT_EQ(ColorUtils::greenFromArgb(c), ColorUtils::blueFromArgb(c));
  }
}

TEST(DynamicScheme, PaletteRecipes) {
  const auto mono = DynamicScheme::monochrome(false, kBlue);
  // The pointers refer to palettes reached through mono, which therefore has to outlive the loop.
  for (const TonalPalette* p : {&mono.primaryPalette(), &mono.secondaryPalette(), &mono.tertiaryPalette(),
                                &mono.neutralPalette(), &mono.neutralVariantPalette()}) {
    EXPECT_EQ(p->chroma(), 0.0);
    // Monochrome drops the chroma to exactly zero but still carries the source hue.
    EXPECT_EQ(p->hue(), kBlue.hue());
  }
  // Errors stay coloured even in a monochrome scheme, with a hue that does not come from the
  // source.
  EXPECT_EQ(mono.errorPalette().chroma(), 84.0);
  EXPECT_EQ(mono.errorPalette().hue(), 25.0);

  const Hct c20 = Hct::from(200, 20, 50);
  // The secondary chroma is the larger of half the source chroma and the source chroma less 32;
  // the two meet at 64. Near chroma 20 that is 10 against -12, so the half wins. Blue lies above
  // 64, so the subtraction wins there.
  EXPECT_NEAR(DynamicScheme::content(false, c20).secondaryPalette().chroma(), c20.chroma() * 0.5, 1e-12);
  ASSERT_GT(kBlue.chroma(), 64);
  EXPECT_NEAR(DynamicScheme::content(false, kBlue).secondaryPalette().chroma(), kBlue.chroma() - 32, 1e-12);

  const Hct h330 = Hct::from(330, 40, 50);
  const auto spot = DynamicScheme::tonalSpot(true, h330);
  // The rotation wraps: 330 + 60 = 390 becomes 30. The next check fails if the wrapped hue is not
  // used, whatever the helper returns.
  EXPECT_NEAR(spot.tertiaryPalette().hue(), MathUtils::sanitizeDegreesDouble(h330.hue() + 60), 1e-9);
  EXPECT_LT(spot.tertiaryPalette().hue(), 60);
  EXPECT_EQ(toString(spot.variant()), "Variant.tonalSpot");
  EXPECT_EQ(spot.sourceColorArgb(), h330.toInt());
}

TEST(DynamicScheme, DislikedAndAnalogue) {
  const Hct disliked = Hct::from(100, 40, 50);
  // Both hue and tone decide whether a colour is changed. Hue 100 at tone 50 is lifted to 70,
  // while the same hue at tone 66, or a hue that rounds to 112 or more, comes back unchanged.
  ASSERT_TRUE(isDisliked(disliked));
  EXPECT_NEAR(fixIfDisliked(disliked).tone(), 70, 0.5);
  const Hct light = Hct::from(100, 40, 66);
  EXPECT_EQ(fixIfDisliked(light).toInt(), light.toInt());
  const Hct otherHue = Hct::from(113, 40, 50);
  // Solving for a displayable colour can shift the hue, so this makes sure the sample really lies
  // past the band before the result is trusted.
  ASSERT_GE(std::round(otherHue.hue()), 112);
  EXPECT_EQ(fixIfDisliked(otherHue).toInt(), otherHue.toInt());

  // A grey source stays a near-grey of the same tone.
  const Hct grey = Hct::fromInt(0xFF777777);
  const Hct a = analogue(grey);
  EXPECT_LT(a.chroma(), 5);
  EXPECT_NEAR(a.tone(), grey.tone(), 0.5);
  // A coloured source moves the tertiary hue away from the source.
  const Hct red = Hct::fromInt(0xFFFF0000);
  EXPECT_GT(std::abs(analogue(red).hue() - red.hue()), 5);
}

double tone(const DynamicColor& role, const DynamicScheme& s) { return role.getTone(s); }

TEST(Roles, TonalSpotPrimaryPair) {
  const auto light = DynamicScheme::tonalSpot(false, kBlue);
  EXPECT_DOUBLE_EQ(tone(M::primary(), light), 40);
  EXPECT_DOUBLE_EQ(tone(M::primaryContainer(), light), 90);
  EXPECT_EQ(M::primary().getArgb(light), 0xFF555992u);
  // Roles are compared by address, which works because the accessors return references to lasting
  // objects. The highest surface is the dim one in light schemes and the bright one in dark
  // schemes.
  EXPECT_EQ(&M::highestSurface(light), &M::surfaceDim());
  const auto dark = DynamicScheme::tonalSpot(true, kBlue);
  EXPECT_DOUBLE_EQ(tone(M::primary(), dark), 80);
  EXPECT_DOUBLE_EQ(tone(M::primaryContainer(), dark), 30);
  EXPECT_EQ(M::primary().getArgb(dark), 0xFFBEC2FFu);
  EXPECT_EQ(&M::highestSurface(dark), &M::surfaceBright());
}

TEST(Roles, MonochromeAndFixed) {
  const auto mono = DynamicScheme::monochrome(false, kBlue);
  EXPECT_DOUBLE_EQ(tone(M::primary(), mono), 0);
  EXPECT_EQ(M::primary().getArgb(mono), 0xFF000000u);
  // Monochrome inverts the usual light pair: primary is black and its text is tone 90, not white.
  EXPECT_DOUBLE_EQ(tone(M::onPrimary(), mono), 90);
  for (bool dark : {false, true}) {
    // The schemes in the braced list live until the loop ends, so the reference s stays valid for
    // each pass.
    for (const auto& s : {DynamicScheme::monochrome(dark, kBlue), DynamicScheme::tonalSpot(dark, kBlue),
                          DynamicScheme::content(dark, kBlue)}) {
      EXPECT_DOUBLE_EQ(tone(M::onSecondaryFixed(), s), 10) << toString(s.variant()) << dark;
      EXPECT_EQ(M::shadow().getArgb(s), 0xFF000000u);
      EXPECT_EQ(M::scrim().getArgb(s), 0xFF000000u);
    }
  }
}

// In a content scheme the container takes the source tone and primary has to keep 10 away from it,
// on the darker side in light mode. With a source tone of 30 the container sits at 30 and primary
// at 20.
TEST(Roles, ContentPairMovesPrimaryBelowContainer) {
  const Hct source = Hct::from(kBlue.hue(), 40, 30);
  const auto s = DynamicScheme::content(false, source);
  EXPECT_NEAR(tone(M::primaryContainer(), s), source.tone(), 1e-12);
  EXPECT_NEAR(tone(M::primary(), s), source.tone() - 10, 1e-12);
}

// The last argument picks the direction of the search: true tries darker tones from the start
// tone. The result is a tone, not a chroma.
TEST(Roles, SecondaryContainerChromaSearch) {
  // Reachable at the start tone: the start tone is returned.
  EXPECT_EQ(M::findDesiredChromaByTone(200, 6, 90, true), 90);
  EXPECT_EQ(M::findDesiredChromaByTone(200, 6, 30, false), 30);
  // A vivid chroma is only reached darker than 90.
  const double t = M::findDesiredChromaByTone(270, 80, 90, true);
  EXPECT_LT(t, 90);
  EXPECT_GE(t, 0);
}

// Every "on" role reaches its contrast against what it is drawn on, or is as
// far from it as tones go (white on a tone-40 fill gives only 6.46).
TEST(Roles, ForegroundsMeetContrast) {
  // Holds accessor functions, so one table serves every scheme; ratio is the contrast wanted when
  // the background allows it.
  struct Pair {
    const DynamicColor& (*fg)();
    const DynamicColor& (*bg)();
    double ratio;
  };
  const Pair pairs[] = {{M::onPrimary, M::primary, 7},
                        {M::onSecondary, M::secondary, 7},
                        {M::onTertiary, M::tertiary, 7},
                        {M::onError, M::error, 7},
                        {M::onPrimaryFixed, M::primaryFixed, 7},
                        {M::onPrimaryFixed, M::primaryFixedDim, 7},
                        {M::onSecondaryContainer, M::secondaryContainer, 4.5},
                        {M::onTertiaryContainer, M::tertiaryContainer, 4.5},
                        {M::onErrorContainer, M::errorContainer, 4.5},
                        {M::inverseOnSurface, M::inverseSurface, 7}};
  const Hct seeds[] = {kBlue, Hct::fromInt(0xFFFF0000), Hct::fromInt(0xFF9C8A3F), Hct::fromInt(0xFF808080)};
  for (const Hct& seed : seeds) {
    for (bool dark : {false, true}) {
      for (const auto& s : {DynamicScheme::tonalSpot(dark, seed), DynamicScheme::content(dark, seed)}) {
        for (const Pair& p : pairs) {
          const double fg = p.fg().getTone(s);
          // The best any foreground could do is black or white. On tone 40 these give 3.25 and
          // 6.46, so a wanted 7 is lowered to 6.46 before the 0.05 allowance is taken off.
          const double best = std::max(Contrast::ratioOfTones(0, p.bg().getTone(s)),
                                       Contrast::ratioOfTones(100, p.bg().getTone(s)));
          EXPECT_GE(Contrast::ratioOfTones(fg, p.bg().getTone(s)), std::min(p.ratio, best) - 0.05)
              << std::hex << seed.toInt() << ' ' << dark << ' ' << toString(s.variant()) << " pair " << (&p - pairs);
        }
        const double onSurface = M::onSurface().getTone(s);
        EXPECT_GE(Contrast::ratioOfTones(onSurface, M::highestSurface(s).getTone(s)), 7 - 0.05);
        // No background role sits in the avoided band.
        for (auto role : {M::primary, M::primaryContainer, M::secondary, M::tertiaryContainer, M::error}) {
          const double t = role().getTone(s);
          // The band is half open: 60 is allowed, and so is anything below 50.
          EXPECT_FALSE(t >= 50 && t < 60) << t;
        }
      }
    }
  }
}

// Two paired roles need each other: the pair names both, and both carry the pair in their options.
// The pair function therefore captures two pointers by reference, which are filled in once both
// roles exist. Asking for a tone before that would hand out null pointers.
TEST(DynamicColor, AvoidedBandInPairs) {
  const DynamicColor* nearerPtr = nullptr;
  const DynamicColor* fartherPtr = nullptr;
  DynamicColor::PairFn pairFn = [&](const DynamicScheme&) {
    return ToneDeltaPair{nearerPtr, fartherPtr, 10, TonePolarity::nearer, false};
  };
  // A contrast of 1 is met by any two tones, so only the pair distance and the avoided band can
  // move the results.
  auto opts = [&](double c) {
    DynamicColor::Options o;
    o.isBackground = true;
    o.background = [](const DynamicScheme& s) -> const DynamicColor& { return M::highestSurface(s); };
    o.contrast = c;
    o.toneDeltaPair = pairFn;
    return o;
  };
  auto pal = [](const DynamicScheme& s) -> const TonalPalette& { return s.primaryPalette(); };
  const DynamicColor nearer(pal, [](const DynamicScheme&) { return 55.0; }, opts(1));
  const DynamicColor farther(pal, [](const DynamicScheme& s) { return s.isDark() ? 62.0 : 45.0; }, opts(1));
  nearerPtr = &nearer;
  fartherPtr = &farther;
  const auto light = DynamicScheme::tonalSpot(false, kBlue);
  // Tone 55 lies in the avoided band and drops to 49 in light mode. The farther role starts at 45,
  // only 4 away, so it is pushed to 49 - 10 = 39.
  EXPECT_DOUBLE_EQ(nearer.getTone(light), 49);
  EXPECT_LE(farther.getTone(light), 39);
  const auto dark = DynamicScheme::tonalSpot(true, kBlue);
  // In dark mode the pair leaves the band upwards: 55 becomes 60, and the farther role moves from
  // 62 to at least 60 + 10 = 70.
  EXPECT_DOUBLE_EQ(nearer.getTone(dark), 60);
  EXPECT_GE(farther.getTone(dark), 70);
}

TEST(DynamicColor, CacheHoldsAtMostFiveSchemes) {
  const DynamicColor role([](const DynamicScheme& s) -> const TonalPalette& { return s.primaryPalette(); },
                          [](const DynamicScheme&) { return 40.0; });
  std::vector<DynamicScheme> schemes;
  // Growing the vector may copy schemes, and a copy gets a new serial, so serials are read only
  // after all six are in place.
  for (int i = 0; i < 6; ++i) schemes.push_back(DynamicScheme::tonalSpot(i % 2 == 0, Hct::from(i * 50.0, 30, 50)));
  std::vector<std::uint64_t> five;
  for (int i = 0; i < 5; ++i) {
    role.getArgb(schemes[static_cast<std::size_t>(i)]);
    five.push_back(schemes[static_cast<std::size_t>(i)].serial());
  }
  EXPECT_EQ(role.cachedSchemes(), five);
  role.getArgb(schemes[0]);  // a hit changes nothing
  EXPECT_EQ(role.cachedSchemes(), five);
  role.getArgb(schemes[5]);
  // The sixth scheme empties the cache instead of pushing out the oldest entry, leaving only its
  // own serial.
  EXPECT_EQ(role.cachedSchemes(), std::vector<std::uint64_t>{schemes[5].serial()});
  // A copy is a different scheme object, with its own cache entry.
  const DynamicScheme copy = schemes[5];
  EXPECT_NE(copy.serial(), schemes[5].serial());
  EXPECT_EQ(role.getArgb(copy), role.getArgb(schemes[5]));
  EXPECT_EQ(toString(TonePolarity::nearer), "TonePolarity.nearer");
  EXPECT_EQ(toString(Variant::content), "Variant.content");
}

}  // namespace
}  // namespace quorvex::ui
