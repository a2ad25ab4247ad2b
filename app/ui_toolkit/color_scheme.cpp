/*
 * Derives new schemes from existing ones and computes the status colours that no role stores.
 * colorSchemeRoles is the table behind blending, equality and hashing, which walk it through
 * member pointers instead of naming fields; brightness is not in it, so each of them handles that
 * apart. Existing schemes are not written to: copyWith and lerp fill a fresh object and hand it
 * out as const, while toPureBlack builds on copyWith or returns its argument.
 */
#include "app/ui_toolkit/color_scheme.h"

#include "app/ui_toolkit/hct/tonal_palette.h"

#include <cassert>

namespace quorvex::ui {
namespace {

using S = ColorScheme;

// The palette is built from its seed on the first call and shared by later ones, whatever the
// scheme.
const TonalPalette& successPalette() {
  static const TonalPalette p = TonalPalette::fromHct(Hct::fromInt(0xFF4CAF50));
  return p;
}

const TonalPalette& warningPalette() {
  static const TonalPalette p = TonalPalette::fromHct(Hct::fromInt(0xFFFF9800));
  return p;
}

// Brightness alone picks the tone: success() reads tone 40 in a light scheme and 80 in a dark one.
// A container and its on-colour swap 90 and 30, so they stay 60 tones apart in both. The OR forces
// the result opaque.
Color statusTone(const ColorScheme& s, const TonalPalette& palette, int lightTone, int darkTone) {
  return Color::fromArgb(palette.get(s.isDark() ? darkTone : lightTone) | 0xFF000000u);
}

}  // namespace

std::string toString(Brightness brightness) {
  return brightness == Brightness::dark ? "Brightness.dark" : "Brightness.light";
}

// The table must list each Color field of ColorScheme: one left out would stay transparent in a
// blend and go unnoticed by operator== and hash. The array size has to match the list, since a
// larger size leaves null entries at the end that the loops would then use.
const std::array<ColorRoleField, 46>& colorSchemeRoles() {
  static const std::array<ColorRoleField, 46> roles = {{
      {"primary", &S::primary},
      {"onPrimary", &S::onPrimary},
      {"primaryContainer", &S::primaryContainer},
      {"onPrimaryContainer", &S::onPrimaryContainer},
      {"primaryFixed", &S::primaryFixed},
      {"primaryFixedDim", &S::primaryFixedDim},
      {"onPrimaryFixed", &S::onPrimaryFixed},
      {"onPrimaryFixedVariant", &S::onPrimaryFixedVariant},
      {"secondary", &S::secondary},
      {"onSecondary", &S::onSecondary},
      {"secondaryContainer", &S::secondaryContainer},
      {"onSecondaryContainer", &S::onSecondaryContainer},
      {"secondaryFixed", &S::secondaryFixed},
      {"secondaryFixedDim", &S::secondaryFixedDim},
      {"onSecondaryFixed", &S::onSecondaryFixed},
      {"onSecondaryFixedVariant", &S::onSecondaryFixedVariant},
      {"tertiary", &S::tertiary},
      {"onTertiary", &S::onTertiary},
      {"tertiaryContainer", &S::tertiaryContainer},
      {"onTertiaryContainer", &S::onTertiaryContainer},
      {"tertiaryFixed", &S::tertiaryFixed},
      {"tertiaryFixedDim", &S::tertiaryFixedDim},
      {"onTertiaryFixed", &S::onTertiaryFixed},
      {"onTertiaryFixedVariant", &S::onTertiaryFixedVariant},
      {"error", &S::error},
      {"onError", &S::onError},
      {"errorContainer", &S::errorContainer},
      {"onErrorContainer", &S::onErrorContainer},
      {"surface", &S::surface},
      {"onSurface", &S::onSurface},
      {"surfaceDim", &S::surfaceDim},
      {"surfaceBright", &S::surfaceBright},
      {"surfaceContainerLowest", &S::surfaceContainerLowest},
      {"surfaceContainerLow", &S::surfaceContainerLow},
      {"surfaceContainer", &S::surfaceContainer},
      {"surfaceContainerHigh", &S::surfaceContainerHigh},
      {"surfaceContainerHighest", &S::surfaceContainerHighest},
      {"onSurfaceVariant", &S::onSurfaceVariant},
      {"outline", &S::outline},
      {"outlineVariant", &S::outlineVariant},
      {"shadow", &S::shadow},
      {"scrim", &S::scrim},
      {"inverseSurface", &S::inverseSurface},
      {"inverseOnSurface", &S::inverseOnSurface},
      {"inversePrimary", &S::inversePrimary},
      {"surfaceTint", &S::surfaceTint},
  }};
  return roles;
}

ColorSchemePtr ColorScheme::copyWith(const SurfaceColors& c) const {
  // Copying first carries over the brightness and the 38 roles that SurfaceColors cannot name.
  auto out = std::make_shared<ColorScheme>(*this);
  out->surface = c.surface.value_or(surface);
  out->surfaceDim = c.surfaceDim.value_or(surfaceDim);
  out->surfaceBright = c.surfaceBright.value_or(surfaceBright);
  out->surfaceContainerLowest = c.surfaceContainerLowest.value_or(surfaceContainerLowest);
  out->surfaceContainerLow = c.surfaceContainerLow.value_or(surfaceContainerLow);
  out->surfaceContainer = c.surfaceContainer.value_or(surfaceContainer);
  out->surfaceContainerHigh = c.surfaceContainerHigh.value_or(surfaceContainerHigh);
  out->surfaceContainerHighest = c.surfaceContainerHighest.value_or(surfaceContainerHighest);
  return out;
}

ColorSchemePtr ColorScheme::lerp(const ColorSchemePtr& a, const ColorSchemePtr& b, double t) {
  assert(a && b);
  // Compares pointers, not contents: one shared object costs no allocation, while two equal but
  // separate schemes still produce a new one.
  if (a == b) return a;
  auto out = std::make_shared<ColorScheme>();
  out->brightness = t < 0.5 ? a->brightness : b->brightness;
  for (const ColorRoleField& role : colorSchemeRoles()) {
    out.get()->*role.field = Color::lerp(a.get()->*role.field, b.get()->*role.field, t);
  }
  return out;
}

bool ColorScheme::operator==(const ColorScheme& other) const {
  if (this == &other) return true;
  if (brightness != other.brightness) return false;
  for (const ColorRoleField& role : colorSchemeRoles()) {
    if (!(this->*role.field == other.*role.field)) return false;
  }
  return true;
}

std::size_t ColorScheme::hash() const {
  // Brightness seeds the hash and the roles follow, the same fields operator== compares, so equal
  // schemes hash alike; Color::hash does its part by folding -0 into +0.
  std::size_t h = static_cast<std::size_t>(brightness);
  for (const ColorRoleField& role : colorSchemeRoles()) h = h * 31u + (this->*role.field).hash();
  return h;
}

Color ColorScheme::success() const { return statusTone(*this, successPalette(), 40, 80); }
Color ColorScheme::successContainer() const { return statusTone(*this, successPalette(), 90, 30); }
Color ColorScheme::onSuccessContainer() const { return statusTone(*this, successPalette(), 30, 90); }
Color ColorScheme::warning() const { return statusTone(*this, warningPalette(), 40, 80); }
Color ColorScheme::warningContainer() const { return statusTone(*this, warningPalette(), 90, 30); }
Color ColorScheme::onWarningContainer() const { return statusTone(*this, warningPalette(), 30, 90); }

Color ColorScheme::destructive() const {
  return isDark() ? Color::fromArgb(0xFFFF4245) : Color::fromArgb(0xFFFF383C);
}

// The scrim role's own alpha plays no part, as 0.48 or 0.2 replaces it.
Color ColorScheme::alertScrim() const { return scrim.withAlpha(isDark() ? 0.48 : 0.2); }

ColorSchemePtr toPureBlack(const ColorSchemePtr& scheme, bool pureBlack) {
  // A null scheme passes through here too. An unchanged scheme comes back as the same pointer, so
  // lerp still sees one object.
  if (!pureBlack || !scheme || !scheme->isDark()) return scheme;
  // The shift that takes the surface to tone 0 is applied to the other steps as well: with the
  // surface at tone 6, a container at tone 17 lands on 11.
  const double d = -scheme->surface.tone();
  SurfaceColors c;
  // These three are set outright rather than shifted, so they are exactly black whatever tone they
  // started from.
  c.surface = c.surfaceDim = c.surfaceContainerLowest = kBlack;
  c.surfaceBright = scheme->surfaceBright.shiftTone(d);
  c.surfaceContainerLow = scheme->surfaceContainerLow.shiftTone(d);
  c.surfaceContainer = scheme->surfaceContainer.shiftTone(d);
  c.surfaceContainerHigh = scheme->surfaceContainerHigh.shiftTone(d);
  c.surfaceContainerHighest = scheme->surfaceContainerHighest.shiftTone(d);
  return scheme->copyWith(c);
}

}  // namespace quorvex::ui
