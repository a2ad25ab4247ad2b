#include "app/providers/actions/profile_usage.h"

#include "app/common/common_print.h"
#include "app/database/database.h"
#include "app/providers/state/optimistic.h"
#include "app/providers/state/settings_cells.h"

#include <exception>
#include <map>
#include <utility>

namespace quorvex {

namespace {

using TargetsByProfile = std::map<std::int64_t, std::set<std::string>>;

NameSet targetsOf(const TargetsByProfile& targets, Int profileId) {
  NameSet out;
  if (auto it = targets.find(profileId); it != targets.end())
    for (const auto& n : it->second) out.insert(n);
  return out;
}

}  // namespace

ProfileUsage::ProfileUsage(ActionContext& context, SetupAction& setup, ClearEffect clearEffect)
    : container_(context.container), setup_(setup), clearEffect_(std::move(clearEffect)) {}

Task<state::ProfileList> ProfileUsage::profiles() {
  auto& list = container_.notifier(state::profilesProvider);
  auto waiting = list.ready();
  co_await waiting;
  co_return container_.read(state::profilesProvider);
}

Task<void> ProfileUsage::deleteProfile(Int id) {
  auto& list = container_.notifier(state::profilesProvider);
  // The store's cascade takes the rules, groups and dialers with the row.
  auto removing = list.del(id);
  co_await removing;

  std::exception_ptr failure;
  try {
    auto clearing = clearEffect_(id);
    co_await clearing;
  } catch (...) {
    failure = std::current_exception();
  }

  // The row is gone either way: the current id must not keep pointing at
  // it, even when its file could not be removed.
  if (container_.read(state::currentProfileIdProvider) == id) {
    const state::ProfileList remaining = container_.read(state::profilesProvider);
    if (!remaining->empty()) {
      container_.notifier(state::currentProfileIdProvider).setValue(remaining->front().id);
    } else {
      container_.notifier(state::currentProfileIdProvider).setValue(std::nullopt);
      try {
        auto stopping = setup_.setRunning(false);
        co_await stopping;
      } catch (...) {
        if (!failure) throw;
        commonPrint().log("stop after deleting profile " + std::to_string(id) + " failed: " +
                              userFacingErrorMessage(std::current_exception()),
                          LogLevel::warning);
      }
    }
  }
  if (failure) std::rethrow_exception(failure);
}

Task<std::vector<Profile>> ProfileUsage::profilesReferencingProxy(std::string label) {
  db::Database& database = *container_.read(state::databaseProvider);
  auto asking = database.proxyGroupsDao().profileIdsUsing(label);
  auto listing = profiles();
  const std::set<std::int64_t> ids = co_await asking;
  const state::ProfileList list = co_await listing;
  std::vector<Profile> out;
  for (const auto& p : *list)
    if (ids.count(p.id)) out.push_back(p);
  co_return out;
}

Task<std::vector<Profile>> ProfileUsage::providerUsers(Profile profile) {
  if (profile.type == ProfileType::custom) co_return std::vector<Profile>{};
  auto finding = profilesReferencingProxy(profile.realLabel());
  std::vector<Profile> found = co_await finding;
  std::erase_if(found, [&profile](const Profile& p) { return p.id == profile.id; });
  co_return found;
}

Task<std::vector<Profile>> ProfileUsage::proxyUsers(std::set<std::string> names) {
  db::Database& database = *container_.read(state::databaseProvider);
  auto ruleAsking = database.rulesDao().targetsNaming(names);
  auto dialerAsking = database.proxyDialersDao().targetsNaming(names);
  auto listing = profiles();
  const TargetsByProfile ruleTargets = co_await ruleAsking;
  const TargetsByProfile dialerTargets = co_await dialerAsking;
  const state::ProfileList list = co_await listing;

  std::vector<Profile> out;
  for (const auto& p : *list) {
    if (p.type != ProfileType::custom) continue;
    auto reading = database.proxyGroupsDao().query(p.id).get();
    const std::vector<ProxyGroup> groups = co_await reading;
    // Inside this profile a group of the same name is what the name means.
    std::set<std::string> own;
    for (const auto& g : groups) own.insert(g.name);
    TextList candidates;
    for (const auto& n : names)
      if (!own.count(n)) candidates.push_back(n);
    if (candidates.empty()) continue;
    const TextList used = proxyNamesInUse(candidates, targetsOf(dialerTargets, p.id), groups, p.overrides,
                                          targetsOf(ruleTargets, p.id));
    if (!used.empty()) out.push_back(p);
  }
  co_return out;
}

Task<NameSet> ProfileUsage::groupsInUse(Int profileId, std::set<Int> groupIds) {
  db::Database& database = *container_.read(state::databaseProvider);
  auto reading = database.proxyGroupsDao().query(profileId).get();
  const std::vector<ProxyGroup> groups = co_await reading;
  TextList candidates;
  std::set<std::string> candidateSet;
  std::vector<ProxyGroup> remaining;
  for (const auto& g : groups) {
    if (groupIds.count(g.id)) {
      candidates.push_back(g.name);
      candidateSet.insert(g.name);
    } else {
      remaining.push_back(g);
    }
  }
  if (candidates.empty()) co_return NameSet{};

  auto ruleAsking = database.rulesDao().targetsNaming(candidateSet);
  auto dialerAsking = database.proxyDialersDao().targetsNaming(candidateSet);
  auto listing = profiles();
  const TargetsByProfile ruleTargets = co_await ruleAsking;
  const TargetsByProfile dialerTargets = co_await dialerAsking;
  const state::ProfileList list = co_await listing;

  ProfileOverrides overrides;
  for (const auto& p : *list)
    if (p.id == profileId) overrides = p.overrides;
  NameSet out;
  for (const auto& n : proxyNamesInUse(candidates, targetsOf(dialerTargets, profileId), remaining, overrides,
                                       targetsOf(ruleTargets, profileId)))
    out.insert(n);
  co_return out;
}

}  // namespace quorvex
