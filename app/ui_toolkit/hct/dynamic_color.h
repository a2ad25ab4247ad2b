// The rule behind one colour role, and the contrast arithmetic between tones.
#pragma once

#include "app/ui_toolkit/hct/dynamic_scheme.h"

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quorvex::ui {

struct Contrast {
  static double ratioOfTones(double toneA, double toneB);
  static double ratioOfYs(double y1, double y2);
  // Darkest tone at least as light as `tone` reaching `ratio`, or -1.
  static double lighter(double tone, double ratio);
  // Lightest tone at least as dark as `tone` reaching `ratio`, or -1.
  static double darker(double tone, double ratio);
  static double lighterUnsafe(double tone, double ratio);
  static double darkerUnsafe(double tone, double ratio);
};

enum class TonePolarity { lighter, nearer };
std::string toString(TonePolarity polarity);  // "TonePolarity.<name>"

class DynamicColor;

struct ToneDeltaPair {
  const DynamicColor* roleA;
  const DynamicColor* roleB;
  double delta;
  TonePolarity polarity;
  bool stayTogether;
};

// The named parts of a role: all optional.
struct DynamicColorOptions {
  bool isBackground = false;
  std::function<const DynamicColor&(const DynamicScheme&)> background;
  std::function<const DynamicColor&(const DynamicScheme&)> secondBackground;
  std::optional<double> contrast;
  std::function<ToneDeltaPair(const DynamicScheme&)> toneDeltaPair;
};

class DynamicColor {
 public:
  using PaletteFn = std::function<const TonalPalette&(const DynamicScheme&)>;
  using ToneFn = std::function<double(const DynamicScheme&)>;
  using RoleFn = std::function<const DynamicColor&(const DynamicScheme&)>;
  using PairFn = std::function<ToneDeltaPair(const DynamicScheme&)>;

  using Options = DynamicColorOptions;

  DynamicColor(PaletteFn palette, ToneFn tone, Options options = Options());
  DynamicColor(const DynamicColor&) = delete;
  DynamicColor& operator=(const DynamicColor&) = delete;

  Argb getArgb(const DynamicScheme& scheme) const { return getHct(scheme).toInt(); }
  Hct getHct(const DynamicScheme& scheme) const;
  double getTone(const DynamicScheme& scheme) const;

  const PaletteFn& palette() const { return palette_; }
  const ToneFn& tone() const { return tone_; }
  bool isBackground() const { return options_.isBackground; }
  std::optional<double> contrast() const { return options_.contrast; }

  static double foregroundTone(double backgroundTone, double ratio);
  static bool tonePrefersLightForeground(double tone);

  // Serials of the schemes held in the cache, oldest first (for tests).
  std::vector<std::uint64_t> cachedSchemes() const;

 private:
  double pairTone(const DynamicScheme& scheme) const;

  PaletteFn palette_;
  ToneFn tone_;
  Options options_;
  mutable std::vector<std::pair<std::uint64_t, Hct>> cache_;
};

}  // namespace quorvex::ui
