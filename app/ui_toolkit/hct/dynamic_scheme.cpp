/*
 * Builds the set of tonal palettes for a source colour and gives each scheme object an identity
 * number. The variant factories differ only in the hues and chromas they derive from the source
 * before calling the common constructor, which adds the error palette itself. The content variant
 * also walks the hue circle by colour temperature to find its tertiary colour. Palettes are
 * immutable and shared by pointer, so copying a scheme is cheap, but a copy still takes a new
 * serial.
 */
#include "app/ui_toolkit/hct/dynamic_scheme.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <numbers>
#include <vector>

namespace quorvex::ui {
namespace {

// The first serial is 1. The atomic counter lets schemes be created on several threads without
// sharing a number.
std::uint64_t nextSerial() {
  static std::atomic<std::uint64_t> counter{0};
  return ++counter;
}

PalettePtr palette(double hue, double chroma) { return std::make_shared<const TonalPalette>(hue, chroma); }

}  // namespace

std::string toString(Variant variant) {
  switch (variant) {
    case Variant::monochrome: return "Variant.monochrome";
    case Variant::tonalSpot: return "Variant.tonalSpot";
    case Variant::content: return "Variant.content";
  }
  return "Variant.tonalSpot";
}

// The palette pointers must not be null, since the accessors dereference them unchecked.
DynamicScheme::DynamicScheme(bool isDark, PalettePtr primaryPalette, PalettePtr secondaryPalette,
                             PalettePtr tertiaryPalette, PalettePtr neutralPalette, PalettePtr neutralVariantPalette,
                             Hct sourceColorHct, Variant variant)
    : sourceColorHct_(sourceColorHct),
      variant_(variant),
      isDark_(isDark),
      primary_(std::move(primaryPalette)),
      secondary_(std::move(secondaryPalette)),
      tertiary_(std::move(tertiaryPalette)),
      neutral_(std::move(neutralPalette)),
      neutralVariant_(std::move(neutralVariantPalette)),
      error_(palette(25.0, 84.0)),
      serial_(nextSerial()) {}

// Declaring the copy operations suppresses the implicit moves, so even std::move on a scheme
// copies it and yields a new serial.
DynamicScheme::DynamicScheme(const DynamicScheme& o)
    : sourceColorHct_(o.sourceColorHct_),
      variant_(o.variant_),
      isDark_(o.isDark_),
      primary_(o.primary_),
      secondary_(o.secondary_),
      tertiary_(o.tertiary_),
      neutral_(o.neutral_),
      neutralVariant_(o.neutralVariant_),
      error_(o.error_),
      serial_(nextSerial()) {}

DynamicScheme& DynamicScheme::operator=(const DynamicScheme& o) {
  // Self-assignment changes nothing, so the serial is kept and cached role colours stay valid.
  if (this == &o) return *this;
  sourceColorHct_ = o.sourceColorHct_;
  variant_ = o.variant_;
  isDark_ = o.isDark_;
  primary_ = o.primary_;
  secondary_ = o.secondary_;
  tertiary_ = o.tertiary_;
  neutral_ = o.neutral_;
  neutralVariant_ = o.neutralVariant_;
  error_ = o.error_;
  // The contents changed, so answers cached under the old serial must no longer match.
  serial_ = nextSerial();
  return *this;
}

DynamicScheme DynamicScheme::tonalSpot(bool isDark, const Hct& source) {
  const double h = source.hue();
  return DynamicScheme(isDark, palette(h, 36.0), palette(h, 16.0),
                       palette(MathUtils::sanitizeDegreesDouble(h + 60.0), 24.0), palette(h, 6.0), palette(h, 8.0),
                       source, Variant::tonalSpot);
}

DynamicScheme DynamicScheme::content(bool isDark, const Hct& source) {
  const double h = source.hue();
  const double c = source.chroma();
  const Hct tertiary = fixIfDisliked(analogue(source));
  // Secondary chroma loses 32 or half, whichever leaves more: 80 becomes 48, while 40 becomes 20
  // rather than 8.
  return DynamicScheme(isDark, palette(h, c), palette(h, std::max(c - 32.0, c * 0.5)),
                       palette(tertiary.hue(), tertiary.chroma()), palette(h, c / 8.0), palette(h, c / 8.0 + 4.0),
                       source, Variant::content);
}

DynamicScheme DynamicScheme::monochrome(bool isDark, const Hct& source) {
  const double h = source.hue();
  // Zero chroma makes these five palettes grey, but the error palette keeps its colour.
  return DynamicScheme(isDark, palette(h, 0.0), palette(h, 0.0), palette(h, 0.0), palette(h, 0.0), palette(h, 0.0),
                       source, Variant::monochrome);
}

// Values are rounded before comparison, so hue 89.5 counts as 90, while chroma 16.4 rounds to 16
// and does not pass.
bool isDisliked(const Hct& hct) {
  const double hue = std::round(hct.hue());
  const bool huePasses = hue >= 90.0 && hue <= 111.0;
  const bool chromaPasses = std::round(hct.chroma()) > 16.0;
  const bool tonePasses = std::round(hct.tone()) < 65.0;
  return huePasses && chromaPasses && tonePasses;
}

Hct fixIfDisliked(const Hct& hct) {
  if (isDisliked(hct)) return Hct::from(hct.hue(), hct.chroma(), 70.0);
  return hct;
}

// Uses Lab hue and chroma, not the HCT ones. The cosine peaks at Lab hue 50 and is lowest at 230,
// and chroma scales the swing, so a pure grey gets -0.5.
double rawTemperature(const Hct& hct) {
  const Vec3 lab = ColorUtils::labFromArgb(hct.toInt());
  const double hue = MathUtils::sanitizeDegreesDouble(std::atan2(lab[2], lab[1]) * 180.0 / std::numbers::pi);
  const double chroma = std::sqrt(lab[1] * lab[1] + lab[2] * lab[2]);
  const double d = MathUtils::sanitizeDegreesDouble(hue - 50.0);
  return -0.5 + 0.02 * std::pow(chroma, 1.07) * std::cos(d * std::numbers::pi / 180.0);
}

Hct analogue(const Hct& source) {
  constexpr int kDivisions = 6;
  std::vector<Hct> byHue;
  // There are 361 entries because the rounded source hue can be 360 and is used as an index
  // without wrapping.
  byHue.reserve(361);
  for (int h = 0; h <= 360; ++h) byHue.push_back(Hct::from(h, source.chroma(), source.tone()));

  std::vector<double> temps(byHue.size());
  const double sourceTemp = rawTemperature(source);
  double coldest = sourceTemp, warmest = sourceTemp;
  for (std::size_t i = 0; i < byHue.size(); ++i) {
    temps[i] = rawTemperature(byHue[i]);
    coldest = std::min(coldest, temps[i]);
    warmest = std::max(warmest, temps[i]);
  }
  const double range = warmest - coldest;
  // If all temperatures are equal, each hue gets 0.5, which avoids dividing by zero. The step is
  // then 0 and the walk stops one degree on.
  auto relative = [&](std::size_t i) { return range == 0.0 ? 0.5 : (temps[i] - coldest) / range; };

  const int start = MathUtils::roundToInt(source.hue(), 0, 360);
  auto at = [](int index) { return static_cast<std::size_t>(index % 360); };

  // Sums the absolute temperature changes around the circle, so that divisions are equal in
  // temperature change rather than in degrees.
  double total = 0.0;
  double last = relative(static_cast<std::size_t>(start));
  for (int i = 0; i <= 359; ++i) {
    const double t = relative(at(start + i));
    total += std::abs(t - last);
    last = t;
  }
  const double step = total / kDivisions;

  double sum = 0.0;
  last = relative(static_cast<std::size_t>(start));
  // By j = 359 the sum covers the same changes as total, so with finite temperatures the threshold
  // is met inside the loop.
  for (int j = 1; j <= 360; ++j) {
    const std::size_t index = at(start + j);
    const double t = relative(index);
    sum += std::abs(t - last);
    last = t;
    if (sum >= step) return byHue[index];
  }
  return byHue[at(start)];
}

}  // namespace quorvex::ui
