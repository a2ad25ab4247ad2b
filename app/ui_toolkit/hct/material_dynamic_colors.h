// The colour roles of the toolkit's schemes, each made on first use and kept
// for the life of the program (so their per-scheme caches are shared).
#pragma once

#include "app/ui_toolkit/hct/dynamic_color.h"

namespace quorvex::ui {

struct MaterialDynamicColors {
  static const DynamicColor& highestSurface(const DynamicScheme& s);

  static const DynamicColor& primary();
  static const DynamicColor& onPrimary();
  static const DynamicColor& primaryContainer();
  static const DynamicColor& inversePrimary();
  static const DynamicColor& primaryFixed();
  static const DynamicColor& primaryFixedDim();
  static const DynamicColor& onPrimaryFixed();
  static const DynamicColor& onPrimaryFixedVariant();
  static const DynamicColor& secondary();
  static const DynamicColor& onSecondary();
  static const DynamicColor& secondaryContainer();
  static const DynamicColor& onSecondaryContainer();
  static const DynamicColor& secondaryFixed();
  static const DynamicColor& secondaryFixedDim();
  static const DynamicColor& onSecondaryFixed();
  static const DynamicColor& onSecondaryFixedVariant();
  static const DynamicColor& tertiary();
  static const DynamicColor& onTertiary();
  static const DynamicColor& tertiaryContainer();
  static const DynamicColor& onTertiaryContainer();
  static const DynamicColor& tertiaryFixed();
  static const DynamicColor& tertiaryFixedDim();
  static const DynamicColor& onTertiaryFixed();
  static const DynamicColor& onTertiaryFixedVariant();
  static const DynamicColor& error();
  static const DynamicColor& onError();
  static const DynamicColor& errorContainer();
  static const DynamicColor& onErrorContainer();
  static const DynamicColor& surface();
  static const DynamicColor& surfaceDim();
  static const DynamicColor& surfaceBright();
  static const DynamicColor& surfaceContainerLowest();
  static const DynamicColor& surfaceContainerLow();
  static const DynamicColor& surfaceContainer();
  static const DynamicColor& surfaceContainerHigh();
  static const DynamicColor& surfaceContainerHighest();
  static const DynamicColor& onSurface();
  static const DynamicColor& onSurfaceVariant();
  static const DynamicColor& inverseSurface();
  static const DynamicColor& inverseOnSurface();
  static const DynamicColor& outline();
  static const DynamicColor& outlineVariant();
  static const DynamicColor& shadow();
  static const DynamicColor& scrim();

  // Tone of the content variant's secondary container: from `startTone`
  // step by step (`byDecreasingTone` toward darker) until the chroma is met.
  static double findDesiredChromaByTone(double hue, double chroma, double startTone, bool byDecreasingTone);
};

}  // namespace quorvex::ui
