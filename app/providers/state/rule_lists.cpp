/*
 * Edits the ordered rule lists optimistically: an operation waits for ready(), builds the next
 * list from value() and passes it to optimistic() together with a callback that makes the same
 * change in the database. Positions are string order keys, so inserting or moving a rule writes
 * that rule and leaves its neighbours' keys alone. RuleList holds the shared operations, while the
 * profile and global lists supply the query and the writer. The callbacks capture the database
 * pointer and copies of their data, so the database must outlive queued writes.
 */
#include "app/providers/state/rule_lists.h"

#include "app/common/collection_helpers.h"
#include "app/common/order_key.h"
#include "app/database/converters.h"
#include "app/database/database.h"

#include <algorithm>
#include <set>

namespace quorvex::state {

namespace {

// The rows already have the list's type; this only fills the converter slot of storeSource.
std::vector<Rule> toRules(const std::vector<Rule>& rows) { return rows; }

// Gives the upper bound for keys placed at the top. It relies on the list being in key order, and
// an empty list yields no bound.
std::optional<std::string> firstKey(const std::vector<Rule>& list) {
  if (list.empty()) return std::nullopt;
  return list.front().order;
}

template <class N>
std::unique_ptr<NotifierProvider<N>> keyed(std::string name, Int id) {
  // Name and id are captured by value because the factory may run long after this call has
  // returned.
  return std::make_unique<NotifierProvider<N>>(name, /*keepAlive=*/false, [name, id] {
    auto n = std::make_unique<N>(id);
    n->setName(name);
    return n;
  });
}

}  // namespace

const Family<Int, NotifierProvider<ProfileRules>> profileRulesProvider(
    "profileRulesProvider", [](std::string name, const Int& id) { return keyed<ProfileRules>(name, id); });

const NotifierProvider<GlobalRules> globalRulesProvider("globalRulesProvider", /*keepAlive=*/false, [] {
  auto n = std::make_unique<GlobalRules>();
  n->setName("globalRulesProvider");
  return n;
});

const Family<Int, NotifierProvider<ProfileDisabledRuleIds>> profileDisabledRuleIdsProvider(
    "profileDisabledRuleIdsProvider",
    [](std::string name, const Int& id) { return keyed<ProfileDisabledRuleIds>(name, id); });

// ---- shared rule operations -------------------------------------------------------

namespace {

// The parameters are taken by value so that they live in the coroutine frame across the waits.
// Writes run one after another on the same transaction handle, and a failing one throws out of the
// loop before the rest are tried.
Task<void> persistEachWith(std::function<Task<void>(const Rule&, db::SqlHandle)> write, std::vector<Rule> rules,
                           db::SqlHandle tx) {
  for (const auto& r : rules) {
    auto writing = write(r, tx);
    co_await writing;
  }
}

}  // namespace

std::function<Task<void>()> RuleList::persistAll(std::vector<Rule> rules) {
  db::Database* database = &this->database();
  // The writer is fetched now, while the notifier exists; calling writer() inside the callback
  // would need the notifier at write time.
  RuleWriter write = writer();
  return [database, write, rules] {
    return database->transaction<void>([write, rules](db::SqlHandle tx) { return persistEachWith(write, rules, tx); });
  };
}

Task<void> RuleList::put(Rule rule) {
  auto waiting = ready();
  co_await waiting;
  const auto& list = value();
  Rule keyed = rule;
  // A missing key and an empty one are treated alike. A rule that already has a key keeps it.
  if (!rule.order || rule.order->empty()) {
    keyed.order = indexing().generateKeyBetween(std::nullopt, orderBound(firstKey(list)));
  }
  std::vector<Rule> next = copyAndPut(list, keyed, [&](const Rule& r) { return r.id == keyed.id; });
  const db::SqlHandle handle = database().handle();
  optimistic(std::move(next), [write = writer(), keyed, handle] { return write(keyed, handle); });
}

Task<void> RuleList::putAll(std::vector<Rule> rules) {
  if (rules.empty()) co_return;
  auto waiting = ready();
  co_await waiting;
  const auto& list = value();
  // Makes one key per rule, all before the current first. Adding A and B to a list holding X gives
  // A, B, X, with keys rising in that order; only A and B are written. Keys the rules already had
  // are overwritten.
  const auto keys = indexing().generateNKeysBetween(std::nullopt, orderBound(firstKey(list)), static_cast<int>(rules.size()));
  for (std::size_t i = 0; i < rules.size(); ++i) rules[i].order = keys[i];
  std::vector<Rule> next = rules;
  next.insert(next.end(), list.begin(), list.end());
  optimistic(std::move(next), persistAll(rules));
}

Task<void> RuleList::delAll(std::vector<Int> ids) {
  auto waiting = ready();
  co_await waiting;
  // The set removes repeated ids, and the same set serves both the shown list and the delete.
  const std::set<std::int64_t> set(ids.begin(), ids.end());
  std::vector<Rule> next = withoutIds(value(), set);
  db::Database* database = &this->database();
  optimistic(std::move(next), [database, set] { return database->rulesDao().delRules(set); });
}

Task<void> RuleList::order(std::size_t oldIndex, std::size_t newIndex) {
  auto waiting = ready();
  co_await waiting;
  const auto& list = value();
  std::vector<Rule> next = reorderedWithKey(list, oldIndex, newIndex);
  // newIndex is the rule's final position and must be below the list's length, since it is not
  // checked here. Moving index 0 to 2 in A, B, C gives B, C, A, and only A's new key is stored.
  const Rule moved = next[newIndex];
  const std::string key = *moved.order;
  db::Database* database = &this->database();
  const Int id = moved.id;
  optimistic(std::move(next), [database, key, id]() -> Task<void> {
    auto t = database->rulesDao().order(key, id);
    return awaitDone(t);
  });
}

Task<void> RuleList::insertAfterEach(std::map<Int, Rule> after) {
  auto waiting = ready();
  co_await waiting;
  const auto& list = value();
  std::vector<Rule> next;
  std::vector<Rule> inserted;
  for (std::size_t i = 0; i < list.size(); ++i) {
    next.push_back(list[i]);
    auto it = after.find(list[i].id);
    if (it == after.end()) continue;
    // The upper bound comes from the old list, not from the one being built. With rules 1 and 2
    // and X to follow 1, X gets a key between theirs; after the last rule the upper end is open.
    std::optional<std::string> following = i + 1 < list.size() ? list[i + 1].order : std::nullopt;
    Rule r = it->second;
    r.order = indexing().generateKeyBetween(orderBound(list[i].order), orderBound(following));
    next.push_back(r);
    inserted.push_back(r);
  }
  // Ids that are not in the list are skipped, and if none matched there is nothing to show or
  // write.
  if (inserted.empty()) co_return;
  optimistic(std::move(next), persistAll(inserted));
}

// ---- ProfileRules / GlobalRules ----------------------------------------------------

StoreSource<std::vector<Rule>> ProfileRules::source() {
  return storeSource<std::vector<Rule>>(database().rulesDao().queryProfileRules(profileId_), toRules);
}

// Binds the profile id by value, so shared operations such as put store their rules under this
// profile.
RuleList::RuleWriter ProfileRules::writer() {
  db::Database* database = &this->database();
  const Int profileId = profileId_;
  return [database, profileId](const Rule& rule, db::SqlHandle handle) {
    return database->rulesDao(&handle).putRule(rule, profileId);
  };
}

Task<void> ProfileRules::setAll(std::vector<Rule> rules) {
  auto waiting = ready();
  co_await waiting;
  const auto keys = indexing().generateNKeys(static_cast<int>(rules.size()));
  for (std::size_t i = 0; i < rules.size(); ++i) {
    rules[i].order = keys[i];
    rules[i].profileId = profileId_;
  }
  // The copy must be made before rules is moved into the shown list, as the callback needs its own
  // set to write.
  const std::vector<Rule> raws = rules;
  db::Database* database = &this->database();
  const Int profileId = profileId_;
  optimistic(std::move(rules), [database, raws, profileId] {
    return database->batch(
        [database, raws, profileId](db::Batch& b) { database->rulesDao().setProfileRulesWithBatch(profileId, b, raws); });
  });
}

StoreSource<std::vector<Rule>> GlobalRules::source() {
  return storeSource<std::vector<Rule>>(database().rulesDao().queryGlobalRules(), toRules);
}

// Writes without a profile id, which is what sets these rules apart from a profile's own.
RuleList::RuleWriter GlobalRules::writer() {
  db::Database* database = &this->database();
  return [database](const Rule& rule, db::SqlHandle handle) { return database->rulesDao(&handle).putRule(rule); };
}

// ---- ProfileDisabledRuleIds ------------------------------------------------------------

StoreSource<std::vector<Int>> ProfileDisabledRuleIds::source() {
  return storeSource<std::vector<Int>>(database().rulesDao().queryDisabledRuleIds(profileId_),
                                       [](const std::vector<std::int64_t>& ids) { return std::vector<Int>(ids.begin(), ids.end()); });
}

Task<void> ProfileDisabledRuleIds::put(Int ruleId) {
  auto waiting = ready();
  co_await waiting;
  std::vector<Int> next = value();
  // An id already present is not added twice to the shown list, though the store write is still
  // issued.
  if (std::find(next.begin(), next.end(), ruleId) == next.end()) next.insert(next.begin(), ruleId);
  db::Database* database = &this->database();
  const Int profileId = profileId_;
  optimistic(std::move(next), [database, profileId, ruleId] { return database->rulesDao().putDisabled(profileId, ruleId); });
}

Task<void> ProfileDisabledRuleIds::del(Int ruleId) {
  auto waiting = ready();
  co_await waiting;
  std::vector<Int> next;
  for (Int id : value()) {
    // An id that is not in the list leaves it unchanged, and the delete is still sent to the
    // store.
    if (id != ruleId) next.push_back(id);
  }
  db::Database* database = &this->database();
  const Int profileId = profileId_;
  optimistic(std::move(next), [database, profileId, ruleId]() -> Task<void> {
    auto t = database->rulesDao().delDisabled(profileId, ruleId);
    return awaitDone(t);
  });
}

}  // namespace quorvex::state
