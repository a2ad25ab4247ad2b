// The rules a profile adds to its configuration: a profile's own rules, the
// global rules (no profile) and, per profile, the global rules switched off.
// New rules go to the top of a list.
#pragma once

#include "app/models/rules.h"
#include "app/providers/state/optimistic.h"

#include <functional>
#include <map>
#include <vector>

namespace quorvex::state {

class RuleList : public OptimisticNotifier<std::vector<Rule>> {
 public:
  // Inserts at the top (an unkeyed rule gets a key before the first) or
  // replaces the rule of the same id in place.
  Task<void> put(Rule rule);
  Task<void> putAll(std::vector<Rule> rules);
  Task<void> delAll(std::vector<Int> ids);
  Task<void> order(std::size_t oldIndex, std::size_t newIndex);
  // Each new rule goes right after the rule whose id is its key.
  Task<void> insertAfterEach(std::map<Int, Rule> after);

 protected:
  // The store write of one rule through a handle. It holds what it needs
  // by value: a queued write may run after the notifier is gone (its page
  // closed), and the change it shows must still reach the store.
  using RuleWriter = std::function<Task<void>(const Rule& rule, db::SqlHandle handle)>;
  virtual RuleWriter writer() = 0;
  Task<void> persistRule(const Rule& rule, db::SqlHandle handle) { return writer()(rule, handle); }
  // The write of several rules in one transaction, as a callback that does
  // not refer to the notifier.
  std::function<Task<void>()> persistAll(std::vector<Rule> rules);
};

class ProfileRules : public RuleList {
 public:
  explicit ProfileRules(Int profileId) : profileId_(profileId) {}
  // Replaces every rule of the profile, keyed "a0" upwards in list order.
  Task<void> setAll(std::vector<Rule> rules);

 protected:
  StoreSource<std::vector<Rule>> source() override;
  RuleWriter writer() override;

 private:
  Int profileId_;
};

class GlobalRules : public RuleList {
 protected:
  StoreSource<std::vector<Rule>> source() override;
  RuleWriter writer() override;
};

class ProfileDisabledRuleIds : public OptimisticNotifier<std::vector<Int>> {
 public:
  explicit ProfileDisabledRuleIds(Int profileId) : profileId_(profileId) {}
  // Switches the global rule off for this profile.
  Task<void> put(Int ruleId);
  // Switches it on again.
  Task<void> del(Int ruleId);

 protected:
  StoreSource<std::vector<Int>> source() override;

 private:
  Int profileId_;
};

// All disposed when no longer watched.
extern const Family<Int, NotifierProvider<ProfileRules>> profileRulesProvider;
extern const NotifierProvider<GlobalRules> globalRulesProvider;
extern const Family<Int, NotifierProvider<ProfileDisabledRuleIds>> profileDisabledRuleIdsProvider;

}  // namespace quorvex::state
