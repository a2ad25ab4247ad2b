/*
 * Builds every colour role from one seed: the seed is read as an HCT colour, the style picks a
 * palette recipe, and the resulting dynamic scheme supplies the tone of most roles. Vivid and
 * tinted keep the seed itself as primary, moved only in tone, while surfaces go through a rule
 * that limits their chroma. The last dynamic scheme stays in one static slot, so asking for the
 * other brightness of the same seed reuses its palettes. That slot has no lock, so calls must stay
 * on one thread.
 */
#include "app/ui_toolkit/seeded_color_scheme.h"

#include "app/ui_toolkit/finite.h"
#include "app/ui_toolkit/hct/dynamic_scheme.h"
#include "app/ui_toolkit/hct/material_dynamic_colors.h"

#include <algorithm>
#include <array>

namespace quorvex::ui {
namespace {

using M = MaterialDynamicColors;

// Both name conversions read this table, so a new style needs an entry here as well as a case in
// variantOf.
constexpr std::array<std::pair<ColorStyle, std::string_view>, 4> kColorStyleNames = {{
    {ColorStyle::vivid, "vivid"},
    {ColorStyle::tinted, "tinted"},
    {ColorStyle::soft, "soft"},
    {ColorStyle::monochrome, "monochrome"},
}};

// Vivid and tinted share a variant and therefore the cached palettes; they differ only in the
// chroma seededColorScheme hands to the neutral rule.
Variant variantOf(ColorStyle style) {
  switch (style) {
    case ColorStyle::vivid:
    case ColorStyle::tinted: return Variant::content;
    case ColorStyle::soft: return Variant::tonalSpot;
    case ColorStyle::monochrome: return Variant::monochrome;
  }
  return Variant::content;
}

// One slot: light and dark of one seed share palettes and their tone caches.
std::shared_ptr<const DynamicScheme>& lastScheme() {
  // Empty until the first scheme is built, so lastSeededDynamicScheme returns null before then.
  static std::shared_ptr<const DynamicScheme> slot;
  return slot;
}

std::shared_ptr<const DynamicScheme> dynamicSchemeFor(const Hct& s, bool isDark, ColorStyle style) {
  const Variant v = variantOf(style);
  auto& slot = lastScheme();
  std::shared_ptr<const DynamicScheme> made;
  // Brightness is left out of the match on purpose: a dark call after a light one with the same
  // seed and variant hits, and only the scheme around the palettes is new.
  if (slot && slot->sourceColorArgb() == s.toInt() && slot->variant() == v) {
    made = std::make_shared<const DynamicScheme>(isDark, slot->primaryPalettePtr(), slot->secondaryPalettePtr(),
                                                 slot->tertiaryPalettePtr(), slot->neutralPalettePtr(),
                                                 slot->neutralVariantPalettePtr(), s, v);
  } else {
    switch (v) {
      case Variant::content: made = std::make_shared<const DynamicScheme>(DynamicScheme::content(isDark, s)); break;
      case Variant::tonalSpot:
        made = std::make_shared<const DynamicScheme>(DynamicScheme::tonalSpot(isDark, s));
        break;
      case Variant::monochrome:
        made = std::make_shared<const DynamicScheme>(DynamicScheme::monochrome(isDark, s));
        break;
    }
  }
  // Stored on a hit too, so the slot reflects the brightness of the latest call; the shared
  // pointers carry the palettes over from the scheme it replaces.
  slot = made;
  return made;
}

Color opaque(Argb argb) { return Color::fromArgb(argb | 0xFF000000u); }

Color role(const DynamicColor& color, const DynamicScheme& scheme) { return opaque(color.getArgb(scheme)); }

// Holds the scheme by reference, so it must not outlive the shared pointer that seededColorScheme
// keeps for the whole call.
struct NeutralRule {
  const DynamicScheme& scheme;
  std::optional<double> tintedChroma;

