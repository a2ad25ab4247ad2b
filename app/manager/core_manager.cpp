/*
 * Works in two directions around the state container. Core events arrive through the on... methods
 * and are written to cells or handed to actions, while the subscriptions opened in subscribe pass
 * cell changes on to the set-up action or to the core's log stream. Actions and the core handler
 * are looked up at each use, and a null one skips that step. Events that can come in bursts go
 * through the shared throttler or debouncer under their own tags before they raise a banner or
 * refresh the groups.
 */
#include "app/manager/core_manager.h"

#include "app/common/common_print.h"
#include "app/common/timing.h"
#include "app/core/core_handler.h"
#include "app/l10n/app_localizations.h"
#include "app/models/enums.h"
#include "app/providers/actions/action_providers.h"
#include "app/providers/actions/geo_resource_action.h"
#include "app/providers/actions/proxies_action.h"
#include "app/providers/actions/setup_action.h"
#include "app/providers/state/record_buffers.h"
#include "app/providers/state/rule_lists.h"
#include "app/providers/state/runtime_cells.h"
#include "app/providers/state/settings_cells.h"
#include "app/models/core_params.h"
#include "app/providers/state/setup_patch.h"
#include "app/providers/state/setup_values.h"

#include <unordered_map>

namespace quorvex {

CoreManager::CoreManager(state::Container& container, CoreManagerEnvironment environment, CoreEventManager& events)
    : container_(container), env_(std::move(environment)), events_(events) {
  events_.addListener(this);
  // Read once, so that the updating action lives with the manager.
  container_.read(state::updatingActionProvider);
  subscribe();
}

CoreManager::~CoreManager() {
  // Unregistered before the subscriptions go, so that no core event reaches a manager that is half
  // taken down.
  events_.removeListener(this);
  subscriptions_.clear();
}

void CoreManager::subscribe() {
  using namespace state;
  auto& c = container_;
  subscriptions_.push_back(c.listen(currentProfileIdProvider, tasks_.guard([this](const auto* /*previous*/, const auto& /*next*/) {
    // Two guards are needed: the outer one covers the cell's callback, the inner one the work left
    // for after the frame, which may come due when the manager is already gone.
    auto afterFrame = env_.afterFrame ? env_.afterFrame : [](std::function<void()> f) { runAfterFrame(std::move(f)); };
    afterFrame(tasks_.guard([this] {
      if (SetupAction* setup = container_.read(state::setupActionProvider)) detach(setup->fullSetup());
    }));
  })));
  // The parameters are computed once, by the cell: the action sends them on.
  subscriptions_.push_back(c.listen(updateParamsProvider, tasks_.guard([this](const auto* /*previous*/, const UpdateParams& next) {
    if (SetupAction* setup = container_.read(setupActionProvider)) setup->updateConfigDebounce(next);
  })));
  subscriptions_.push_back(c.listen(setupPatchProvider, tasks_.guard([this](const auto* /*previous*/, const auto& /*next*/) {
    if (SetupAction* setup = container_.read(setupActionProvider)) setup->applyProfileDebounce(false);
  })));
  // The first load of the global rules is no change of them.
  subscriptions_.push_back(c.listen(globalRulesProvider, tasks_.guard([this](const auto* previous, const auto& next) {
    // Both sides must hold loaded rules, so a step into or out of a state without a value applies
    // nothing.
    if (!previous || !previous->hasValue() || !next.hasValue()) return;
    if (SetupAction* setup = container_.read(setupActionProvider)) setup->applyIfGlobalRulesUsed();
  })));
  subscriptions_.push_back(c.listen(appSettingProvider, tasks_.guard([this](const auto* previous, const auto& next) {
    // Other settings share this cell, so a change that leaves openLogs alone must not send the
    // core another start or stop.
    if (previous && previous->openLogs == next.openLogs) return;
    syncLogStream();
  })));
  subscriptions_.push_back(c.listen(
      coreStatusProvider,
      tasks_.guard([this](const CoreStatus* previous, const CoreStatus& next) {
        // Acts on the step into connected only. A missing previous value counts as not connected,
        // so a core that is already up when first seen is synced too.
        if (next != CoreStatus::connected || (previous && *previous == CoreStatus::connected)) return;
        syncLogStream();
      }),
      true));
  // The record buffers live as long as the manager writes into them.
  subscriptions_.push_back(c.listen(logsProvider, [](const auto*, const auto&) {}));
  subscriptions_.push_back(c.listen(requestsProvider, [](const auto*, const auto&) {}));
  subscriptions_.push_back(c.listen(dnsQueriesProvider, [](const auto*, const auto&) {}));
}

void CoreManager::syncLogStream() {
  using namespace state;
  // Safe to leave early: a switch of openLogs while the core is down is picked up by the
  // coreStatus subscription, which calls this again on connecting and reads the setting as it is
  // then.
  if (container_.read(coreStatusProvider) != CoreStatus::connected) return;
  CoreHandlerInterface* core = container_.read(coreHandlerProvider);
  if (!core) return;
  // Not awaited: the unobserved calls log their own failure.
  if (container_.read(appSettingProvider).openLogs) {
    detach(core->startLog());
  } else {
    detach(core->stopLog());
  }
}

void CoreManager::refreshGroups() {
  if (ProxiesAction* proxies = container_.read(state::proxiesActionProvider)) proxies->updateGroupsDebounce();
}

void CoreManager::showError(const QString& text) {
  if (env_.showErrorBanner) env_.showErrorBanner(text);
}

void CoreManager::onLog(const Log& log) {
  container_.notifier(state::logsProvider).add(log);
  // Every log is buffered, but only errors go on to the banner.
  if (log.logLevel != LogLevel::error) return;
  const QString text = QString::fromStdString(log.payload);
  // The text is captured by value because the log is only a reference. Errors share one tag, so a
  // burst of them is held back by the 3-second notice window instead of raising a banner each.
  throttler().call(FunctionTag::coreErrorNotifier, tasks_.guard([this, text] { showError(text); }), kCoreNoticeWindow,
                   true);
}

void CoreManager::onDelay(const Delay& delay) {
  if (ProxiesAction* proxies = container_.read(state::proxiesActionProvider)) proxies->setDelay(delay);
  // The delay itself is stored at once; only the group refresh waits for 5 seconds of quiet.
  // Delays at 0, 2 and 4 seconds thus lead to one refresh, at about 9 seconds.
  debouncer().call(FunctionTag::updateDelay, tasks_.guard([this] { refreshGroups(); }), kGroupRefreshQuiet);
}

void CoreManager::onRequest(const TrackerInfo& info) {
  container_.notifier(state::requestsProvider).addRequest(info);
  // A running count kept apart from the buffer: it goes up by one per event, whatever the buffer
  // holds.
  container_.notifier(state::requestCountProvider).update([](Int n) { return n + 1; });
}

void CoreManager::onRequestTraffic(const RequestTraffic& traffic) {
  std::unordered_map<std::string, std::pair<Int, Int>> counts(traffic.begin(), traffic.end());
  container_.notifier(state::requestsProvider).updateTraffic(counts);
}

void CoreManager::onDns(const DnsQuery& query) {
  container_.notifier(state::dnsQueriesProvider).addDnsQuery(query);
  container_.notifier(state::dnsQueryCountProvider).update([](Int n) { return n + 1; });
}

void CoreManager::onLoaded(const std::string& providerName) {
  // Started from a plain callback that cannot await, so failures are picked up in the
  // continuation. Cancellation is left out of the log, being the normal end when the manager goes.
  auto loading = loadProvider(providerName);
  loading.then([providerName](const Task<void>& done) {
    if (done.hasError() && !isCancellation(done.error()))
      logWarning("provider " + providerName + " not refreshed: " + compactError(done.error()));
  });
}

// The name is taken by value: the coroutine can outlive the reference that onLoaded was given.
Task<void> CoreManager::loadProvider(std::string name) {
  CoreHandlerInterface* core = container_.read(state::coreHandlerProvider);
  if (!core) co_return;
  auto fetching = core->getExternalProvider(name);
  // If this throws, neither the cell nor the groups are touched, and onLoaded logs the error.
  const std::optional<ExternalProvider> provider = co_await fetching;
  // Bound to the manager: a manager that left the view stops before this.
  container_.notifier(state::providersProvider).setProvider(provider);
  // A tag of its own keeps this refresh and the one in onDelay from cancelling each other.
  debouncer().call(FunctionTag::loadedProvider, tasks_.guard([this] { refreshGroups(); }), kGroupRefreshQuiet);
}

void CoreManager::onCrash(const std::string& message) {
  auto& status = container_.notifier(state::coreStatusProvider);
  // Only a connected core can crash here, so a second report of the same crash changes nothing and
  // shows no second banner.
  if (status.state() != CoreStatus::connected) return;
  status.setValue(CoreStatus::disconnected);
  // Nothing restarts the core by itself: it stays down until a command starts it.
  commonPrint().log("Core crashed: " + message, LogLevel::warning);
  // In the background the crash is left to the log and the status cell.
  if (env_.isResumed && env_.isResumed()) showError(QString::fromStdString(message));
}

void CoreManager::onGeoUpdate(const GeoUpdateEvent& event) {
  GeoResourceAction* geo = container_.read(state::geoResourceActionProvider);
  if (!geo) return;
  // An unknown database is only logged.
  try {
    geo->handleCoreUpdate(event);
  } catch (const std::exception& e) {
    commonPrint().log("geo update " + event.type + ": " + e.what(), LogLevel::warning);
  }
}

void CoreManager::onRouteChanged(const RouteSnapshot& snapshot) {
  if (env_.applyRouteSnapshot) env_.applyRouteSnapshot(snapshot);
}

void CoreManager::onDialerLoop(const std::string& proxyName) {
  // The text is built when the event comes, in the language current then. The separate tag keeps
  // core error banners from using up this notice's window.
  const QString text = currentAppLocalizations().dialerProxyLoopStopped(QString::fromStdString(proxyName));
  throttler().call(FunctionTag::dialerLoopNotifier, tasks_.guard([this, text] { showError(text); }), kCoreNoticeWindow,
                   true);
}

}  // namespace quorvex
