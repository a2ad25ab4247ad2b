/*
 * Resolves a colour role to a tone, then to a colour, for a given scheme. getHct consults a small
 * per-role cache keyed by the scheme's serial, and on a miss asks getTone and feeds the result to
 * the role's palette. getTone starts from the role's own tone function and moves it until the
 * contrast with its background is met, handing over to pairTone when the role is tied to a
 * partner. Backgrounds are resolved recursively, so the chain of background roles must end.
 */
#include "app/ui_toolkit/hct/dynamic_color.h"

#include <algorithm>
#include <cmath>

namespace quorvex::ui {
namespace {

constexpr double kContrastRatioEpsilon = 0.04;
constexpr double kLuminanceGamutMapTolerance = 0.4;

double clampTone(double tone) { return MathUtils::clampFinite(0.0, 100.0, tone, 100.0); }

}  // namespace

// The order of the arguments does not matter. The 5.0 added to both sides keeps the divisor above
// zero for black: 100 against 0 gives 105 / 5 = 21, the largest ratio.
double Contrast::ratioOfYs(double y1, double y2) {
  const double lighter = std::max(y1, y2);
  const double darker = lighter == y2 ? y1 : y2;
  return (lighter + 5.0) / (darker + 5.0);
}

double Contrast::ratioOfTones(double toneA, double toneB) {
  return ratioOfYs(ColorUtils::yFromLstar(clampTone(toneA)), ColorUtils::yFromLstar(clampTone(toneB)));
}

// Solves the ratio formula for the lighter luminance, then converts back to a tone. The added
// tolerance overshoots the exact answer slightly, so an exact tone above 99.6 is reported as
// unreachable. The negated range tests also reject NaN.
double Contrast::lighter(double tone, double ratio) {
  if (!(tone >= 0.0 && tone <= 100.0)) return -1.0;
  const double darkY = ColorUtils::yFromLstar(tone);
  const double lightY = ratio * (darkY + 5.0) - 5.0;
  const double realContrast = ratioOfYs(lightY, darkY);
  const double delta = std::abs(realContrast - ratio);
  if (realContrast < ratio && delta > kContrastRatioEpsilon) return -1.0;
  const double value = ColorUtils::lstarFromY(lightY) + kLuminanceGamutMapTolerance;
  if (!(value >= 0.0 && value <= 100.0)) return -1.0;
  return value;
}

// Mirror of lighter. An unreachable ratio makes darkY negative, and the final range test turns
// that into -1.
double Contrast::darker(double tone, double ratio) {
  if (!(tone >= 0.0 && tone <= 100.0)) return -1.0;
  const double lightY = ColorUtils::yFromLstar(tone);
  const double darkY = (lightY + 5.0) / ratio - 5.0;
  const double realContrast = ratioOfYs(lightY, darkY);
  const double delta = std::abs(realContrast - ratio);
  if (realContrast < ratio && delta > kContrastRatioEpsilon) return -1.0;
  const double value = ColorUtils::lstarFromY(darkY) - kLuminanceGamutMapTolerance;
  if (!(value >= 0.0 && value <= 100.0)) return -1.0;
  return value;
}

double Contrast::lighterUnsafe(double tone, double ratio) {
  const double v = lighter(tone, ratio);
  return v < 0.0 ? 100.0 : v;
}

double Contrast::darkerUnsafe(double tone, double ratio) {
  const double v = darker(tone, ratio);
  return v < 0.0 ? 0.0 : v;
}

std::string toString(TonePolarity polarity) {
  return polarity == TonePolarity::lighter ? "TonePolarity.lighter" : "TonePolarity.nearer";
}

DynamicColor::DynamicColor(PaletteFn palette, ToneFn tone, Options options)
    : palette_(std::move(palette)), tone_(std::move(tone)), options_(std::move(options)) {}

Hct DynamicColor::getHct(const DynamicScheme& scheme) const {
  for (const auto& [serial, hct] : cache_) {
    if (serial == scheme.serial()) return hct;
  }
  const double tone = getTone(scheme);
  const Hct answer = palette_(scheme).getHct(tone);
  // The sixth distinct scheme drops the five held answers together, which bounds the cache without
  // tracking use.
  if (cache_.size() > 4) cache_.clear();
  cache_.emplace_back(scheme.serial(), answer);
  return answer;
}

std::vector<std::uint64_t> DynamicColor::cachedSchemes() const {
  std::vector<std::uint64_t> out;
  for (const auto& entry : cache_) out.push_back(entry.first);
  return out;
}

// For tone 50 at ratio 4.5 light is preferred, but white reaches only about 4.48 while the darker
// candidate, about 1.4, reaches 4.54, so dark wins. When both sides miss the ratio by nearly the
// same amount, the light preference stands.
double DynamicColor::foregroundTone(double bgTone, double ratio) {
  const double lighterTone = Contrast::lighterUnsafe(bgTone, ratio);
  const double darkerTone = Contrast::darkerUnsafe(bgTone, ratio);
  const double lighterRatio = Contrast::ratioOfTones(lighterTone, bgTone);
  const double darkerRatio = Contrast::ratioOfTones(darkerTone, bgTone);
  if (tonePrefersLightForeground(bgTone)) {
    const bool negligible =
        std::abs(lighterRatio - darkerRatio) < 0.1 && lighterRatio < ratio && darkerRatio < ratio;
    return lighterRatio >= ratio || lighterRatio >= darkerRatio || negligible ? lighterTone : darkerTone;
  }
  return darkerRatio >= ratio || darkerRatio >= lighterRatio ? darkerTone : lighterTone;
}

bool DynamicColor::tonePrefersLightForeground(double tone) { return std::round(tone) < 60.0; }

double DynamicColor::getTone(const DynamicScheme& scheme) const {
  // A pair replaces the whole path below, including the second background.
  if (options_.toneDeltaPair) return pairTone(scheme);

  double answer = tone_(scheme);
  if (!options_.background) return answer;
  const double contrast = options_.contrast.value_or(1.0);

  const double bgTone = options_.background(scheme).getTone(scheme);
  if (Contrast::ratioOfTones(bgTone, answer) < contrast) answer = foregroundTone(bgTone, contrast);

  // Backgrounds stay out of tones 50 to 59. With 55 on a tone 98 background at contrast 3, 49
  // gives about 4.4 and is taken; if 49 fell short, 60 would be used without another check.
  if (options_.isBackground && answer >= 50.0 && answer < 60.0) {
    answer = Contrast::ratioOfTones(49.0, bgTone) >= contrast ? 49.0 : 60.0;
  }

  if (!options_.secondBackground) return answer;

  const double bgTone1 = bgTone;
  const double bgTone2 = options_.secondBackground(scheme).getTone(scheme);
  const double upper = std::max(bgTone1, bgTone2);
  const double lower = std::min(bgTone1, bgTone2);
  if (Contrast::ratioOfTones(upper, answer) >= contrast && Contrast::ratioOfTones(lower, answer) >= contrast) {
    return answer;
  }
  // One tone must work on both backgrounds, so the light candidate is measured from the lighter
  // one and the dark candidate from the darker one.
  const double light = Contrast::lighter(upper, contrast);
  const double dark = Contrast::darker(lower, contrast);
  std::vector<double> available;
  if (light != -1.0) available.push_back(light);
  if (dark != -1.0) available.push_back(dark);
  if (tonePrefersLightForeground(bgTone1) || tonePrefersLightForeground(bgTone2)) {
    return light < 0.0 ? 100.0 : light;
  }
  if (available.size() == 1) return available[0];
  return dark < 0.0 ? 0.0 : dark;
}

double DynamicColor::pairTone(const DynamicScheme& scheme) const {
  const ToneDeltaPair pair = options_.toneDeltaPair(scheme);
  const double bgTone = options_.background ? options_.background(scheme).getTone(scheme) : 0.0;
  // With polarity lighter, roleA ends up the lighter one in both modes: it is nearer in a light
  // scheme, where farther means darker, and farther in a dark scheme, where farther means lighter.
  const bool aIsNearer =
      pair.polarity == TonePolarity::nearer || (pair.polarity == TonePolarity::lighter && !scheme.isDark());
  const DynamicColor* nearer = aIsNearer ? pair.roleA : pair.roleB;
  const DynamicColor* farther = aIsNearer ? pair.roleB : pair.roleA;
  const double delta = pair.delta;
  const double direction = scheme.isDark() ? 1.0 : -1.0;

  // Calls tone_ directly, because getTone on a paired role would enter pairTone again.
  auto adjusted = [&](const DynamicColor* role) {
    double t = role->tone_(scheme);
    const double c = role->options_.contrast.value_or(1.0);
    if (Contrast::ratioOfTones(bgTone, t) < c) t = foregroundTone(bgTone, c);
    return t;
  };
  double nTone = adjusted(nearer);
  double fTone = adjusted(farther);

  // The farther role moves first, and the nearer one only if clamping ate the gap. In a light
  // scheme with delta 10, tones 5 and 0 cannot spread downwards, so the nearer becomes 10.
  if ((fTone - nTone) * direction < delta) {
    fTone = clampTone(nTone + delta * direction);
    if ((fTone - nTone) * direction < delta) nTone = clampTone(fTone - delta * direction);
  }

  auto inAvoided = [](double t) { return t >= 50.0 && t < 60.0; };
  if (inAvoided(nTone)) {
    if (direction > 0) {
      nTone = 60.0;
      fTone = std::max(fTone, nTone + delta * direction);
    } else {
      nTone = 49.0;
      fTone = std::min(fTone, nTone + delta * direction);
    }
  } else if (inAvoided(fTone)) {
    // Roles that stay together jump the 50 to 59 band as a pair; otherwise only the farther one
    // moves.
    if (pair.stayTogether) {
      if (direction > 0) {
        nTone = 60.0;
        fTone = std::max(fTone, nTone + delta * direction);
      } else {
        nTone = 49.0;
        fTone = std::min(fTone, nTone + delta * direction);
      }
    } else {
      fTone = direction > 0 ? 60.0 : 49.0;
    }
  }
  // Both partners run the same calculation and each picks its own half, so their answers agree.
  return this == nearer ? nTone : fTone;
}

}  // namespace quorvex::ui
