/*
 * Makes, blends, weakens and repairs glass styles as plain values: these operations return a new
 * style and leave their source alone. The presets begin with the struct's defaults, so a field
 * that a preset leaves out keeps the number given in the header. Schemes only choose between light
 * and dark numbers and supply some tints; the dark tints mostly come through one helper with a
 * small cache, the state here that changes between calls. Blending, repair, equality and hashing
 * name the fields by hand, so a new field has to be added to each of them.
 */
#include "app/ui_toolkit/glass/liquid_glass_style.h"

#include "app/ui_toolkit/color_scheme.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <unordered_map>

namespace quorvex::ui {
namespace {

// Mixes one value into the running seed. The shifts of the old seed make the result depend on
// order, so swapping the values of two fields normally changes the hash.
void hashInto(std::size_t& seed, std::size_t value) { seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); }

double styleFinite(double x, double fallback) { return std::isfinite(x) ? x : fallback; }

// This form gives exactly b at t = 1 for finite inputs, which a + (b - a) * t may miss by
// rounding. t is not clamped, so an overshooting curve extrapolates.
double styleLerp(double a, double b, double t) { return a * (1 - t) + b * t; }

struct ArgbHash {
  std::size_t operator()(Argb v) const { return std::hash<Argb>()(v); }
};

}  // namespace

LiquidGlassStyle LiquidGlassStyle::copyWith(std::optional<double> newBlur, std::optional<double> newHazeBlur) const {
  LiquidGlassStyle s = *this;
  if (newBlur) s.blur = *newBlur;
  if (newHazeBlur) s.hazeBlur = *newHazeBlur;
  return s;
}

// Blends field by field without limiting t to 0..1. As the end shade is filled in even when
// neither side has one, a blend at t = 0 can still compare unequal to a style whose end shade is
// absent.
LiquidGlassStyle LiquidGlassStyle::lerp(const LiquidGlassStyle& a, const LiquidGlassStyle& b, double t) {
  if (std::isnan(t)) t = 0;
  LiquidGlassStyle s;
  s.tint = Color::lerp(a.tint, b.tint, t);
  s.lightness = styleLerp(a.lightness, b.lightness, t);
  s.blur = styleLerp(a.blur, b.blur, t);
  s.haze = styleLerp(a.haze, b.haze, t);
  s.hazeBlur = styleLerp(a.hazeBlur, b.hazeBlur, t);
  s.refraction = styleLerp(a.refraction, b.refraction, t);
  s.edgeWidth = styleLerp(a.edgeWidth, b.edgeWidth, t);
  s.saturation = styleLerp(a.saturation, b.saturation, t);
  s.brightness = styleLerp(a.brightness, b.brightness, t);
  s.highlight = styleLerp(a.highlight, b.highlight, t);
  s.highlightWidth = styleLerp(a.highlightWidth, b.highlightWidth, t);
  s.detailA = styleLerp(a.detailA, b.detailA, t);
  s.detailB = styleLerp(a.detailB, b.detailB, t);
  s.detailC = styleLerp(a.detailC, b.detailC, t);
  s.bend = styleLerp(a.bend, b.bend, t);
  s.spread = styleLerp(a.spread, b.spread, t);
  s.spreadBlur = styleLerp(a.spreadBlur, b.spreadBlur, t);
  s.edgeShade = styleLerp(a.edgeShade, b.edgeShade, t);
  // Blends the values in effect, so a style without an end shade takes part with its edgeShade:
  // 0.35 against an end of 0.75 gives 0.55 at t = 0.5.
  s.edgeShadeEnd = styleLerp(a.edgeShadeEndOrShade(), b.edgeShadeEndOrShade(), t);
  return s;
}

// Strengths shrink toward 0, while hazeBlur, the edge and highlight widths and the three detail
// numbers stay as they are.
LiquidGlassStyle LiquidGlassStyle::scale(double t) const {
  t = std::isnan(t) ? 0.0 : std::clamp(t, 0.0, 1.0);
  LiquidGlassStyle s = *this;
  s.tint = tint.withAlpha(tint.alpha * t);
  s.lightness *= t;
  s.blur *= t;
  s.haze *= t;
  s.refraction *= t;
  // Saturation and brightness are gains whose neutral value is 1, so only their distance from 1
  // shrinks: 2.08 at t = 0.5 becomes 1 + 1.08 * 0.5 = 1.54. Multiplying them by t would end in a
  // grey, black picture.
  s.saturation = 1 + (saturation - 1) * t;
  s.brightness = 1 + (brightness - 1) * t;
  s.highlight *= t;
  s.bend *= t;
  s.spread *= t;
  s.spreadBlur *= t;
  s.edgeShade *= t;
  // An absent end needs no scaling, since it follows the edgeShade scaled above.
  if (s.edgeShadeEnd) *s.edgeShadeEnd *= t;
  return s;
}

