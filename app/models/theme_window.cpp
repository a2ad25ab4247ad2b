/*
 * Decodes theme, window and proxies-page settings, accepting older spellings beside the current
 * ones. The field decoders write to out only when they find a usable value, so the default already
 * in the record survives a missing key. The two SafeFromJson functions for enums map anything they
 * do not know to a fixed fallback.
 */
#include "app/models/theme_window.h"

#include "app/models/salvage.h"

namespace quorvex {

const IntList& defaultPrimaryColors() {
  // Built on the first call and kept for the whole run, so callers may hold the reference.
  static const IntList colors = {0xFF007AFF, 0xFFCB30E0, 0xFFFF2D55, 0xFFFF383C,
                                 0xFFFF8D28, 0xFFFFCC00, 0xFF34C759, 0xFF8E8E93};
  return colors;
}

void record::ColorStyleField::decode(const Json& object, std::string_view key, ColorStyle& out) {
  // A present new key settles the matter even when find yields no value for it; the old key is
  // consulted only when the new one is absent.
  if (object.contains(key)) {
    if (const Json* v = json::find(object, key)) out = enumFromJson<ColorStyle>(*v);
    return;
  }
  const auto legacy = object.find("schemeVariant");
  if (legacy == object.end() || !legacy->is_string()) return;
  const std::string v = legacy->get<std::string>();
  // Old names not listed here leave out at its default.
  if (v == "monochrome") out = ColorStyle::monochrome;
  else if (v == "tonalSpot" || v == "neutral") out = ColorStyle::soft;
}

void record::LiquidGlassField::decode(const Json& object, std::string_view key, LiquidGlassMode& out) {
  const Json* v = json::find(object, key);
  if (!v) return;
  if (v->is_boolean()) out = v->get<bool>() ? LiquidGlassMode::standard : LiquidGlassMode::none;
  else out = enumFromJson<LiquidGlassMode>(*v);
}

ProxyCardType proxyCardTypeSafeFromJson(const Json& value) {
  // A value that is not a string becomes empty text and so ends at the fallback.
  const std::string v = value.is_string() ? value.get<std::string>() : "";
  if (v == "loose" || v == "expand") return ProxyCardType::loose;
  if (v == "compact" || v == "min") return ProxyCardType::compact;
  return ProxyCardType::standard;
}

ProxiesIconStyle proxiesIconStyleSafeFromJson(const Json& value) {
  const std::string v = value.is_string() ? value.get<std::string>() : "";
  if (v == "plain" || v == "icon") return ProxiesIconStyle::plain;
  if (v == "hidden" || v == "none") return ProxiesIconStyle::hidden;
  return ProxiesIconStyle::filled;
}

void record::CardTypeField::decode(const Json& object, std::string_view key, ProxyCardType& out) {
  if (const Json* v = json::find(object, key)) out = proxyCardTypeSafeFromJson(*v);
}
void record::IconStyleField::decode(const Json& object, std::string_view key, ProxiesIconStyle& out) {
  if (const Json* v = json::find(object, key)) out = proxiesIconStyleSafeFromJson(*v);
}

QV_RECORD_IMPL(TextScale)
QV_RECORD_IMPL(ThemeProps)
QV_RECORD_IMPL(WindowProps)
QV_RECORD_IMPL(ProxiesStyleProps)

ThemeProps ThemeProps::defaultTheme() {
  ThemeProps t;
  // A plain ThemeProps has no primary colour, so this is what sets the default theme apart from
  // it.
  t.primaryColor = kDefaultPrimaryColor;
  return t;
}

ThemeProps ThemeProps::safeFromJson(const Json& json) {
  if (json.is_null()) return defaultTheme();
  return decodeSalvaging("theme settings", json, &ThemeProps::fromJson);
}

std::optional<WindowSize> savedSize(const WindowProps& p) {
  // Both sides must be positive. A width of 800 with a height of 0 counts as unsaved, and size()
  // then gives 1280 x 880, not 800 x 880.
  if (p.width <= 0 || p.height <= 0) return std::nullopt;
  return WindowSize{p.width, p.height};
}

WindowSize size(const WindowProps& p) { return savedSize(p).value_or(WindowSize{1280, 880}); }

}  // namespace quorvex
