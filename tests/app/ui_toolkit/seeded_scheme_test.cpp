/*
 * Builds whole colour schemes from a seed colour, a brightness and a style, and checks contrast,
 * the accent rule, fixed tones and chroma caps. Colours are read back through pointers to
 * ColorScheme members, so one loop can cover many roles. Each seededColorScheme call also leaves
 * its dynamic scheme in a slot that lastSeededDynamicScheme reads. The tests of that slot and of
 * the role caches therefore depend on the exact order of the calls.
 */
#include "app/ui_toolkit/hct/dynamic_color.h"
#include "app/ui_toolkit/hct/dynamic_scheme.h"
#include "app/ui_toolkit/hct/material_dynamic_colors.h"
#include "app/ui_toolkit/seeded_color_scheme.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace quorvex::ui {
namespace {

using Roles = MaterialDynamicColors;

// The grey has next to no chroma and the yellow has a tone of about 92, far above the light accent
// range, so both ends of the rules are met.
constexpr Argb kTestSeeds[] = {0xFF1E88E5, 0xFFE53935, 0xFF43A047, 0xFF8E8E8E, 0xFFFFEB3B};
constexpr ColorStyle kStyles[] = {ColorStyle::vivid, ColorStyle::tinted, ColorStyle::soft, ColorStyle::monochrome};
constexpr Brightness kBrightnesses[] = {Brightness::light, Brightness::dark};

// Moves a colour to another tone while asking for the same hue and chroma. The chroma can come out
// lower where that tone cannot hold it, and rounding to 8 bits shifts the tone slightly, so tests
// read the seed's real values back from the returned colour.
Argb seedAtTone(Argb seed, double t) {
  const Hct h = Hct::fromInt(seed);
  return Hct::from(h.hue(), h.chroma(), t).toInt();
}

double contrastOf(const Color& a, const Color& b) { return Contrast::ratioOfTones(a.tone(), b.tone()); }

// The ratio asked for, or the best that black or white reach on `background`.
double reachable(double wanted, const Color& background) {
  // On tone 60, black reaches about 6.6 and white about 3.2, so a wanted 7 becomes 6.6 while a
  // wanted 4.5 stays.
  const double t = background.tone();
  return std::min(wanted, std::max(Contrast::ratioOfTones(t, 0), Contrast::ratioOfTones(t, 100)));
}

TEST(SeededColorScheme, OnRolesReachTheirContrast) {
  // The first two members select fields of a finished scheme; role supplies the ratio to demand.
  // That ratio is dereferenced below, so only roles that define a contrast belong in the table.
  struct Pair {
    Color ColorScheme::*on;
    Color ColorScheme::*background;
    const DynamicColor& (*role)();
  };
  // Text on the fixed colours is listed twice because the same foreground must work on both the
  // fixed colour and its dim form.
  const Pair pairs[] = {
      {&ColorScheme::onPrimaryFixed, &ColorScheme::primaryFixed, Roles::onPrimaryFixed},
      {&ColorScheme::onPrimaryFixed, &ColorScheme::primaryFixedDim, Roles::onPrimaryFixed},
      {&ColorScheme::onPrimaryFixedVariant, &ColorScheme::primaryFixed, Roles::onPrimaryFixedVariant},
      {&ColorScheme::onPrimaryFixedVariant, &ColorScheme::primaryFixedDim, Roles::onPrimaryFixedVariant},
      {&ColorScheme::onSecondary, &ColorScheme::secondary, Roles::onSecondary},
      {&ColorScheme::onSecondaryContainer, &ColorScheme::secondaryContainer, Roles::onSecondaryContainer},
      {&ColorScheme::onSecondaryFixed, &ColorScheme::secondaryFixed, Roles::onSecondaryFixed},
      {&ColorScheme::onSecondaryFixed, &ColorScheme::secondaryFixedDim, Roles::onSecondaryFixed},
      {&ColorScheme::onSecondaryFixedVariant, &ColorScheme::secondaryFixed, Roles::onSecondaryFixedVariant},
      {&ColorScheme::onSecondaryFixedVariant, &ColorScheme::secondaryFixedDim, Roles::onSecondaryFixedVariant},
      {&ColorScheme::onTertiary, &ColorScheme::tertiary, Roles::onTertiary},
      {&ColorScheme::onTertiaryContainer, &ColorScheme::tertiaryContainer, Roles::onTertiaryContainer},
      {&ColorScheme::onTertiaryFixed, &ColorScheme::tertiaryFixed, Roles::onTertiaryFixed},
      {&ColorScheme::onTertiaryFixed, &ColorScheme::tertiaryFixedDim, Roles::onTertiaryFixed},
      {&ColorScheme::onTertiaryFixedVariant, &ColorScheme::tertiaryFixed, Roles::onTertiaryFixedVariant},
      {&ColorScheme::onTertiaryFixedVariant, &ColorScheme::tertiaryFixedDim, Roles::onTertiaryFixedVariant},
      {&ColorScheme::onError, &ColorScheme::error, Roles::onError},
      {&ColorScheme::onErrorContainer, &ColorScheme::errorContainer, Roles::onErrorContainer},
  };
  for (Argb seed : kTestSeeds) {
    for (Brightness b : kBrightnesses) {
      for (ColorStyle style : kStyles) {
        const auto s = seededColorScheme(b, seed, style);
        for (const Pair& p : pairs) {
          // The reference points into the scheme that s holds, so it is good only within this
          // pass. The get() call is needed because smart pointers do not provide the ->* operator.
          const Color& background = s.get()->*p.background;
          EXPECT_GE(contrastOf(s.get()->*p.on, background), reachable(*p.role().contrast(), background) - 0.05)
              << std::hex << seed << ' ' << toString(b) << ' ' << toString(style) << ' ' << std::dec << (&p - pairs);
        }
        // The other two styles take primary from the accent rule, which may put white on a tone of
        // 60. That gives only about 3.2, so the role's own contrast cannot be demanded there.
        if (style == ColorStyle::soft || style == ColorStyle::monochrome) {
          EXPECT_GE(contrastOf(s->onPrimary, s->primary), reachable(*Roles::onPrimary().contrast(), s->primary) - 0.05);
        }
      }
    }
  }
}

TEST(SeededColorScheme, AccentRuleKeepsOrMovesTheSeed) {
  // A light seed in 35..60 stays exactly, alpha and all.
  const Argb mid = seedAtTone(0xFF1E88E5, 50);
  EXPECT_EQ(seededColorScheme(Brightness::light, mid)->primary, Color::fromArgb(mid));
  const Argb purple = 0xFF6750A4;
  const auto p = seededColorScheme(Brightness::light, purple);
  // This purple has a tone of about 40, inside the light range, so it must come back bit for bit.
  // The surface tint has to follow the kept seed too, not the colour the primary role would give.
  EXPECT_EQ(p->primary.toArgb(), purple);
  EXPECT_EQ(p->onPrimary, kWhite);
  EXPECT_EQ(p->surfaceTint, p->primary);

  // Tones are those of the seed and of the resulting primary; whiteOnPrimary tells which kind of
  // label is expected on it.
  struct Case {
    Brightness brightness;
    double seedTone;
    double primaryTone;
    bool whiteOnPrimary;
  };
  // Light mode clamps the seed tone to 35..60. Dark mode adds 3 first and then clamps to 50..75:
  // 55 becomes 58, 74 becomes 77 and is cut to 75, and 30 becomes 33 and is raised to 50.
  const Case cases[] = {
      {Brightness::light, 20, 35, true},  {Brightness::light, 90, 60, true},
      {Brightness::dark, 30, 50, true},   {Brightness::dark, 74, 75, false},
      {Brightness::dark, 55, 58, true},
  };
  for (const Case& c : cases) {
    const Argb seed = seedAtTone(0xFF1E88E5, c.seedTone);
    const Hct s = Hct::fromInt(seed);
    const auto scheme = seededColorScheme(c.brightness, seed, ColorStyle::tinted);
    // Both the seed and the result have been rounded to 8-bit channels, so tone and hue are
    // compared with a tolerance.
    EXPECT_NEAR(scheme->primary.tone(), c.primaryTone, 0.6) << c.seedTone;
    EXPECT_NEAR(Hct::fromInt(scheme->primary.toArgb()).hue(), s.hue(), 3.0);
    if (c.whiteOnPrimary) {
      EXPECT_EQ(scheme->onPrimary, kWhite);
    } else {
      // A light primary gets a dark label: tone 10 of a palette made from the seed's own hue and
      // chroma.
      EXPECT_EQ(scheme->onPrimary.toArgb(), TonalPalette(s.hue(), s.chroma()).get(10));
    }
  }
}

TEST(SeededColorScheme, AccentToneClampsAndSendsNaNUp) {
  EXPECT_EQ(accentTone(20, false), 35);
  EXPECT_EQ(accentTone(47.5, false), 47.5);
  EXPECT_EQ(accentTone(95, false), 60);
  EXPECT_EQ(accentTone(30, true), 50);
  EXPECT_EQ(accentTone(60, true), 63);
  EXPECT_EQ(accentTone(80, true), 75);
  // NaN compares false with either bound, so the way the clamp is written decides where it ends
  // up. The expected answer is the upper end for each brightness.
  EXPECT_EQ(accentTone(std::nan(""), false), 60);
  EXPECT_EQ(accentTone(std::nan(""), true), 75);
}

TEST(SeededColorScheme, StylesAndFixedTones) {
  for (Argb seed : kTestSeeds) {
    const auto vivid = seededColorScheme(Brightness::dark, seed, ColorStyle::vivid);
    const auto tinted = seededColorScheme(Brightness::dark, seed, ColorStyle::tinted);
    // The only fields in which vivid and tinted may differ. All other roles must match exactly, so
    // a new neutral that depends on the style has to be added here.
    const Color ColorScheme::*neutrals[] = {&ColorScheme::surface,
                                            &ColorScheme::surfaceDim,
                                            &ColorScheme::surfaceBright,
                                            &ColorScheme::surfaceContainerLowest,
                                            &ColorScheme::surfaceContainerLow,
                                            &ColorScheme::surfaceContainer,
                                            &ColorScheme::surfaceContainerHigh,
                                            &ColorScheme::surfaceContainerHighest,
                                            &ColorScheme::outlineVariant};
    for (const ColorRoleField& role : colorSchemeRoles()) {
      bool neutral = false;
      for (auto n : neutrals) neutral = neutral || n == role.field;
      if (!neutral) {
        EXPECT_EQ(vivid.get()->*role.field, tinted.get()->*role.field) << role.name;
      }
    }
    for (ColorStyle style : kStyles) {
      const auto d = seededColorScheme(Brightness::dark, seed, style);
      // The dark container tones climb in steps of 6 and hold for each style and seed, including
      // the grey and the bright yellow.
      EXPECT_NEAR(d->surfaceContainer.tone(), 15, 0.6);
      EXPECT_NEAR(d->surfaceContainerHigh.tone(), 21, 0.6);
      EXPECT_NEAR(d->surfaceContainerHighest.tone(), 27, 0.6);
      EXPECT_NEAR(d->onSurface.tone(), 97, 0.6);
      EXPECT_NEAR(d->primaryContainer.tone(), 30, 0.6);
      EXPECT_NEAR(seededColorScheme(Brightness::light, seed, style)->primaryContainer.tone(), 90, 0.6);
    }
  }
  // soft ignores the accent rule even for a seed already in range.
  const Argb purple = 0xFF6750A4;
  const auto soft = seededColorScheme(Brightness::light, purple, ColorStyle::soft);
  const auto spot = DynamicScheme::tonalSpot(false, Hct::fromInt(purple));
  EXPECT_EQ(soft->primary.toArgb(), Roles::primary().getArgb(spot));
  EXPECT_NE(soft->primary.toArgb(), purple);
  const auto mono = seededColorScheme(Brightness::light, purple, ColorStyle::monochrome);
  // The limit is above zero because a grey can measure a small chroma once it is converted back
  // from ARGB.
  EXPECT_LT(Hct::fromInt(mono->primary.toArgb()).chroma(), 2.0);
}

TEST(SeededColorScheme, ContainerAndNeutralChromaAreCapped) {
  for (Brightness b : kBrightnesses) {
    const auto s = seededColorScheme(b, 0xFF0000FF, ColorStyle::vivid);
    EXPECT_LE(Hct::fromInt(s->primaryContainer.toArgb()).chroma(), 48.5);
    EXPECT_LE(Hct::fromInt(s->surfaceContainer.toArgb()).chroma(), 3.5);
    EXPECT_LE(Hct::fromInt(s->outlineVariant.toArgb()).chroma(), 4.5);
    // tinted: one chroma from the seed (its sixth, at most 10) on every neutral
    const auto t = seededColorScheme(b, 0xFF0000FF, ColorStyle::tinted);
    // Blue's chroma is above 64, so a sixth of it is over 10 and the cap decides the result.
    EXPECT_NEAR(Hct::fromInt(t->surfaceContainerHigh.toArgb()).chroma(), 10, 1.5);
  }
}

// Vivid and tinted use the same variant, so a change of brightness alone makes a new scheme, with
// a new serial, around the same palette objects. The slot remembers one scheme only: the soft call
// replaces it, and going back to vivid has to build new palettes even though the seed never
// changed.
TEST(SeededColorScheme, LastSchemeSlotSharesPalettesAcrossBrightness) {
  seededColorScheme(Brightness::light, 0xFF43A047, ColorStyle::vivid);
  const auto first = lastSeededDynamicScheme();
  seededColorScheme(Brightness::dark, 0xFF43A047, ColorStyle::tinted);  // same variant
  const auto second = lastSeededDynamicScheme();
  EXPECT_TRUE(second->isDark());
  EXPECT_EQ(second->tertiaryPalettePtr(), first->tertiaryPalettePtr());
  EXPECT_NE(second->serial(), first->serial());
  seededColorScheme(Brightness::dark, 0xFF43A047, ColorStyle::soft);
  seededColorScheme(Brightness::light, 0xFF43A047, ColorStyle::vivid);
  // This compares palette pointers, not colours, so first must still be valid after the later
  // calls.
  EXPECT_NE(lastSeededDynamicScheme()->tertiaryPalettePtr(), first->tertiaryPalettePtr());
}

TEST(SeededColorScheme, ManySchemesNeverReturnAnotherSchemesColour) {
  // Each call drops the last dynamic scheme, so a new one often lands at a
  // freed address: role caches keyed by address would answer stale colours.
  const Argb seeds[] = {0xFF1E88E5, 0xFFE53935};
  std::vector<ColorScheme> expected;
  for (Argb seed : seeds) {
    // Copies are stored, seed by seed with light before dark, which gives the index seed * 2 +
    // brightness used below.
    for (Brightness b : kBrightnesses) expected.push_back(*seededColorScheme(b, seed, ColorStyle::soft));
  }
  for (int i = 0; i < 1000; ++i) {
    // Four steps visit all four combinations, in the order 0, 2, 1, 3 of the expected list. The
    // seed changes on each call, so the slot cannot simply reuse the palettes of the call before.
    const int seed = i % 2, brightness = (i / 2) % 2;
    const auto s = seededColorScheme(kBrightnesses[brightness], seeds[seed], ColorStyle::soft);
    ASSERT_EQ(*s, expected[static_cast<std::size_t>(seed * 2 + brightness)]) << i;
  }
}

}  // namespace
}  // namespace quorvex::ui
