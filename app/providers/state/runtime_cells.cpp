/*
 * Defines the cells that hold the app's run-time state and the providers derived from them. Cells
 * that need a particular starting value pass a factory, and buildAppStateOverrides can seed many
 * of them from an AppState. The view providers form a chain from window size to width, to view
 * mode, to the mobile flag. The external provider list is kept as a shared immutable vector, so
 * Providers changes it by publishing a new one.
 */
#include "app/providers/state/runtime_cells.h"

#include "app/core/core_handler.h"
#include "app/providers/state/record_buffers.h"

namespace quorvex::state {

const Cell<bool> initProvider("initProvider");
const NotifierProvider<CurrentPageLabel> currentPageLabelProvider("currentPageLabelProvider");
// Starts with a pointer to an empty list rather than a null pointer, so readers can dereference it
// before anything is loaded. The groups and the hot key failures do the same.
const Cell<PackageList> packagesProvider("packagesProvider", true, [] {
  return std::make_unique<SimpleNotifier<PackageList>>(std::make_shared<const std::vector<Package>>());
});
const NotifierProvider<SortNum> sortNumProvider("sortNumProvider");
const Cell<ViewSize> viewSizeProvider("viewSizeProvider");
const Cell<double> sideWidthProvider("sideWidthProvider");
const NotifierProvider<DelayDataSource> delayDataSourceProvider("delayDataSourceProvider");
const Cell<GroupListValue> groupsProvider("groupsProvider", true, [] {
  return std::make_unique<SimpleNotifier<GroupListValue>>(std::make_shared<const std::vector<Group>>());
});
const Cell<Brightness> systemBrightnessProvider("systemBrightnessProvider", true, [] {
  return std::make_unique<SimpleNotifier<Brightness>>(Brightness::dark);
});
const Cell<double> systemTextScaleProvider("systemTextScaleProvider", true,
                                           [] { return std::make_unique<SimpleNotifier<double>>(1.0); });
const Cell<std::optional<Int>> runTimeProvider("runTimeProvider");
const NotifierProvider<Providers> providersProvider("providersProvider");
const Cell<std::optional<std::string>> localIpProvider("localIpProvider");
const Cell<Int> versionProvider("versionProvider");
const Cell<TunAuthorizationState> authorizedTunEnableProvider("authorizedTunEnableProvider", true, [] {
  return std::make_unique<SimpleNotifier<TunAuthorizationState>>(TunAuthorizationState::none);
});
const Cell<SystemUiOverlayStyle> systemUiOverlayStyleStateProvider("systemUiOverlayStyleStateProvider");
const Cell<CoreStatus> coreStatusProvider("coreStatusProvider", true, [] {
  return std::make_unique<SimpleNotifier<CoreStatus>>(CoreStatus::disconnected);
});

// Starts as visible, so work that waits for the window, such as the launches of RoutedProbe, is
// not held back before the first visibility report.
const Cell<bool> appVisibleProvider("appVisibleProvider", true,
                                    [] { return std::make_unique<SimpleNotifier<bool>>(true); });
const Cell<std::optional<std::string>> currentSSIDProvider("currentSSIDProvider");
const Cell<std::optional<VpnOptions>> runningVpnOptionsProvider("runningVpnOptionsProvider");
const Cell<std::optional<double>> windowBlurProvider("windowBlurProvider");
const Cell<bool> hotKeyRecordingProvider("hotKeyRecordingProvider");
const Cell<HotKeyFailureMap> hotKeyFailuresProvider("hotKeyFailuresProvider", true, [] {
  return std::make_unique<SimpleNotifier<HotKeyFailureMap>>(std::make_shared<const std::map<HotAction, std::string>>());
});

// Narrows the size to its width, which is all that the view mode depends on.
const Provider<double> viewWidthProvider("viewWidthProvider",
                                         [](Ref& ref) { return ref.watch(viewSizeProvider).width; });
const Provider<ViewMode> viewModeProvider("viewModeProvider",
                                          [](Ref& ref) { return viewModeForWidth(ref.watch(viewWidthProvider)); });
const Provider<bool> isMobileViewProvider("isMobileViewProvider",
                                          [](Ref& ref) { return ref.watch(viewModeProvider) == ViewMode::mobile; });
// No start-up path turns safe mode on.
const Provider<bool> safeModeProvider("safeModeProvider", [](Ref&) { return false; });
// Has no default: reading it throws until the container overrides it. Code that reaches the core,
// such as syncProviders, therefore needs that override in place first.
const Provider<CoreHandlerInterface*> coreHandlerProvider(
    "coreHandlerProvider", [](Ref&) -> CoreHandlerInterface* { throw mustBeOverridden("coreHandlerProvider"); });

// Replaces the first entry of the same name. A null provider or an unknown name changes nothing,
// so this never adds an entry. With A and B in the list, a new B gives A and the new B in the same
// order.
void Providers::setProvider(const std::optional<ExternalProvider>& provider) {
  if (!provider) return;
  const auto& current = *state();
  for (std::size_t i = 0; i < current.size(); ++i) {
    if (current[i].name != provider->name) continue;
    // The list is copied because the published vector is shared; whoever still holds the old
    // pointer keeps an unchanged list.
    auto next = std::make_shared<std::vector<ExternalProvider>>(current);
    (*next)[i] = *provider;
    setValue(std::move(next));
    // Leaves at once, because setValue may have released the list that current refers to.
    return;
  }
}

// Replaces the whole list with what the core reports. The state changes only after the fetch
// succeeds; if it throws, the previous list stays.
Task<void> Providers::syncProviders() {
  CoreHandlerInterface* core = ref().read(coreHandlerProvider);
  auto fetching = core->getExternalProviders();
  std::vector<ExternalProvider> list = co_await fetching;
  setValue(std::make_shared<const std::vector<ExternalProvider>>(std::move(list)));
}


// Seeds the cells from a prepared state. Those not listed, such as appVisibleProvider and
// systemTextScaleProvider, keep their own starting value, so a new AppState field needs a line
// here to take effect.
std::vector<Container::Override> buildAppStateOverrides(const AppState& s) {
  return {
      seedOverride(initProvider, s.isInit),
      seedOverride(currentPageLabelProvider, s.pageLabel),
      seedOverride(packagesProvider, s.packages),
      seedOverride(sortNumProvider, s.sortNum),
      seedOverride(viewSizeProvider, s.viewSize),
      seedOverride(sideWidthProvider, s.sideWidth),
      seedOverride(delayDataSourceProvider, s.delayMap),
      seedOverride(groupsProvider, s.groups),
      seedOverride(systemBrightnessProvider, s.brightness),
      seedOverride(runTimeProvider, s.runTime),
      seedOverride(providersProvider, s.providers),
      seedOverride(localIpProvider, s.localIp),
      seedOverride(requestsProvider, s.requests),
      seedOverride(versionProvider, s.version),
      seedOverride(logsProvider, s.logs),
      seedOverride(trafficsProvider, s.traffics),
      seedOverride(totalTrafficProvider, s.totalTraffic),
      seedOverride(authorizedTunEnableProvider, s.authorizedTunEnable),
      seedOverride(systemUiOverlayStyleStateProvider, s.systemUiOverlayStyle),
      seedOverride(coreStatusProvider, s.coreStatus),
  };
}

}  // namespace quorvex::state
