// ProfileUsage: deleting a profile, and the questions the screens ask
// before they delete something: who takes proxies from a profile, which
// custom profiles still use given proxies, and which groups of a custom
// profile stay referenced. The answers only read; the screens build their
// confirmation texts from them.
#pragma once

#include "app/common/task.h"
#include "app/models/name_refs.h"
#include "app/models/profile.h"
#include "app/providers/actions/action_context.h"
#include "app/providers/actions/setup_action.h"
#include "app/providers/state/profiles.h"

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace quorvex {

class ProfileUsage {
 public:
  // Deletes the profile's file and has the core forget the profile.
  using ClearEffect = std::function<Task<void>(Int profileId)>;

  ProfileUsage(ActionContext& context, SetupAction& setup, ClearEffect clearEffect);
  ProfileUsage(const ProfileUsage&) = delete;
  ProfileUsage& operator=(const ProfileUsage&) = delete;

  // Completes once the row is gone and the file and core state are cleared.
  // A deleted current profile hands over to the first remaining one; with
  // none left the proxy is stopped.
  Task<void> deleteProfile(Int id);

  // The other profiles whose groups take proxies from this one (none for a
  // custom profile, which is never a provider).
  Task<std::vector<Profile>> providerUsers(Profile profile);

  // The custom profiles, in list order, that use any of the names; inside
  // a profile, a group of the same name stands for the name.
  Task<std::vector<Profile>> proxyUsers(std::set<std::string> names);

  // The names of the groups about to be deleted that stay referenced by
  // the remaining groups, rules, dialers or overrides of the profile.
  Task<NameSet> groupsInUse(Int profileId, std::set<Int> groupIds);

  // The profiles, in list order, whose stored groups use `label` as a
  // proxy provider.
  Task<std::vector<Profile>> profilesReferencingProxy(std::string label);

 private:
  // The loaded list, as it stands when the store's first list is in.
  Task<state::ProfileList> profiles();

  state::Container& container_;
  SetupAction& setup_;
  ClearEffect clearEffect_;
};

}  // namespace quorvex
