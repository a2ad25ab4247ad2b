/*
 * Runs the DAOs against the fixture's database and checks ordering, replacement, cascades and the
 * handling of damaged rows. Writes go through single calls or through d.batch, which hands the DAO
 * a Batch to fill, and waitFor brings back the outcome before the next step. Raw SQL plants values
 * the DAOs would not write and shows what a column really holds. Parents such as profiles and
 * proxies are stored before the rows that refer to them. The exact row counts rely on each test
 * starting with empty tables.
 */
#include "db_fixture.h"

#include <QCryptographicHash>

namespace quorvex::db::testing {
namespace {

using DaoTest = DbTest;

TEST_F(DaoTest, ProfilesRoundTripOrderAndSealedKey) {
  auto& d = db();
  auto p = profile(9, 2);
  p.ageSecretKey = "AGE-SECRET-KEY-1XYZ";
  p.selectedMap.set("G", "A");
  p.unfoldSet.insert("G");
  p.overrides = Json{{"tun", Json{{"enable", true}}}};
  p.lastUpdateDate = DbTime(std::chrono::seconds(1'700'000'000));
  waitFor(d.profilesDao().put(p));
  waitFor(d.profilesDao().put(profile(3)));
  waitFor(d.profilesDao().put(profile(7, 0)));
  waitFor(d.profilesDao().put(profile(1)));
  const auto rows = waitFor(d.profilesDao().queryRows().get());
  // The rows went in as 9, 3, 7, 1. Order 0 puts 7 first and order 2 puts 9 next; 1 and 3 were
  // given no order, so they come last, sorted by id.
  EXPECT_EQ(idsOf(rows), (std::vector<std::int64_t>{7, 9, 1, 3}));
  EXPECT_EQ(rows[1], p);
  EXPECT_EQ(idsOf(waitFor(d.profilesDao().query().get())), (std::vector<std::int64_t>{7, 9, 1, 3}));
  // The key is never stored in clear and never shown in the diagnostic text.
  const auto stored = std::get<std::string>(sql("SELECT age_secret_key FROM profiles WHERE id = 9").at(0).at(0));
  EXPECT_EQ(stored.find("AGE-SECRET"), std::string::npos);
  EXPECT_EQ(rows[1].debugText().find("AGE-SECRET"), std::string::npos);
  // On another machine the key reads as none, and the row is still read.
  setSecretSeal(std::make_shared<FakeSeal>(2));
  const auto elsewhere = waitFor(d.profilesDao().query().get());
  ASSERT_EQ(elsewhere.size(), 4u);
  EXPECT_EQ(elsewhere[1].ageSecretKey, "");
  // An empty key is stored as NULL.
  auto e = profile(1);
  e.ageSecretKey = "";
  waitFor(d.profilesDao().put(e));
  EXPECT_TRUE(isNull(sql("SELECT age_secret_key FROM profiles WHERE id = 1").at(0).at(0)));

  // Equal orders fall back to the id, so 5 sorts after 4. On the next line an order beats none,
  // even though 5 is the higher id.
  EXPECT_EQ(ProfilesDao::compare(profile(5, 1), profile(4, 1)), 1);
  EXPECT_EQ(ProfilesDao::compare(profile(5, 1), profile(4)), -1);
  EXPECT_EQ(waitFor(d.profilesDao().customIds()).size(), 4u);
}

TEST_F(DaoTest, DamagedColumnsFallBackAndUnreadableRowsAreSkipped) {
  auto& d = db();
  waitFor(d.profilesDao().put(profile(1)));
  waitFor(d.profilesDao().put(profile(2)));
  // Two kinds of damage in one row: valid JSON of the wrong shape, and text that is not JSON. Each
  // falls back separately and logs its own message.
  sql("UPDATE profiles SET selected_map = '[1,2]', subscription_info = 'nope' WHERE id = 1");
  // An unknown type has no default to fall back to, so this row is skipped and the query still
  // succeeds.
  sql("UPDATE profiles SET type = 'weird' WHERE id = 2");
  LogCapture log;
  const auto rows = waitFor(d.profilesDao().query().get());
  settle();
  ASSERT_EQ(idsOf(rows), std::vector<std::int64_t>{1});
  EXPECT_TRUE(rows[0].selectedMap.empty());
  EXPECT_FALSE(rows[0].subscriptionInfo.has_value());
  EXPECT_EQ(log.count("Discarded damaged string map and restored defaults"), 1);
  EXPECT_EQ(log.count("Discarded damaged subscription info"), 1);
  EXPECT_EQ(log.count("Skipped unreadable profiles row: "), 1);

  waitFor(d.customProxiesDao().put(customProxy(1, "a")));
  waitFor(d.customProxiesDao().put(customProxy(2, "b")));
  // A proxy cannot be read without its definition, so row 1 is dropped; damaged empty_options cost
  // row 2 only that column.
  sql("UPDATE custom_proxies SET definition = 'not json' WHERE id = 1");
  sql("UPDATE custom_proxies SET empty_options = '{' WHERE id = 2");
  const auto proxies = waitFor(d.customProxiesDao().queryRows().get());
  settle();
  ASSERT_EQ(idsOf(proxies), std::vector<std::int64_t>{2});
  // The damaged column reads as a present but empty set, not as NULL.
  EXPECT_TRUE(proxies[0].emptyOptions && proxies[0].emptyOptions->empty());
  EXPECT_EQ(log.count("Skipped unreadable custom_proxies row: "), 1);

  // Rule reads fail as a whole instead.
  waitFor(d.rulesDao().putRule(rule(1, std::nullopt)));
  sql("UPDATE rules SET rule_action = 'NOPE'");
  EXPECT_THROW(waitFor(d.rulesDao().queryGlobalRules().get()), RowError);
}

TEST_F(DaoTest, ProfilesSetAllRenumbersAndCascadesTheRest) {
  auto& d = db();
  // The orders start as 11, 12 and 13, so the 0 expected after the replacement can only come from
  // renumbering.
  for (int i : {1, 2, 3}) waitFor(d.profilesDao().put(profile(i, 10 + i)));
  waitFor(d.rulesDao().putRule(rule(1, 1)));
  waitFor(d.rulesDao().putRule(rule(2, 2)));
  waitFor(d.rulesDao().putRule(rule(3, std::nullopt)));
  // The list is the complete new content: profile 2 is missing from it and is deleted, and the
  // position in the list becomes the order.
  waitFor(d.batch([&](Batch& b) { d.profilesDao().setAllWithBatch(b, {profile(3), profile(1)}); }));
  const auto rows = waitFor(d.profilesDao().query().get());
  EXPECT_EQ(idsOf(rows), (std::vector<std::int64_t>{3, 1}));
  EXPECT_EQ(rows[0].order, 0);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM rules"), 2);  // profile 2's rule went with it
  waitFor(d.batch([&](Batch& b) { d.profilesDao().setAllWithBatch(b, std::vector<Profile>{}); }));
  // The global rule belongs to no profile, so no cascade reaches it even when the last profile
  // goes.
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM rules WHERE profile_id IS NULL"), 1);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM rules"), 1);
}

TEST_F(DaoTest, ScriptsKeepTheirOrdersAndWholeSeconds) {
  auto& d = db();
  // The time ends in 750 ms, which is dropped, not rounded up to the next second.
  const auto t = toDbTime(std::chrono::system_clock::time_point(std::chrono::milliseconds(1'700'000'000'750)));
  EXPECT_EQ(t.time_since_epoch().count(), 1'700'000'000);
  waitFor(d.scriptsDao().putAll({RawScript{1, "a", t, std::nullopt, 5}.toCompanion(),
                                 RawScript{2, "b", t, "http://x", 2}.toCompanion(),
                                 RawScript{3, "c", t, std::nullopt, std::nullopt}.toCompanion()}));
  // Orders 2 and 5 come first, and the script without an order comes last.
  EXPECT_EQ(idsOf(waitFor(d.scriptsDao().query().get())), (std::vector<std::int64_t>{2, 1, 3}));
  EXPECT_TRUE(waitFor(d.scriptsDao().get(42).get()).empty());
  waitFor(d.batch([&](Batch& b) {
    // The list runs 1, 2 but the orders given are 5 and 2. Unlike profiles, scripts are not
    // renumbered, so script 1 must still read back second with order 5. Script 2 also loses its
    // url, which shows that a listed row is overwritten and not merely kept.
    d.scriptsDao().setAllWithBatch(b, {RawScript{1, "a", t, std::nullopt, 5}, RawScript{2, "b", t, std::nullopt, 2}});
  }));
  const auto rows = waitFor(d.scriptsDao().query().get());
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1].order, 5);
  EXPECT_FALSE(rows[0].url.has_value());
}

TEST_F(DaoTest, AddedRulesOwnFirstMinusDisabledNullsLast) {
  auto& d = db();
  waitFor(d.profilesDao().put(profile(1)));
  waitFor(d.profilesDao().put(profile(2)));
  waitFor(d.rulesDao().putRule(rule(1, std::nullopt, "G", "a0")));
  waitFor(d.rulesDao().putRule(rule(2, std::nullopt, "G", "a1")));
  waitFor(d.rulesDao().putRule(rule(3, 1, "G", "b0")));
  waitFor(d.rulesDao().putRule(rule(4, 1, "G")));
  waitFor(d.rulesDao().putDisabled(1, 2));
  // Marking the same rule twice must not fail or add a second mark; the single row removed at the
  // end of the test confirms it.
  waitFor(d.rulesDao().putDisabled(1, 2));
  // The profile's own rules lead even though "b0" sorts after the global "a0", and rule 4, without
  // an order, closes that group. Global rule 2 is disabled for profile 1 and left out.
  EXPECT_EQ(idsOf(waitFor(d.rulesDao().queryAddedRules(1).get())), (std::vector<std::int64_t>{3, 4, 1}));
  // Marks belong to one profile, so profile 2 still sees both global rules.
  EXPECT_EQ(idsOf(waitFor(d.rulesDao().queryAddedRules(2).get())), (std::vector<std::int64_t>{1, 2}));
  EXPECT_EQ(waitFor(d.rulesDao().queryDisabledRuleIds(1).get()), std::vector<std::int64_t>{2});
  // Ordering a rule that does not exist changes no row and is not an error.
  EXPECT_EQ(waitFor(d.rulesDao().order("a5", 99)), 0);
  EXPECT_EQ(waitFor(d.rulesDao().delDisabled(1, 2)), 1);
}

TEST_F(DaoTest, ReplacingProfileRulesGivesFreshKeysAndDropsOldMarks) {
  auto& d = db();
  waitFor(d.profilesDao().put(profile(1)));
  waitFor(d.rulesDao().putRule(rule(1, 1, "X", "zz")));
  waitFor(d.rulesDao().putDisabled(1, 1));
  waitFor(d.batch([&](Batch& b) {
    // The rules arrive with no profile, profile 7 and profile 1, and all must end up under profile
    // 1. Keys are dealt out by position as a0, a1, a2, replacing the old "zz". The mark on rule 1
    // goes too, although a rule with the same id is in the new list.
    d.rulesDao().setProfileRulesWithBatch(1, b, {rule(1, std::nullopt), rule(2, 7), rule(3, 1)});
  }));
  const auto rows = waitFor(d.rulesDao().queryProfileRules(1).get());
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].order, "a0");
  EXPECT_EQ(rows[2].order, "a2");
  EXPECT_EQ(rows[1].profileId, 1);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM disabled_rules"), 0);
  waitFor(d.batch([&](Batch& b) { d.rulesDao().setProfileRulesWithBatch(1, b, std::vector<Rule>{}); }));
  EXPECT_TRUE(waitFor(d.rulesDao().queryProfileRules(1).get()).empty());
}

