// The six tonal palettes one source colour yields under one variant.
#pragma once

#include "app/ui_toolkit/hct/hct.h"
#include "app/ui_toolkit/hct/tonal_palette.h"

#include <cstdint>
#include <memory>
#include <string>

namespace quorvex::ui {

enum class Variant { monochrome, tonalSpot, content };
std::string toString(Variant variant);  // "Variant.<name>"

using PalettePtr = std::shared_ptr<const TonalPalette>;

class DynamicScheme {
 public:
  DynamicScheme(bool isDark, PalettePtr primaryPalette, PalettePtr secondaryPalette, PalettePtr tertiaryPalette,
                PalettePtr neutralPalette, PalettePtr neutralVariantPalette, Hct sourceColorHct, Variant variant);

  static DynamicScheme tonalSpot(bool isDark, const Hct& sourceColorHct);
  static DynamicScheme content(bool isDark, const Hct& sourceColorHct);
  static DynamicScheme monochrome(bool isDark, const Hct& sourceColorHct);

  Argb sourceColorArgb() const { return sourceColorHct_.toInt(); }
  const Hct& sourceColorHct() const { return sourceColorHct_; }
  Variant variant() const { return variant_; }
  bool isDark() const { return isDark_; }
  const TonalPalette& primaryPalette() const { return *primary_; }
  const TonalPalette& secondaryPalette() const { return *secondary_; }
  const TonalPalette& tertiaryPalette() const { return *tertiary_; }
  const TonalPalette& neutralPalette() const { return *neutral_; }
  const TonalPalette& neutralVariantPalette() const { return *neutralVariant_; }
  const TonalPalette& errorPalette() const { return *error_; }
  const PalettePtr& primaryPalettePtr() const { return primary_; }
  const PalettePtr& secondaryPalettePtr() const { return secondary_; }
  const PalettePtr& tertiaryPalettePtr() const { return tertiary_; }
  const PalettePtr& neutralPalettePtr() const { return neutral_; }
  const PalettePtr& neutralVariantPalettePtr() const { return neutralVariant_; }

  // Identity of this scheme object. Role caches key by it rather than by the
  // address, which a later scheme may reuse. A copy is a new identity.
  std::uint64_t serial() const { return serial_; }

  DynamicScheme(const DynamicScheme& other);
  DynamicScheme& operator=(const DynamicScheme& other);

 private:
  Hct sourceColorHct_;
  Variant variant_;
  bool isDark_;
  PalettePtr primary_, secondary_, tertiary_, neutral_, neutralVariant_, error_;
  std::uint64_t serial_;
};

// The colour itself, or a re-solve at tone 70 when it is a disliked one.
Hct fixIfDisliked(const Hct& hct);
bool isDisliked(const Hct& hct);
// Warmth of a colour (the analogous-colour walk's measure).
double rawTemperature(const Hct& hct);
// The first analogous colour clockwise of `source` over six divisions.
Hct analogue(const Hct& source);

}  // namespace quorvex::ui
