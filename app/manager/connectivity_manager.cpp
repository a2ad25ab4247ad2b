/*
 * Both managers wire themselves up in their constructors and from then on react to events. A
 * lifecycle, network or cell change reaches a callback guarded by the task scope, which reads the
 * cells or actions it needs at that moment and then writes a cell or calls an environment hook. An
 * absent hook is skipped. Reads of the Wi-Fi name run detached and may overlap, so updateSsid and
 * publish share a generation counter that decides whose result counts.
 */
#include "app/manager/connectivity_manager.h"

#include "app/common/common_print.h"
#include "app/common/timing.h"
#include "app/models/view_states.h"
#include "app/providers/actions/action_providers.h"
#include "app/providers/actions/proxies_action.h"
#include "app/providers/actions/setup_action.h"
#include "app/providers/state/proxies_view.h"
#include "app/providers/state/runtime_cells.h"
#include "app/providers/state/settings_cells.h"
#include "app/providers/state/setup_values.h"

namespace quorvex {

bool visibleIn(std::optional<AppLifecycleState> state) {
  return !state || *state == AppLifecycleState::resumed || *state == AppLifecycleState::inactive;
}

// ---- lifecycle ---------------------------------------------------------------

AppStateManager::AppStateManager(state::Container& container, AppStateManagerEnvironment environment)
    : container_(container), env_(std::move(environment)) {
  using namespace state;
  lifecycle_ = env_.lifecycleChanges.listen(tasks_.guard([this](const AppLifecycleState& s) { onLifecycle(s); }));
  // Posted rather than set here, so the cell is written from the scheduler and the guard drops the
  // write if the manager goes first. Without a lifecycleState hook the state is none, which counts
  // as visible.
  scheduler().post(tasks_.guard([this] {
    updateVisibility(env_.lifecycleState ? env_.lifecycleState() : std::nullopt);
  }));
  // Every settings change reaches the disk this way.
  subscriptions_.push_back(container_.listen(configProvider, tasks_.guard([this](const auto* /*previous*/, const auto& /*next*/) {
    if (env_.savePreferencesDebounce) env_.savePreferencesDebounce();
  })));
  // The groups' icons are fetched ahead when the groups first arrive and
  // whenever their list of icons changes.
  subscriptions_.push_back(container_.listen(
      groupsProvider,
      tasks_.guard([this](const GroupListValue* /*previous*/, const GroupListValue& groups) {
        // Absent or empty groups leave precachedIcons_ as it was: icons {a, b}, then no groups,
        // then {a, b} again hand over one list, not two.
        if (!env_.precacheIcons || !groups || groups->empty()) return;
        std::vector<std::string> icons;
        icons.reserve(groups->size());
        for (const Group& g : *groups) icons.push_back(g.icon);
        if (precachedIcons_ == icons) return;
        // The copy must be kept before the list is moved into the hook on the next line.
        precachedIcons_ = icons;
        env_.precacheIcons(std::move(icons));
      }),
      true));
  subscriptions_.push_back(container_.listen(needUpdateGroupsProvider, tasks_.guard([this](const auto* /*previous*/, const auto& /*next*/) {
    if (ProxiesAction* proxies = container_.read(state::proxiesActionProvider)) proxies->updateGroupsDebounce();
  })));
  subscriptions_.push_back(container_.listen(suspendProvider, tasks_.guard([this](const bool* /*previous*/, const bool& /*next*/) {
    if (SetupAction* setup = container_.read(state::setupActionProvider)) setup->syncSuspend();
  })));
}

AppStateManager::~AppStateManager() {
  lifecycle_.cancel();
  subscriptions_.clear();
}

void AppStateManager::updateVisibility(std::optional<AppLifecycleState> state) {
  container_.notifier(state::appVisibleProvider).setValue(visibleIn(state));
}

void AppStateManager::onLifecycle(AppLifecycleState state) {
  updateVisibility(state);
  // Visibility follows each state, but the steps below belong to the return to the foreground
  // alone.
  if (state != AppLifecycleState::resumed) return;
  if (env_.refreshLocationPermissions) env_.refreshLocationPermissions();
  if (!env_.markResumed) return;
  auto afterFrame = env_.afterFrame ? env_.afterFrame : [](std::function<void()> f) { runAfterFrame(std::move(f)); };
  afterFrame(tasks_.guard([this] { env_.markResumed(); }));
}

// ---- connectivity --------------------------------------------------------------

ConnectivityManager::ConnectivityManager(state::Container& container, ConnectivityManagerEnvironment environment)
    : container_(container), env_(std::move(environment)) {
  changes_ = env_.changes.listen(tasks_.guard([this](const QStringList& kinds) { onResults(kinds); }));
  // The name is read only while a rule depends on it.
  subscriptions_.push_back(container_.listen(state::excludeSSIDsProvider, tasks_.guard([this](const auto* previous, const auto& next) {
    // Only the step between no names and some names matters. From {} to {home} the name is read,
    // from {home} to {home, office} nothing happens, and from {home} to {} updateSsid clears the
    // cell.
    if (previous && previous->empty() == next.empty()) return;
    detach(updateSsid());
  })));
}

ConnectivityManager::~ConnectivityManager() {
  changes_.cancel();
  subscriptions_.clear();
}

void ConnectivityManager::onResults(const QStringList& kinds) {
  // Set before updateSsid, which tests it. The handler below is called without waiting for the
  // name to be read.
  wifi_ = kinds.contains(QStringLiteral("wifi"));
  detach(updateSsid());
  if (env_.onNetworkChange) env_.onNetworkChange(kinds);
}

void ConnectivityManager::publish(int generation, std::optional<std::string> ssid) {
  // Of overlapping reads only the newest writes.
  if (generation != generation_) return;
  container_.notifier(state::currentSSIDProvider).setValue(ssid);
  // The network's name says where the user is: debug level only.
  if (ssid) commonPrint().log("Wi-fi SSID: " + *ssid, LogLevel::debug);
}

Task<void> ConnectivityManager::updateSsid() {
  // Numbered even when nothing will be read, because that is what retires a read still under way.
  // If Wi-Fi goes while read 4 waits, call 5 publishes none, and the name from read 4 is dropped
  // since 4 no longer equals generation_.
  const int generation = ++generation_;
  if (!wifi_ || container_.read(state::safeModeProvider) || container_.read(state::excludeSSIDsProvider).empty() ||
      !env_.readSsid) {
    publish(generation, std::nullopt);
    co_return;
  }
  std::optional<std::string> ssid;
  try {
    auto reading = env_.readSsid();
    ssid = co_await reading;
  } catch (const std::exception& e) {
    logWarning(std::string("Unable to read the Wi-Fi SSID: ") + e.what());
    // A failed read clears the name rather than leaving that of an earlier network.
    ssid.reset();
  }
  publish(generation, std::move(ssid));
}

}  // namespace quorvex
