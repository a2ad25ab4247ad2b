/*
 * Describes colour roles as static DynamicColor objects, each put together from a palette
 * selector, a tone function and, where given, options for background, contrast and a paired role.
 * The helpers at the top build those parts and the accessors below combine them. No scheme is
 * stored here: it arrives as an argument when a role is evaluated, so one object serves light and
 * dark and the different variants. Roles name each other by function pointer or inside lambdas, so
 * two roles can refer to one another without either needing the other while it is being
 * constructed.
 */
#include "app/ui_toolkit/hct/material_dynamic_colors.h"

#include <cmath>

namespace quorvex::ui {
namespace {

using M = MaterialDynamicColors;
using S = DynamicScheme;

bool isMono(const S& s) { return s.variant() == Variant::monochrome; }
bool isContent(const S& s) { return s.variant() == Variant::content; }

const TonalPalette& P(const S& s) { return s.primaryPalette(); }
const TonalPalette& Sp(const S& s) { return s.secondaryPalette(); }
const TonalPalette& T(const S& s) { return s.tertiaryPalette(); }
const TonalPalette& E(const S& s) { return s.errorPalette(); }
const TonalPalette& N(const S& s) { return s.neutralPalette(); }
const TonalPalette& NV(const S& s) { return s.neutralVariantPalette(); }

// Takes the scheme, unlike the role accessors, because which surface it names depends on
// brightness; that also gives it the shape of a background function.
const DynamicColor& highest(const S& s) { return M::highestSurface(s); }

// A tone that only depends on brightness.
DynamicColor::ToneFn ld(double light, double dark) {
  // Captured by value: the lambda lives on inside a static role, long after these parameters are
  // gone.
  return [light, dark](const S& s) { return s.isDark() ? dark : light; };
}
// A tone with a monochrome exception.
DynamicColor::ToneFn ldMono(double light, double dark, double monoLight, double monoDark) {
  return [=](const S& s) {
    // Tested before brightness, so a monochrome scheme uses its own pair: ldMono(40, 80, 0, 100)
    // gives 0 in light and 100 in dark instead of 40 and 80.
    if (isMono(s)) return s.isDark() ? monoDark : monoLight;
    return s.isDark() ? dark : light;
  };
}

// The two accessors are called when a scheme is evaluated, not here. primary() passes itself to
// this helper, and calling it at once would re-enter a static that is still being initialised.
DynamicColor::PairFn pair(const DynamicColor& (*a)(), const DynamicColor& (*b)(), TonePolarity polarity,
                          bool stayTogether) {
  return [=](const S&) { return ToneDeltaPair{&a(), &b(), 10.0, polarity, stayTogether}; };
}

// Leaving out the pair stores an empty function; the text and outline roles do so, as they keep no
// tone distance to a partner.
DynamicColor::Options onHighest(double contrast, bool isBackground = false, DynamicColor::PairFn p = {}) {
  DynamicColor::Options o;
  o.isBackground = isBackground;
  o.background = highest;
  o.contrast = contrast;
  o.toneDeltaPair = std::move(p);
  return o;
}

DynamicColor::Options on(const DynamicColor& (*bg)(), double contrast) {
  DynamicColor::Options o;
  // The written return type matters: without it the lambda would deduce a plain DynamicColor and
  // return a copy instead of the long-lived static.
  o.background = [bg](const S&) -> const DynamicColor& { return bg(); };
  o.contrast = contrast;
  return o;
}

// For text that may lie on either of two fills, such as a fixed role and its dim partner.
DynamicColor::Options onTwo(const DynamicColor& (*bg)(), const DynamicColor& (*bg2)(), double contrast) {
  DynamicColor::Options o = on(bg, contrast);
  o.secondBackground = [bg2](const S&) -> const DynamicColor& { return bg2(); };
  return o;
}

// Names no background and no contrast, since surfaces are the bottom layer that other roles are
// measured against.
DynamicColor::Options background() {
  DynamicColor::Options o;
  o.isBackground = true;
  return o;
}

}  // namespace

const DynamicColor& MaterialDynamicColors::highestSurface(const S& s) {
  // Picks the surface hardest to contrast with: in light, tone 87 is the darkest of the surfaces;
  // in dark, tone 24 is the lightest. Dark text that is clear enough on 87 is at least as clear on
  // 90 or 98.
  return s.isDark() ? surfaceBright() : surfaceDim();
}

// Walks the tone one unit at a time in one direction, which together with the 0 to 100 bounds
// guarantees an end. It stops when the chroma is met or nearly met, or when it starts to fall.
double MaterialDynamicColors::findDesiredChromaByTone(double hue, double chroma, double startTone,
                                                      bool byDecreasingTone) {
  double answer = startTone;
  Hct closest = Hct::from(hue, chroma, startTone);
  // A start tone that already carries the chroma is returned unchanged.
  if (closest.chroma() >= chroma) return answer;
  double peak = closest.chroma();
  while (closest.chroma() < chroma) {
    answer += byDecreasingTone ? -1.0 : 1.0;
    // Past either end the solver returns greys; nothing further to find.
    if (answer < 0.0 || answer > 100.0) {
      answer = answer < 0.0 ? 0.0 : 100.0;
      break;
    }
    const Hct potential = Hct::from(hue, chroma, answer);
    // For a fixed hue the reachable chroma climbs to a peak and then drops, so the first drop ends
    // the search. With 20, 24, 23 it stops at the third tone, one step past the peak.
    if (peak > potential.chroma()) break;
    // Near enough counts: for a wanted chroma of 48, a tone reaching 47.7 is accepted.
    if (std::abs(potential.chroma() - chroma) < 0.4) break;
    // The loop condition tests the nearest colour so far, so a step that brings no improvement
    // leaves it as it was.
    if (std::abs(potential.chroma() - chroma) < std::abs(closest.chroma() - chroma)) closest = potential;
    peak = std::max(peak, potential.chroma());
  }
  return answer;
}

// Primary.
const DynamicColor& M::primary() {
  // Marked as a background because onPrimary is drawn on it. The pair is given in the same order
  // as in primaryContainer(), so both roles describe one and the same relation; keep the two in
  // step.
  static const DynamicColor c(P, ldMono(40, 80, 0, 100),
                              onHighest(4.5, true, pair(primaryContainer, primary, TonePolarity::nearer, false)));
  return c;
}
const DynamicColor& M::onPrimary() {
  // Measured against primary itself, not against a surface, so its tones run opposite: 100 on 40
  // in light, 20 on 80 in dark.
  static const DynamicColor c(P, ldMono(100, 20, 90, 10), on(primary, 7));
  return c;
}
const DynamicColor& M::primaryContainer() {
  static const DynamicColor c(
      P,
      [](const S& s) {
        // The content variant keeps the source colour's own tone in light and dark alike: a source
        // of tone 62 gives 62 in both. The other results are written as 85.0 and so on because
        // every return of the lambda must deduce the same type.
        if (isContent(s)) return s.sourceColorHct().tone();
        if (isMono(s)) return s.isDark() ? 85.0 : 25.0;
        return s.isDark() ? 30.0 : 90.0;
      },
      onHighest(1, true, pair(primaryContainer, primary, TonePolarity::nearer, false)));
  return c;
}
const DynamicColor& M::inversePrimary() {
  // The reverse of primary's 40 and 80, because inverseSurface is dark (20) in a light scheme and
  // light (90) in a dark one.
  static const DynamicColor c(P, ld(80, 40), on(inverseSurface, 4.5));
  return c;
}
const DynamicColor& M::primaryFixed() {
  // Light and dark get the same tone, which is what keeps the role fixed; only monochrome moves
  // it, to 40. The partner is 10 tones darker in both cases, 80 or 30, in line with the pair's
  // distance.
  static const DynamicColor c(P, ldMono(90, 90, 40, 40),
                              onHighest(1, true, pair(primaryFixed, primaryFixedDim, TonePolarity::lighter, true)));
  return c;
}
const DynamicColor& M::primaryFixedDim() {
  static const DynamicColor c(P, ldMono(80, 80, 30, 30),
                              onHighest(1, true, pair(primaryFixed, primaryFixedDim, TonePolarity::lighter, true)));
  return c;
}
const DynamicColor& M::onPrimaryFixed() {
  // In monochrome the fills drop to 40 and 30, so the text flips from 10 to 100.
  static const DynamicColor c(P, ldMono(10, 10, 100, 100), onTwo(primaryFixedDim, primaryFixed, 7));
  return c;
}
const DynamicColor& M::onPrimaryFixedVariant() {
  // The quieter text on the same two fills: 4.5 instead of 7, with tones nearer to them.
  static const DynamicColor c(P, ldMono(30, 30, 90, 90), onTwo(primaryFixedDim, primaryFixed, 4.5));
  return c;
}

// Secondary.
const DynamicColor& M::secondary() {
  // No monochrome exception here, unlike primary, so such schemes also get 40 and 80.
  static const DynamicColor c(Sp, ld(40, 80),
                              onHighest(4.5, true, pair(secondaryContainer, secondary, TonePolarity::nearer, false)));
  return c;
}
const DynamicColor& M::onSecondary() {
  static const DynamicColor c(Sp, ldMono(100, 20, 100, 10), on(secondary, 7));
  return c;
}
const DynamicColor& M::secondaryContainer() {
  static const DynamicColor c(
      Sp,
      [](const S& s) {
        const double initial = s.isDark() ? 30.0 : 90.0;
        if (isMono(s)) return s.isDark() ? 30.0 : 85.0;
        if (!isContent(s)) return initial;
        // Very light and very dark tones hold little chroma, so the content variant searches
        // toward the middle: down from 90 in light, up from 30 in dark.
        return findDesiredChromaByTone(s.secondaryPalette().hue(), s.secondaryPalette().chroma(), initial,
                                       !s.isDark());
      },
      onHighest(1, true, pair(secondaryContainer, secondary, TonePolarity::nearer, false)));
  return c;
}
const DynamicColor& M::onSecondaryContainer() {
  static const DynamicColor c(
      Sp,
      [](const S& s) {
        if (isMono(s)) return s.isDark() ? 90.0 : 10.0;
        if (!isContent(s)) return s.isDark() ? 90.0 : 30.0;
        // The content container's tone comes from a search, so a fixed text tone would not fit it.
        // The container's tone function is run again for this scheme and the text tone derived
        // from its result.
        return DynamicColor::foregroundTone(secondaryContainer().tone()(s), 4.5);
      },
      on(secondaryContainer, 4.5));
  return c;
}
const DynamicColor& M::secondaryFixed() {
  static const DynamicColor c(
      Sp, ldMono(90, 90, 80, 80),
      onHighest(1, true, pair(secondaryFixed, secondaryFixedDim, TonePolarity::lighter, true)));
  return c;
}
const DynamicColor& M::secondaryFixedDim() {
  static const DynamicColor c(
      Sp, ldMono(80, 80, 70, 70),
      onHighest(1, true, pair(secondaryFixed, secondaryFixedDim, TonePolarity::lighter, true)));
  return c;
}
const DynamicColor& M::onSecondaryFixed() {
  static const DynamicColor c(Sp, ld(10, 10), onTwo(secondaryFixedDim, secondaryFixed, 7));
  return c;
}
const DynamicColor& M::onSecondaryFixedVariant() {
  static const DynamicColor c(Sp, ldMono(30, 30, 25, 25), onTwo(secondaryFixedDim, secondaryFixed, 4.5));
  return c;
}

// Tertiary.
const DynamicColor& M::tertiary() {
  // Monochrome uses 25 and 90, which sets it apart from primary's 0 and 100 when the hues no
  // longer differ.
  static const DynamicColor c(T, ldMono(40, 80, 25, 90),
                              onHighest(4.5, true, pair(tertiaryContainer, tertiary, TonePolarity::nearer, false)));
  return c;
}
const DynamicColor& M::onTertiary() {
  static const DynamicColor c(T, ldMono(100, 20, 90, 10), on(tertiary, 7));
  return c;
}
const DynamicColor& M::tertiaryContainer() {
  static const DynamicColor c(
      T,
      [](const S& s) {
        if (isMono(s)) return s.isDark() ? 60.0 : 49.0;
        if (!isContent(s)) return s.isDark() ? 30.0 : 90.0;
        // The tertiary colour is built at the source's tone and passed through fixIfDisliked; the
        // tone of that result is used, which need not be the source's.
        return fixIfDisliked(s.tertiaryPalette().getHct(s.sourceColorHct().tone())).tone();
      },
      onHighest(1, true, pair(tertiaryContainer, tertiary, TonePolarity::nearer, false)));
  return c;
}
const DynamicColor& M::onTertiaryContainer() {
  static const DynamicColor c(
      T,
      [](const S& s) {
        // Monochrome containers sit at mid tones, 60 in dark and 49 in light, so the text goes to
        // the extremes, 0 and 100.
        if (isMono(s)) return s.isDark() ? 0.0 : 100.0;
        if (!isContent(s)) return s.isDark() ? 90.0 : 30.0;
        return DynamicColor::foregroundTone(tertiaryContainer().tone()(s), 4.5);
      },
      on(tertiaryContainer, 4.5));
  return c;
}
const DynamicColor& M::tertiaryFixed() {
  static const DynamicColor c(T, ldMono(90, 90, 40, 40),
                              onHighest(1, true, pair(tertiaryFixed, tertiaryFixedDim, TonePolarity::lighter, true)));
  return c;
}
const DynamicColor& M::tertiaryFixedDim() {
  static const DynamicColor c(T, ldMono(80, 80, 30, 30),
                              onHighest(1, true, pair(tertiaryFixed, tertiaryFixedDim, TonePolarity::lighter, true)));
  return c;
}
const DynamicColor& M::onTertiaryFixed() {
  static const DynamicColor c(T, ldMono(10, 10, 100, 100), onTwo(tertiaryFixedDim, tertiaryFixed, 7));
  return c;
}
const DynamicColor& M::onTertiaryFixedVariant() {
  static const DynamicColor c(T, ldMono(30, 30, 90, 90), onTwo(tertiaryFixedDim, tertiaryFixed, 4.5));
  return c;
}

// Error.
const DynamicColor& M::error() {
  // The error role and its container have no variant exception, so they start from the same tones
  // in monochrome too.
  static const DynamicColor c(E, ld(40, 80),
                              onHighest(4.5, true, pair(errorContainer, error, TonePolarity::nearer, false)));
  return c;
}
const DynamicColor& M::onError() {
  static const DynamicColor c(E, ld(100, 20), on(error, 7));
  return c;
}
const DynamicColor& M::errorContainer() {
  static const DynamicColor c(E, ld(90, 30),
                              onHighest(1, true, pair(errorContainer, error, TonePolarity::nearer, false)));
  return c;
}
const DynamicColor& M::onErrorContainer() {
  // Monochrome differs in light alone, with 10 in place of 30; dark is 90 either way.
  static const DynamicColor c(E, ldMono(30, 90, 10, 90), on(errorContainer, 4.5));
  return c;
}

// Surfaces.
const DynamicColor& M::surface() {
  // Equals surfaceBright in light (98) and surfaceDim in dark (6).
  static const DynamicColor c(N, ld(98, 6), background());
  return c;
}
const DynamicColor& M::surfaceDim() {
  static const DynamicColor c(N, ld(87, 6), background());
  return c;
}
const DynamicColor& M::surfaceBright() {
  static const DynamicColor c(N, ld(98, 24), background());
  return c;
}
const DynamicColor& M::surfaceContainerLowest() {
  // The container steps move away from the extreme as they rise: 100, 96, 94, 92, 90 in light and
  // 4, 10, 12, 17, 22 in dark. Keep that order when changing a tone.
  static const DynamicColor c(N, ld(100, 4), background());
  return c;
}
const DynamicColor& M::surfaceContainerLow() {
  static const DynamicColor c(N, ld(96, 10), background());
  return c;
}
const DynamicColor& M::surfaceContainer() {
  static const DynamicColor c(N, ld(94, 12), background());
  return c;
}
const DynamicColor& M::surfaceContainerHigh() {
  static const DynamicColor c(N, ld(92, 17), background());
  return c;
}
const DynamicColor& M::surfaceContainerHighest() {
  static const DynamicColor c(N, ld(90, 22), background());
  return c;
}
const DynamicColor& M::onSurface() {
  // Measured against the hardest surface instead of surface(), so one text colour serves every
  // container step.
  static const DynamicColor c(N, ld(10, 90), onHighest(7));
  return c;
}
const DynamicColor& M::onSurfaceVariant() {
  static const DynamicColor c(NV, ld(30, 80), onHighest(4.5));
  return c;
}
const DynamicColor& M::inverseSurface() {
  // Opposite in brightness to the scheme's surfaces. It takes default options, so it is not marked
  // as a background.
  static const DynamicColor c(N, ld(20, 90));
  return c;
}
const DynamicColor& M::inverseOnSurface() {
  static const DynamicColor c(N, ld(95, 20), on(inverseSurface, 7));
  return c;
}
const DynamicColor& M::outline() {
  static const DynamicColor c(NV, ld(50, 60), onHighest(3));
  return c;
}
const DynamicColor& M::outlineVariant() {
  // A contrast ratio of 1 is what two equal colours already have, so this asks for no visible
  // separation; outline() asks for 3.
  static const DynamicColor c(NV, ld(80, 30), onHighest(1));
  return c;
}
const DynamicColor& M::shadow() {
  // Tone 0 is black whatever the palette's hue, so brightness makes no difference.
  static const DynamicColor c(N, ld(0, 0));
  return c;
}
const DynamicColor& M::scrim() {
  static const DynamicColor c(N, ld(0, 0));
  return c;
}

}  // namespace quorvex::ui