// 1801 ids: three DELETEs of 900, 900 and 1 in one batch.
TEST_F(DaoTest, ChunkedDeletesBindAtMost900Keys) {
  Batch b;
  std::vector<SqlValue> keys;
  for (std::int64_t i = 0; i < 1801; ++i) keys.emplace_back(i);
  deleteInChunks(b, tables::rules(), "id", keys);
  EXPECT_EQ(b.size(), 3u);
  Batch none;
  // An empty key list must add no statement at all.
  deleteInChunks(none, tables::rules(), "id", {});
  EXPECT_EQ(none.size(), 0u);

  auto& d = db();
  waitFor(d.batch([&](Batch& fill) {
    std::vector<RawCustomProxy> all;
    for (int i = 1; i <= 2000; ++i) all.push_back(customProxy(i, "p" + std::to_string(i)));
    d.customProxiesDao().putAllWithBatch(fill, all);
  }));
  std::set<std::int64_t> ids;
  for (int i = 1; i <= 1950; ++i) ids.insert(i);
  // An id that is not stored makes 1951 keys, spread over three chunks. It matches nothing, so
  // 1950 of the 2000 rows go and 50 stay.
  ids.insert(99999);
  waitFor(d.customProxiesDao().delAll(ids));
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM custom_proxies"), 50);
}

