/*
 * Checks the operations that touch many tables at once: restoring lists of records, by merging or
 * by replacing, and renaming a proxy, group, rule provider or use entry wherever it is named. The
 * restore tests start from the rows of seed() and compare counts and ids afterwards. Most rename
 * tests store rows, run the rename and read the tables back, with extra rows that must keep the
 * old name. What a profile's own record holds, such as its picks, is changed separately by
 * applying a ProxyRename to it.
 */
#include "db_fixture.h"

namespace quorvex::db::testing {
namespace {

using RenameTest = DbTest;

class RestoreFixture : public DbTest {
 protected:
  // Parents are written before their children, since foreign keys are enforced. The result is one
  // row in each table used here except rules, which holds two: rule 10 of profile 1 and the global
  // rule 11. The counts expected by the tests rest on these numbers.
  void seed() {
    auto& d = db();
    waitFor(d.profilesDao().put(profile(1, 5)));
    waitFor(d.customProxiesDao().put(customProxy(5, "A")));
    waitFor(d.rulesDao().putRule(rule(10, 1)));
    waitFor(d.rulesDao().putRule(rule(11, std::nullopt)));
    // Profile 1 switches off the global rule, so this row depends on both a profile and a rule.
    waitFor(d.rulesDao().putDisabled(1, 11));
    waitFor(d.batch([&](Batch& b) { d.proxyGroupsDao().setProfileGroupsWithBatch(1, b, {group(20, 1, "G")}); }));
    waitFor(d.proxyDialersDao().set(1, 5, std::string("G")));
    waitFor(d.scriptsDao().put(RawScript{1, "s", DbTime{}, std::nullopt, std::nullopt}));
  }
  // Builds the record without touching the database, so it can pair ids that exist nowhere. The
  // orphan test needs that.
  static DisabledRule disabled(std::int64_t profileId, std::int64_t ruleId) {
    DisabledRule d;
    d.profileId = profileId;
    d.ruleId = ruleId;
    return d;
  }
  static ProxyDialer dialer(std::int64_t profileId, std::int64_t proxyId, std::string target) {
    ProxyDialer d;
    d.profileId = profileId;
    d.proxyId = proxyId;
    d.target = std::move(target);
    return d;
  }
  // SQL cannot bind a table name as a parameter, so it is joined into the text; callers pass
  // literals.
  std::int64_t count(const char* table) { return scalar(std::string("SELECT COUNT(*) FROM ") + table); }
};

TEST_F(RestoreFixture, EmptyListsChangeNothingEvenWhenReplacing) {
  seed();
  // A restore with nothing in it is no request to wipe the data, even with replacing switched on.
  // As soon as one list has an entry, the empty ones do clear their tables, as the test with a
  // single script shows.
  waitFor(db().restore(RestoreLists{}, true));
  EXPECT_EQ(count("profiles"), 1);
  EXPECT_EQ(count("rules"), 2);
}

TEST_F(RestoreFixture, MergeUpdatesInPlaceKeepsChildrenAndPurgesOrphans) {
  seed();
  RestoreRecords lists;
  auto p = profile(1, 4);
  p.label = "merged";
  // Profile 1 is matched by id and updated where it stands, so its rule, group and dialer survive.
  // Its order drops to 4 and profile 2 has 9, hence the merged one is read first.
  lists.profiles = {toProfile(p), toProfile(profile(2, 9))};
  lists.rules = {toRule(rule(30, 77))};  // its profile exists nowhere
  // Both parents of this pair are missing in the end: profile 77 was never there and rule 30 is
  // purged with it.
  lists.disabledRules = {disabled(77, 30)};
  // Here the profile does exist, as profile 2 comes with the same lists. One missing parent is
  // enough to drop the row, which leaves the seeded dialer alone in the table.
  lists.proxyDialers = {dialer(2, 99, "X")};  // its proxy exists nowhere
  waitFor(db().restore(lists));
  const auto rows = waitFor(db().profilesDao().query().get());
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].label, "merged");
  EXPECT_EQ(rows[1].order, 9);
  EXPECT_EQ(count("rules"), 2);  // the orphan went, the stored ones stayed
  EXPECT_EQ(count("disabled_rules"), 1);
  EXPECT_EQ(count("proxy_groups"), 1);
  EXPECT_EQ(count("proxy_dialers"), 1);
}

TEST_F(RestoreFixture, ReplaceWithNoProfilesClearsTheirDataAndReplacesScripts) {
  seed();
  RestoreRecords lists;
  // The one script makes this a real replacement; every other list stays empty.
  lists.scripts = {toScript(RawScript{2, "new", DbTime{}, std::nullopt, 3})};
  waitFor(db().restore(lists, true));
  EXPECT_EQ(count("profiles"), 0);
  EXPECT_EQ(count("rules"), 0);  // the global rule is replaced by the empty list too
  EXPECT_EQ(count("proxy_groups"), 0);
  EXPECT_EQ(waitFor(db().scriptsDao().ids()), std::vector<std::int64_t>{2});
}

