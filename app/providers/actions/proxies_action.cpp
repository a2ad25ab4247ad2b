#include "app/providers/actions/proxies_action.h"

#include "app/common/compute.h"
#include "app/common/order_key.h"
#include "app/core/core_method.h"
#include "app/database/database.h"
#include "app/l10n/app_localizations.h"
#include "app/providers/state/busy_keys.h"
#include "app/providers/state/delay_cells.h"
#include "app/providers/state/optimistic.h"
#include "app/providers/state/profiles.h"
#include "app/providers/state/runtime_cells.h"
#include "app/providers/state/settings_cells.h"

namespace quorvex {

using namespace state;

namespace {

// The core answers before its first set-up that it has no configuration:
// the groups come with the set-up, so that is no failure to report.
bool isBeforeSetUp(const std::exception_ptr& failure) {
  try {
    if (failure) std::rethrow_exception(failure);
  } catch (const CoreMethodException& e) {
    return e.code() == "not_initialized";
  } catch (...) {
  }
  return false;
}

db::Database& databaseOf(Container& c) {
  db::Database* d = c.read(databaseProvider);
  if (!d) throw StateError("no database");
  return *d;
}

Task<std::vector<CustomProxy>> queryLocalProxies(Container* c) {
  auto reading = databaseOf(*c).customProxiesDao().query().get();
  co_return co_await reading;
}

Task<std::vector<std::string>> queryGroupNames(Container* c) {
  auto reading = databaseOf(*c).proxyGroupsDao().names().get();
  co_return co_await reading;
}

Task<void> upsertLocalProxy(Container* c, CustomProxy proxy) {
  auto writing = databaseOf(*c).customProxiesDao().put(proxy);
  co_await writing;
}

std::string changeLabel(const std::string& group, const std::string& proxy) {
  return "changeProxy(" + group + " -> " + proxy + ")";
}

}  // namespace

ProxiesEnvironment ProxiesEnvironment::defaults(Container& c) {
  ProxiesEnvironment e;
  Container* container = &c;
  e.currentProfile = [container] { return currentProfileOf(*container); };
  e.putProfile = [container](const Profile& p) {
    auto putting = container->notifier(profilesProvider).put(p);
    putting.then([](const Task<void>&) {});  // the list reports its failures
  };
  e.profileById = [container](Int id) -> std::optional<Profile> {
    if (const Profile* p = getProfile(container->notifier(profilesProvider).value(), id)) return *p;
    return std::nullopt;
  };
  e.localProxies = [container] { return queryLocalProxies(container); };
  e.groupNames = [container] { return queryGroupNames(container); };
  e.putLocalProxy = [container](CustomProxy p) { return upsertLocalProxy(container, std::move(p)); };
  e.remoteProviderOf = [](ExternalProvider) { return Task<std::optional<DirarProvider>>::fromValue(std::nullopt); };
  e.syncRemote = [](DirarProvider) { return Task<bool>::fromValue(true); };
  return e;
}

ProxiesAction::ProxiesAction(ActionContext& context, ProxiesEnvironment environment)
    : ctx_(context), container_(context.container), env_(std::move(environment)), delays_(context.container) {}

ProxiesAction::~ProxiesAction() {
  debouncer().cancel(FunctionTag::updateGroups);
  for (const auto& group : pendingGroups_) debouncer().cancel(TaskKey(FunctionTag::changeProxy, group));
}

CoreHandlerInterface& ProxiesAction::core() const { return *container_.read(coreHandlerProvider); }

std::string ProxiesAction::currentSelectedName(const std::string& group) const {
  const std::optional<Profile> current = env_.currentProfile();
  if (!current) return {};
  const std::string* now = current->selectedMap.find(group);
  return now ? *now : std::string();
}

void ProxiesAction::setSelected(const std::string& group, const std::string& proxy) {
  std::optional<Profile> current = env_.currentProfile();
  if (!current) return;
  const std::string* now = current->selectedMap.find(group);
  if (now && *now == proxy) return;
  current->selectedMap.set(group, proxy);
  env_.putProfile(*current);
}

std::optional<Int> ProxiesAction::currentProfileId() const {
  const std::optional<Profile> current = env_.currentProfile();
  return current ? std::optional<Int>(current->id) : std::nullopt;
}

void ProxiesAction::setSelectedIn(std::optional<Int> profileId, const std::string& group, const std::string& proxy) {
  if (!profileId) return;
  std::optional<Profile> target = env_.currentProfile();
  if (!target || target->id != *profileId) target = env_.profileById ? env_.profileById(*profileId) : std::nullopt;
  // A profile deleted since has nothing to restore.
  if (!target) return;
  const std::string* now = target->selectedMap.find(group);
  if (now && *now == proxy) return;
  target->selectedMap.set(group, proxy);
  env_.putProfile(*target);
}

// ---- groups -------------------------------------------------------------------

Task<std::vector<Group>> ProxiesAction::groupsAttempt() {
  // Inputs are read now: a refresh shows the state of its own attempt.
  ComputeGroupsState input;
  input.sortType = container_.read(proxiesStyleSettingProvider).sortType;
  input.delayMap = *container_.notifier(delayDataSourceProvider).state();
  input.defaultTestUrl = container_.read(patchDirarConfigProvider).testUrl;
  if (auto current = env_.currentProfile()) input.selectedMap = current->selectedMap;
  CoreHandlerInterface* handler = &core();
  std::exception_ptr failure;
  std::vector<Group> groups;
  try {
    auto listing = handler->getProxies();
    input.proxiesData = co_await listing;
    auto building = toGroupsTask(std::move(input));
    groups = co_await building;
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    if (!isBeforeSetUp(failure))
      commonPrint().log("updateGroups error: " + compactError(failure), coreFailureLevel(failure));
    co_return std::vector<Group>{};
  }
  co_return groups;
}

Task<void> ProxiesAction::updateGroups() {
  std::exception_ptr failure;
  try {
    // The retry calls back into this action: it runs in the action's scope.
    auto attempts = tasks_.start([this] {
      return retry([this] { return groupsAttempt(); }, [](const std::vector<Group>& groups) { return groups.empty(); });
    });
    std::vector<Group> groups = co_await attempts;
    container_.notifier(groupsProvider).setValue(std::make_shared<const std::vector<Group>>(std::move(groups)));
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) commonPrint().log("updateGroups failed: " + compactError(failure), coreFailureLevel(failure));
}

void ProxiesAction::updateGroupsDebounce() {
  debouncer().call(FunctionTag::updateGroups, [this] { return updateGroups(); });
}

// ---- selection ----------------------------------------------------------------

void ProxiesAction::changeProxyDebounce(const std::string& group, const std::string& proxy) {
  // The first change of a burst remembers what was in force before it; a
  // change made in another profile starts the record again from that one.
  const std::optional<Int> profileId = currentProfileId();
  auto owner = rollbackProfile_.find(group);
  if (!rollback_.count(group) || owner == rollbackProfile_.end() || owner->second != profileId) {
    rollback_[group] = currentSelectedName(group);
    rollbackProfile_[group] = profileId;
  }
  setSelected(group, proxy);
  pendingGroups_.insert(group);
  debouncer().call(
      TaskKey(FunctionTag::changeProxy, group), [this, group, proxy] { return runChangeProxy(group, proxy); },
      kChangeProxyDebounce);
}

Task<void> ProxiesAction::runChangeProxy(std::string group, std::string proxy) {
  pendingGroups_.erase(group);
  // Recorded when it was chosen.
  auto sending = sendChange(group, proxy, takeRollback(group));
  co_await sending;
  updateGroupsDebounce();
}

ProxiesAction::Rollback ProxiesAction::takeRollback(const std::string& group) {
  auto it = rollback_.find(group);
  auto owner = rollbackProfile_.find(group);
  const std::optional<Int> profileId = owner != rollbackProfile_.end() ? owner->second : currentProfileId();
  if (owner != rollbackProfile_.end()) rollbackProfile_.erase(owner);
  if (it == rollback_.end()) return {currentProfileId(), currentSelectedName(group)};
  Rollback r{profileId, std::move(it->second)};
  rollback_.erase(it);
  return r;
}

Task<void> ProxiesAction::changeProxy(std::string group, std::string proxy) {
  Rollback rollback = takeRollback(group);
  // A burst pending in another profile does not decide this change's rollback.
  if (rollback.profileId != currentProfileId()) rollback = {currentProfileId(), currentSelectedName(group)};
  setSelected(group, proxy);
  auto sending = sendChange(std::move(group), std::move(proxy), std::move(rollback));
  co_await sending;
}

Task<void> ProxiesAction::sendChange(std::string group, std::string proxy, Rollback rollback) {
  CoreHandlerInterface* handler = &core();
  std::exception_ptr failure;
  bool changed = false;
  try {
    ChangeProxyParams params;
    params.groupName = group;
    params.proxyName = proxy;
    auto selecting = handler->changeProxy(params);
    const ChangeProxyResult result = co_await selecting;
    if (result.refused()) throw MessageException(result.message);
    changed = result.changed;
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    commonPrint().log(changeLabel(group, proxy) + " failed: " + compactError(failure), coreFailureLevel(failure));
    setSelectedIn(rollback.profileId, group, rollback.previous);
    ctx_.showBanner(currentAppLocalizations().changeProxyFailedTip().toStdString(), BannerLevel::error);
    co_return;
  }
  if (!changed) co_return;

  // Connections opened through the old proxy would keep using it.
  try {
    if (container_.read(appSettingProvider).closeConnections) {
      auto closing = handler->closeConnections();
      co_await closing;
    } else {
      auto resetting = handler->resetConnections();
      co_await resetting;
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    commonPrint().log(changeLabel(group, proxy) + " connection reset failed: " + compactError(failure),
                      coreFailureLevel(failure));
  }
}

// ---- current profile's view state -----------------------------------------------

void ProxiesAction::updateCurrentGroupName(const std::string& group) {
  std::optional<Profile> current = env_.currentProfile();
  if (!current || current->currentGroupName == group) return;
  current->currentGroupName = group;
  env_.putProfile(*current);
}

void ProxiesAction::updateCurrentUnfoldSet(TextSet groups) {
  std::optional<Profile> current = env_.currentProfile();
  if (!current) return;
  current->unfoldSet = std::move(groups);
  env_.putProfile(*current);
}

// ---- local proxies ----------------------------------------------------------------

Task<void> ProxiesAction::addToLocalProxies(std::string proxyName) {
  const AppLocalizations& texts = currentAppLocalizations();
  auto asking = core().getProxyDefinition(proxyName);
  const std::optional<Json> definition = co_await asking;
  if (!definition) {
    throw MessageException(texts.customIssueMissingProxies(QString::fromStdString(proxyName)).toStdString());
  }
  if (!env_.importProxy) throw StateError("proxy import is not available");

  auto readingProxies = env_.localProxies();
  auto readingNames = env_.groupNames();
  const std::vector<CustomProxy> local = co_await readingProxies;
  const std::vector<std::string> names = co_await readingNames;

  std::vector<Json> definitions;
  definitions.reserve(local.size());
  for (const auto& p : local) definitions.push_back(p.definition);
  const ImportedProxy imported =
      env_.importProxy(*definition, definitions, std::set<std::string>(names.begin(), names.end()));
  if (!imported.definition) {
    ctx_.showBanner(texts.alreadyInLocalProxies(QString::fromStdString(imported.name)).toStdString());
    co_return;
  }

  std::optional<std::string> last;
  for (auto it = local.rbegin(); it != local.rend() && !last; ++it) last = it->order;
  CustomProxy proxy = CustomProxy::fromDefinition(*imported.definition);
  proxy.order = Indexing().generateKeyBetween(last ? Indexing::Bound(*last) : std::nullopt, std::nullopt);
  auto storing = env_.putLocalProxy(proxy);
  co_await storing;
  ctx_.showBanner(texts.addedToLocalProxies(QString::fromStdString(imported.name)).toStdString());
}

// ---- providers ------------------------------------------------------------------------

Task<void> ProxiesAction::updateProvider(ExternalProvider provider) {
  auto refreshing = refreshProvider(std::move(provider), std::nullopt);
  co_await refreshing;
}

Task<void> ProxiesAction::sideLoadExternalProvider(ExternalProvider provider, std::string content) {
  auto loading = refreshProvider(std::move(provider), std::move(content));
  co_await loading;
}

Task<void> ProxiesAction::refreshProvider(ExternalProvider provider, std::optional<std::string> content) {
  // The marks live in the container, which outlives this action.
  const UpdatingMark mark(container_.notifier(updatingKeysProvider), provider.updatingKey(), UpdatingScope::core);
  CoreHandlerInterface* handler = &core();
  Container* container = &container_;
  std::exception_ptr failure;
  try {
    bool proceed = true;
    if (!content) {
      auto finding = env_.remoteProviderOf(provider);
      const std::optional<DirarProvider> entry = co_await finding;
      if (entry) {
        auto syncing = env_.syncRemote(*entry);
        proceed = co_await syncing;
      }
    }
    if (proceed) {
      if (content) {
        auto loading = handler->sideLoadExternalProvider(provider.name, *content);
        co_await loading;
      } else {
        auto updating = handler->updateExternalProvider(provider.name);
        co_await updating;
      }
      auto reading = handler->getExternalProvider(provider.name);
      const std::optional<ExternalProvider> fresh = co_await reading;
      container->notifier(providersProvider).setProvider(fresh);
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) std::rethrow_exception(failure);
}

}  // namespace quorvex
