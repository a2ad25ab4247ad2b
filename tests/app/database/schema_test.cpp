/*
 * Checks the schema of a new database file and the SQL built from the table definitions. Most
 * tests open the file through the fixture and compare what SQLite reports: its catalogue, the
 * version and row counts after writes. Parents are stored before children throughout, because the
 * foreign keys are enforced and their cascades are part of what is tested. The last test needs no
 * file and compares generated text and validation errors.
 */
#include "db_fixture.h"

#include <set>

namespace quorvex::db::testing {
namespace {

using SchemaTest = DbTest;

TEST_F(SchemaTest, FreshFileHasEveryTableAndIndexAtVersion23) {
  EXPECT_EQ(waitFor(db().userVersion()), 23);
  std::set<std::string> tables;
  std::set<std::string> indexes;
  // The filter leaves out SQLite's own objects, such as its automatic indexes. Whatever is not a
  // table lands in the second set, so an unexpected trigger or view would fail the comparison too.
  for (const auto& r : sql("SELECT type, name FROM sqlite_master WHERE name NOT LIKE 'sqlite_%'")) {
    (std::get<std::string>(r.at(0)) == "table" ? tables : indexes).insert(std::get<std::string>(r.at(1)));
  }
  EXPECT_EQ(tables, (std::set<std::string>{"profiles", "scripts", "rules", "disabled_rules", "proxy_groups",
                                           "icon_records", "icon_sets", "dirar_providers", "custom_proxies",
                                           "proxy_dialers", "ip_qualities", "mitm_modules"}));
  EXPECT_EQ(indexes, (std::set<std::string>{"idx_rule_target", "idx_rules_profile_order",
                                            "idx_proxy_groups_profile_order", "last_accessed_url"}));
  // SQLite keeps this setting per connection and normally starts with it off. Without it the ON
  // DELETE CASCADE clauses would do nothing.
  EXPECT_EQ(scalar("PRAGMA foreign_keys"), 1);
  const auto mitm = std::get<std::string>(sql("SELECT sql FROM sqlite_master WHERE name = 'mitm_modules'").at(0).at(0));
  EXPECT_NE(mitm.find("\"description\" TEXT NOT NULL DEFAULT ''"), std::string::npos);
  EXPECT_NE(mitm.find("\"enabled\" INTEGER NOT NULL DEFAULT 1 CHECK (\"enabled\" IN (0, 1))"), std::string::npos);
}

TEST_F(SchemaTest, CurrentFileOpensWithoutSchemaWorkAndNewerVersionIsSetTo23) {
  // Makes sure the file exists with its schema before the version is raised by hand.
  waitFor(db().userVersion());
  waitFor(db().handle().execute("PRAGMA user_version = 30"));
  reopen();
  EXPECT_EQ(waitFor(db().userVersion()), 23);
  // The file already stands at 23 after the previous open, so the step callback must not run at
  // all on this one.
  int steps = 0;
  reopen(DatabaseOptions{false, [&](int, Connection&) { ++steps; }});
  EXPECT_EQ(waitFor(db().userVersion()), 23);
  EXPECT_EQ(steps, 0);
}

// An upsert must update in place: a REPLACE would delete the parent row and
// the cascade would take its children with it.
TEST_F(SchemaTest, UpsertOfAParentKeepsItsChildren) {
  auto& d = db();
  waitFor(d.profilesDao().put(profile(1)));
  waitFor(d.customProxiesDao().put(customProxy(5, "A")));
  waitFor(d.rulesDao().putRule(rule(10, 1)));
  waitFor(d.rulesDao().putDisabled(1, 10));
  waitFor(d.batch([&](Batch& b) { d.proxyGroupsDao().setProfileGroupsWithBatch(1, b, {group(20, 1, "G")}); }));
  waitFor(d.proxyDialersDao().set(1, 5, std::string("G")));

  auto p = profile(1);
  p.label = "renamed";
  waitFor(d.profilesDao().put(p));
  auto rulesAfterProfile = scalar("SELECT COUNT(*) FROM rules") + scalar("SELECT COUNT(*) FROM disabled_rules") +
                           scalar("SELECT COUNT(*) FROM proxy_groups") + scalar("SELECT COUNT(*) FROM proxy_dialers");
  // One row in each of the four child tables: 1 + 1 + 1 + 1. A single lost child makes the sum 3.
  EXPECT_EQ(rulesAfterProfile, 4);

  // A rule is a parent as well: disabled_rules refers to it, so rewriting its target must not
  // remove that row.
  auto r = rule(10, 1, "Other");
  waitFor(d.rulesDao().putRule(r));
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM disabled_rules"), 1);

  auto cp = customProxy(5, "A2");
  waitFor(d.customProxiesDao().put(cp));
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM proxy_dialers"), 1);
}

TEST_F(SchemaTest, DeleteProfileCascadesAndUnknownIdDeletesNothing) {
  auto& d = db();
  waitFor(d.profilesDao().put(profile(1)));
  waitFor(d.profilesDao().put(profile(2)));
  waitFor(d.customProxiesDao().put(customProxy(5, "A")));
  waitFor(d.rulesDao().putRule(rule(10, 1)));
  waitFor(d.rulesDao().putRule(rule(11, std::nullopt)));
  // Ties profile 1 to the global rule. When the profile goes this row has to go too, although rule
  // 11 itself stays.
  waitFor(d.rulesDao().putDisabled(1, 11));
  waitFor(d.proxyDialersDao().set(1, 5, std::string("X")));
  waitFor(d.batch([&](Batch& b) { d.proxyGroupsDao().setProfileGroupsWithBatch(1, b, {group(20, 1, "G")}); }));
  // An unknown id is no error; the returned number of deleted profiles is simply 0.
  EXPECT_EQ(waitFor(d.deleteProfile(42)), 0);
  EXPECT_EQ(waitFor(d.deleteProfile(1)), 1);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM rules"), 1);  // the global rule stays
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM disabled_rules"), 0);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM proxy_groups"), 0);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM proxy_dialers"), 0);
}

