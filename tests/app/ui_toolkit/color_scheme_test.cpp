/*
 * Pins down the colour arithmetic and the scheme roles built on it, from single colours up to
 * whole schemes. The first tests feed fixed ARGB values through conversion, blending, contrast and
 * tone shifts, including NaN and out-of-range input. The later ones derive schemes from a seed and
 * check equality, blending, copying, status colours, the pure-black variant and the surface
 * levels. Scheme pointers are compared directly where object identity matters, and dereferenced
 * where equal contents are enough.
 */
#include "app/ui_toolkit/color.h"
#include "app/ui_toolkit/color_scheme.h"
#include "app/ui_toolkit/seeded_color_scheme.h"
#include "app/ui_toolkit/surface_level.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace quorvex::ui {
namespace {

TEST(Color, AlphaIsReplacedAndHexDropsIt) {
  const Color green = Color::fromArgb(0xFF4CAF50);
  EXPECT_EQ(green.hex(), "#4CAF50");
  const Color half = green.withAlpha(0.5);
  EXPECT_EQ(half.hex(), "#4CAF50");
  // The alpha is replaced, not multiplied: starting from 0.5, a product would give 0.19 and 0.4.
  EXPECT_FLOAT_EQ(half.opacity38().alpha, 0.38f);
  EXPECT_FLOAT_EQ(half.opacity80().alpha, 0.8f);
  EXPECT_EQ(half.opacity38().red, green.red);
  EXPECT_EQ(Color::fromArgb(0x80123456).toArgb(), 0x80123456u);
  EXPECT_EQ(Color::fromArgb(0x0A0B0C0D).hex(), "#0B0C0D");
  // Exact equality: one step of one byte is a different colour.
  EXPECT_FALSE(Color::fromArgb(0xFF000000) == Color::fromArgb(0xFF000001));
  EXPECT_EQ(Color::fromArgb(0xFF4CAF50).hash(), green.hash());
}

TEST(Color, LerpAndLuminance) {
  const Color mid = Color::lerp(kBlack, kWhite, 0.5);
  EXPECT_FLOAT_EQ(mid.red, 0.5f);
  EXPECT_EQ(Color::lerp(kBlack, kWhite, 2.0), kWhite);  // clamped
  // NaN counts as the start of the blend, so a bad progress value yields the first colour and no
  // NaN channels.
  EXPECT_EQ(Color::lerp(kBlack, kWhite, std::nan("")), kBlack);
  // Luminance is measured on linear light: the grey is 128/255 = 0.502 as stored, but about 0.216
  // once the sRGB curve is undone.
  EXPECT_NEAR(Color::fromArgb(0xFF808080).computeLuminance(), 0.216, 0.001);
  EXPECT_DOUBLE_EQ(kWhite.computeLuminance(), 1.0);
}

TEST(Color, ContrastRatioAndComposite) {
  struct Case {
    Argb a, b;
    double ratio;
  };
  // The ratio is (lighter + 0.05) / (darker + 0.05) in luminance, so white on black is 1.05 / 0.05
  // = 21 and equal colours give 1.
  const Case cases[] = {
      {0xFF000000, 0xFFFFFFFF, 21.0},
      {0xFFFFFFFF, 0xFF000000, 21.0},  // order does not matter
      {0xFF777777, 0xFF777777, 1.0},
      {0xFF767676, 0xFFFFFFFF, 4.54},  // the lightest grey that reads as body text on white
      {0xFF949494, 0xFFFFFFFF, 3.03},  // near the 3:1 line
      {0xFF595959, 0xFF000000, 3.0},
      {0xFF0000FF, 0xFFFF0000, 2.15},  // red on strong blue
      {0x00FFFFFF, 0xFF000000, 21.0},  // alpha ignored
  };
  for (const Case& c : cases)
    EXPECT_NEAR(contrastRatio(Color::fromArgb(c.a), Color::fromArgb(c.b)), c.ratio, 0.01)
        << std::hex << c.a << " on " << c.b;

  struct Over {
    Argb top, under, out;
  };
  // Each channel is top × a + under × (1 - a), with a the top alpha. In the last row a is 128/255,
  // so red comes to 128 (0x80) and blue to 127 (0x7F); the 0x80 alpha of the lower colour has no
  // part in it.
  const Over overs[] = {
      {0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF},
      {0x00FFFFFF, 0xFF123456, 0xFF123456},
      {0x80FFFFFF, 0xFF000000, 0xFF808080},
      {0x80FF0000, 0x800000FF, 0xFF80007F},  // the result is opaque whatever is under
  };
  for (const Over& o : overs)
    EXPECT_EQ(compositeOver(Color::fromArgb(o.top), Color::fromArgb(o.under)).toArgb(), o.out)
        << std::hex << o.top << " over " << o.under;
  // A translucent white that reads on black is unreadable once composited
  // over a light grey.
  const Color faint = compositeOver(Color::fromArgb(0x40FFFFFF), Color::fromArgb(0xFFDDDDDD));
  EXPECT_LT(contrastRatio(faint, Color::fromArgb(0xFFDDDDDD)), 1.2);
}

TEST(Color, ShiftToneClampsAndIsOpaque) {
  const Color blue = Color::fromArgb(0x801E88E5);
  struct Case {
    double delta;
    Argb expected;
  };
  // Tones run from 0 to 100, so 150 either way passes the end from whatever tone the blue has and
  // must stop at white or black.
  const Case cases[] = {{150, 0xFFFFFFFF},
                        {-150, 0xFF000000},
                        {std::nan(""), 0xFFFFFFFF},  // NaN goes to the upper end
                        {std::numeric_limits<double>::infinity(), 0xFFFFFFFF},
                        {-std::numeric_limits<double>::infinity(), 0xFF000000}};
  for (const Case& c : cases) EXPECT_EQ(blue.shiftTone(c.delta).toArgb(), c.expected) << c.delta;
  const Color shifted = blue.shiftTone(-10);
  EXPECT_EQ(shifted.alpha, 1.0f);
  EXPECT_NEAR(shifted.tone(), blue.tone() - 10, 0.6);
}

// One seed for every scheme made here, so two results can differ through brightness or style and
// nothing else.
ColorSchemePtr blueScheme(Brightness b, ColorStyle style = ColorStyle::vivid) {
  return seededColorScheme(b, 0xFF1E88E5, style);
}

TEST(ColorScheme, EqualityHashAndLerp) {
  const auto a = blueScheme(Brightness::light);
  const auto again = blueScheme(Brightness::light);
  // Compares the pointers: two separate objects are needed, or the equality below would compare a
  // scheme with itself.
  ASSERT_NE(a, again);
  EXPECT_EQ(*a, *again);
  EXPECT_EQ(a->hash(), again->hash());
  const auto dark = blueScheme(Brightness::dark);
  EXPECT_FALSE(*a == *dark);
  // Same colours, other brightness: not equal.
  auto flipped = std::make_shared<ColorScheme>(*a);
  flipped->brightness = Brightness::dark;
  EXPECT_FALSE(*a == *flipped);

  EXPECT_EQ(ColorScheme::lerp(a, a, 0.3), a);
  // Brightness cannot be blended, so it switches at the midpoint: 0.49 still gives light, 0.5
  // already dark, while the colours move gradually.
  EXPECT_EQ(ColorScheme::lerp(a, dark, 0.49)->brightness, Brightness::light);
  const auto half = ColorScheme::lerp(a, dark, 0.5);
  EXPECT_EQ(half->brightness, Brightness::dark);
  EXPECT_EQ(half->surface, Color::lerp(a->surface, dark->surface, 0.5));
  EXPECT_EQ(*ColorScheme::lerp(a, dark, 1.0), *dark);
}

TEST(ColorScheme, CopyWithReplacesOnlyGivenSurfaces) {
  const auto a = blueScheme(Brightness::dark);
  SurfaceColors c;
  c.surfaceContainer = kWhite;
  const auto b = a->copyWith(c);
  EXPECT_EQ(b->surfaceContainer, kWhite);
  EXPECT_EQ(b->brightness, Brightness::dark);
  // Goes through the role table, so a role listed there later is covered without touching this
  // test. Comparing member pointers skips the one role that was replaced.
  for (const ColorRoleField& role : colorSchemeRoles()) {
    if (role.field != &ColorScheme::surfaceContainer) {
      EXPECT_EQ(b.get()->*role.field, a.get()->*role.field) << role.name;
    }
  }
}

TEST(ColorScheme, StatusColoursFollowBrightnessOnly) {
  const auto light = blueScheme(Brightness::light);
  const auto otherLight = seededColorScheme(Brightness::light, 0xFFE53935);
  const auto dark = blueScheme(Brightness::dark);
  EXPECT_EQ(light->success(), otherLight->success());
  EXPECT_FALSE(light->success() == dark->success());
  EXPECT_NEAR(light->success().tone(), 40, 0.6);
  EXPECT_NEAR(dark->success().tone(), 80, 0.6);
  EXPECT_NEAR(dark->warningContainer().tone(), 30, 0.6);
  EXPECT_NEAR(light->onWarningContainer().tone(), 30, 0.6);
  EXPECT_EQ(light->destructive().toArgb(), 0xFFFF383Cu);
  EXPECT_EQ(dark->destructive().toArgb(), 0xFFFF4245u);
  EXPECT_FLOAT_EQ(light->alertScrim().alpha, 0.2f);
  EXPECT_FLOAT_EQ(dark->alertScrim().alpha, 0.48f);
}

TEST(ColorScheme, PureBlackKeepsSurfaceStepDistances) {
  const auto light = blueScheme(Brightness::light);
  const auto dark = blueScheme(Brightness::dark);
  // Light schemes, and dark ones with the option off, come back as the same object.
  EXPECT_EQ(toPureBlack(light, true), light);
  EXPECT_EQ(toPureBlack(dark, false), dark);

  for (ColorStyle style : {ColorStyle::vivid, ColorStyle::tinted, ColorStyle::soft, ColorStyle::monochrome}) {
    const auto d = blueScheme(Brightness::dark, style);
    const auto black = toPureBlack(d, true);
    const double surfaceTone = d->surface.tone();
    for (auto field : {&ColorScheme::surface, &ColorScheme::surfaceDim, &ColorScheme::surfaceContainerLowest})
      EXPECT_EQ((black.get()->*field).toArgb(), 0xFF000000u);
    for (auto field : {&ColorScheme::surfaceBright, &ColorScheme::surfaceContainerLow, &ColorScheme::surfaceContainer,
                       &ColorScheme::surfaceContainerHigh, &ColorScheme::surfaceContainerHighest}) {
      // Black has tone 0, so a step's new tone must equal its old distance from the surface: with
      // a surface at 6, a container at 12 would end at 6.
      const double distance = (d.get()->*field).tone() - surfaceTone;
      EXPECT_NEAR((black.get()->*field).tone(), distance, 0.6) << toString(style);
    }
    EXPECT_EQ(black->onSurface, d->onSurface);
    EXPECT_EQ(black->primary, d->primary);
    EXPECT_EQ(black->scrim, d->scrim);
    EXPECT_EQ(black->shadow, d->shadow);
  }
}

TEST(SurfaceLevel, ColourByBrightness) {
  const auto l = blueScheme(Brightness::light);
  const auto d = blueScheme(Brightness::dark);
  // In light, page and block share one colour and the card is set off from both by surfaceBright;
  // in dark, each level takes a role of its own.
  EXPECT_EQ(colorOf(SurfaceLevel::page, *l), l->surfaceContainer);
  EXPECT_EQ(colorOf(SurfaceLevel::page, *d), d->surface);
  EXPECT_EQ(colorOf(SurfaceLevel::card, *l), l->surfaceBright);
  EXPECT_EQ(colorOf(SurfaceLevel::card, *d), d->surfaceContainer);
  EXPECT_EQ(colorOf(SurfaceLevel::block, *l), l->surfaceContainer);
  EXPECT_EQ(colorOf(SurfaceLevel::block, *d), d->surfaceContainerHigh);
  EXPECT_EQ(colorOf(SurfaceLevel::inset, *l), l->surfaceContainerHighest);
  EXPECT_EQ(colorOf(SurfaceLevel::inset, *d), d->surfaceContainerHighest);
}

}  // namespace
}  // namespace quorvex::ui
