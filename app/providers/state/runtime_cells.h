// The runtime cells: what the app knows while it runs that is neither a
// stored setting nor a database row. The start-up seeds twenty of them from
// its AppState record; the rest start from their own build.
#pragma once

#include "app/common/fixed_list.h"
#include "app/common/task.h"
#include "app/models/core_params.h"
#include "app/models/core_results.h"
#include "app/models/enums.h"
#include "app/models/group_results.h"
#include "app/providers/state/cell.h"
#include "app/providers/state/delay_cells.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quorvex {
class CoreHandlerInterface;
}

namespace quorvex::state {

// ---- values not found among the models ------------------------------------

enum class Brightness { light, dark };

struct ViewSize {
  double width = 0;
  double height = 0;
  bool operator==(const ViewSize&) const = default;
};

// An installed app package; nothing reads one on this platform.
struct Package {
  std::string packageName;
  std::string label;
  bool operator==(const Package&) const = default;
};

// The UI framework's system overlay style; the default sets no colours.
struct SystemUiOverlayStyle {
  std::optional<std::uint32_t> statusBarColor;
  std::optional<std::uint32_t> navigationBarColor;
  bool operator==(const SystemUiOverlayStyle&) const = default;
};

// Collections are shared and never changed in place: a write publishes a new
// object, and watchers compare pointers.
using PackageList = std::shared_ptr<const std::vector<Package>>;
using GroupListValue = std::shared_ptr<const std::vector<Group>>;
using ProviderList = std::shared_ptr<const std::vector<ExternalProvider>>;

inline constexpr std::size_t kRequestsCapacity = 2000;
inline constexpr std::size_t kLogsCapacity = 5000;
inline constexpr std::size_t kTrafficsCapacity = 30;
inline constexpr std::size_t kDnsQueriesCapacity = 3000;

// What the start-up hands to the cells, one field per seeded cell.
struct AppState {
  bool isInit = false;
  PageLabel pageLabel = PageLabel::dashboard;
  PackageList packages = std::make_shared<const std::vector<Package>>();
  Int sortNum = 0;
  ViewSize viewSize;
  double sideWidth = 0.0;
  DelayData delayMap = std::make_shared<const DelayMap>();
  GroupListValue groups = std::make_shared<const std::vector<Group>>();
  Brightness brightness = Brightness::dark;
  std::optional<Int> runTime;
  ProviderList providers = std::make_shared<const std::vector<ExternalProvider>>();
  std::optional<std::string> localIp;
  FixedList<TrackerInfo> requests{kRequestsCapacity};
  Int version = 0;
  FixedList<Log> logs{kLogsCapacity};
  FixedList<Traffic> traffics{kTrafficsCapacity};
  Traffic totalTraffic;
  TunAuthorizationState authorizedTunEnable = TunAuthorizationState::none;
  SystemUiOverlayStyle systemUiOverlayStyle;
  CoreStatus coreStatus = CoreStatus::connecting;
};

// ---- notifiers ---------------------------------------------------------------

struct CurrentPageLabel : SimpleNotifier<PageLabel> {
  CurrentPageLabel() : SimpleNotifier<PageLabel>(PageLabel::dashboard) {}
  void toProfiles() { setValue(PageLabel::profiles); }
};

struct Providers : Notifier<ProviderList> {
  ProviderList build() override { return std::make_shared<const std::vector<ExternalProvider>>(); }
  // Replaces the entry of the same name in place; an unknown name or none
  // changes nothing (the list never grows here).
  void setProvider(const std::optional<ExternalProvider>& provider);
  // Sets the list the core reports; a failing call reaches the caller and
  // the list stays as it was.
  Task<void> syncProviders();
};

// ---- the seeded cells, in seeding order ----------------------------------------

extern const Cell<bool> initProvider;
extern const NotifierProvider<CurrentPageLabel> currentPageLabelProvider;
extern const Cell<PackageList> packagesProvider;
extern const NotifierProvider<SortNum> sortNumProvider;
extern const Cell<ViewSize> viewSizeProvider;
extern const Cell<double> sideWidthProvider;
extern const NotifierProvider<DelayDataSource> delayDataSourceProvider;
extern const Cell<GroupListValue> groupsProvider;
extern const Cell<Brightness> systemBrightnessProvider;
// The desktop's text scale factor that "Follow system" uses (1 when the
// desktop says nothing).
extern const Cell<double> systemTextScaleProvider;
extern const Cell<std::optional<Int>> runTimeProvider;
extern const NotifierProvider<Providers> providersProvider;
extern const Cell<std::optional<std::string>> localIpProvider;
// requestsProvider, logsProvider, trafficsProvider, totalTrafficProvider: record_buffers.h
extern const Cell<Int> versionProvider;
extern const Cell<TunAuthorizationState> authorizedTunEnableProvider;
extern const Cell<SystemUiOverlayStyle> systemUiOverlayStyleStateProvider;
extern const Cell<CoreStatus> coreStatusProvider;

// ---- runtime cells that start from their build -------------------------------

extern const Cell<bool> appVisibleProvider;
extern const Cell<std::optional<std::string>> currentSSIDProvider;
extern const Cell<std::optional<VpnOptions>> runningVpnOptionsProvider;
extern const Cell<std::optional<double>> windowBlurProvider;
extern const Cell<bool> hotKeyRecordingProvider;
// Hot keys that failed to register, with the error text.
using HotKeyFailureMap = std::shared_ptr<const std::map<HotAction, std::string>>;
extern const Cell<HotKeyFailureMap> hotKeyFailuresProvider;

// ---- derived ----------------------------------------------------------------

extern const Provider<double> viewWidthProvider;
extern const Provider<ViewMode> viewModeProvider;
extern const Provider<bool> isMobileViewProvider;
extern const Provider<bool> safeModeProvider;
// The handle every core call goes through; the start-up supplies it.
extern const Provider<CoreHandlerInterface*> coreHandlerProvider;

// The 20 start-up overrides, one per seeded cell in seeding order.
std::vector<Container::Override> buildAppStateOverrides(const AppState& state);

}  // namespace quorvex::state