  Color operator()(const DynamicColor& r, double cap, std::optional<double> darkTone = std::nullopt) const {
    const TonalPalette& p = r.palette()(scheme);
    // A tinted chroma replaces the palette's own and ignores the cap. Otherwise the cap only
    // lowers: with a cap of 3, a palette chroma of 8 becomes 3 and one of 2 stays 2.
    const double chroma = tintedChroma ? *tintedChroma : std::min(p.chroma(), cap);
    const double tone = scheme.isDark() && darkTone ? *darkTone : r.getTone(scheme);
    return opaque(Hct::from(p.hue(), chroma, tone).toInt());
  }
};

}  // namespace

std::string toString(ColorStyle style) {
  for (const auto& [value, name] : kColorStyleNames) {
    if (value == style) return "ColorStyle." + std::string(name);
  }
  return "ColorStyle.vivid";
}

// The match is exact and takes the bare name: "vivid" is found, but the prefixed text that
// toString returns is not.
std::optional<ColorStyle> colorStyleFromName(std::string_view name) {
  for (const auto& [value, n] : kColorStyleNames) {
    if (n == name) return value;
  }
  return std::nullopt;
}

double accentTone(double seedTone, bool isDark) {
  // In a dark scheme a seed tone of 40 becomes 43 and is raised to 50, 60 becomes 63, and 74
  // becomes 77 and is cut to 75. In a light one 80 drops to 60 and 50 stays.
  return isDark ? saneDouble(seedTone + 3.0, 50.0, 75.0, 75.0) : saneDouble(seedTone, 35.0, 60.0, 60.0);
}

std::shared_ptr<const DynamicScheme> lastSeededDynamicScheme() { return lastScheme(); }

ColorSchemePtr seededColorScheme(Brightness brightness, Argb seed, ColorStyle style) {
  const bool isDark = brightness == Brightness::dark;
  const Hct s = Hct::fromInt(seed);
  const auto schemePtr = dynamicSchemeFor(s, isDark, style);
  const DynamicScheme& d = *schemePtr;

  // Containers keep the primary hue but at most 48 chroma, so a palette of chroma 80 is calmed to
  // 48 and one of 30 is unchanged.
  const TonalPalette container(d.primaryPalette().hue(), std::min(d.primaryPalette().chroma(), 48.0));
  std::optional<double> tintedChroma;
  // A sixth of the seed's chroma, at most 10: 36 gives 6, while 90 would give 15 and is cut to 10.
  if (style == ColorStyle::tinted) tintedChroma = std::min(s.chroma() / 6.0, 10.0);
  const NeutralRule neutral{d, tintedChroma};

  auto out = std::make_shared<ColorScheme>();
  ColorScheme& c = *out;
  c.brightness = brightness;
  if (style == ColorStyle::vivid || style == ColorStyle::tinted) {
    const double t = accentTone(s.tone(), isDark);
    // When the tone needs no move the seed is used as it is, which spares it a round trip through
    // HCT that could shift it slightly.
    c.primary = t == s.tone() ? Color::fromArgb(seed) : opaque(Hct::from(s.hue(), s.chroma(), t).toInt());
    // Light tones end at 60, so light schemes get white here; a dark scheme whose primary is above
    // 60 gets a very dark tone of the seed's hue instead.
    c.onPrimary = t <= 60.0 ? kWhite : opaque(TonalPalette(s.hue(), s.chroma()).get(10));
  } else {
    c.primary = role(M::primary(), d);
    c.onPrimary = role(M::onPrimary(), d);
  }
  c.primaryContainer = opaque(container.get(isDark ? 30 : 90));
  c.onPrimaryContainer = opaque(container.get(isDark ? 90 : 30));
  c.primaryFixed = role(M::primaryFixed(), d);
  c.primaryFixedDim = role(M::primaryFixedDim(), d);
  c.onPrimaryFixed = role(M::onPrimaryFixed(), d);
  c.onPrimaryFixedVariant = role(M::onPrimaryFixedVariant(), d);
  c.secondary = role(M::secondary(), d);
  c.onSecondary = role(M::onSecondary(), d);
  c.secondaryContainer = role(M::secondaryContainer(), d);
  c.onSecondaryContainer = role(M::onSecondaryContainer(), d);
  c.secondaryFixed = role(M::secondaryFixed(), d);
  c.secondaryFixedDim = role(M::secondaryFixedDim(), d);
  c.onSecondaryFixed = role(M::onSecondaryFixed(), d);
  c.onSecondaryFixedVariant = role(M::onSecondaryFixedVariant(), d);
  c.tertiary = role(M::tertiary(), d);
  c.onTertiary = role(M::onTertiary(), d);
  c.tertiaryContainer = role(M::tertiaryContainer(), d);
  c.onTertiaryContainer = role(M::onTertiaryContainer(), d);
  c.tertiaryFixed = role(M::tertiaryFixed(), d);
  c.tertiaryFixedDim = role(M::tertiaryFixedDim(), d);
  c.onTertiaryFixed = role(M::onTertiaryFixed(), d);
  c.onTertiaryFixedVariant = role(M::onTertiaryFixedVariant(), d);
  c.error = role(M::error(), d);
  c.onError = role(M::onError(), d);
  c.errorContainer = role(M::errorContainer(), d);
  c.onErrorContainer = role(M::onErrorContainer(), d);
  c.surface = neutral(M::surface(), isDark ? 3.0 : 1.5);
  // Dark text takes tone 97 straight from the role's palette, bypassing both the role's own tone
  // and the neutral chroma cap.
  c.onSurface = isDark ? opaque(M::onSurface().palette()(d).get(97)) : role(M::onSurface(), d);
  c.surfaceDim = neutral(M::surfaceDim(), 3.0);
  c.surfaceBright = neutral(M::surfaceBright(), isDark ? 3.0 : 1.5);
  c.surfaceContainerLowest = neutral(M::surfaceContainerLowest(), 3.0);
  c.surfaceContainerLow = neutral(M::surfaceContainerLow(), 3.0);
  // The third argument counts in dark schemes only, where these three containers rise in even
  // steps of 6 (15, 21, 27); light schemes keep each role's own tone.
  c.surfaceContainer = neutral(M::surfaceContainer(), 3.0, 15.0);
  c.surfaceContainerHigh = neutral(M::surfaceContainerHigh(), 3.0, 21.0);
  c.surfaceContainerHighest = neutral(M::surfaceContainerHighest(), 3.0, 27.0);
  c.onSurfaceVariant = role(M::onSurfaceVariant(), d);
  c.outline = role(M::outline(), d);
  c.outlineVariant = neutral(M::outlineVariant(), 4.0);
  c.shadow = role(M::shadow(), d);
  c.scrim = role(M::scrim(), d);
  c.inverseSurface = role(M::inverseSurface(), d);
  c.inverseOnSurface = role(M::inverseOnSurface(), d);
  c.inversePrimary = role(M::inversePrimary(), d);
  // Copies the finished primary, so it has to come after the style branch above.
  c.surfaceTint = c.primary;
  return out;
}

}  // namespace quorvex::ui