// Only the tint is limited to a range. The other numbers are checked for being finite and keep
// their sign and size, as negative values are in use: lens has a refraction of -4.3.
LiquidGlassStyle LiquidGlassStyle::sane() const {
  const LiquidGlassStyle d;
  LiquidGlassStyle s = *this;
  // A non-finite channel becomes 0, not the default tint's channel. The test comes first because
  // std::clamp would hand a NaN straight back.
  const auto unit = [](float c) { return std::isfinite(c) ? std::clamp(c, 0.0f, 1.0f) : 0.0f; };
  s.tint = {unit(tint.alpha), unit(tint.red), unit(tint.green), unit(tint.blue)};
  s.lightness = styleFinite(lightness, d.lightness);
  s.blur = styleFinite(blur, d.blur);
  s.haze = styleFinite(haze, d.haze);
  s.hazeBlur = styleFinite(hazeBlur, d.hazeBlur);
  s.refraction = styleFinite(refraction, d.refraction);
  s.edgeWidth = styleFinite(edgeWidth, d.edgeWidth);
  s.saturation = styleFinite(saturation, d.saturation);
  s.brightness = styleFinite(brightness, d.brightness);
  s.highlight = styleFinite(highlight, d.highlight);
  s.highlightWidth = styleFinite(highlightWidth, d.highlightWidth);
  s.detailA = styleFinite(detailA, d.detailA);
  s.detailB = styleFinite(detailB, d.detailB);
  s.detailC = styleFinite(detailC, d.detailC);
  s.bend = styleFinite(bend, d.bend);
  s.spread = styleFinite(spread, d.spread);
  s.spreadBlur = styleFinite(spreadBlur, d.spreadBlur);
  s.edgeShade = styleFinite(edgeShade, d.edgeShade);
  // A non-finite end is dropped, so it falls back to the edgeShade repaired just above.
  if (s.edgeShadeEnd && !std::isfinite(*s.edgeShadeEnd)) s.edgeShadeEnd.reset();
  return s;
}

// An absent end shade differs from one that is present with the same number as edgeShade, although
// both read alike through edgeShadeEndOrShade().
bool LiquidGlassStyle::operator==(const LiquidGlassStyle& o) const {
  return tint == o.tint && lightness == o.lightness && blur == o.blur && haze == o.haze && hazeBlur == o.hazeBlur &&
         refraction == o.refraction && edgeWidth == o.edgeWidth && saturation == o.saturation &&
         brightness == o.brightness && highlight == o.highlight && highlightWidth == o.highlightWidth &&
         detailA == o.detailA && detailB == o.detailB && detailC == o.detailC && bend == o.bend &&
         spread == o.spread && spreadBlur == o.spreadBlur && edgeShade == o.edgeShade &&
         edgeShadeEnd.has_value() == o.edgeShadeEnd.has_value() && (!edgeShadeEnd || *edgeShadeEnd == *o.edgeShadeEnd);
}

// Covers the same fields as operator==, so that equal styles hash alike; a field added to one must
// go into the other. An absent end mixes in a fixed constant to tell it from a present one.
std::size_t LiquidGlassStyle::hash() const {
  std::size_t seed = tint.hash();
  const std::hash<double> h;
  for (double v : {lightness, blur, haze, hazeBlur, refraction, edgeWidth, saturation, brightness, highlight,
                   highlightWidth, detailA, detailB, detailC, bend, spread, spreadBlur, edgeShade})
    hashInto(seed, h(v));
  hashInto(seed, edgeShadeEnd ? h(*edgeShadeEnd) : 0x5bd1e995u);
  return seed;
}

std::size_t qHash(const LiquidGlassStyle& style, std::size_t seed) { return style.hash() ^ seed; }