TEST(SchemaSql, ColumnsBecomeTheirDefinitions) {
  EXPECT_EQ(tables::profiles().column("auto_update")->sql(), "\"auto_update\" INTEGER NOT NULL CHECK (\"auto_update\" IN (0, 1))");
  // The column may be null because a global rule has no profile, and a null reference is exempt
  // from the cascade.
  EXPECT_EQ(tables::rules().column("profile_id")->sql(), "\"profile_id\" INTEGER NULL REFERENCES profiles (id) ON DELETE CASCADE");
  EXPECT_EQ(tables::scripts().createSql(),
            "CREATE TABLE IF NOT EXISTS \"scripts\" (\"id\" INTEGER NOT NULL, \"label\" TEXT NOT NULL, \"last_update_time\" "
            "INTEGER NOT NULL, \"url\" TEXT NULL, \"order\" INTEGER NULL, PRIMARY KEY (\"id\"));");
  Companion c;
  c.set("id", std::int64_t{1}).set("label", std::string("x"));
  // Only the columns set in the companion appear. The key decides the conflict and is left out of
  // the update, so an existing row keeps its time, url and order.
  EXPECT_EQ(upsertSql(tables::scripts(), c),
            "INSERT INTO \"scripts\" (\"id\", \"label\") VALUES (?, ?) ON CONFLICT(\"id\") DO UPDATE SET \"label\" = "
            "excluded.\"label\"");
  EXPECT_THROW(validateIntegrity(tables::scripts(), c, true), std::invalid_argument);  // last_update_time missing
  Companion bad;
  // With false the missing columns are accepted, so the failure here comes from the value alone: 2
  // is neither 0 nor 1.
  bad.set("enabled", std::int64_t{2});
  EXPECT_THROW(validateIntegrity(tables::mitmModules(), bad, false), std::invalid_argument);
}

}  // namespace
}  // namespace quorvex::db::testing