TEST_F(DaoTest, ProxyGroupsColumnsNamesCountAndBatchKeys) {
  auto& d = db();
  for (int i : {1, 2, 7}) waitFor(d.profilesDao().put(profile(i)));
  auto g = group(1, 1, "Shared");
  // An unset list is stored as NULL, while the empty list given to the second group is stored as
  // "[]"; the two must stay distinct.
  g.proxies.reset();
  g.use.reset();
  auto h = group(2, 2, "Shared", {});
  auto k = group(3, 7, "OnlySeven", {"a"});
  k.definition = R"({"lazy":true})";
  waitFor(d.batch([&](Batch& b) { d.proxyGroupsDao().putAllWithBatch(b, {g, h, k}); }));
  EXPECT_TRUE(isNull(sql("SELECT proxies FROM proxy_groups WHERE id = 1").at(0).at(0)));
  EXPECT_EQ(std::get<std::string>(sql("SELECT proxies FROM proxy_groups WHERE id = 2").at(0).at(0)), "[]");
  // Keys are dealt out across the whole batch, not per profile: this is profile 7's only group,
  // yet it is third in the list and gets "a2".
  EXPECT_EQ(std::get<std::string>(sql("SELECT \"order\" FROM proxy_groups WHERE id = 3").at(0).at(0)), "a2");
  // The names come from the other profiles' groups, with duplicates merged: "OnlySeven" is profile
  // 7's own, and "Shared" is used by two groups but listed once.
  EXPECT_EQ(waitFor(d.proxyGroupsDao().names(7).get()), std::vector<std::string>{"Shared"});
  EXPECT_EQ(waitFor(d.proxyGroupsDao().profileGroupsCount(1).get()), 1);
  // The row goes under the group's own profile.
  waitFor(d.proxyGroupsDao().order("b0", group(3, 7, "OnlySeven")));
  EXPECT_EQ(scalar("SELECT profile_id FROM proxy_groups WHERE id = 3"), 7);
  // A damaged definition costs only the options, so the row is still returned with an empty
  // object.
  sql("UPDATE proxy_groups SET definition = 'garbage' WHERE id = 3");
  LogCapture log;
  const auto rows = waitFor(d.proxyGroupsDao().queryRows(7).get());
  EXPECT_EQ(rows.at(0).definitionObject(), Json::object());
  settle();
  EXPECT_EQ(log.count("Discarded damaged proxy group options and restored defaults"), 1);
}

