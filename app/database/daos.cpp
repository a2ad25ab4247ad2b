/*
 * Reads and writes profiles, scripts and rules as raw rows, and holds the DaoBase write helpers
 * that the other DAOs share. Single writes turn a raw record into a companion and run it through
 * the handle at once. The WithBatch methods only add steps to the caller's batch, so nothing is
 * stored until the caller runs it. Batch writes also name the tables they change. Finding and
 * renaming rule providers takes two steps: SQL narrows the rows, then a pattern over the rule
 * content decides.
 */
#include "app/common/order_key.h"
#include "app/database/database.h"

#include <regex>

namespace quorvex::db {

namespace {

// Reads the first column only. std::get throws on a NULL or a value that is not an integer, so the
// statement must select a column that always holds integers.
std::vector<std::int64_t> intColumn(const std::vector<SqlRow>& rows) {
  std::vector<std::int64_t> out;
  for (const auto& r : rows) out.push_back(std::get<std::int64_t>(r.at(0)));
  return out;
}

// "(RULE-SET, name)" references inside a logic rule's content; the name is
// the shortest run without commas or parentheses, spaces around it dropped.
const std::regex& ruleSetPattern() {
  // Built on first use and then shared, as compiling a pattern for each rule would be costly. The
  // closing comma or parenthesis is only looked at, not consumed, and the lazy group leaves
  // trailing spaces to the `\s*` after it.
  static const std::regex re(R"(\(\s*rule-set\s*,\s*([^,()]+?)\s*(?=[,)]))", std::regex::icase);
  return re;
}

// The SQL in profileIdsUsingRuleProvider and renameRuleProvider lists the same four actions. An
// action added only here would not be fetched by those statements, so keep them in step.
bool isLogic(const std::string& action) {
  return action == "AND" || action == "OR" || action == "NOT" || action == "SUB_RULE";
}

}  // namespace

// A RULE_SET rule names its provider in a column, while a logic rule names providers inside its
// content; other actions give an empty set, as does a missing column. Repeated names collapse into
// one. An AND rule with the content `((RULE-SET, ads),(rule-set,cn ))` gives ads and cn.
std::set<std::string> ruleSetsOf(const RawRule& r) {
  std::set<std::string> out;
  if (r.ruleAction == "RULE_SET") {
    if (r.ruleProvider) out.insert(*r.ruleProvider);
  } else if (isLogic(r.ruleAction) && r.content) {
    for (std::sregex_iterator it(r.content->begin(), r.content->end(), ruleSetPattern()), end; it != end; ++it) {
      out.insert((*it)[1].str());
    }
  }
  return out;
}

// Replaces only the name within each matching reference and copies all other text unchanged,
// spacing included. With `((RULE-SET, ads),(DOMAIN,x.com))`, ads and block, the name is found at
// position 12 with length 3, so the output is the first 12 characters, then `block`, then the text
// from position 15.
std::string renamedRuleSets(const std::string& content, const std::string& oldName, const std::string& newName) {
  std::string out;
  std::size_t last = 0;
  for (std::sregex_iterator it(content.begin(), content.end(), ruleSetPattern()), end; it != end; ++it) {
    const auto& m = *it;
    // The whole name must be equal, case included, so renaming `ads` leaves a reference to `ads2`
    // alone.
    if (m[1].str() != oldName) continue;
    // Positions from a regex iterator count from the start of the whole content, not from the
    // previous match, so they can be used with substr directly.
    const auto pos = static_cast<std::size_t>(m.position(1));
    out += content.substr(last, pos - last) + newName;
    last = pos + static_cast<std::size_t>(m.length(1));
  }
  // Adds the text after the last replaced name. Without a replacement, `last` is still 0 and this
  // is the whole content.
  out += content.substr(last);
  return out;
}

Task<void> DaoBase::putCompanion(const TableDef& table, Companion c) const {
  // The work runs through the handle after this call may have returned, so it takes the companion
  // by move and the table by pointer. The table must outlive the task.
  const TableDef* t = &table;
  return handle_.run([t, c = std::move(c)](Connection& conn) { putRow(conn, *t, c); });
}

// All rows go into one batch, with the table named once at the end.
Task<void> DaoBase::putBatch(const TableDef& table, std::vector<Companion> companions) const {
  Batch b;
  for (const auto& c : companions) addUpsert(b, table, c);
  b.touch(table.name);
  return handle_.runBatch(std::move(b));
}

// --- profiles ---

Rows<RawProfile> ProfilesDao::queryRows() const {
  return readable<RawProfile>(tables::profiles(), {"profiles"}, {}, {}, kByOrderThenId);
}

Task<std::vector<std::int64_t>> ProfilesDao::ids() const {
  return handle_.run([](Connection& c) { return intColumn(c.query("SELECT \"id\" FROM \"profiles\"")); });
}

Task<std::vector<std::int64_t>> ProfilesDao::customIds() const {
  return handle_.run(
      [](Connection& c) { return intColumn(c.query("SELECT \"id\" FROM \"profiles\" WHERE \"type\" = 'custom'")); });
}

namespace {
template <class P>
int compareByOrderThenId(const P& a, const P& b) {
  // Rows with an order come before rows without one. Two different orders decide by themselves;
  // equal orders, or two missing ones, fall through to the id, so 0 is returned only for equal
  // ids.
  if (a.order && b.order && *a.order != *b.order) return *a.order < *b.order ? -1 : 1;
  if (a.order && !b.order) return -1;
  if (!a.order && b.order) return 1;
  return a.id < b.id ? -1 : (a.id > b.id ? 1 : 0);
}
}  // namespace

int ProfilesDao::compare(const RawProfile& a, const RawProfile& b) { return compareByOrderThenId(a, b); }
int ProfilesDao::compare(const Profile& a, const Profile& b) { return compareByOrderThenId(a, b); }

Task<void> ProfilesDao::put(const RawProfile& profile) const { return putCompanion(tables::profiles(), profile.toCompanion()); }

void ProfilesDao::putAllWithBatch(Batch& batch, const std::vector<RawProfile>& profiles) const {
  for (const auto& p : profiles) addUpsert(batch, tables::profiles(), p.toCompanion());
  batch.touch("profiles");
}

// The list becomes the complete set of profiles, and its positions become the order values 0, 1, 2
// and so on.
void ProfilesDao::setAllWithBatch(Batch& batch, const std::vector<RawProfile>& profiles) const {
  std::vector<Companion> companions;
  std::vector<SqlValue> kept;
  for (std::size_t i = 0; i < profiles.size(); ++i) {
    // A copy is changed, as the caller's list is const.
    RawProfile p = profiles[i];
    p.order = static_cast<std::int64_t>(i);
    kept.push_back(p.id);
    companions.push_back(p.toCompanion());
  }
  SqlParams params;
  // inList adds the kept ids to `params`. The scope matches the rows left out of the list: with
  // rows 4, 7 and 9 stored and 4 and 9 kept, it matches 7.
  const std::string scope = "NOT " + inList("\"id\"", kept, params);
  setAll(batch, tables::profiles(), companions, scope, params, false);
}

// --- scripts ---

Rows<RawScript> ScriptsDao::getRows(std::int64_t id) const {
  return readable<RawScript>(tables::scripts(), {"scripts"}, "\"id\" = ?", {id}, {});
}

Rows<RawScript> ScriptsDao::queryRows() const {
  return readable<RawScript>(tables::scripts(), {"scripts"}, {}, {}, kByOrderThenId);
}

Task<std::vector<std::int64_t>> ScriptsDao::ids() const {
  return handle_.run([](Connection& c) { return intColumn(c.query("SELECT \"id\" FROM \"scripts\"")); });
}

Task<void> ScriptsDao::put(const RawScript& s) const { return putCompanion(tables::scripts(), s.toCompanion()); }

Task<std::int64_t> ScriptsDao::remove(std::int64_t id) const {
  return handle_.execute("DELETE FROM \"scripts\" WHERE \"id\" = ?", {id});
}

Task<void> ScriptsDao::putAll(std::vector<Companion> companions) const {
  return putBatch(tables::scripts(), std::move(companions));
}

void ScriptsDao::putAllWithBatch(Batch& batch, const std::vector<RawScript>& scripts) const {
  for (const auto& s : scripts) addUpsert(batch, tables::scripts(), s.toCompanion());
  batch.touch("scripts");
}

// The orders are stored as given, not renumbered as for profiles.
void ScriptsDao::setAllWithBatch(Batch& batch, const std::vector<RawScript>& scripts) const {
  std::vector<Companion> companions;
  std::vector<SqlValue> kept;
  for (const auto& s : scripts) {
    // Built in place: GCC 12 -O2 misreads a moved variant temporary as uninitialised.
    kept.emplace_back(std::in_place_type<std::int64_t>, s.id);
    companions.push_back(s.toCompanion());
  }
  SqlParams params;
  const std::string scope = "NOT " + inList("\"id\"", kept, params);
  setAll(batch, tables::scripts(), companions, scope, params, false);
}

// --- rules ---

Rows<RawRule> RulesDao::queryProfileRuleRows(std::int64_t profileId) const {
  return readable<RawRule>(tables::rules(), {"rules"}, "\"profile_id\" = ?", {profileId}, kByOrder, true);
}

Rows<RawRule> RulesDao::queryGlobalRuleRows() const {
  return readable<RawRule>(tables::rules(), {"rules"}, "\"profile_id\" IS NULL", {}, kByOrder, true);
}

Rows<RawRule> RulesDao::queryAddedRuleRows(std::int64_t profileId) const {
  return readable<RawRule>(tables::rules(), {"rules", "disabled_rules"},
                           "(\"profile_id\" IS NULL OR \"profile_id\" = ?) AND \"id\" NOT IN (SELECT \"rule_id\" FROM "
                           "\"disabled_rules\" WHERE \"profile_id\" = ?)",
                           {profileId, profileId}, "(\"profile_id\" IS NULL) ASC, " + kByOrder, true);
}

LiveQuery<std::vector<std::int64_t>> RulesDao::queryDisabledRuleIds(std::int64_t profileId) const {
  auto h = handle_;
  return LiveQuery<std::vector<std::int64_t>>(hub_, {"disabled_rules"}, [h, profileId] {
    return h.run([profileId](Connection& c) {
      return intColumn(c.query("SELECT \"rule_id\" FROM \"disabled_rules\" WHERE \"profile_id\" = ?", {profileId}));
    });
  });
}

Task<void> RulesDao::putDisabled(std::int64_t profileId, std::int64_t ruleId) const {
  return putCompanion(tables::disabledRules(), RawDisabledRule{profileId, ruleId}.toCompanion());
}

Task<std::int64_t> RulesDao::delDisabled(std::int64_t profileId, std::int64_t ruleId) const {
  return handle_.execute("DELETE FROM \"disabled_rules\" WHERE \"profile_id\" = ? AND \"rule_id\" = ?", {profileId, ruleId});
}

// A given profile replaces the rule's own; without one the rule keeps what it has, which may be
// none for a global rule.
Task<void> RulesDao::putRule(RawRule rule, std::optional<std::int64_t> profileId) const {
  if (profileId) rule.profileId = profileId;
  return putCompanion(tables::rules(), rule.toCompanion());
}

Task<void> RulesDao::delRules(const std::set<std::int64_t>& ids) const {
  Batch b;
  deleteInChunks(b, tables::rules(), "id", keyValues(ids));
  return handle_.runBatch(std::move(b));
}

// Changes the order column alone, so the rest of the stored rule stays as it is, and a rule that
// no longer exists is not created again.
Task<std::int64_t> RulesDao::order(std::string key, std::int64_t ruleId) const {
  return handle_.execute("UPDATE \"rules\" SET \"order\" = ? WHERE \"id\" = ?", {std::move(key), ruleId});
}

void RulesDao::putAllWithBatch(Batch& batch, std::vector<RawRule> rules, const std::vector<RawDisabledRule>& disabled) const {
  // One key is made per rule and given out by position, replacing the keys the rules carried. The
  // count is passed as an int, so the list must fit that range.
  const auto keys = indexing().generateNKeys(static_cast<int>(rules.size()));
  for (std::size_t i = 0; i < rules.size(); ++i) {
    rules[i].order = keys[i];
    addUpsert(batch, tables::rules(), rules[i].toCompanion());
  }
  for (const auto& d : disabled) addUpsert(batch, tables::disabledRules(), d.toCompanion());
  batch.touch("rules");
  batch.touch("disabled_rules");
}

void RulesDao::setAllWithBatch(Batch& batch, std::vector<RawRule> rules, const std::vector<RawDisabledRule>& disabled) const {
  // Disabled entries point at rules, so they are removed first. Both deletes must come before
  // putAllWithBatch, which would otherwise have its new rows wiped. That call also names both
  // tables as changed.
  batch.execute("DELETE FROM \"disabled_rules\"");
  batch.execute("DELETE FROM \"rules\"");
  putAllWithBatch(batch, std::move(rules), disabled);
}

void RulesDao::setProfileRulesWithBatch(std::int64_t profileId, Batch& batch, std::vector<RawRule> rules) const {
  const auto keys = indexing().generateNKeys(static_cast<int>(rules.size()));
  std::vector<Companion> companions;
  for (std::size_t i = 0; i < rules.size(); ++i) {
    rules[i].order = keys[i];
    // Each rule is stamped with the profile so that the new rows fall within the scope given to
    // setAll below. Rules of other profiles and global rules lie outside that scope.
    rules[i].profileId = profileId;
    companions.push_back(rules[i].toCompanion());
  }
  setAll(batch, tables::rules(), companions, "\"profile_id\" = ?", {profileId}, true);
}

Task<std::map<std::int64_t, std::set<std::string>>> RulesDao::targetsNaming(std::set<std::string> names) const {
  return handle_.run([names = std::move(names)](Connection& c) {
    std::map<std::int64_t, std::set<std::string>> out;
    // With no names there is nothing to look for, so no list condition is built.
    if (names.empty()) return out;
    SqlParams params;
    const std::string in = inList("\"rule_target\"", std::vector<SqlValue>(names.begin(), names.end()), params);
    // Global rules are left out: they have no profile to serve as the map key, and reading their
    // NULL as an integer would throw.
    for (const auto& r : c.query("SELECT DISTINCT \"profile_id\", \"rule_target\" FROM \"rules\" WHERE \"profile_id\" IS "
                                 "NOT NULL AND " + in,
                                 params)) {
      out[std::get<std::int64_t>(r.at(0))].insert(std::get<std::string>(r.at(1)));
    }
    return out;
  });
}

Task<std::set<std::int64_t>> RulesDao::profileIdsUsingRuleProvider(std::string name) const {
  return handle_.run([name = std::move(name)](Connection& c) {
    std::set<std::int64_t> out;
    // LIKE is only a coarse filter, since it finds the name anywhere in the content. Searching for
    // `cn` also fetches a rule that refers to `cnip`, which the ruleSetsOf check then rejects. The
    // inner join drops global rules, and the type condition leaves only custom profiles.
    const auto rows = c.query(
        "SELECT DISTINCT \"rules\".\"profile_id\" AS profile_id, \"rule_action\", \"content\", \"rule_provider\" FROM "
        "\"rules\" INNER JOIN \"profiles\" ON \"profiles\".\"id\" = \"rules\".\"profile_id\" WHERE \"profiles\".\"type\" = "
        "'custom' AND ((\"rule_action\" = 'RULE_SET' AND \"rule_provider\" = ?) OR (\"rule_action\" IN ('AND', 'OR', "
        "'NOT', 'SUB_RULE') AND \"content\" LIKE ?))",
        {name, "%" + name + "%"});
    for (const auto& r : rows) {
      // Only the three fields that ruleSetsOf reads are filled in; the rest of this row is not
      // meaningful.
      RawRule rule;
      rule.ruleAction = std::get<std::string>(r.at("rule_action"));
      if (auto* s = std::get_if<std::string>(&r.at("content"))) rule.content = *s;
      if (auto* s = std::get_if<std::string>(&r.at("rule_provider"))) rule.ruleProvider = *s;
      if (ruleSetsOf(rule).count(name)) out.insert(std::get<std::int64_t>(r.at("profile_id")));
    }
    return out;
  });
}

// Renames the provider in the column of RULE_SET rules and inside the content of logic rules,
// within the given profiles only. The result is the count from the first update plus one for each
// content rewritten.
Task<std::int64_t> RulesDao::renameRuleProvider(std::vector<std::int64_t> profileIds, std::string newName,
                                                std::string oldName) const {
  if (profileIds.empty()) return Task<std::int64_t>::fromValue(0);
  return handle_.run([ids = std::move(profileIds), newName = std::move(newName), oldName = std::move(oldName)](Connection& c) {
    // Values must be bound in the order of the `?` marks: the new name, then the profile ids, then
    // the old name. For profiles 3 and 7 that is newName, 3, 7, oldName.
    SqlParams params{newName};
    const std::string in = inList("\"profile_id\"", std::vector<SqlValue>(ids.begin(), ids.end()), params);
    params.push_back(oldName);
    std::int64_t n = c.execute(
        "UPDATE \"rules\" SET \"rule_provider\" = ? WHERE " + in + " AND \"rule_action\" = 'RULE_SET' AND \"rule_provider\" = ?",
        params);
    // The second statement has no new name to bind, so its profile list is built again with
    // parameters of its own.
    SqlParams sel;
    const std::string in2 = inList("\"profile_id\"", std::vector<SqlValue>(ids.begin(), ids.end()), sel);
    sel.push_back("%" + oldName + "%");
    const auto rows = readRowsStrict<RawRule>(
        c, tables::rules(), in2 + " AND \"rule_action\" IN ('AND', 'OR', 'NOT', 'SUB_RULE') AND \"content\" LIKE ?", sel);
    for (const auto& r : rows) {
      // Skips rows where LIKE matched only part of another name or some unrelated text. A row that
      // passes has content, so reading it below is valid.
      if (!ruleSetsOf(r).count(oldName)) continue;
      SqlParams renamed;
      renamed.emplace_back(std::in_place_type<std::string>, renamedRuleSets(*r.content, oldName, newName));
      renamed.emplace_back(std::in_place_type<std::int64_t>, r.id);
      c.execute("UPDATE \"rules\" SET \"content\" = ? WHERE \"id\" = ?", renamed);
      ++n;
    }
    return n;
  });
}

// Matches the whole target name within one profile. Global rules have a NULL profile and are not
// matched, even if they use the same target.
Task<std::int64_t> RulesDao::renameRuleTarget(std::int64_t profileId, std::string newName, std::string oldName) const {
  return handle_.execute("UPDATE \"rules\" SET \"rule_target\" = ? WHERE \"profile_id\" = ? AND \"rule_target\" = ?",
                         {std::move(newName), profileId, std::move(oldName)});
}

}  // namespace quorvex::db