// The light style doesn't depend on the scheme, so it is built once and copied out. The dark one
// is derived on each call because its tint follows the scheme.
LiquidGlassStyle LiquidGlassStyle::regular(const ColorScheme& scheme) {
  static const LiquidGlassStyle light = [] {
    LiquidGlassStyle s;
    s.tint = Color::fromArgb(0x8AFDFDFD);
    s.lightness = 0.4;
    s.saturation = 2.08;
    s.brightness = 1;
    s.highlight = 0.28;
    s.highlightWidth = 1.2;
    s.detailA = 0.17;
    s.detailB = 1;
    s.detailC = 0.38;
    s.edgeShade = 0.25;
    s.edgeShadeEnd = 0.75;
    return s;
  }();
  if (!scheme.isDark()) return light;
  LiquidGlassStyle s = light;
  s.tint = darkGlassTint(scheme).withAlpha(0.62);
  s.lightness = -0.4;
  s.saturation = 2.84;
  // Only the start of the shade goes to 0; the end keeps the 0.75 copied from the light style.
  s.edgeShade = 0;
  return s;
}

LiquidGlassStyle LiquidGlassStyle::tinted(const ColorScheme& scheme, Color color) {
  const bool dark = scheme.isDark();
  LiquidGlassStyle s;
  // Replaces the alpha of the given colour, so a translucent accent doesn't come out weaker.
  s.tint = color.withAlpha(0.82);
  s.lightness = 0;
  s.saturation = 1.2;
  s.brightness = 1;
  s.highlight = dark ? 0.14 : 0.2;
  s.highlightWidth = 1.2;
  s.detailA = 0.17;
  s.detailB = 1;
  s.detailC = 0.38;
  s.edgeShade = dark ? 0 : 0.34;
  s.edgeShadeEnd = dark ? 0.73 : 0.5;
  return s;
}

// Sets no end shade, unlike regular, so in dark mode a zero edgeShade takes the end to 0 as well.
LiquidGlassStyle LiquidGlassStyle::pill(const ColorScheme& scheme) {
  static const LiquidGlassStyle light = [] {
    LiquidGlassStyle s;
    s.tint = Color::fromArgb(0x93F4F4F4);
    s.lightness = 0.4;
    s.blur = 0;
    s.haze = 0.72;
    s.hazeBlur = 15.6;
    s.saturation = 2.1;
    s.brightness = 1;
    s.highlight = 0.6;
    s.highlightWidth = 1.3;
    s.edgeShade = 0.35;
    return s;
  }();
  if (!scheme.isDark()) return light;
  LiquidGlassStyle s = light;
  s.tint = darkGlassTint(scheme).withAlpha(0.48);
  s.lightness = -0.4;
  s.saturation = 1.925;
  s.highlight = 0.35;
  s.edgeShade = 0;
  return s;
}

LiquidGlassStyle LiquidGlassStyle::menu(const ColorScheme& scheme) {
  const bool dark = scheme.isDark();
  LiquidGlassStyle s;
  s.tint = dark ? darkGlassTint(scheme).withAlpha(0.63) : scheme.surfaceBright.withAlpha(0.55);
  s.lightness = dark ? -0.53 : 0;
  s.blur = 12;
  s.saturation = dark ? 1.75 : 2;
  s.brightness = dark ? 1.8 : 1.1;
  s.highlight = 0;
  s.highlightWidth = 1.3;
  return s;
}

// The menu style with a blur of 16 in place of 12; hazeBlur is not passed and so stays as menu
// left it.
LiquidGlassStyle LiquidGlassStyle::alert(const ColorScheme& scheme) { return menu(scheme).copyWith(16.0); }

LiquidGlassStyle LiquidGlassStyle::banner(const ColorScheme& scheme, std::optional<Color> color) {
  const bool dark = scheme.isDark();
  // The highlight, detail and edge shade numbers are read from the regular preset, so a change
  // there shows in banners too.
  const LiquidGlassStyle r = regular(scheme);
  LiquidGlassStyle s;
  if (color)
    s.tint = color->withAlpha(0.8);
  else
    s.tint = dark ? scheme.surfaceContainer.shiftTone(18).withAlpha(0.42) : Color::fromArgb(0x86F9F9F9);
  s.lightness = 0;
  s.blur = 0;
  s.haze = 0.72;
  s.hazeBlur = 15.6;
  s.saturation = dark ? 1.925 : 2.1;
  s.brightness = 1;
  s.highlight = r.highlight;
  s.highlightWidth = r.highlightWidth;
  s.detailA = r.detailA;
  s.detailB = r.detailB;
  s.detailC = r.detailC;
  s.edgeShade = r.edgeShade;
  s.edgeShadeEnd = r.edgeShadeEnd;
  return s;
}