TEST_F(DaoTest, DialersSetClearReplaceAndCascadeFromProxies) {
  auto& d = db();
  waitFor(d.profilesDao().put(profile(1)));
  waitFor(d.profilesDao().put(profile(2)));
  waitFor(d.customProxiesDao().put(customProxy(5, "a")));
  waitFor(d.customProxiesDao().put(customProxy(6, "b")));
  // Clearing a dialer that was never set is accepted.
  waitFor(d.proxyDialersDao().set(1, 5, std::nullopt));
  waitFor(d.proxyDialersDao().set(1, 5, std::string("X")));
  // The profile and proxy together identify a dialer, so "Y" replaces "X" and one row remains.
  waitFor(d.proxyDialersDao().set(1, 5, std::string("Y")));
  waitFor(d.proxyDialersDao().set(2, 5, std::string("Z")));
  auto rows = waitFor(d.proxyDialersDao().query(1).get());
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].target, "Y");
  OrderedMap<std::int64_t, std::string> none;
  // An empty map clears profile 1 alone; profile 2's dialer for the same proxy has to survive.
  waitFor(d.batch([&](Batch& b) { d.proxyDialersDao().setProfileDialersWithBatch(1, b, none); }));
  EXPECT_TRUE(waitFor(d.proxyDialersDao().query(1).get()).empty());
  EXPECT_EQ(waitFor(d.proxyDialersDao().query(2).get()).size(), 1u);
  // Deleting the proxy takes its remaining dialer along, without a call to the dialers DAO.
  waitFor(d.customProxiesDao().delAll({5}));
  EXPECT_TRUE(waitFor(d.proxyDialersDao().query(2).get()).empty());
}

