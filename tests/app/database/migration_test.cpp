// Files of every older schema version are built here from SQL, in the
// layouts those versions wrote, then opened at the current version.
#include "app/database/migrations.h"
#include "db_fixture.h"

#include <fstream>
#include <iterator>
#include <map>
#include <set>

namespace quorvex::db::testing {
namespace {

void exec(sqlite3* db, const std::string& sql) {
  char* err = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
    std::string msg = err ? err : "?";
    sqlite3_free(err);
    throw std::runtime_error(msg + " in " + sql);
  }
}

struct Layout {
  bool withMapping = true;
};

// The schema and some rows as version `v` of the app wrote them.
void buildVersion(const std::string& path, int v, Layout layout = {}) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  std::string profiles = "CREATE TABLE profiles (id INTEGER NOT NULL, ";
  if (v >= 17) profiles += "type TEXT NOT NULL, ";
  profiles += "label TEXT NOT NULL, current_group_name TEXT NULL, url TEXT NOT NULL, ";
  if (v >= 19) profiles += "age_secret_key TEXT NULL, ";
  profiles += "last_update_date INTEGER NULL, ";
  profiles += v >= 17 ? "extend_type TEXT NOT NULL, " : "overwrite_type TEXT NOT NULL, ";
  profiles += "script_id INTEGER NULL, ";
  if (v >= 3) profiles += "match_target TEXT NULL, ";
  profiles +=
      "auto_update_duration_millis INTEGER NOT NULL, subscription_info TEXT NULL, auto_update INTEGER NOT NULL, "
      "selected_map TEXT NOT NULL, unfold_set TEXT NOT NULL, \"order\" INTEGER NULL";
  if (v >= 17) profiles += ", overrides TEXT NULL";
  profiles += ", PRIMARY KEY (id))";
  exec(db, profiles);
  const std::string ext = v >= 17 ? "extend_type" : "overwrite_type";
  const std::string typeCol = v >= 17 ? "type, " : "";
  auto typeVal = [&](const char* t) { return v >= 17 ? std::string("'") + t + "', " : std::string(); };
  exec(db, "INSERT INTO profiles (id, " + typeCol + "label, url, " + ext +
               ", auto_update_duration_millis, auto_update, selected_map, unfold_set) VALUES (1, " + typeVal("url") +
               "'sub', 'http://sub', 'standard', 1000, 1, '{\"G\":\"A\"}', '[]')");
  exec(db, "INSERT INTO profiles (id, " + typeCol + "label, url, " + ext +
               ", auto_update_duration_millis, auto_update, selected_map, unfold_set) VALUES (2, " + typeVal("url") +
               "'special', 'http://sp', " + (v >= 17 ? "'standard'" : "'override'") + ", 1000, 0, '{}', '[]')");
  exec(db, "INSERT INTO profiles (id, " + typeCol + "label, url, " + ext +
               ", auto_update_duration_millis, auto_update, selected_map, unfold_set) VALUES (3, " + typeVal("file") +
               "'local', '', 'script', 1000, 0, '{}', '[]')");

  std::string scripts = "CREATE TABLE scripts (id INTEGER NOT NULL, label TEXT NOT NULL, last_update_time INTEGER NOT NULL";
  if (v >= 4) scripts += ", url TEXT NULL";
  if (v >= 5) scripts += ", \"order\" INTEGER NULL";
  exec(db, scripts + ", PRIMARY KEY (id))");
  exec(db, "INSERT INTO scripts (id, label, last_update_time) VALUES (50, 'script', 100)");

