// Upgrades of files written by older versions of the app, from their stored
// user_version to the current schema. Every step runs inside the one upgrade
// transaction of the opening; most are guarded by a look at the table's
// current columns, so a step never fails on work an earlier step did.
#include "app/common/order_key.h"
#include "app/database/database.h"
#include "app/database/migrations.h"
#include "app/models/rules.h"

#include <algorithm>

namespace quorvex::db {

namespace {

std::set<std::string> columnsOf(Connection& c, const std::string& table) {
  std::set<std::string> out;
  for (const auto& r : c.query("PRAGMA table_info(" + quoteId(table) + ")")) out.insert(std::get<std::string>(r.at("name")));
  return out;
}

// The column is taken from the current TableDef, so it has to be declared there. The table must
// exist already: a missing one also looks like a missing column, and ALTER TABLE would then fail.
void addColumnIfMissing(Connection& c, const TableDef& t, const std::string& column) {
  if (columnsOf(c, t.name).count(column)) return;
  c.script(t.addColumnSql(*t.column(column)));
}

// True means the table was created just now. An existing table is left as it is, even with older
// columns, so step 17 follows this call with addColumnIfMissing for the icon sets.
bool createTableIfMissing(Connection& c, const TableDef& t) {
  if (!columnsOf(c, t.name).empty()) return false;
  c.script(t.createSql());
  return true;
}

std::int64_t pragmaInt(Connection& c, const std::string& name) {
  const auto rows = c.query("PRAGMA " + name);
  if (rows.empty()) return 0;
  const auto* v = std::get_if<std::int64_t>(&rows[0].at(0));
  return v ? *v : 0;
}

// Integers become decimal text, so 7 gives "7"; NULL and reals give the fallback.
std::string textOr(const SqlValue& v, std::string fallback = {}) {
  if (auto* s = std::get_if<std::string>(&v)) return *s;
  if (auto* i = std::get_if<std::int64_t>(&v)) return std::to_string(*i);
  return fallback;
}

}  // namespace

// Works by copying into a table with the current definition under a temporary name, dropping the
// old table and renaming the copy. Old columns the definition no longer has are lost with the
// drop. The caller must list in `newColumns`, or give an expression for, each defined column the
// old table lacks, since the others are selected from it by name.
void rebuildTable(Connection& c, const TableDef& t, const std::set<std::string>& newColumns,
                  const std::map<std::string, std::string>& expressions) {
  const bool fk = pragmaInt(c, "foreign_keys") == 1;
  if (fk) c.script("PRAGMA foreign_keys = OFF;");
  std::vector<std::string> cols;
  std::vector<std::string> exprs;
  for (const auto& col : t.columns) {
    auto e = expressions.find(col.name);
    // A new column without an expression stays out of the INSERT, so SQLite fills in its default,
    // or NULL. An expression wins even when the column is also listed as new, as with "type" in
    // migrateToCustomProfiles.
    if (newColumns.count(col.name) && e == expressions.end()) {
      // Leaving out a NOT NULL column that has no default would break the copy at the first row,
      // so the rebuild stops here with the column's name.
      if (!col.nullable && col.defaultSql.empty() && col.required) {
        throw SqlError(SQLITE_CONSTRAINT, "cannot rebuild " + t.name + ": no value for the new column " + col.name);
      }
      continue;
    }
    // Both lists grow together, so cols[i] is filled from exprs[i] in the INSERT below.
    cols.push_back(quoteId(col.name));
    exprs.push_back(e == expressions.end() ? quoteId(col.name) : e->second);
  }
  // A savepoint nests inside the open upgrade transaction, where a second BEGIN would fail, and
  // lets a failed rebuild be undone without touching earlier steps.
  c.script("SAVEPOINT qv_rebuild");
  try {
    // DROP TABLE takes the table's indexes and triggers along, so their SQL is read first. Entries
    // with NULL sql are the indexes SQLite makes itself for UNIQUE and PRIMARY KEY; creating the
    // new table brings those back.
    std::vector<std::string> saved;
    for (const auto& r : c.query("SELECT type, name, sql FROM sqlite_master WHERE tbl_name = ?;", {t.name})) {
      if (isNull(r.at("sql")) || textOr(r.at("type")) == "table") continue;
      saved.push_back(textOr(r.at("sql")));
    }
    const std::string tmp = "tmp_for_copy_" + t.name;
    c.script(t.createSqlAs(tmp));
    std::string colList;
    std::string exprList;
    for (std::size_t i = 0; i < cols.size(); ++i) {
      colList += (i ? ", " : "") + cols[i];
      exprList += (i ? ", " : "") + exprs[i];
    }
    c.script("INSERT INTO " + quoteId(tmp) + " (" + colList + ") SELECT " + exprList + " FROM " + quoteId(t.name) + ";");
    c.script("DROP TABLE " + quoteId(t.name));
    const bool legacy = pragmaInt(c, "legacy_alter_table") == 1;
    // At this point the real table name is gone. A modern rename checks the whole schema and fails
    // if a view or another table's trigger still refers to that name; the legacy mode skips the
    // check.
    if (!legacy) c.script("PRAGMA legacy_alter_table = ON");
    c.script("ALTER TABLE " + quoteId(tmp) + " RENAME TO " + quoteId(t.name));
    if (!legacy) c.script("PRAGMA legacy_alter_table = OFF");
    // Replayed after the rename, because the saved statements name the final table.
    for (const auto& s : saved) c.script(s);
    c.script("RELEASE qv_rebuild");
  } catch (...) {
    try {
      // ROLLBACK TO undoes the work but leaves the savepoint open; RELEASE then closes it. A
      // failure here is swallowed so that the first error is the one rethrown.
      c.script("ROLLBACK TO qv_rebuild; RELEASE qv_rebuild");
    } catch (...) {
    }
    throw;
  }
  if (fk) c.script("PRAGMA foreign_keys = ON;");
}

namespace {

// Splits the single text column of each rule into separate columns, then renumbers the mappings.
// The "value" column marks a table still to be converted, and dropping it at the end records that
// this is done.
void migrateV1Rules(Connection& c) {
  if (columnsOf(c, "rules").count("value")) {
    for (const char* sql : {"ALTER TABLE rules ADD COLUMN rule_action TEXT NOT NULL DEFAULT ''",
                            "ALTER TABLE rules ADD COLUMN content TEXT", "ALTER TABLE rules ADD COLUMN rule_target TEXT",
                            "ALTER TABLE rules ADD COLUMN rule_provider TEXT", "ALTER TABLE rules ADD COLUMN sub_rule TEXT",
                            "ALTER TABLE rules ADD COLUMN no_resolve INTEGER NOT NULL DEFAULT 0",
                            "ALTER TABLE rules ADD COLUMN src INTEGER NOT NULL DEFAULT 0"}) {
      c.script(sql);
    }
    auto opt = [](const std::optional<std::string>& s) { return s ? SqlValue(*s) : SqlValue(); };
    for (const auto& row : c.query("SELECT id, value FROM rules")) {
      // Never fails: a line without a known action is kept as a DOMAIN rule.
      const auto* id = std::get_if<std::int64_t>(&row.at("id"));
      const Rule r = Rule::parse(textOr(row.at("value")), id ? std::optional<Int>(*id) : std::nullopt);
      c.execute(
          "UPDATE rules SET rule_action = ?, content = ?, rule_target = ?, rule_provider = ?, sub_rule = ?, "
          "no_resolve = ?, src = ? WHERE id = ?",
          {std::string(enumName(r.ruleAction)), opt(r.content), opt(r.ruleTarget), opt(r.ruleProvider), opt(r.subRule),
           static_cast<std::int64_t>(r.noResolve), static_cast<std::int64_t>(r.src), row.at("id")});
    }
    c.script("ALTER TABLE rules DROP COLUMN value");
  }
  // A version-1 file may have no mapping table at all.
  if (columnsOf(c, "profile_rule_mapping").empty()) return;
  // The position in this result decides the key: row 0 takes keys[0], row 1 keys[1]. Within one
  // scene, old orders 3, 2, 1 thus take consecutive keys in that sequence, with the higher id
  // first on a tie. NULL scenes sort before the named ones.
  const auto rows = c.query("SELECT id FROM profile_rule_mapping ORDER BY scene ASC, \"order\" DESC, id DESC");
  const auto keys = indexing().generateNKeys(static_cast<int>(rows.size()));
  for (std::size_t i = 0; i < rows.size(); ++i) {
    c.execute("UPDATE profile_rule_mapping SET \"order\" = ? WHERE id = ?", {keys[i], textOr(rows[i].at("id"))});
  }
}

void renameColumnIfPresent(Connection& c) {
  if (!columnsOf(c, "profiles").count("overwrite_type")) return;
  c.script("ALTER TABLE " + quoteId("profiles") + " RENAME COLUMN " + quoteId("overwrite_type") + " TO " +
           quoteId("extend_type") + ";");
}

// Keeps just the proxies without a profile. A table without profile_id, or no table at all, needs
// nothing.
void dropProfileCustomProxies(Connection& c) {
  const auto cols = columnsOf(c, "custom_proxies");
  if (!cols.count("profile_id")) return;
  c.script("DELETE FROM custom_proxies WHERE profile_id IS NOT NULL");
  // Has to go before the rebuild, which replays each saved index on the new table and would fail
  // on one that names a column missing there.
  c.script("DROP INDEX IF EXISTS idx_custom_proxies_profile_order");
  std::set<std::string> added;
  if (!cols.count("empty_options")) added.insert("empty_options");
  rebuildTable(c, tables::customProxies(), added, {});
}

// Replaces the shared rule mapping by rules that each have one owner, a profile or NULL for all
// profiles, plus a list of rules switched off per profile. Everything needed is read into memory
// first, because the old tables are dropped halfway.
void migrateToCustomProfiles(Connection& c) {
  const auto profileCols = columnsOf(c, "profiles");
  if (!profileCols.count("type")) {
    std::set<std::string> added;
    for (const auto& col : tables::profiles().columns)
      if (!profileCols.count(col.name)) added.insert(col.name);
    // A profile with an empty url becomes a "file" and one with an address a "url". Other missing
    // columns take their defaults.
    rebuildTable(c, tables::profiles(), added, {{"type", "CASE WHEN url = '' THEN 'file' ELSE 'url' END"}});
  }
  // Collected before the UPDATE below, which overwrites the very values that tell these profiles
  // apart.
  std::vector<std::int64_t> special;
  for (const auto& r : c.query("SELECT id FROM profiles WHERE extend_type NOT IN ('standard', 'script')")) {
    special.push_back(std::get<std::int64_t>(r.at("id")));
  }
  c.script("UPDATE profiles SET extend_type = 'standard', match_target = NULL WHERE extend_type NOT IN ('standard', 'script')");
  if (columnsOf(c, "profile_rule_mapping").empty()) return;

  // Used to skip mappings whose profile no longer exists.
  std::set<std::int64_t> profileIds;
  for (const auto& r : c.query("SELECT id FROM profiles")) profileIds.insert(std::get<std::int64_t>(r.at("id")));
  std::vector<SqlRow> oldRules;
  if (!columnsOf(c, "rules").empty()) {
    oldRules = c.query("SELECT id, rule_action, content, rule_target, rule_provider, sub_rule, no_resolve, src FROM rules");
  }
  // "profile_id IS NOT NULL" is 0 for shared mappings, so they come first. As the first owner
  // wins, a rule mapped both for all profiles and as "added" for profile 2 stays shared.
  const auto mappings =
      c.query("SELECT profile_id, rule_id, scene, \"order\" FROM profile_rule_mapping ORDER BY profile_id IS NOT NULL, \"order\"");
  struct Owner {
    SqlValue profile;
    SqlValue order;
  };
  // A NULL profile marks a rule shared by all profiles; ownerOrder keeps the sequence in which
  // owners were found.
  std::map<std::int64_t, Owner> owners;
  std::vector<std::int64_t> ownerOrder;
  std::vector<std::pair<std::int64_t, std::int64_t>> disabled;
  // The same pair can come from a "disabled" mapping and again from the loop over special
  // profiles; it is kept once.
  auto addDisabled = [&](std::int64_t p, std::int64_t r) {
    const auto pair = std::make_pair(p, r);
    if (std::find(disabled.begin(), disabled.end(), pair) == disabled.end()) disabled.push_back(pair);
  };
  auto own = [&](std::int64_t rule, SqlValue profile, SqlValue order) {
    if (owners.count(rule)) return;
    owners.emplace(rule, Owner{std::move(profile), std::move(order)});
    ownerOrder.push_back(rule);
  };
  for (const auto& m : mappings) {
    const SqlValue& p = m.at("profile_id");
    const auto* ruleId = std::get_if<std::int64_t>(&m.at("rule_id"));
    if (!ruleId) continue;
    const bool hasProfile = !isNull(p);
    const std::int64_t pid = hasProfile ? std::get<std::int64_t>(p) : 0;
    if (hasProfile && !profileIds.count(pid)) continue;
    const SqlValue& scene = m.at("scene");
    SqlValue order = m.at("order");
    // RawRule::fromRow accepts a text order only, so an integer 4 is carried over as "4".
    if (auto* i = std::get_if<std::int64_t>(&order)) order = std::to_string(*i);
    // Mappings that fit none of the three cases give no owner. That includes rules "added" to a
    // special profile, which drop out unless another mapping owns them.
    if (!hasProfile && isNull(scene)) {
      own(*ruleId, SqlValue(), order);
    } else if (hasProfile && textOr(scene) == "added" &&
               std::find(special.begin(), special.end(), pid) == special.end()) {
      own(*ruleId, pid, order);
    } else if (hasProfile && textOr(scene) == "disabled") {
      addDisabled(pid, *ruleId);
    }
  }
  // The special profiles have just become standard ones, so each shared rule is switched off for
  // them one by one.
  for (auto rule : ownerOrder) {
    if (!isNull(owners[rule].profile)) continue;
    for (auto s : special) addDisabled(s, rule);
  }
  // The mappings and rules were read above; rows of proxy_dialers and proxy_groups are discarded
  // here.
  for (const char* t : {"profile_rule_mapping", "rules", "proxy_dialers", "proxy_groups"}) {
    c.script(std::string("DROP TABLE IF EXISTS ") + quoteId(t));
  }
  for (const TableDef* t : {&tables::rules(), &tables::disabledRules(), &tables::proxyGroups(), &tables::proxyDialers()}) {
    c.script(t->createSql());
  }
  // Dropping the tables removed their indexes as well.
  c.script(indexes::kRuleTarget);
  c.script(indexes::kRulesProfileOrder);
  c.script(indexes::kProxyGroupsProfileOrder);
  // Rules nobody owns are not carried over, and a disabled pair is written just for a rule that
  // was. If rule 9 has only a "disabled" mapping, neither the rule nor the pair survives.
  std::set<std::int64_t> inserted;
  for (const auto& r : oldRules) {
    const auto id = std::get<std::int64_t>(r.at("id"));
    auto o = owners.find(id);
    if (o == owners.end()) continue;
    inserted.insert(id);
    c.execute(
        "INSERT INTO rules (id, profile_id, rule_action, content, rule_target, rule_provider, sub_rule, no_resolve, src, "
        "\"order\") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        {id, o->second.profile, r.at("rule_action"), r.at("content"), r.at("rule_target"), r.at("rule_provider"),
         r.at("sub_rule"), r.at("no_resolve"), r.at("src"), o->second.order});
  }
  for (const auto& [p, r] : disabled) {
    if (!inserted.count(r)) continue;
    c.execute("INSERT INTO disabled_rules (profile_id, rule_id) VALUES (?, ?)", {p, r});
  }
}

// Gathers the separate option columns of each group into one JSON object. A missing table, or one
// that step 17 has already created with "definition", is left alone.
void moveGroupOptionsToDefinition(Connection& c) {
  const auto cols = columnsOf(c, "proxy_groups");
  if (cols.empty() || cols.count("definition")) return;
  // Read in full before the rebuild, which drops the option columns.
  const auto old = c.query("SELECT * FROM proxy_groups");
  rebuildTable(c, tables::proxyGroups(), {"definition"}, {});
  static const std::vector<std::pair<const char*, const char*>> values = {
      {"url", "url"},
      {"interval", "interval"},
      {"timeout", "timeout"},
      {"max_failed_times", "max-failed-times"},
      {"filter", "filter"},
      {"exclude_filter", "exclude-filter"},
      {"exclude_type", "exclude-type"},
      {"expected_status", "expected-status"},
      {"tolerance", "tolerance"},
      {"strategy", "strategy"},
      {"hash_key", "hash-key"},
      {"default_selected", "default-selected"},
      {"empty_fallback", "empty-fallback"},
      {"icon", "icon"}};
  static const std::vector<std::pair<const char*, const char*>> flags = {
      {"lazy", "lazy"},
      {"disable_u_d_p", "disable-udp"},
      {"include_all", "include-all"},
      {"include_all_proxies", "include-all-proxies"},
      {"include_all_providers", "include-all-providers"},
      {"hidden", "hidden"}};
  for (const auto& row : old) {
    Json def = Json::object();
    // Numbers and texts keep their stored type and NULL leaves the key out. With interval 300, url
    // NULL and lazy 1, the object holds interval 300 and lazy true, and no url.
    for (const auto& [column, key] : values) {
      if (!row.has(column)) continue;
      const SqlValue& v = row.at(column);
      if (auto* i = std::get_if<std::int64_t>(&v)) {
        def[key] = *i;
      } else if (auto* d = std::get_if<double>(&v)) {
        def[key] = *d;
      } else if (auto* s = std::get_if<std::string>(&v)) {
        def[key] = *s;
      }
    }
    // Stored as integers but written as JSON booleans.
    for (const auto& [column, key] : flags) {
      if (!row.has(column)) continue;
      if (auto* i = std::get_if<std::int64_t>(&row.at(column))) def[key] = *i != 0;
    }
    // A group without any option keeps the default that the rebuild gave it.
    if (def.empty()) continue;
    c.execute("UPDATE proxy_groups SET definition = ? WHERE id = ?", {def.dump(), row.at("id")});
  }
}

}  // namespace

