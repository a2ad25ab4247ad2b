// Theme, window geometry and proxies-page settings.
#pragma once

#include "app/models/enums.h"
#include "app/models/record.h"

namespace quorvex {

// The order of the palette matters: ThemeColorsSelectorState::of compares a stored list with it
// element by element.
const IntList& defaultPrimaryColors();
// Must stay equal to the first entry of defaultPrimaryColors(), since the default theme uses it as
// the seed taken from that palette.
inline constexpr Int kDefaultPrimaryColor = 0xFF007AFF;

// Each F row gives type, member, JSON key, default and the codec that reads the field.
#define QV_TEXT_SCALE_FIELDS(F)                \
  F(bool, enable, "enable", false, record::Std) \
  F(double, scale, "scale", 1.0, record::Std)

struct TextScale {
  QV_RECORD(TextScale, QV_TEXT_SCALE_FIELDS)
};

namespace record {
// Older releases: "schemeVariant" instead of "colorStyle".
struct ColorStyleField : Std {
  // Gets the whole object and not just the value under key, because the old setting lives under
  // another name. Being static, it is picked by the type named in the field list.
  static void decode(const Json& object, std::string_view key, ColorStyle& out);
};
// Older releases stored the glass switch as a bool.
struct LiquidGlassField : Std {
  static void decode(const Json& object, std::string_view key, LiquidGlassMode& out);
};
// Reads old and new card names through proxyCardTypeSafeFromJson, so an unknown name gives the
// standard card.
struct CardTypeField : Std {
  static void decode(const Json& object, std::string_view key, ProxyCardType& out);
};
// As for the cards, an unknown icon name gives the filled style.
struct IconStyleField : Std {
  static void decode(const Json& object, std::string_view key, ProxiesIconStyle& out);
};
}  // namespace record

// The JSON key is what saved settings depend on, and it can differ from the member: fontFamily is
// stored as "systemFontFamily". Changing a key would leave the value saved under the old one
// unread.
#define QV_THEME_PROPS_FIELDS(F)                                                            \
  F(std::optional<Int>, primaryColor, "primaryColor", std::nullopt, record::Std)            \
  F(IntList, primaryColors, "primaryColors", defaultPrimaryColors(), record::Std)           \
  F(ThemeMode, themeMode, "themeMode", ThemeMode::light, record::Std)                       \
  F(ColorStyle, colorStyle, "colorStyle", ColorStyle::vivid, record::ColorStyleField)       \
  F(bool, pureBlack, "pureBlack", false, record::Std)                                       \
  F(bool, sidebarBlur, "sidebarBlur", false, record::Std)                                   \
  F(LiquidGlassMode, liquidGlass, "liquidGlass", LiquidGlassMode::none, record::LiquidGlassField) \
  F(TextScale, textScale, "textScale", {}, record::Std)                                     \
  F(std::optional<std::string>, fontFamily, "systemFontFamily", std::nullopt, record::Std)

struct ThemeProps {
  QV_RECORD(ThemeProps, QV_THEME_PROPS_FIELDS)
  // Null gives the default theme (with the first palette colour as seed);
  // damage is dropped under "theme settings".
  static ThemeProps safeFromJson(const Json& json);
  static ThemeProps defaultTheme();
};

// A size of 0 stands for "not saved yet", which savedSize() relies on. Position and scale are
// optional instead, because 0 is a real coordinate and could not mark a missing one.
#define QV_WINDOW_PROPS_FIELDS(F)                                       \
  F(double, width, "width", 0, record::Std)                             \
  F(double, height, "height", 0, record::Std)                           \
  F(std::optional<double>, top, "top", std::nullopt, record::Std)       \
  F(std::optional<double>, left, "left", std::nullopt, record::Std)     \
  F(std::optional<double>, scale, "scale", std::nullopt, record::Std)   \
  F(bool, maximized, "maximized", false, record::Std)

// The normal geometry, and whether the window was maximised over it.
struct WindowProps {
  QV_RECORD(WindowProps, QV_WINDOW_PROPS_FIELDS)
};

struct WindowSize {
  double width;
  double height;
  // Compares the doubles exactly, without a tolerance.
  bool operator==(const WindowSize&) const = default;
};
// Null until both sides are positive; use size() where some size is needed in any case.
std::optional<WindowSize> savedSize(const WindowProps& props);
WindowSize size(const WindowProps& props);

// iconStyle and cardType have their own codecs because their older names are still accepted; the
// other fields are read by the standard one.
#define QV_PROXIES_STYLE_PROPS_FIELDS(F)                                                       \
  F(ProxiesType, type, "type", ProxiesType::list, record::Std)                                 \
  F(ProxiesSortType, sortType, "sortType", ProxiesSortType::none, record::Std)                 \
  F(ProxiesLayout, layout, "layout", ProxiesLayout::standard, record::Std)                     \
  F(ProxiesIconStyle, iconStyle, "iconStyle", ProxiesIconStyle::filled, record::IconStyleField) \
  F(ProxyCardType, cardType, "cardType", ProxyCardType::standard, record::CardTypeField)       \
  F(bool, hideTimeoutProxies, "hideTimeoutProxies", false, record::Std)

struct ProxiesStyleProps {
  QV_RECORD(ProxiesStyleProps, QV_PROXIES_STYLE_PROPS_FIELDS)
};

ProxyCardType proxyCardTypeSafeFromJson(const Json& value);
ProxiesIconStyle proxiesIconStyleSafeFromJson(const Json& value);

}  // namespace quorvex