TEST_F(RestoreFixture, FailingRestoreLeavesEveryTableUnchanged) {
  seed();
  RestoreRecords lists;
  lists.scripts = {toScript(RawScript{3, "x", DbTime{}, std::nullopt, std::nullopt})};
  MitmModule bad;
  bad.id = 1;
  bad.name = "m";
  lists.mitmModules = {bad, bad};
  lists.customProxies = {toCustomProxy(customProxy(8, "B"))};
  // A NOT NULL column written as NULL fails the batch after the deletes ran.
  sql("CREATE TRIGGER fail_mitm BEFORE INSERT ON mitm_modules BEGIN SELECT RAISE(ABORT, 'disk full'); END");
  // The trigger aborts the insert into mitm_modules. SQLite's ABORT undoes just the failing
  // statement, so the earlier deletes and inserts come back because the whole restore is one
  // transaction.
  EXPECT_THROW(waitFor(db().restore(lists, true)), SqlError);
  EXPECT_EQ(count("profiles"), 1);
  EXPECT_EQ(count("rules"), 2);
  EXPECT_EQ(count("custom_proxies"), 1);
  // The ids are compared because a count would not tell the difference: there is one script before
  // and there would be one after a completed replacement.
  EXPECT_EQ(waitFor(db().scriptsDao().ids()), std::vector<std::int64_t>{1});

  // A group that names no profile cannot be stored: refused before any write.
  RestoreRecords orphan;
  orphan.scripts = lists.scripts;
  ProxyGroup g;
  g.name = "nowhere";
  orphan.proxyGroups = {g};
  // RowError instead of SqlError: the failure comes from turning the group into a row. The valid
  // script in the same lists must not be written either, which the ids below confirm.
  EXPECT_THROW(waitFor(db().restore(orphan, true)), RowError);
  EXPECT_EQ(count("profiles"), 1);
  EXPECT_EQ(waitFor(db().scriptsDao().ids()), std::vector<std::int64_t>{1});
}

TEST_F(RenameTest, ProxyRenameStaysInsideItsProfile) {
  auto& d = db();
  waitFor(d.profilesDao().put(profile(1)));
  waitFor(d.profilesDao().put(profile(2)));
  waitFor(d.profilesDao().put(profile(3)));
  // A stands in the list twice, so a rename that stopped at the first match would show.
  auto g = group(1, 1, "G", {"A", "C", "A"});
  // These settings live in the JSON text. Renaming the default pick has to rewrite it without
  // losing the interval beside it.
  g.definition = R"({"default-selected":"A","interval":300})";
  auto untouched = group(2, 1, "H", {"C"});
  waitFor(d.batch([&](Batch& b) {
    d.proxyGroupsDao().setProfileGroupsWithBatch(1, b, {g, untouched});
    // In profile 2 the name A belongs to a group. That is why renaming a proxy called A there
    // gives an empty result further down.
    d.proxyGroupsDao().setProfileGroupsWithBatch(2, b, {group(3, 2, "A")});
  }));
  waitFor(d.rulesDao().putRule(rule(1, 1, "A")));
  // A global rule names A too, but it belongs to no single profile, so a rename inside profile 1
  // must leave it alone.
  waitFor(d.rulesDao().putRule(rule(2, std::nullopt, "A")));
  waitFor(d.rulesDao().putRule(rule(3, 3, "A")));
  waitFor(d.customProxiesDao().put(customProxy(5, "X")));
  waitFor(d.proxyDialersDao().set(1, 5, std::string("A")));

  // The lambda is a coroutine, and its captures live in the closure object, not in the coroutine
  // frame. Keeping it in a named variable until waitFor returns keeps d reachable. Both renames
  // get the open transaction's handle and so run inside it.
  auto body = [&d](SqlHandle tx) -> Task<std::optional<ProxyRename>> {
    auto blocked = d.renameProxyIn(2, "B", "A", false, &tx);
    auto none = co_await blocked;
    // ASSERT_FALSE would not compile here: it uses a plain return, which a coroutine does not
    // allow.
    EXPECT_FALSE(none.has_value());
    auto renaming = d.renameProxyIn(1, "B", "A", false, &tx);
    co_return co_await renaming;
  };
  const auto rename = waitFor(d.transaction<std::optional<ProxyRename>>(body));
  ASSERT_TRUE(rename.has_value());
  const auto groups = waitFor(d.proxyGroupsDao().query(1).get());
  EXPECT_EQ(*groups[0].proxies, (std::vector<std::string>{"B", "C", "B"}));
  EXPECT_EQ(groups[0].defaultSelected, "B");
  EXPECT_EQ(groups[0].interval, 300);
  EXPECT_EQ(std::get<std::string>(sql("SELECT rule_target FROM rules WHERE id = 2").at(0).at(0)), "A");
  EXPECT_EQ(std::get<std::string>(sql("SELECT rule_target FROM rules WHERE id = 3").at(0).at(0)), "A");
  EXPECT_EQ(std::get<std::string>(sql("SELECT rule_target FROM rules WHERE id = 1").at(0).at(0)), "B");
  EXPECT_EQ(waitFor(d.proxyDialersDao().query(1).get())[0].target, "B");

  auto p = profile(1);
  p.selectedMap.set("G", "A");
  p.selectedMap.set("H", "A");  // H does not list A: the pick stays
  const auto renamed = rename->applyTo(p);
  EXPECT_EQ(*renamed.selectedMap.find("G"), "B");
  EXPECT_EQ(*renamed.selectedMap.find("H"), "A");
}

