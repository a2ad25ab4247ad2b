/*
 * Resolves a sparse set of theme arguments into a complete theme and derives new themes from old
 * ones. Construction settles the scheme and the platform first; the defaults for density, tap
 * targets and page colour follow from those two. The base text styles are built on first read and
 * cached in the object. copyWith goes back through the same constructor, so a value it leaves
 * empty is derived afresh.
 */
#include "app/ui_toolkit/theme_data.h"

#include "app/ui_toolkit/finite.h"
#include "app/ui_toolkit/seeded_color_scheme.h"
#include "app/ui_toolkit/surface_level.h"

#include <algorithm>
#include <map>

namespace quorvex::ui {

std::string toString(ThemeMode mode) {
  switch (mode) {
    case ThemeMode::system: return "ThemeMode.system";
    case ThemeMode::light: return "ThemeMode.light";
    case ThemeMode::dark: return "ThemeMode.dark";
  }
  return "ThemeMode.system";
}

std::string toString(TapTargetSize size) {
  return size == TapTargetSize::padded ? "TapTargetSize.padded" : "TapTargetSize.shrinkWrap";
}

// A density of -2 gives an adjustment of -8, so a minimum width of 48 becomes 40 and one of 4
// stops at 0. The maxima are copied unchanged.
BoxConstraints VisualDensity::effectiveConstraints(const BoxConstraints& c) const {
  const QPointF adj = baseSizeAdjustment();
  BoxConstraints out = c;
  // NaN would pass a clamp untouched; a density that is not a number moves nothing.
  out.minWidth = saneDouble(c.minWidth + finiteOr(adj.x(), 0.0), 0.0, std::max(0.0, c.maxWidth), c.minWidth);
  out.minHeight = saneDouble(c.minHeight + finiteOr(adj.y(), 0.0), 0.0, std::max(0.0, c.maxHeight), c.minHeight);
  return out;
}

const ColorSchemePtr& defaultColorScheme(Brightness brightness) {
  static std::map<Brightness, ColorSchemePtr> schemes;
  // The lookup adds a null slot for a brightness not asked for before. Map nodes do not move, so
  // references handed out earlier stay valid when another scheme is added.
  auto& slot = schemes[brightness];
  if (!slot) slot = seededColorScheme(brightness, 0xFF6750A4, ColorStyle::soft);
  return slot;
}

// Members initialize in the order the class declares them, so colorScheme_ and platform_ must stay
// declared ahead of the members whose defaults read them. A given scheme wins over a.brightness.
ThemeData::ThemeData(const ThemeDataArgs& a)
    : colorScheme_(a.colorScheme ? a.colorScheme : defaultColorScheme(a.brightness.value_or(Brightness::light))),
      platform_(a.platform.value_or(TargetPlatform::windows)),
      fontFamily_(a.fontFamily),
      fontFamilyFallback_(a.fontFamilyFallback),
      visualDensity_(a.visualDensity.value_or(isDesktop(platform_) ? VisualDensity{-2, -2} : VisualDensity{})),
      tapTargetSize_(a.tapTargetSize.value_or(isDesktop(platform_) ? TapTargetSize::shrinkWrap
                                                                   : TapTargetSize::padded)),
      scaffoldBackgroundColor_(a.scaffoldBackgroundColor.value_or(colorOf(SurfaceLevel::page, *colorScheme_))),
      elevatedColorScheme_(a.elevatedColorScheme) {}

TextStyle ThemeData::baseStyle(bool display) const {
  const FontFamilies system = systemFontOf(platform_, display);
  TextStyle s;
  s.inherit = false;
  s.color = colorScheme_->onSurface;
  s.decorationColor = colorScheme_->onSurface;
  // Family and fallback are replaced independently: a theme that names only a family still gets
  // the platform's fallback list.
  s.fontFamily = fontFamily_ ? *fontFamily_ : system.family;
  s.fontFamilyFallback = fontFamilyFallback_ ? *fontFamilyFallback_ : system.fallback;
  return s;
}

const TextStyle& ThemeData::displayTextStyle() const {
  if (!display_) display_ = baseStyle(true);
  return *display_;
}

const TextStyle& ThemeData::bodyTextStyle() const {
  if (!body_) body_ = baseStyle(false);
  return *body_;
}

IconThemeData ThemeData::iconTheme() const {
  return IconThemeData{colorScheme_->isDark() ? Color::fromArgb(0xFFFFFFFF) : Color::fromArgb(0xDD000000)};
}

ThemePtr ThemeData::copyWith(const CopyArgs& a) const {
  ThemeDataArgs args;
  args.colorScheme = a.colorScheme ? a.colorScheme : colorScheme_;
  args.platform = platform_;
  args.fontFamily = fontFamily_;
  args.fontFamilyFallback = fontFamilyFallback_;
  args.tapTargetSize = tapTargetSize_;
  args.elevatedColorScheme = elevatedColorScheme_;
  args.visualDensity = a.visualDensity.value_or(visualDensity_);
  // With a new scheme and no colour, the argument stays empty and the constructor takes the page
  // colour from that scheme.
  if (a.scaffoldBackgroundColor) {
    args.scaffoldBackgroundColor = a.scaffoldBackgroundColor;
  } else if (!a.colorScheme) {
    args.scaffoldBackgroundColor = scaffoldBackgroundColor_;
  }
  return ThemeData::make(args);
}

Brightness ThemeData::estimateBrightnessForColor(const Color& color) {
  const double l = color.computeLuminance();
  // The switch falls near L = 0.337: 0.3 gives 0.1225 and is dark, 0.4 gives 0.2025 and is light.
  return (l + 0.05) * (l + 0.05) > 0.15 ? Brightness::light : Brightness::dark;
}

bool sameTextLayout(const ThemeData& a, const ThemeData& b) {
  if (&a == &b) return true;
  return withoutColors(a.displayTextStyle()) == withoutColors(b.displayTextStyle()) &&
         withoutColors(a.bodyTextStyle()) == withoutColors(b.bodyTextStyle());
}

}  // namespace quorvex::ui
