// The toolkit's theme: colours, platform, fonts, density, tap-target policy,
// page background and the scheme of elevated surfaces, plus the two base
// text styles the type ramp derives from. Immutable and shared (ThemePtr);
// a change of theme is a new object.
#pragma once

#include "app/ui_toolkit/box_constraints.h"
#include "app/ui_toolkit/color_scheme.h"
#include "app/ui_toolkit/font.h"
#include "app/ui_toolkit/text_style.h"

#include <QPointF>

#include <memory>
#include <optional>
#include <string>

namespace quorvex::ui {

enum class ThemeMode { system, light, dark };
std::string toString(ThemeMode mode);  // "ThemeMode.<name>"

enum class TapTargetSize { padded, shrinkWrap };
std::string toString(TapTargetSize size);  // "TapTargetSize.<name>"

// Density in steps of 4 logical pixels; negative is more compact.
struct VisualDensity {
  double horizontal = 0;
  double vertical = 0;
  QPointF baseSizeAdjustment() const { return {horizontal * 4.0, vertical * 4.0}; }
  // Minima moved by the adjustment, never below 0 nor above the maxima.
  BoxConstraints effectiveConstraints(const BoxConstraints& constraints) const;
  bool operator==(const VisualDensity&) const = default;
};

struct IconThemeData {
  Color color;
};

class ThemeData;
using ThemePtr = std::shared_ptr<const ThemeData>;

struct ThemeDataArgs {
  std::optional<Brightness> brightness = std::nullopt;  // picks the default scheme only
  ColorSchemePtr colorScheme = nullptr;
  ColorSchemePtr elevatedColorScheme = nullptr;
  std::optional<QString> fontFamily = std::nullopt;
  std::optional<QStringList> fontFamilyFallback = std::nullopt;
  std::optional<TargetPlatform> platform = std::nullopt;
  std::optional<Color> scaffoldBackgroundColor = std::nullopt;
  std::optional<TapTargetSize> tapTargetSize = std::nullopt;
  std::optional<VisualDensity> visualDensity = std::nullopt;
};

class ThemeData {
 public:
  explicit ThemeData(const ThemeDataArgs& args = {});
  static ThemePtr make(const ThemeDataArgs& args = {}) { return std::make_shared<const ThemeData>(args); }

  const ColorSchemePtr& colorScheme() const { return colorScheme_; }
  Brightness brightness() const { return colorScheme_->brightness; }
  TargetPlatform platform() const { return platform_; }
  const std::optional<QString>& fontFamily() const { return fontFamily_; }
  const std::optional<QStringList>& fontFamilyFallback() const { return fontFamilyFallback_; }
  VisualDensity visualDensity() const { return visualDensity_; }
  TapTargetSize tapTargetSize() const { return tapTargetSize_; }
  Color scaffoldBackgroundColor() const { return scaffoldBackgroundColor_; }
  const ColorSchemePtr& elevatedColorScheme() const { return elevatedColorScheme_; }

  // Made on first read and kept for the life of the theme.
  const TextStyle& displayTextStyle() const;
  const TextStyle& bodyTextStyle() const;

  IconThemeData iconTheme() const;

  struct CopyArgs {
    ColorSchemePtr colorScheme = nullptr;
    std::optional<Color> scaffoldBackgroundColor = std::nullopt;
    std::optional<VisualDensity> visualDensity = std::nullopt;
  };
  // A new scheme without a background recomputes the page colour from it.
  ThemePtr copyWith(const CopyArgs& args) const;

  // Light when (L + 0.05)² > 0.15 for the colour's relative luminance L.
  static Brightness estimateBrightnessForColor(const Color& color);

 private:
  TextStyle baseStyle(bool display) const;

  ColorSchemePtr colorScheme_;
  TargetPlatform platform_;
  std::optional<QString> fontFamily_;
  std::optional<QStringList> fontFamilyFallback_;
  VisualDensity visualDensity_;
  TapTargetSize tapTargetSize_;
  Color scaffoldBackgroundColor_;
  ColorSchemePtr elevatedColorScheme_;
  mutable std::optional<TextStyle> display_;
  mutable std::optional<TextStyle> body_;
};

// Whether texts lay out alike in both themes (their base styles differ in
// colours at most).
bool sameTextLayout(const ThemeData& a, const ThemeData& b);

// The seed 0xFF6750A4 in the soft style, made once per brightness.
const ColorSchemePtr& defaultColorScheme(Brightness brightness);

}  // namespace quorvex::ui
