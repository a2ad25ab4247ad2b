// The DAOs as the app uses them: records in, records out, through the
// converters; damaged columns; counts; renames inside a profile's own
// record; closing the connection for a clear of the app's data.
#include "app/database/converters.h"
#include "db_fixture.h"

#include <filesystem>
#include <functional>

namespace quorvex::db::testing {
namespace {

using RecordsTest = DbTest;

// Goes through fromDbTime, so the value holds whole seconds and comes back from a row unchanged.
// The comparisons of whole records below depend on that, since a fraction would be lost on the way
// to the column.
DateTime at(std::int64_t secs) { return fromDbTime(DbTime(std::chrono::seconds(secs))); }

TEST(RecordConverters, RoundTripsAndStoredForms) {
  Script s;
  s.id = 3;
  s.label = "fix";
  s.lastUpdateTime = at(1'700'000'000);
  s.url = "http://s";
  s.order = 4;
  EXPECT_EQ(toScript(toRawScript(s)), s);
  // A second argument overrides the record's own order: s carries 4, the row gets 9. Without the
  // argument the record's order is kept, as the round trip above shows.
  EXPECT_EQ(toRawScript(s, 9).order, 9);

  DirarProvider p;
  p.id = 5;
  p.label = "ads";
  p.url = "";
  p.behavior = RuleProviderBehavior::domain;
  p.format = RuleProviderFormat::mrs;
  const RawDirarProvider rp = toRawDirarProvider(p);
  EXPECT_EQ(rp.kind, "rule");
  EXPECT_EQ(rp.behavior, "domain");
  EXPECT_EQ(rp.format, "mrs");
  // The provider was given no order and the converter no second argument, so the column stays null
  // instead of becoming 0.
  EXPECT_FALSE(rp.order.has_value());
  EXPECT_EQ(toDirarProvider(rp), p);
  RawDirarProvider bare = rp;
  // Null is a legal state for both columns and reads as classical and yaml. An unknown text such
  // as "zip" is a different case: it throws RowError instead of falling back, and the DAO then
  // skips such a row, as the damaged-column cases below check.
  bare.behavior.reset();
  bare.format.reset();
  EXPECT_EQ(toDirarProvider(bare).behavior, RuleProviderBehavior::classical);
  EXPECT_EQ(toDirarProvider(bare).format, RuleProviderFormat::yaml);
  bare.format = "zip";
  EXPECT_THROW((void)toDirarProvider(bare), RowError);

  MitmModule m;
  m.id = 8;
  m.name = "mod";
  m.url = "http://m";
  m.enabled = false;
  m.arguments.set("k", "v");
  m.resources.set("http://r", "r.bin");
  m.system = "ios";
  m.scripts = 2;
  m.lastUpdateTime = at(1'600'000'000);
  EXPECT_EQ(toMitmModule(toRawMitmModule(m)), m);
  EXPECT_EQ(toRawMitmModule(m, 1).order, 1);

  IconSet set;
  set.id = 2;
  set.name = "icons";
  set.url = "http://i";
  set.icons = {IconSetIcon::fromJson(Json{{"name", "a.png"}, {"url", "http://i/a.png"}})};
  set.lastUpdateTime = at(1'650'000'000);
  EXPECT_EQ(toIconSet(toRawIconSet(set)), set);
  // A set without an update time must be stored as null. A zero would read back as the epoch, a
  // real time.
  IconSet never = set;
  never.lastUpdateTime.reset();
  EXPECT_FALSE(toRawIconSet(never).lastUpdateTime.has_value());

  DisabledRule d;
  d.profileId = 1;
  d.ruleId = 2;
  EXPECT_EQ(toDisabledRule(toRawDisabledRule(d)), d);
  ProxyDialer dialer;
  dialer.profileId = 1;
  dialer.proxyId = 5;
  dialer.target = "G";
  EXPECT_EQ(toProxyDialer(toRawProxyDialer(dialer)), dialer);
}

// Local wall times are stored as their instant in whole seconds.
TEST(RecordConverters, TimesKeepWholeSeconds) {
  Script s;
  s.lastUpdateTime = at(1'700'000'000);
  // The fraction is cut off, not rounded: 1,700,000,000 s plus 900,000 µs still gives
  // 1,700,000,000, where rounding would give 1,700,000,001.
  s.lastUpdateTime.micros += 900'000;
  EXPECT_EQ(toRawScript(s).lastUpdateTime.time_since_epoch().count(), 1'700'000'000);
  Script utc;
  // Built straight from microseconds with the flag set, this value must reach the same count as
  // the local one, since the column holds the instant and not a clock reading.
  utc.lastUpdateTime = DateTime{1'700'000'000LL * 1'000'000LL + 250'000, true};
  EXPECT_EQ(toRawScript(utc).lastUpdateTime.time_since_epoch().count(), 1'700'000'000);
}

TEST_F(RecordsTest, RecordsGoInAndComeOutThroughTheDaos) {
  auto& d = db();
  Profile p = toProfile(profile(1));
  p.ageSecretKey = "AGE-SECRET-KEY-1Q";
  p.overrides.ntp.dialerProxy = "A";
  // The 3 becomes the stored order although p itself has none, so the expected record differs from
  // p in that one field.
  waitFor(d.profilesDao().put(p, 3));
  auto profiles = waitFor(d.profilesDao().query().get());
  ASSERT_EQ(profiles.size(), 1u);
  Profile expected = p;
  expected.order = 3;
  EXPECT_EQ(profiles[0], expected);
  EXPECT_EQ(ProfilesDao::compare(profiles[0], p), -1);  // ordered before unordered

  Script s;
  s.id = 4;
  s.label = "s";
  s.lastUpdateTime = at(100);
  waitFor(d.scriptsDao().put(s));
  // The inner get builds the query for id 4 and the outer get runs it. The answer is a list even
  // for a single id.
  EXPECT_EQ(waitFor(d.scriptsDao().get(4).get()), std::vector<Script>{s});

  Rule r = Rule::parse("DOMAIN-SUFFIX,a.com,G", 7);
  // The rule text names no profile; the argument 1 supplies it. Profile 1 must already be stored,
  // because rules.profile_id is a foreign key.
  waitFor(d.rulesDao().putRule(r, 1));
  const auto rules = waitFor(d.rulesDao().queryProfileRules(1).get());
  ASSERT_EQ(rules.size(), 1u);
  EXPECT_EQ(rules[0].profileId, 1);
  EXPECT_EQ(rules[0].ruleAction, RuleAction::DOMAIN_SUFFIX);

  ProxyGroup g;
  g.id = 9;
  g.name = "G";
  g.type = GroupType::Fallback;
  g.proxies = TextList{"A"};
  g.lazy = true;
  // The group is built without a profile id, and the call fills in 1. Groups are written through a
  // batch, so the whole list of a profile commits together.
  waitFor(d.batch([&](Batch& b) { d.proxyGroupsDao().setProfileGroupsWithBatch(1, b, std::vector<ProxyGroup>{g}); }));
  const auto groups = waitFor(d.proxyGroupsDao().query(1).get());
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0].profileId, 1);
  EXPECT_EQ(groups[0].lazy, true);
  // Name, type and proxies have their own columns and are not repeated in the definition. Of the
  // remaining settings just the one that was set is written, so an untouched group option leaves
  // no key in the JSON.
  EXPECT_EQ(std::get<std::string>(sql("SELECT definition FROM proxy_groups").at(0).at(0)), R"({"lazy":true})");
  // The sort key of a group is text, unlike the integer order of a profile or a script.
  waitFor(d.proxyGroupsDao().order(1, "k", groups[0]));
  EXPECT_EQ(waitFor(d.proxyGroupsDao().query(1).get())[0].order, "k");

  CustomProxy cp = toCustomProxy(customProxy(5, "A"));
  // The proxy has not been stored before this call, so order() has to insert the row as well as
  // set its key. The dialer below then relies on proxy 5 being there.
  waitFor(d.customProxiesDao().order("b", cp));
  EXPECT_EQ(waitFor(d.customProxiesDao().query().get())[0].order, "b");
  waitFor(d.proxyDialersDao().set(1, 5, std::string("G")));
  const auto dialers = waitFor(d.proxyDialersDao().query(1).get());
  ASSERT_EQ(dialers.size(), 1u);
  EXPECT_EQ(dialers[0].target, "G");

  DirarProvider prov;
  prov.id = 6;
  prov.label = "rs";
  waitFor(d.dirarProvidersDao().put(prov, 0));
  // Zero is a real position and must not be confused with a missing order.
  EXPECT_EQ(waitFor(d.dirarProvidersDao().query().get())[0].order, 0);

  MitmModule m;
  m.id = 2;
  m.name = "m";
  m.lastUpdateTime = at(50);
  waitFor(d.mitmModulesDao().put(m));
  EXPECT_EQ(waitFor(d.mitmModulesDao().query().get()), std::vector<MitmModule>{m});

  IpQuality q;
  q.ip = "9.9.9.9";
  q.type = IpType::hosting;
  q.isVpn = true;
  waitFor(d.ipQualitiesDao().put(q, localNow(), std::chrono::hours(72)));
  // The verdict was stored a moment ago, so its age is far below the 72 hours allowed and it
  // counts as fresh.
  const auto fresh = waitFor(d.ipQualitiesDao().fresh("9.9.9.9", std::chrono::hours(72)));
  ASSERT_TRUE(fresh.has_value());
  EXPECT_EQ(fresh->quality, q);
}

// One damaged column per case: either its default is read with the
// fallback warning, or the row is skipped with the warning naming its table.
TEST_F(RecordsTest, DamagedColumnsFallBackOrSkipTheRow) {
  // The setup statements write raw SQL, because the converters would not produce such values. The
  // read goes through the DAO, where the decoding happens, and returns how many rows survived it.
  struct Case {
    const char* name;
    std::vector<std::string> setup;
    std::function<std::size_t(Database&)> read;
    std::size_t rows;
    std::string warning;
  };
  auto mitm = [](Database& d) { return waitFor(d.mitmModulesDao().query().get()).size(); };
  // Which outcome applies depends on the column. String maps and string sets have a default, so
  // the row stays and the count is 1. A bad time, an unknown format, an icon list of the wrong
  // shape or an undecodable verdict costs the row. The scripts case adds a good second row to show
  // that a damaged one does not take its neighbour along: two go in, one comes out.
  const std::vector<Case> cases = {
      {"mitm arguments not an object",
       {"INSERT INTO mitm_modules (id, name, arguments, last_update_time) VALUES (1, 'm', '[1]', 0)"},
       mitm, 1, "Discarded damaged string map and restored defaults"},
      {"mitm resources not JSON",
       {"INSERT INTO mitm_modules (id, name, resources, last_update_time) VALUES (1, 'm', 'x', 0)"},
       mitm, 1, "Discarded damaged string map and restored defaults"},
      {"mitm time of the wrong kind",
       {"INSERT INTO mitm_modules (id, name, last_update_time) VALUES (1, 'm', 'noon')"},
       mitm, 0, "Skipped unreadable mitm_modules row: "},
      {"script time of the wrong kind",
       {"INSERT INTO scripts (id, label, last_update_time) VALUES (1, 's', 'noon')",
        "INSERT INTO scripts (id, label, last_update_time) VALUES (2, 's', 0)"},
       [](Database& d) { return waitFor(d.scriptsDao().query().get()).size(); }, 1,
       "Skipped unreadable scripts row: "},
      {"provider format unknown",
       {"INSERT INTO dirar_providers (id, kind, label, url, format) VALUES (1, 'rule', 'r', '', 'zip')"},
       [](Database& d) { return waitFor(d.dirarProvidersDao().query().get()).size(); }, 0,
       "Skipped unreadable dirar_providers row: "},
      {"icon set icons not an array",
       {"INSERT INTO icon_sets (id, name, url, icons) VALUES (1, 'i', 'u', '{}')"},
       [](Database& d) { return waitFor(d.iconSetsDao().query().get()).size(); }, 0,
       "Skipped unreadable icon_sets row: "},
      {"ip verdict that does not decode",
       {"INSERT INTO ip_qualities VALUES ('1.1.1.1', '{\"ip\":\"1.1.1.1\",\"source\":\"nowhere\"}', "
        "CAST(strftime('%s','now') AS INTEGER))"},
       [](Database& d) {
         // The answer is an optional, so presence counts as one row and absence as none. The row
         // is stamped with the current time, which rules out age as the reason for an empty
         // answer.
         return static_cast<std::size_t>(
             waitFor(d.ipQualitiesDao().fresh("1.1.1.1", std::chrono::hours(72))).has_value());
       },
       0, "Skipped unreadable ip_qualities row: "},
      {"custom proxy options not an array",
       {"INSERT INTO custom_proxies (id, definition, empty_options) VALUES (1, '{\"name\":\"a\"}', '{')"},
       [](Database& d) { return waitFor(d.customProxiesDao().query().get()).size(); }, 1,
       "Discarded damaged string set and restored defaults"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The database object has to go before its file, since an open file cannot be removed on every
    // platform. The inserts then run against a new file, so no case sees the rows of the one
    // before.
    db_.reset();
    std::filesystem::remove(path());
    for (const auto& q : c.setup) sql(q);
    // Capturing starts after the inserts, so the count below covers the read alone. It must be
    // exactly one: a repeated warning fails as well as a missing one.
    LogCapture log;
    EXPECT_EQ(c.read(db()), c.rows);
    settle();
    EXPECT_EQ(log.count(c.warning), 1);
  }
}

TEST_F(RecordsTest, CountsFollowWrites) {
  auto& d = db();
  EXPECT_EQ(waitFor(d.rulesDao().count().get()), 0);
  EXPECT_EQ(waitFor(d.count(tables::iconRecords()).get()), 0);
  std::vector<std::int64_t> seen;
  auto sub = d.profilesDao().count().watch([&](const std::int64_t& n) { seen.push_back(n); });
  // Lets the watch deliver its first value before anything is written. Without this the first
  // count seen could already include a profile, and the check for 0 would fail.
  settle();
  waitFor(d.profilesDao().put(profile(1)));
  waitFor(d.profilesDao().put(profile(2)));
  waitFor(d.rulesDao().putRule(rule(1, 1)));
  waitFor(d.rulesDao().putRule(rule(2, std::nullopt)));
  waitFor(d.rulesDao().putDisabled(2, 2));
  settle();
  // Just the first and last values are compared, so the number of notifications between them is
  // left open.
  EXPECT_EQ(seen.front(), 0);
  EXPECT_EQ(seen.back(), 2);
  EXPECT_EQ(waitFor(d.rulesDao().count().get()), 2);
  EXPECT_EQ(waitFor(d.rulesDao().disabledCount().get()), 1);
  // The cascade of a profile delete reaches the counts of its children.
  waitFor(d.deleteProfile(1));
  // Rule 1 belonged to profile 1 and went with it; rule 2 is global and stays.
  EXPECT_EQ(waitFor(d.rulesDao().count().get()), 1);
  // The condition is plain SQL with its values bound separately. Profile 2 is the one left, so the
  // count is 1.
  EXPECT_EQ(waitFor(d.profilesDao().countOf(tables::profiles(), "\"id\" = ?", {std::int64_t{2}}).get()), 1);
  settle();
  EXPECT_EQ(seen.back(), 1);
}

TEST_F(RecordsTest, ProxyRenameReachesTheProfilesOverridesAndPicks) {
  auto& d = db();
  waitFor(d.profilesDao().put(profile(1)));
  waitFor(d.batch([&](Batch& b) { d.proxyGroupsDao().setProfileGroupsWithBatch(1, b, {group(1, 1, "G", {"A"})}); }));
  // The new name comes first and the old one second: A becomes B.
  const auto rename = waitFor(d.renameProxyIn(1, "B", "A", false));
  ASSERT_TRUE(rename.has_value());

  Profile p = toProfile(profile(1));
  // A DNS server names its proxy after the '#'. Just the entries ending in #A may change, so the
  // second one, with #C, guards against rewriting a different proxy.
  p.overrides.dns.nameserver = {"https://1.1.1.1/dns-query#A", "https://8.8.8.8/dns-query#C"};
  p.overrides.dns.nameserverPolicy.set("+.example.com", "https://9.9.9.9/dns-query#A");
  p.overrides.ntp.dialerProxy = "A";
  p.selectedMap.set("G", "A");
  // applyTo returns the renamed profile. The test never stores it, so a caller that wants the
  // change kept has to write the result itself.
  const Profile out = rename->applyTo(p);
  EXPECT_EQ(out.overrides.dns.nameserver, (TextList{"https://1.1.1.1/dns-query#B", "https://8.8.8.8/dns-query#C"}));
  EXPECT_EQ(*out.overrides.dns.nameserverPolicy.find("+.example.com"), "https://9.9.9.9/dns-query#B");
  EXPECT_EQ(out.overrides.ntp.dialerProxy, "B");
  EXPECT_EQ(*out.selectedMap.find("G"), "B");
  // The row form takes the same road and keeps its own order.
  RawProfile raw = toRawProfile(p, 6);
  const RawProfile rawOut = rename->applyTo(raw);
  EXPECT_EQ(rawOut.order, 6);
  EXPECT_EQ(toProfile(rawOut).overrides.ntp.dialerProxy, "B");
}

TEST_F(RecordsTest, ClosingReleasesTheFileAndRefusesLaterStatements) {
  auto& d = db();
  waitFor(d.profilesDao().put(profile(1)));
  auto queued = d.profilesDao().ids();  // issued before the close: still served
  waitFor(d.closeAndWait());
  EXPECT_EQ(waitFor(queued), std::vector<std::int64_t>{1});
  // After the close a new statement fails with SqlError instead of quietly reopening the file.
  EXPECT_THROW(waitFor(d.profilesDao().ids()), SqlError);
  waitFor(d.closeAndWait());  // a second close completes at once
  // remove() returns true when there was a file to delete, so this also shows that closing leaves
  // the database file in place.
  ASSERT_TRUE(std::filesystem::remove(path()));
  reopen();
  // The reopened database starts from a new file: no profiles, but a full schema at version 23.
  EXPECT_TRUE(waitFor(db().profilesDao().ids()).empty());
  EXPECT_EQ(waitFor(db().userVersion()), 23);
  // Nothing made the process-wide database in this test program.
  waitFor(closeAppDatabase());
}

}  // namespace
}  // namespace quorvex::db::testing
