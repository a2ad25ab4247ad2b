// The rules a profile adds to its configuration: a profile's own rules, the
// global rules (no profile) and, per profile, the global rules switched off.
// New rules go to the top of a list.
#pragma once

#include "app/models/rules.h"
#include "app/providers/state/optimistic.h"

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
  // The store write of one rule through `handle`.
  virtual Task<void> persistRule(const Rule& rule, db::SqlHandle handle) = 0;
  Task<void> persistAll(std::vector<Rule> rules);
  // Bound to the notifier's scope through `self` (see task.h).
  static Task<void> persistEach(RuleList* self, std::vector<Rule> rules, db::SqlHandle tx);
};

class ProfileRules : public RuleList {
 public:
  explicit ProfileRules(Int profileId) : profileId_(profileId) {}
  // Replaces every rule of the profile, keyed "a0" upwards in list order.
  Task<void> setAll(std::vector<Rule> rules);

 protected:
  StoreSource<std::vector<Rule>> source() override;
  Task<void> persistRule(const Rule& rule, db::SqlHandle handle) override;

 private:
  Int profileId_;
};

class GlobalRules : public RuleList {
 protected:
  StoreSource<std::vector<Rule>> source() override;
  Task<void> persistRule(const Rule& rule, db::SqlHandle handle) override;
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