  if (v == 1) {
    exec(db, "CREATE TABLE rules (id INTEGER NOT NULL, value TEXT NOT NULL, PRIMARY KEY (id))");
    exec(db, "INSERT INTO rules VALUES (100, 'DOMAIN-SUFFIX,a.com,Proxy'), (101, 'IP-CIDR,1.0.0.0/8,DIRECT,no-resolve'), "
             "(102, 'WHATEVER,x,y'), (103, 'MATCH,DIRECT')");
  } else if (v < 17) {
    exec(db, "CREATE TABLE rules (id INTEGER NOT NULL, rule_action TEXT NOT NULL DEFAULT '', content TEXT, rule_target "
             "TEXT, rule_provider TEXT, sub_rule TEXT, no_resolve INTEGER NOT NULL DEFAULT 0, src INTEGER NOT NULL "
             "DEFAULT 0, PRIMARY KEY (id))");
    exec(db, "INSERT INTO rules (id, rule_action, content, rule_target) VALUES (100, 'DOMAIN_SUFFIX', 'a.com', 'Proxy'), "
             "(101, 'IP_CIDR', '1.0.0.0/8', 'DIRECT'), (102, 'DOMAIN', 'x', 'y'), (103, 'MATCH', NULL, 'DIRECT')");
  } else {
    exec(db, tables::rules().createSql());
    exec(db, tables::disabledRules().createSql());
    exec(db, "INSERT INTO rules (id, profile_id, rule_action, content, rule_target, \"order\") VALUES (100, NULL, "
             "'DOMAIN_SUFFIX', 'a.com', 'Proxy', 'a0'), (101, 1, 'IP_CIDR', '1.0.0.0/8', 'DIRECT', 'a0')");
    exec(db, "INSERT INTO disabled_rules VALUES (1, 100), (2, 100)");
    exec(db, indexes::kRuleTarget);
    exec(db, indexes::kRulesProfileOrder);
  }
  if (v < 17 && layout.withMapping) {
    exec(db, std::string("CREATE TABLE profile_rule_mapping (id TEXT NOT NULL, profile_id INTEGER NULL, rule_id INTEGER "
                         "NOT NULL, scene TEXT NULL, \"order\" ") +
                 (v == 1 ? "INTEGER" : "TEXT") + " NULL, PRIMARY KEY (id))");
    if (v == 1) {
      exec(db, "INSERT INTO profile_rule_mapping VALUES ('m1', NULL, 100, NULL, 2), ('m2', 1, 101, 'added', 1), "
               "('m3', 2, 102, 'added', 1), ('m4', 1, 100, 'disabled', 1)");
    } else {
      exec(db, "INSERT INTO profile_rule_mapping VALUES ('m1', NULL, 100, NULL, 'a0'), ('m2', 1, 101, 'added', 'a0'), "
               "('m3', 2, 102, 'added', 'a1'), ('m4', 1, 100, 'disabled', 'a0')");
    }
  }
  if (v >= 2) exec(db, tables::iconRecords().createSql());
  if (v >= 6) {
    exec(db, tables::dirarProviders().createSql());
    exec(db, "INSERT INTO dirar_providers (id, kind, label, url) VALUES (60, 'rule', 'rs', 'http://rs')");
  }
  if (v >= 10 && v < 17) {
    exec(db, "CREATE TABLE custom_proxies (id INTEGER NOT NULL, profile_id INTEGER NULL, definition TEXT NOT NULL, "
             "\"order\" TEXT NULL, PRIMARY KEY (id))");
    exec(db, "CREATE INDEX idx_custom_proxies_profile_order ON custom_proxies (profile_id, \"order\")");
    exec(db, "INSERT INTO custom_proxies VALUES (300, NULL, '{\"name\":\"A\"}', 'a0'), (301, 1, '{\"name\":\"B\"}', 'a0')");
  } else if (v >= 17) {
    std::string cp = "CREATE TABLE custom_proxies (id INTEGER NOT NULL, definition TEXT NOT NULL, \"order\" TEXT NULL";
    if (v >= 20) cp += ", empty_options TEXT NULL";
    exec(db, cp + ", PRIMARY KEY (id))");
    exec(db, "INSERT INTO custom_proxies (id, definition, \"order\") VALUES (300, '{\"name\":\"A\"}', 'a0')");
  }
  if (v >= 10) {
    if (v < 18) {
      exec(db, "CREATE TABLE proxy_groups (id INTEGER NOT NULL, profile_id INTEGER NOT NULL REFERENCES profiles (id) ON "
               "DELETE CASCADE, name TEXT NOT NULL, type TEXT NOT NULL, proxies TEXT NULL, use TEXT NULL, url TEXT NULL, "
               "interval INTEGER NULL, timeout INTEGER NULL, lazy INTEGER NULL, disable_u_d_p INTEGER NULL, hidden "
               "INTEGER NULL, icon TEXT NULL, \"order\" TEXT NULL, PRIMARY KEY (id))");
      exec(db, "INSERT INTO proxy_groups (id, profile_id, name, type, interval, lazy, \"order\") VALUES (200, 1, 'G', "
               "'url-test', 300, 0, 'a0')");
      exec(db, "INSERT INTO proxy_groups (id, profile_id, name, type, \"order\") VALUES (201, 1, 'H', 'select', 'a1')");
    } else {
      exec(db, tables::proxyGroups().createSql());
      exec(db, "INSERT INTO proxy_groups (id, profile_id, name, type, definition) VALUES (200, 1, 'G', 'url-test', "
               "'{\"interval\":300,\"lazy\":false}'), (201, 1, 'H', 'select', '{}')");
    }
    exec(db, tables::proxyDialers().createSql());
  }
  if (v >= 17) exec(db, tables::iconSets().createSql());
  if (v >= 21) {
    exec(db, tables::ipQualities().createSql());
    exec(db, "INSERT INTO ip_qualities VALUES ('1.1.1.1', '{\"score\":1}', 5)");
  }
  if (v >= 22) {
    exec(db, "CREATE TABLE mitm_modules (id INTEGER NOT NULL, name TEXT NOT NULL, description TEXT NOT NULL DEFAULT \"\", "
             "url TEXT NULL, enabled INTEGER NOT NULL DEFAULT 1, \"order\" INTEGER NULL, arguments TEXT NOT NULL DEFAULT "
             "'{}', resources TEXT NOT NULL DEFAULT '{}', system TEXT NULL, scripts INTEGER NOT NULL DEFAULT 0, "
             "last_update_time INTEGER NOT NULL, PRIMARY KEY (id))");
    exec(db, "INSERT INTO mitm_modules (id, name, last_update_time) VALUES (70, 'mod', 9)");
  }
  exec(db, "PRAGMA user_version = " + std::to_string(v));
  sqlite3_close(db);
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class MigrationTest : public DbTest {
 protected:
  std::map<std::string, std::set<std::string>> columnsByTable() {
    std::map<std::string, std::set<std::string>> out;
    for (const auto& t : sql("SELECT name FROM sqlite_master WHERE type = 'table'")) {
      const auto name = std::get<std::string>(t.at(0));
      for (const auto& c : sql("PRAGMA table_info(" + quoteId(name) + ")")) out[name].insert(std::get<std::string>(c.at("name")));
    }
    return out;
  }
};

TEST_F(MigrationTest, EveryOlderVersionOpensAtCurrentWithItsRows) {
  std::map<std::string, std::set<std::string>> fresh;
  {
    Database current(path("fresh.sqlite"));
    for (const auto& t : waitFor(current.handle().query("SELECT name FROM sqlite_master WHERE type = 'table'"))) {
      const auto name = std::get<std::string>(t.at(0));
      for (const auto& c : waitFor(current.handle().query("PRAGMA table_info(" + quoteId(name) + ")"))) {
        fresh[name].insert(std::get<std::string>(c.at("name")));
      }
    }
  }
  for (int v = 1; v <= 22; ++v) {
    SCOPED_TRACE("version " + std::to_string(v));
    db_.reset();
    std::filesystem::remove(path());
    buildVersion(path(), v);
    ASSERT_EQ(waitFor(db().userVersion()), 23);
    EXPECT_EQ(scalar("PRAGMA foreign_keys"), 1);
    auto cols = columnsByTable();
    for (const auto& [table, names] : fresh) {
      if (cols.count(table)) {
        EXPECT_EQ(cols[table], names) << table;
      }
    }
    EXPECT_FALSE(cols.count("profile_rule_mapping"));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM sqlite_master WHERE name = 'idx_rules_profile_order'"), 1);

    const auto profiles = waitFor(db().profilesDao().queryRows().get());
    ASSERT_EQ(idsOf(profiles), (std::vector<std::int64_t>{1, 2, 3}));
    EXPECT_EQ(profiles[1].extendType, "standard");
    EXPECT_EQ(profiles[2].type, "file");
    EXPECT_EQ(profiles[0].type, "url");
    EXPECT_EQ(*profiles[0].selectedMap.find("G"), "A");
    EXPECT_EQ(waitFor(db().scriptsDao().ids()), std::vector<std::int64_t>{50});

    const auto global = waitFor(db().rulesDao().queryGlobalRuleRows().get());
    ASSERT_EQ(idsOf(global), std::vector<std::int64_t>{100});
    EXPECT_EQ(global[0].ruleAction, "DOMAIN_SUFFIX");
    EXPECT_EQ(global[0].ruleTarget, "Proxy");
    EXPECT_EQ(idsOf(waitFor(db().rulesDao().queryProfileRules(1).get())), std::vector<std::int64_t>{101});
    EXPECT_TRUE(waitFor(db().rulesDao().queryProfileRules(2).get()).empty());
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM rules"), 2);
    EXPECT_EQ(waitFor(db().rulesDao().queryDisabledRuleIds(1).get()), std::vector<std::int64_t>{100});
    EXPECT_EQ(waitFor(db().rulesDao().queryDisabledRuleIds(2).get()), std::vector<std::int64_t>{100});
    if (v == 1) {
      EXPECT_TRUE(waitFor(db().rulesDao().queryProfileRules(1).get())[0].noResolve);
    }
    if (v >= 10) {
      EXPECT_EQ(idsOf(waitFor(db().customProxiesDao().query().get())), std::vector<std::int64_t>{300});
    }
    if (v >= 6) {
      EXPECT_EQ(idsOf(waitFor(db().dirarProvidersDao().query().get())), std::vector<std::int64_t>{60});
    }
    if (v >= 17) {
      const auto groups = waitFor(db().proxyGroupsDao().queryRows(1).get());
      ASSERT_EQ(groups.size(), 2u);
      EXPECT_EQ(groups[0].definition, R"({"interval":300,"lazy":false})");
      EXPECT_EQ(groups[1].definition, "{}");
    } else if (v >= 10) {
      EXPECT_TRUE(waitFor(db().proxyGroupsDao().query(1).get()).empty());  // not carried over by step 17
    }
    if (v >= 21) {
      EXPECT_TRUE(sql("SELECT 1 FROM ip_qualities").size() == 1);
    }
    if (v >= 22) {
      const auto mods = waitFor(db().mitmModulesDao().query().get());
      ASSERT_EQ(mods.size(), 1u);
      EXPECT_EQ(mods[0].description, "");
      const auto ddl = std::get<std::string>(sql("SELECT sql FROM sqlite_master WHERE name = 'mitm_modules'").at(0).at(0));
      EXPECT_NE(ddl.find("DEFAULT ''"), std::string::npos);
    }
  }
}

TEST_F(MigrationTest, VersionOneWithoutMappingTableOpens) {
  buildVersion(path(), 1, Layout{false});
  EXPECT_EQ(waitFor(db().userVersion()), 23);
  EXPECT_EQ(waitFor(db().profilesDao().ids()).size(), 3u);
}

TEST_F(MigrationTest, FailingStepLeavesTheFileByteIdenticalAndIsTriedAgain) {
  buildVersion(path(), 16);
  const std::string before = readFile(path());
  DatabaseOptions failing;
  failing.afterStep = [](int step, Connection&) {
    if (step == 18) throw std::runtime_error("step 18 broke");
  };
  reopen(failing);
  EXPECT_THROW(waitFor(db().userVersion()), std::runtime_error);
  db_.reset();
  EXPECT_EQ(readFile(path()), before);
  reopen();
  EXPECT_EQ(waitFor(db().userVersion()), 23);
}

TEST_F(MigrationTest, StepsAboveTheStoredVersionOnly) {
  buildVersion(path(), 22);
  std::vector<int> steps;
  reopen(DatabaseOptions{false, [&](int step, Connection&) { steps.push_back(step); }});
  EXPECT_EQ(waitFor(db().userVersion()), 23);
  EXPECT_EQ(steps, std::vector<int>{23});
}

// Version-1 rule lines go through the model's rule reader: commas inside a
// payload stay in it, a line without a known action becomes a DOMAIN rule.
TEST_F(MigrationTest, VersionOneRuleLinesAreReadAsRules) {
  buildVersion(path(), 1);
  struct Case {
    std::int64_t id;
    std::string line;
    RuleAction action;
    std::optional<std::string> content, target, provider, subRule;
    bool noResolve = false, src = false;
  };
  const std::vector<Case> cases = {
      {110, "WHATEVER,x,y", RuleAction::DOMAIN, "x", "y", {}, {}},
      {111, "AND,((DOMAIN,a),(NETWORK,udp)),Proxy", RuleAction::AND, "((DOMAIN,a),(NETWORK,udp))", "Proxy", {}, {}},
      {112, "RULE-SET,ads,REJECT", RuleAction::RULE_SET, {}, "REJECT", "ads", {}},
      {113, "SUB-RULE,(NETWORK,tcp),sub1", RuleAction::SUB_RULE, "(NETWORK,tcp)", {}, {}, "sub1"},
      {114, " geoip , CN , DIRECT , no-resolve , src", RuleAction::GEOIP, "CN", "DIRECT", {}, {}, true, true},
      {115, "DOMAIN-REGEX,^a{1,3}\\.com$,Proxy", RuleAction::DOMAIN_REGEX, "^a{1,3}\\.com$", "Proxy", {}, {}},
      {116, "", RuleAction::DOMAIN, {}, "DIRECT", {}, {}},
  };
  {
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(path().c_str(), &raw), SQLITE_OK);
    for (const auto& c : cases) {
      sqlite3_stmt* st = nullptr;
      ASSERT_EQ(sqlite3_prepare_v2(raw, "INSERT INTO rules VALUES (?, ?)", -1, &st, nullptr), SQLITE_OK);
      sqlite3_bind_int64(st, 1, c.id);
      sqlite3_bind_text(st, 2, c.line.c_str(), -1, SQLITE_TRANSIENT);
      ASSERT_EQ(sqlite3_step(st), SQLITE_DONE);
      sqlite3_finalize(st);
      exec(raw, "INSERT INTO profile_rule_mapping VALUES ('g" + std::to_string(c.id) + "', NULL, " + std::to_string(c.id) +
                    ", NULL, " + std::to_string(c.id) + ")");
    }
    sqlite3_close(raw);
  }
  std::map<std::int64_t, Rule> byId;
  for (const auto& r : waitFor(db().rulesDao().queryGlobalRules().get())) byId.emplace(r.id, r);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    ASSERT_TRUE(byId.count(c.id));
    const Rule& r = byId.at(c.id);
    EXPECT_EQ(r.ruleAction, c.action);
    EXPECT_EQ(r.content, c.content);
    EXPECT_EQ(r.ruleTarget, c.target);
    EXPECT_EQ(r.ruleProvider, c.provider);
    EXPECT_EQ(r.subRule, c.subRule);
    EXPECT_EQ(r.noResolve, c.noResolve);
    EXPECT_EQ(r.src, c.src);
  }
}

}  // namespace
}  // namespace quorvex::db::testing
