// ProxiesAction: the proxy groups as the core reports them, the proxy
// selected in each group, the group tab and unfolded groups of the current
// profile, copying a core proxy into the local proxies, and refreshing or
// side-loading one of the core's providers.
//
// A selection shows at once and reaches the core after 600 ms of quiet per
// group; when the core refuses it, the group goes back to what it was before
// the first change of that burst and an error banner says so.
#pragma once

#include "app/common/task.h"
#include "app/common/timing.h"
#include "app/core/core_handler.h"
#include "app/models/custom_proxy.h"
#include "app/models/group_results.h"
#include "app/models/profile.h"
#include "app/models/resources.h"
#include "app/providers/actions/action_context.h"
#include "app/providers/actions/delay_tests.h"
#include "app/providers/state/cell.h"

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace quorvex {

// What the proxy import answers for one proxy: the definition to store
// (none when the same proxy is already local) and the name it is, or would
// be, stored under.
struct ImportedProxy {
  std::optional<Json> definition;
  std::string name;
};

// What the action needs of the rest of the app; tests and the app's wiring
// replace hooks.
struct ProxiesEnvironment {
  std::function<std::optional<Profile>()> currentProfile;
  std::function<void(const Profile&)> putProfile;
  // Any listed profile by id (a refused change goes back in the profile it
  // was made in, which may no longer be current).
  std::function<std::optional<Profile>(Int id)> profileById;
  // The local proxies in store order, and the names of all stored groups.
  std::function<Task<std::vector<CustomProxy>>()> localProxies;
  std::function<Task<std::vector<std::string>>()> groupNames;
  // Upserts a local proxy (its order key set).
  std::function<Task<void>(CustomProxy)> putLocalProxy;
  // Proxy import naming; the app's wiring supplies it.
  std::function<ImportedProxy(const Json& definition, const std::vector<Json>& localDefinitions,
                              const std::set<std::string>& groupNames)>
      importProxy;
  // The rule-set library entry behind a core provider, and its sync (false:
  // the provider is not to be refreshed). Default: no library entry.
  std::function<Task<std::optional<DirarProvider>>(ExternalProvider)> remoteProviderOf;
  std::function<Task<bool>(DirarProvider)> syncRemote;

  // Over the profile list, the current profile id and the database.
  static ProxiesEnvironment defaults(state::Container& container);
};

inline constexpr Duration kChangeProxyDebounce = kDefaultDebounce;

class ProxiesAction {
 public:
  ProxiesAction(ActionContext& context, ProxiesEnvironment environment);
  ~ProxiesAction();
  ProxiesAction(const ProxiesAction&) = delete;
  ProxiesAction& operator=(const ProxiesAction&) = delete;
  // The action's coroutines stop when it goes (see task.h).
  TaskScope& taskScope() { return tasks_; }

  // Never fails: up to 3 attempts 200 ms apart while the core answers no
  // group; the last answer (empty after errors) becomes the groups.
  Task<void> updateGroups();
  void updateGroupsDebounce();

  // The selection is recorded in the current profile at once; the core hears
  // of it after the quiet, without recording it again.
  void changeProxyDebounce(const std::string& group, const std::string& proxy);
  // Records the selection and tells the core. Never fails; a refusal rolls
  // the selection back with a banner.
  Task<void> changeProxy(std::string group, std::string proxy);

  void updateCurrentGroupName(const std::string& group);
  void updateCurrentUnfoldSet(TextSet groups);

  // Fails with a MessageException when the core knows no such proxy.
  Task<void> addToLocalProxies(std::string proxyName);
  Task<void> updateProvider(ExternalProvider provider);
  Task<void> sideLoadExternalProvider(ExternalProvider provider, std::string content);

  // ---- delay tests (the shared pool of 32 and the 300 ms batching) -------------
  Task<void> delayTest(std::vector<Proxy> proxies, std::optional<std::string> testUrl) {
    return delays_.delayTest(std::move(proxies), std::move(testUrl));
  }
  Task<void> delayTestGroups(std::vector<Group> groups) { return delays_.delayTestGroups(std::move(groups)); }
  Task<void> delayTestPageGroup(std::string groupName) { return delays_.delayTestPageGroup(std::move(groupName)); }
  Task<void> proxyDelayTest(Proxy proxy, std::optional<std::string> testUrl) {
    return delays_.proxyDelayTest(std::move(proxy), std::move(testUrl));
  }
  void setDelay(const Delay& delay) { delays_.setDelay(delay); }
  void cancelDelayTests() { delays_.cancelDelayTests(); }
  DelayTests& delayTests() { return delays_; }

  // Group -> the selection in force before the pending burst of changes.
  const std::map<std::string, std::string>& rollbackSelections() const { return rollback_; }
  ProxiesEnvironment& environment() { return env_; }

 private:
  Task<std::vector<Group>> groupsAttempt();
  Task<void> runChangeProxy(std::string group, std::string proxy);
  // What a refusal restores: the profile the change was made in and its
  // selection before the change (or before the burst of changes).
  struct Rollback {
    std::optional<Int> profileId;
    std::string previous;
  };
  Rollback takeRollback(const std::string& group);
  // Tells the core of a recorded selection; on refusal records the previous one again.
  Task<void> sendChange(std::string group, std::string proxy, Rollback rollback);
  Task<void> refreshProvider(ExternalProvider provider, std::optional<std::string> content);
  std::string currentSelectedName(const std::string& group) const;
  // The current profile's selection of a group; nothing without a current
  // profile or when it already holds that proxy.
  void setSelected(const std::string& group, const std::string& proxy);
  // The same in the profile with that id, current or not.
  void setSelectedIn(std::optional<Int> profileId, const std::string& group, const std::string& proxy);
  std::optional<Int> currentProfileId() const;
  CoreHandlerInterface& core() const;

  ActionContext& ctx_;
  state::Container& container_;
  ProxiesEnvironment env_;
  std::map<std::string, std::string> rollback_;
  // The profile each remembered selection belongs to.
  std::map<std::string, std::optional<Int>> rollbackProfile_;
  // Groups with a debounced change waiting, cancelled with the action.
  std::set<std::string> pendingGroups_;
  DelayTests delays_;
  TaskScope tasks_;  // last: its coroutines stop before the members go
};

}  // namespace quorvex
