// The named colours every control paints with: a brightness and 46 roles.
// Schemes are immutable and shared (ColorSchemePtr); a change makes a new one.
#pragma once

#include "app/ui_toolkit/color.h"

#include <array>
#include <memory>
#include <optional>
#include <string>

namespace quorvex::ui {

enum class Brightness { light, dark };
std::string toString(Brightness brightness);  // "Brightness.<name>"

struct ColorScheme;
using ColorSchemePtr = std::shared_ptr<const ColorScheme>;

// The surface colours copyWith may replace; unset ones are kept.
struct SurfaceColors {
  std::optional<Color> surface, surfaceDim, surfaceBright, surfaceContainerLowest, surfaceContainerLow,
      surfaceContainer, surfaceContainerHigh, surfaceContainerHighest;
};

struct ColorScheme {
  Brightness brightness = Brightness::light;
  Color primary, onPrimary, primaryContainer, onPrimaryContainer;
  Color primaryFixed, primaryFixedDim, onPrimaryFixed, onPrimaryFixedVariant;
  Color secondary, onSecondary, secondaryContainer, onSecondaryContainer;
  Color secondaryFixed, secondaryFixedDim, onSecondaryFixed, onSecondaryFixedVariant;
  Color tertiary, onTertiary, tertiaryContainer, onTertiaryContainer;
  Color tertiaryFixed, tertiaryFixedDim, onTertiaryFixed, onTertiaryFixedVariant;
  Color error, onError, errorContainer, onErrorContainer;
  Color surface, onSurface;
  Color surfaceDim, surfaceBright;
  Color surfaceContainerLowest, surfaceContainerLow, surfaceContainer, surfaceContainerHigh,
      surfaceContainerHighest;
  Color onSurfaceVariant, outline, outlineVariant;
  Color shadow, scrim;
  Color inverseSurface, inverseOnSurface, inversePrimary;
  Color surfaceTint;

  bool isDark() const { return brightness == Brightness::dark; }

  ColorSchemePtr copyWith(const SurfaceColors& colors) const;
  // `a` itself when both are one object; else every colour interpolated and
  // the brightness switched at t = 0.5.
  static ColorSchemePtr lerp(const ColorSchemePtr& a, const ColorSchemePtr& b, double t);

  // Field by field in declaration order, stopping at the first difference.
  bool operator==(const ColorScheme& other) const;
  std::size_t hash() const;

  // Status colours: fixed hues, tones by brightness only.
  Color success() const;
  Color successContainer() const;
  Color onSuccessContainer() const;
  Color warning() const;
  Color warningContainer() const;
  Color onWarningContainer() const;
  Color destructive() const;
  Color alertScrim() const;
};

// The scheme itself unless `pureBlack` and dark; then the surface drops to
// black and the surface steps keep their tone distances from it.
ColorSchemePtr toPureBlack(const ColorSchemePtr& scheme, bool pureBlack);

struct ColorRoleField {
  const char* name;
  Color ColorScheme::*field;
};
// The 46 colour fields in declaration order.
const std::array<ColorRoleField, 46>& colorSchemeRoles();

}  // namespace quorvex::ui

template <>
struct std::hash<quorvex::ui::ColorScheme> {
  std::size_t operator()(const quorvex::ui::ColorScheme& s) const { return s.hash(); }
};