TEST_F(DaoTest, CustomProxiesReplaceWithFreshKeysAndNullsLast) {
  auto& d = db();
  auto a = customProxy(1, "a");
  a.order = "zz";
  waitFor(d.customProxiesDao().put(a));
  waitFor(d.customProxiesDao().order("a0", customProxy(2, "b")));  // not stored yet: inserted
  waitFor(d.customProxiesDao().put(customProxy(3, "c")));
  // "a0" sorts before "zz", and the proxy stored without an order comes last.
  EXPECT_EQ(idsOf(waitFor(d.customProxiesDao().query().get())), (std::vector<std::int64_t>{2, 1, 3}));
  // The replacement ignores the earlier keys: list position gives 3 "a0" and 1 "a1" in place of
  // "zz", and the unlisted proxy 2 is deleted.
  waitFor(d.batch([&](Batch& b) { d.customProxiesDao().setAllWithBatch(b, {customProxy(3, "c"), customProxy(1, "a")}); }));
  const auto rows = waitFor(d.customProxiesDao().query().get());
  EXPECT_EQ(idsOf(rows), (std::vector<std::int64_t>{3, 1}));
  EXPECT_EQ(rows[0].order, "a0");
  EXPECT_EQ(rows[1].order, "a1");
}

TEST_F(DaoTest, ProvidersRuleKindOnlyDefaultsAndFileNames) {
  auto& d = db();
  // Plain SQL allows rows with missing columns, another kind or an unknown behaviour.
  sql("INSERT INTO dirar_providers (id, kind, label, url) VALUES (1, 'proxy', 'p', 'u')");
  sql("INSERT INTO dirar_providers (id, kind, label, url, \"order\") VALUES (3, 'rule', 'r3', '', 1)");
  sql("INSERT INTO dirar_providers (id, kind, label, url, \"order\") VALUES (2, 'rule', 'r2', 'http://x', 1)");
  sql("INSERT INTO dirar_providers (id, kind, label, url, behavior) VALUES (4, 'rule', 'r4', '', 'bogus')");
  const auto rows = waitFor(d.dirarProvidersDao().query().get());
  // Row 1 is of another kind and row 4 has an unreadable behaviour. Rows 2 and 3 share order 1, so
  // the lower id comes first although it was inserted later.
  EXPECT_EQ(idsOf(rows), (std::vector<std::int64_t>{2, 3}));
  auto names = waitFor(d.dirarProvidersDao().fileNames().get());
  EXPECT_EQ(names.size(), 3u);  // the unreadable behaviour does not hide its file
  const std::string expected = QCryptographicHash::hash("3@", QCryptographicHash::Md5).toHex().toStdString();
  EXPECT_NE(std::find(names.begin(), names.end(), expected), names.end());
  // Row 2 was inserted without behavior or format. Writing it back unchanged must leave the
  // defaults in both columns, which the query joins into one string.
  waitFor(d.dirarProvidersDao().put(rows[0]));
  EXPECT_EQ(std::get<std::string>(sql("SELECT behavior || format FROM dirar_providers WHERE id = 2").at(0).at(0)),
            "classicalyaml");
  // The replacement empties the whole table, including the proxy row that query never returned.
  waitFor(d.batch([&](Batch& b) { d.dirarProvidersDao().setAllWithBatch(b, std::vector<DirarProvider>{}); }));
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM dirar_providers"), 0);
}

TEST_F(DaoTest, MitmModulesDefaultsAndReplaceInPlace) {
  auto& d = db();
  // Only three columns are given, so the checks below show what the others default to.
  sql("INSERT INTO mitm_modules (id, name, last_update_time) VALUES (1, 'm', 100)");
  const auto rows = waitFor(d.mitmModulesDao().queryRows().get());
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].description, "");
  EXPECT_TRUE(rows[0].enabled);
  EXPECT_TRUE(rows[0].arguments.empty());
  EXPECT_EQ(rows[0].scripts, 0);
  // The table itself refuses a value of 2, so the error comes from SQL and not from reading the
  // row.
  EXPECT_THROW(sql("UPDATE mitm_modules SET enabled = 2"), SqlError);
  RawMitmModule m2 = rows[0];
  m2.id = 2;
  m2.arguments.set("k", "v");
  waitFor(d.mitmModulesDao().put(m2));
  RawMitmModule m1 = rows[0];
  m1.name = "changed";
  // Module 1 is updated under its own id, and module 2, absent from the list, is deleted.
  waitFor(d.batch([&](Batch& b) { d.mitmModulesDao().setAllWithBatch(b, {m1}); }));
  const auto after = waitFor(d.mitmModulesDao().query().get());
  ASSERT_EQ(after.size(), 1u);
  EXPECT_EQ(after[0].name, "changed");
  waitFor(d.batch([&](Batch& b) { d.mitmModulesDao().setAllWithBatch(b, std::vector<MitmModule>{}); }));
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM mitm_modules"), 0);
}