TEST_F(RenameTest, GroupRenameMovesPicksCurrentGroupAndFolds) {
  // The struct takes the old name first and the new one second, the reverse of renameProxyIn. Here
  // G becomes G2.
  ProxyRename r{"G", "G2", true, {{"G", {"A"}}}};
  auto p = profile(1);
  p.selectedMap.set("G", "A");
  p.currentGroupName = "G";
  p.unfoldSet.insert("G");
  const auto out = r.applyTo(p);
  // Picks are keyed by group name, so the key moves to G2 while the picked proxy A stays as it is.
  EXPECT_EQ(*out.selectedMap.find("G2"), "A");
  EXPECT_EQ(out.currentGroupName, "G2");
  EXPECT_TRUE(out.unfoldSet.contains("G2"));
}

TEST_F(RenameTest, RuleSetRenamesAndUsageQueries) {
  auto& d = db();
  waitFor(d.profilesDao().put(profile(1)));
  waitFor(d.profilesDao().put(profile(2, std::nullopt, "url")));
  RawRule set = rule(1, 1);
  set.ruleAction = "RULE_SET";
  set.ruleProvider = "old";
  RawRule logic = rule(2, 1);
  // A logical rule names its rule set inside the content text and not in the ruleProvider column,
  // so a lookup by column alone would miss it.
  logic.ruleAction = "AND";
  logic.content = "((RULE-SET,old),(DOMAIN,x))";
  // The domain old.example contains the searched name but refers to no rule set. A plain text
  // replacement would damage it.
  RawRule lookalike = rule(3, 1);
  lookalike.ruleAction = "AND";
  lookalike.content = "((DOMAIN,old.example),(NETWORK,udp))";
  RawRule subscription = rule(4, 2);
  subscription.ruleAction = "RULE_SET";
  subscription.ruleProvider = "old";
  for (const auto& r : {set, logic, lookalike, subscription}) waitFor(d.rulesDao().putRule(r));
  // Rule 4 uses the same provider, yet its profile 2, the one stored with a url, is not reported.
  EXPECT_EQ(waitFor(d.rulesDao().profileIdsUsingRuleProvider("old")), std::set<std::int64_t>{1});
  // An empty set of profiles means none, not all of them: nothing changes.
  EXPECT_EQ(waitFor(d.rulesDao().renameRuleProvider({}, "new", "old")), 0);
  // Two rows change in profile 1: rule 1 through its column and rule 2 through its content.
  EXPECT_EQ(waitFor(d.rulesDao().renameRuleProvider({1}, "new", "old")), 2);
  EXPECT_EQ(std::get<std::string>(sql("SELECT content FROM rules WHERE id = 2").at(0).at(0)), "((RULE-SET,new),(DOMAIN,x))");
  EXPECT_EQ(std::get<std::string>(sql("SELECT content FROM rules WHERE id = 3").at(0).at(0)),
            "((DOMAIN,old.example),(NETWORK,udp))");
  RawRule spaced = rule(5, 1);
  spaced.ruleAction = "OR";
  spaced.content = "((rule-set, x ),(DOMAIN,y))";
  // The keyword is matched regardless of case and the name is trimmed, so "rule-set, x " yields x.
  EXPECT_EQ(ruleSetsOf(spaced), std::set<std::string>{"x"});

  EXPECT_TRUE(waitFor(d.rulesDao().targetsNaming({"nobody"})).empty());
  EXPECT_EQ(waitFor(d.rulesDao().targetsNaming({"DIRECT"})).size(), 2u);
}

TEST_F(RenameTest, UseRenameRewritesListAndPositions) {
  auto& d = db();
  waitFor(d.profilesDao().put(profile(1)));
  auto g = group(1, 1, "G");
  g.use = std::vector<std::string>{"P1", "P3"};
  g.definition = R"({"use-position":{"P1":0,"P3":2}})";
  auto h = group(2, 1, "H");
  h.use = std::vector<std::string>{"P1"};
  waitFor(d.batch([&](Batch& b) { d.proxyGroupsDao().setProfileGroupsWithBatch(1, b, {g, h}); }));
  EXPECT_EQ(waitFor(d.proxyGroupsDao().profileIdsUsing("P1")), std::set<std::int64_t>{1});
  // The name appears in the use list and as a key of use-position. Both have to change together,
  // or the position would belong to a provider the list no longer has. P2 takes over position 0
  // from P1, and P3 keeps 2.
  waitFor(d.proxyGroupsDao().renameUse({1}, "P2", "P1"));
  const auto rows = waitFor(d.proxyGroupsDao().queryRows(1).get());
  EXPECT_EQ(*rows[0].use, (std::vector<std::string>{"P2", "P3"}));
  EXPECT_EQ(rows[0].definition, R"({"use-position":{"P2":0,"P3":2}})");
}

}  // namespace
}  // namespace quorvex::db::testing
