/*
 * Converts colours between packed bytes, QColor and HCT, and mixes and measures them. The float
 * components stay the source of truth: bytes are made only where ARGB, HCT or text needs them, so
 * repeated mixing adds no byte rounding. Mixed components leave through toUnit, which clamps them
 * and turns NaN into 0. shiftTone goes out through toArgb and comes back through fromArgb.
 */
#include "app/ui_toolkit/color.h"

#include "app/ui_toolkit/finite.h"
#include "app/ui_toolkit/hct/hct.h"

#include <QColor>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>

namespace quorvex::ui {
namespace {

float toUnit(double v) { return static_cast<float>(saneDouble(v, 0.0, 1.0, 0.0)); }

int toByte(float v) { return MathUtils::roundToInt(static_cast<double>(v) * 255.0, 0, 255); }

// Undoes the sRGB transfer curve, since the luminance weights apply to linear light: 0.5 becomes
// about 0.214.
double linearComponent(float c) {
  const double v = c;
  return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

}  // namespace

Color Color::fromArgb(Argb argb) {
  return Color{static_cast<float>(ColorUtils::alphaFromArgb(argb) / 255.0),
               static_cast<float>(ColorUtils::redFromArgb(argb) / 255.0),
               static_cast<float>(ColorUtils::greenFromArgb(argb) / 255.0),
               static_cast<float>(ColorUtils::blueFromArgb(argb) / 255.0)};
}

Argb Color::toArgb() const {
  return (static_cast<Argb>(toByte(alpha)) << 24) | (static_cast<Argb>(toByte(red)) << 16) |
         (static_cast<Argb>(toByte(green)) << 8) | static_cast<Argb>(toByte(blue));
}

QColor Color::toQColor() const { return QColor::fromRgbF(red, green, blue, alpha); }

Color Color::withAlpha(double a) const { return Color{toUnit(a), red, green, blue}; }

Color Color::lerp(const Color& a, const Color& b, double t) {
  if (std::isnan(t)) return a;
  // `t` itself is not clamped, so an overshooting curve extrapolates until toUnit stops it. Alpha
  // is mixed like the rest, not premultiplied: halfway from kTransparent to kWhite is 0.5 in all
  // four components.
  auto mix = [t](float x, float y) { return toUnit(x + (static_cast<double>(y) - x) * t); };
  return Color{mix(a.alpha, b.alpha), mix(a.red, b.red), mix(a.green, b.green), mix(a.blue, b.blue)};
}

double Color::computeLuminance() const {
  return 0.2126 * linearComponent(red) + 0.7152 * linearComponent(green) + 0.0722 * linearComponent(blue);
}

Color compositeOver(const Color& top, const Color& under) {
  const double a = saneDouble(top.alpha, 0.0, 1.0, 0.0);
  auto mix = [a](float t, float u) { return toUnit(t * a + u * (1.0 - a)); };
  return Color{1.0f, mix(top.red, under.red), mix(top.green, under.green), mix(top.blue, under.blue)};
}

double contrastRatio(const Color& a, const Color& b) {
  const double la = a.computeLuminance(), lb = b.computeLuminance();
  // Adding 0.05 keeps the divisor above zero for black; black against white gives 1.05 / 0.05 =
  // 21.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

double Color::tone() const { return Hct::fromInt(toArgb()).tone(); }

Color Color::shiftTone(double delta) const {
  const Hct h = Hct::fromInt(toArgb());
  // NaN is tested first: a clamp would let it through to the solver.
  const double t = saneDouble(h.tone() + delta, 0.0, 100.0, 100.0);
  return fromArgb(Hct::from(h.hue(), h.chroma(), t).toInt());
}

std::string Color::hex() const {
  // Seven characters and the terminator fill this exactly; the mask below keeps alpha from adding
  // digits.
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%06X", static_cast<unsigned>(toArgb() & 0xFFFFFFu));
  return buf;
}

std::size_t Color::hash() const {
  std::size_t h = 0;
  for (float c : {alpha, red, green, blue}) {
    // +0 and -0 compare equal, so they must hash alike.
    const std::uint32_t bits = c == 0.0f ? 0u : std::bit_cast<std::uint32_t>(c);
    h = h * 1000003u ^ bits;
  }
  return h;
}

}  // namespace quorvex::ui
