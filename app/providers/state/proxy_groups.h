// The proxy groups of one custom profile, in stored order. A group's name is
// what the rest of the profile refers to, so a rename carries the new name
// into members, rule and dialer targets, overrides and picks in the same
// store transaction.
#pragma once

#include "app/database/database.h"
#include "app/models/dirar_config.h"
#include "app/providers/state/optimistic.h"
#include "app/providers/state/profiles.h"

#include <map>
#include <vector>

namespace quorvex::state {

class ProxyGroups : public OptimisticNotifier<std::vector<ProxyGroup>> {
 public:
  explicit ProxyGroups(Int profileId) : profileId_(profileId) {}

  // False, and nothing changes, when another group already has the name.
  Task<bool> put(ProxyGroup group);
  Task<void> setAll(std::vector<ProxyGroup> groups);
  Task<void> delAll(std::vector<Int> ids);
  Task<void> order(std::size_t oldIndex, std::size_t newIndex);
  // Each new group goes right after the group whose id is its key.
  Task<void> insertAfterEach(std::map<Int, ProxyGroup> after);

  Int profileId() const { return profileId_; }

 protected:
  StoreSource<std::vector<ProxyGroup>> source() override;

 private:
  Int profileId_;
};

// Keyed by profile id; disposed when no longer watched.
extern const Family<Int, NotifierProvider<ProxyGroups>> proxyGroupsProvider;

// What a rename inside one profile means for its record: the overrides'
// proxy references and the picks.
ProfileRewrite profileRewriteFor(const db::ProxyRename& rename);

// Live group names of every profile; the group count of one profile.
using NameSetValue = std::shared_ptr<const std::set<std::string>>;
class CustomGroupNames : public OptimisticNotifier<std::set<std::string>> {
 protected:
  StoreSource<std::set<std::string>> source() override;
};
class ProfileGroupsCount : public OptimisticNotifier<Int> {
 public:
  explicit ProfileGroupsCount(Int profileId) : profileId_(profileId) {}

 protected:
  StoreSource<Int> source() override;

 private:
  Int profileId_;
};
extern const NotifierProvider<CustomGroupNames> customGroupNamesProvider;
extern const Family<Int, NotifierProvider<ProfileGroupsCount>> profileGroupsCountProvider;

}  // namespace quorvex::state