// With no tint and no blur, the look rests on refraction, bend, spread and the edge. Saturation is
// set to the neutral 1 because the struct's default is 1.5.
LiquidGlassStyle LiquidGlassStyle::lens(const ColorScheme& scheme) {
  const bool dark = scheme.isDark();
  LiquidGlassStyle s;
  s.tint = kTransparent;
  s.lightness = 0;
  s.blur = 0;
  s.refraction = -4.3;
  s.edgeWidth = 5.5;
  s.saturation = 1;
  s.brightness = dark ? 1.33 : 1;
  s.highlight = dark ? 0.3 : 0.6;
  s.highlightWidth = 1.1;
  s.bend = 0.045;
  s.spread = 6.5;
  s.spreadBlur = 1.5;
  s.edgeShade = 0.42;
  return s;
}

LiquidGlassStyle LiquidGlassStyle::lensContent(const ColorScheme& scheme) {
  LiquidGlassStyle s;
  s.tint = kTransparent;
  s.lightness = 0;
  s.blur = 0;
  s.refraction = 14;
  s.edgeWidth = 11.2;
  s.saturation = 1;
  s.brightness = scheme.isDark() ? 1.33 : 1;
  s.highlight = 0;
  s.highlightWidth = 1.3;
  s.spread = 3.6;
  s.spreadBlur = 2.5;
  return s;
}

Color glassFillOf(const ColorScheme& scheme) { return (scheme.isDark() ? kWhite : kBlack).withAlpha(0.13); }

std::vector<BoxShadow> menuShadows(const ColorScheme& scheme, double strength) {
  // The base alpha of 0.118 rises to 0.177 in dark schemes. A non-finite strength counts as 0,
  // which still returns one shadow, fully transparent.
  const double alpha = (scheme.isDark() ? 1.5 : 1.0) * 0.118 * styleFinite(strength, 0.0);
  BoxShadow shadow;
  shadow.color = scheme.shadow.withAlpha(alpha);
  shadow.offset = QPointF(0, 8);
  shadow.blurRadius = 29;
  shadow.spreadRadius = 0;
  return {shadow};
}

namespace {
// Kept in a function so the map is built on first use, whatever the order of static
// initialisation. It has no lock, so its callers need to share one thread.
std::unordered_map<Argb, Color, ArgbHash>& darkTintCache() {
  static std::unordered_map<Argb, Color, ArgbHash> cache;
  return cache;
}
}  // namespace

Color darkGlassTint(const ColorScheme& scheme) {
  auto& cache = darkTintCache();
  // The size is tested before the lookup, so the map can reach nine entries: the ninth colour is
  // added at size 8, and the next call empties the map even if its key was there. Tints are
  // returned by value, so clearing leaves no caller with a dangling reference.
  if (cache.size() > 8) cache.clear();
  const Argb key = scheme.surfaceContainer.toArgb();
  const auto it = cache.find(key);
  if (it != cache.end()) return it->second;
  const Color tint = scheme.surfaceContainer.shiftTone(7);
  cache.emplace(key, tint);
  return tint;
}

std::size_t darkGlassTintCacheSize() { return darkTintCache().size(); }

ColorMatrix optics(double saturation, double brightness) {
  const double s = styleFinite(saturation, 1.0), b = styleFinite(brightness, 1.0);
  constexpr double wr = 0.2126, wg = 0.7152, wb = 0.0722;
  // Each colour row is the luma weights times k plus s * b on its own channel. The weights sum to
  // 1, so a row sums to k + s * b = b and greys are only scaled by the brightness. With s = 2 and
  // b = 1, k is -1 and the red row is 1.7874, -0.7152, -0.0722.
  const double k = b * (1 - s);
  const auto f = [](double v) { return static_cast<float>(v); };
  ColorMatrix m;
  m.m = {f(k * wr + s * b), f(k * wg), f(k * wb), 0, 0,  //
         f(k * wr), f(k * wg + s * b), f(k * wb), 0, 0,  //
         f(k * wr), f(k * wg), f(k * wb + s * b), 0, 0,  //
         0, 0, 0, 1, 0};
  return m;
}

}  // namespace quorvex::ui
