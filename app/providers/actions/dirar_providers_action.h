// DirarProvidersAction: the user's library of rule sets. Keeps each entry's
// cached text file and its compiled form up to date through the core,
// stores entries through the DirarProviders list, clears files no entry
// names any more, and re-applies or reloads the current custom profile when
// it names a changed entry.
#pragma once

#include "app/common/task.h"
#include "app/models/core_results.h"
#include "app/models/dirar_config.h"
#include "app/models/group_results.h"
#include "app/models/profile.h"
#include "app/models/resources.h"
#include "app/models/rules.h"
#include "app/providers/actions/action_context.h"

#include <QByteArray>

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace quorvex {

class CoreHandlerInterface;
class SetupAction;

// What putProvider is handed besides the entry: new text for it, the entry
// before an edit, or a refresh of the same entry.
struct PutProviderOptions {
  std::optional<QByteArray> content;
  std::optional<DirarProvider> previous;
  bool refresh = false;
};

struct DirarProvidersEnvironment {
  std::function<CoreHandlerInterface*()> core;
  // <home>/providers/rules.
  std::function<Task<std::string>()> cacheDir;
  // The DirarProviders list when it has loaded, else none.
  std::function<std::optional<std::vector<DirarProvider>>()> loadedProviders;
  std::function<Task<std::vector<DirarProvider>>()> storedProviders;
  // DirarProviders.put and .del: shown at once, written after.
  std::function<Task<void>(DirarProvider)> putProvider;
  std::function<Task<void>(Int)> delProvider;
  // Straight to the table (insert or update by id), not through the list.
  std::function<Task<void>(DirarProvider)> writeRow;

  std::function<std::optional<Profile>()> currentProfile;
  std::function<std::vector<Profile>()> profiles;
  std::function<Task<std::vector<Rule>>(Int profileId)> profileRules;
  std::function<Task<std::vector<ProxyGroup>>(Int profileId)> profileGroups;
  std::function<Task<std::set<Int>>(std::string)> profileIdsUsingRuleSet;
  std::function<Task<std::set<Int>>(std::string)> profileIdsUsingProxyProvider;
  std::function<void(bool force)> applyProfileDebounce;

  // Re-applies through `setup` when given.
  static DirarProvidersEnvironment defaults(state::Container& container, SetupAction* setup = nullptr);
};

class DirarProvidersAction {
 public:
  DirarProvidersAction(ActionContext& context, DirarProvidersEnvironment environment);
  DirarProvidersAction(const DirarProvidersAction&) = delete;
  DirarProvidersAction& operator=(const DirarProvidersAction&) = delete;
  TaskScope& taskScope() { return tasks_; }

  using PutOptions = PutProviderOptions;
  // The stored entry, or the one that won a change made meanwhile. Compile
  // failures pass on and nothing is stored.
  Task<DirarProvider> putProvider(DirarProvider provider, PutOptions options = {});
  // The entry whose core file exists; never fails (a failure is logged and
  // the entry comes back as it was).
  Task<DirarProvider> prepare(DirarProvider provider);
  // True when the download changed nothing.
  Task<bool> syncRemote(DirarProvider provider);
  Task<void> delProvider(DirarProvider provider);

  // Kind proxy: profiles taken as proxy providers (by label); kind rule:
  // library rule sets.
  Task<void> applyIfReferenced(ProviderKind kind, std::set<std::string> names, bool force);
  Task<void> applyIfProxiesNamed(std::set<std::string> names);
  Task<std::vector<Profile>> profilesReferencing(ProviderKind kind, std::string name);
  Task<std::vector<Profile>> profilesUsing(DirarProvider provider);
  Task<std::optional<DirarProvider>> remoteProviderOf(ExternalProvider provider);

  DirarProvidersEnvironment& environment() { return env_; }

 private:
  using Check = std::function<Task<bool>(Int profileId)>;
  Task<DirarProvider> compile(DirarProvider provider, bool download);
  Task<DirarProvider> compileContent(DirarProvider provider, QByteArray bytes);
  Task<std::optional<DirarProvider>> stored(Int id);
  Task<void> clearCache(DirarProvider provider);
  Task<bool> currentUses(Check check);
  Task<void> applyIf(Check check, bool force);
  Task<bool> isReferenced(Int profileId, ProviderKind kind, std::set<std::string> names);
  Task<void> reloadIfReferenced(DirarProvider provider);
  CoreHandlerInterface& core();

  ActionContext& ctx_;
  DirarProvidersEnvironment env_;
  TaskScope tasks_;  // last
};

}  // namespace quorvex
