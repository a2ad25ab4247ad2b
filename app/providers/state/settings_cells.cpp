#include "app/providers/state/settings_cells.h"

namespace quorvex::state {

const NotifierProvider<AppSetting> appSettingProvider("appSettingProvider");
const NotifierProvider<WindowSetting> windowSettingProvider("windowSettingProvider");
const NotifierProvider<VpnSetting> vpnSettingProvider("vpnSettingProvider");
const NotifierProvider<NetworkSetting> networkSettingProvider("networkSettingProvider");
const NotifierProvider<ThemeSetting> themeSettingProvider("themeSettingProvider");
const NotifierProvider<CurrentProfileId> currentProfileIdProvider("currentProfileIdProvider");
const NotifierProvider<DavSetting> davSettingProvider("davSettingProvider");
const NotifierProvider<HotKeyActions> hotKeyActionsProvider("hotKeyActionsProvider");
const NotifierProvider<ProxiesStyleSetting> proxiesStyleSettingProvider("proxiesStyleSettingProvider");
const NotifierProvider<PatchDirarConfigSetting> patchDirarConfigProvider("patchDirarConfigProvider");
const NotifierProvider<ExcludeSSIDs> excludeSSIDsProvider("excludeSSIDsProvider");

const Provider<Config> configProvider("configProvider", [](Ref& ref) {
  Config c;
  c.appSettingProps = ref.watch(appSettingProvider);
  c.windowProps = ref.watch(windowSettingProvider);
  c.vpnProps = ref.watch(vpnSettingProvider);
  c.networkProps = ref.watch(networkSettingProvider);
  c.themeProps = ref.watch(themeSettingProvider);
  c.currentProfileId = ref.watch(currentProfileIdProvider);
  c.davProps = ref.watch(davSettingProvider);
  c.hotKeyActions = ref.watch(hotKeyActionsProvider);
  c.proxiesStyleProps = ref.watch(proxiesStyleSettingProvider);
  c.patchDirarConfig = ref.watch(patchDirarConfigProvider);
  c.excludeSSIDs = ref.watch(excludeSSIDsProvider);
  return c;
});


std::vector<Container::Override> buildConfigOverrides(const Config& config) {
  return {
      seedOverride(appSettingProvider, config.appSettingProps),
      seedOverride(windowSettingProvider, config.windowProps),
      seedOverride(vpnSettingProvider, config.vpnProps),
      seedOverride(networkSettingProvider, config.networkProps),
      seedOverride(themeSettingProvider, config.themeProps),
      seedOverride(currentProfileIdProvider, config.currentProfileId),
      seedOverride(davSettingProvider, config.davProps),
      seedOverride(hotKeyActionsProvider, config.hotKeyActions),
      seedOverride(proxiesStyleSettingProvider, config.proxiesStyleProps),
      seedOverride(patchDirarConfigProvider, config.patchDirarConfig),
      seedOverride(excludeSSIDsProvider, config.excludeSSIDs),
  };
}

void writeConfig(Container& container, const Config& config) {
  container.notifier(appSettingProvider).setValue(config.appSettingProps);
  container.notifier(windowSettingProvider).setValue(config.windowProps);
  container.notifier(vpnSettingProvider).setValue(config.vpnProps);
  container.notifier(networkSettingProvider).setValue(config.networkProps);
  container.notifier(themeSettingProvider).setValue(config.themeProps);
  container.notifier(currentProfileIdProvider).setValue(config.currentProfileId);
  container.notifier(davSettingProvider).setValue(config.davProps);
  container.notifier(hotKeyActionsProvider).setValue(config.hotKeyActions);
  container.notifier(proxiesStyleSettingProvider).setValue(config.proxiesStyleProps);
  container.notifier(patchDirarConfigProvider).setValue(ensureControllerSecret(config.patchDirarConfig));
  container.notifier(excludeSSIDsProvider).setValue(config.excludeSSIDs);
}

}  // namespace quorvex::state