TEST_F(DaoTest, IconLogKeepsTheThousandMostRecent) {
  auto& d = db();
  waitFor(d.batch([&](Batch& b) {
    // Filling through the batch bypasses putAt. The times run from 1000 to 1999, which makes u0
    // the oldest.
    for (int i = 0; i < 1000; ++i) addUpsert(b, tables::iconRecords(), IconRecord{"u" + std::to_string(i), 1000 + i}.toCompanion());
  }));
  waitFor(d.iconRecordsDao().putAt("u5", 5000));  // known: refresh only
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM icon_records"), 1000);
  // This would be the 1001st record, so the one with the lowest time, u0 at 1000, has to go.
  waitFor(d.iconRecordsDao().putAt("new", 6000));
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM icon_records"), 1000);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM icon_records WHERE url = 'u0'"), 0);
  const auto rows = waitFor(d.iconRecordsDao().query());
  EXPECT_EQ(rows.front().url, "new");
  EXPECT_EQ(waitFor(d.iconRecordsDao().del("never")), 0);

  RawIconSet s{1, "set", "http://s", {{"a", "http://a"}}, std::nullopt, std::nullopt};
  waitFor(d.iconSetsDao().put(s));
  waitFor(d.iconSetsDao().put(RawIconSet{2, "t", "u", {}, DbTime(std::chrono::seconds(9)), 0}));
  // The icons column holds an array where a map is expected, so this set is skipped.
  sql("INSERT INTO icon_sets (id, name, url, icons) VALUES (3, 'bad', 'u', '[1]')");
  const auto sets = waitFor(d.iconSetsDao().queryRows().get());
  // Set 2 has order 0 and set 1 has none, so 2 comes first.
  EXPECT_EQ(idsOf(sets), (std::vector<std::int64_t>{2, 1}));
  EXPECT_EQ(sets[1], s);
}

TEST_F(DaoTest, IpVerdictsAreFreshInsideAnInclusiveWindow) {
  auto& d = db();
  const std::int64_t now = scheduler().wallTimeMs() / 1000;
  // Three days in seconds: 3 × 86,400.
  const std::chrono::seconds age(259'200);
  auto verdict = [](std::string ip, std::int64_t at) {
    IpQuality q;
    q.ip = ip;
    return IpQualityRecord{std::move(ip), q, DbTime(std::chrono::seconds(at))};
  };
  // A window start one second early guards against the clock turning over mid-test.
  waitFor(d.ipQualitiesDao().put(verdict("edge", now - age.count() + 1), age));
  waitFor(d.ipQualitiesDao().put(verdict("future", now + 3600), age));
  EXPECT_TRUE(waitFor(d.ipQualitiesDao().fresh("edge", age)).has_value());
  // The window also has an upper end: a verdict dated an hour ahead is not fresh.
  EXPECT_FALSE(waitFor(d.ipQualitiesDao().fresh("future", age)).has_value());
  EXPECT_FALSE(waitFor(d.ipQualitiesDao().fresh("never", age)).has_value());
  // Five seconds past the window, and time only makes it older, so a clock tick cannot change the
  // result.
  sql("INSERT INTO ip_qualities (ip, quality, checked_at) VALUES ('old', '{}', ?)", {now - age.count() - 5});
  EXPECT_FALSE(waitFor(d.ipQualitiesDao().fresh("old", age)).has_value());
  // The ip identifies the record, so this replaces the earlier "edge" verdict instead of adding a
  // second one, and the last check reads back the new time.
  waitFor(d.ipQualitiesDao().put(verdict("edge", now), age));
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM ip_qualities"), 1);  // the old and the future one are purged
  EXPECT_EQ(waitFor(d.ipQualitiesDao().fresh("edge", age))->checkedAt.time_since_epoch().count(), now);
}

}  // namespace
}  // namespace quorvex::db::testing
