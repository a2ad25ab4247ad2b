// The whole of the app's stored settings, kept under the preferences key
// "config" (and as "config.json" in backups).
#pragma once

#include "app/models/app_settings.h"
#include "app/models/network_settings.h"
#include "app/models/patch_config.h"
#include "app/models/theme_window.h"

namespace quorvex {

namespace record {
using SafeAppSettings = SafeSection<AppSettingProps, &AppSettingProps::safeFromJson>;
// Null or missing gives the default theme; a map is salvaged on its own.
struct ThemeField : Std {
  static void decode(const Json& object, std::string_view key, ThemeProps& out);
};
}  // namespace record

using HotKeyActions = std::vector<HotKeyAction>;

#define QV_CONFIG_FIELDS(F)                                                                     \
  F(std::optional<Int>, currentProfileId, "currentProfileId", std::nullopt, record::Std)        \
  F(HotKeyActions, hotKeyActions, "hotKeyActions", defaultHotKeyActions(), record::Std)         \
  F(AppSettingProps, appSettingProps, "appSettingProps", {}, record::SafeAppSettings)           \
  F(std::optional<DAVProps>, davProps, "davProps", std::nullopt, record::Std)                   \
  F(NetworkProps, networkProps, "networkProps", {}, record::Std)                                \
  F(VpnProps, vpnProps, "vpnProps", {}, record::Std)                                            \
  F(ThemeProps, themeProps, "themeProps", ThemeProps::defaultTheme(), record::ThemeField)       \
  F(ProxiesStyleProps, proxiesStyleProps, "proxiesStyleProps", {}, record::Std)                 \
  F(WindowProps, windowProps, "windowGeometry", {}, record::Std)                                \
  F(PatchDirarConfig, patchDirarConfig, "patchDirarConfig", {}, record::Std)                    \
  F(TextList, excludeSSIDs, "excludeSSIDs", {}, record::Std)

struct Config {
  QV_RECORD(Config, QV_CONFIG_FIELDS)
  // fromJson salvages: damage is dropped under "config" and the rest kept.
  // The strict decoder raises the first error instead.
  static Config strictFromJson(const Json& json);
  // Null gives the default record; the entry for loading stored settings.
  static Config realFromJson(const Json& json);
};

Json withLegacyRouteMode(const Json& json);
Json withLegacyTestUrl(const Json& json);
Config withLegacyOverrideDns(const Config& config, const Json& json);

}  // namespace quorvex
