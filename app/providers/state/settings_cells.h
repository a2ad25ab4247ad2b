// The stored settings, split into eleven cells so that a change of one part
// recomputes only what depends on it; configProvider joins them back into
// the Config that is saved and backed up.
#pragma once

#include "app/models/config.h"
#include "app/providers/state/cell.h"

#include <optional>
#include <vector>

namespace quorvex::state {

// Each settings notifier starts from its record's defaults unless the
// start-up seeds it; writes go through setValue/update only.
struct AppSetting : SimpleNotifier<AppSettingProps> {};
struct WindowSetting : SimpleNotifier<WindowProps> {};
struct VpnSetting : SimpleNotifier<VpnProps> {};
struct NetworkSetting : SimpleNotifier<NetworkProps> {};
// Unseeded, no primary colour is chosen (unlike the default Config).
struct ThemeSetting : SimpleNotifier<ThemeProps> {};
struct CurrentProfileId : SimpleNotifier<std::optional<Int>> {};
struct DavSetting : SimpleNotifier<std::optional<DAVProps>> {};
struct HotKeyActions : SimpleNotifier<quorvex::HotKeyActions> {};
struct ProxiesStyleSetting : SimpleNotifier<ProxiesStyleProps> {};
struct PatchDirarConfigSetting : SimpleNotifier<PatchDirarConfig> {};
struct ExcludeSSIDs : SimpleNotifier<TextList> {};

// All kept alive: a seeded cell built again would fall back to the value
// loaded at start-up, so a change made while nothing watches would be lost.
extern const NotifierProvider<AppSetting> appSettingProvider;
extern const NotifierProvider<WindowSetting> windowSettingProvider;
extern const NotifierProvider<VpnSetting> vpnSettingProvider;
extern const NotifierProvider<NetworkSetting> networkSettingProvider;
extern const NotifierProvider<ThemeSetting> themeSettingProvider;
extern const NotifierProvider<CurrentProfileId> currentProfileIdProvider;
extern const NotifierProvider<DavSetting> davSettingProvider;
extern const NotifierProvider<HotKeyActions> hotKeyActionsProvider;
extern const NotifierProvider<ProxiesStyleSetting> proxiesStyleSettingProvider;
extern const NotifierProvider<PatchDirarConfigSetting> patchDirarConfigProvider;
extern const NotifierProvider<ExcludeSSIDs> excludeSSIDsProvider;

// The eleven joined into one record, recomputed when any of them changes.
extern const Provider<Config> configProvider;

// The 11 start-up overrides, one per settings cell in the order above.
std::vector<Container::Override> buildConfigOverrides(const Config& config);

// Writes a restored Config into the eleven cells in the order above; an
// open controller gets a secret, a closed one loses it.
void writeConfig(Container& container, const Config& config);

}  // namespace quorvex::state