// Steps must stay in ascending order, as later ones build on the columns and tables of earlier
// ones. They use the current table definitions, so a step may find its work already done.
void upgradeSchema(Connection& c, std::int64_t from, const std::function<void(int, Connection&)>& afterStep) {
  auto step = [&](int n, const std::function<void()>& work) {
    // With `from` at 17, the steps 18 to 23 run; gaps in the numbering have no work.
    if (from >= n) return;
    work();
    if (afterStep) afterStep(n, c);
  };
  using namespace tables;
  step(2, [&] {
    c.script(iconRecords().createSql());
    migrateV1Rules(c);
  });
  step(3, [&] { addColumnIfMissing(c, profiles(), "match_target"); });
  step(4, [&] { addColumnIfMissing(c, scripts(), "url"); });
  step(5, [&] { addColumnIfMissing(c, scripts(), "order"); });
  step(6, [&] { createTableIfMissing(c, dirarProviders()); });
  step(8, [&] { rebuildTable(c, dirarProviders(), {}, {}); });
  step(10, [&] { createTableIfMissing(c, customProxies()); });
  // The rename comes first: otherwise migrateToCustomProfiles would treat extend_type as a missing
  // column, fill in its default and lose the stored choice.
  step(17, [&] {
    renameColumnIfPresent(c);
    dropProfileCustomProxies(c);
    migrateToCustomProfiles(c);
    createTableIfMissing(c, iconSets());
    addColumnIfMissing(c, iconSets(), "last_update_time");
    addColumnIfMissing(c, profiles(), "overrides");
  });
  step(18, [&] { moveGroupOptionsToDefinition(c); });
  step(19, [&] { addColumnIfMissing(c, profiles(), "age_secret_key"); });
  step(20, [&] { addColumnIfMissing(c, customProxies(), "empty_options"); });
  step(21, [&] { createTableIfMissing(c, ipQualities()); });
  step(22, [&] { createTableIfMissing(c, mitmModules()); });
  // Brings a table made at version 22 to the current definition, with no column to add.
  step(23, [&] { rebuildTable(c, mitmModules(), {}, {}); });
}

}  // namespace quorvex::db
