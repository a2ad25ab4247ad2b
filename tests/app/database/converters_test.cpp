/*
 * Checks the conversions between model objects and the raw rows the database stores, in both
 * directions. Most tests build a model, convert it to a raw row, then alter one column and convert
 * back to see what survives. Two kinds of damage are told apart: broken JSON options fall back to
 * defaults with a log message, while an unknown enum name throws RowError. No database is opened
 * here.
 */
#include "app/database/converters.h"

#include "tests/app/database/db_fixture.h"

#include <gtest/gtest.h>

namespace quorvex::db {
namespace {

// Sets distinctive values so that a field lost in conversion breaks the equality check. The
// overrides are left at their default on purpose, because the round-trip test expects them to be
// absent from the row.
Profile sampleProfile() {
  Profile p;
  p.id = 7;
  p.type = ProfileType::url;
  p.label = "Home";
  p.currentGroupName = "Proxy";
  p.url = "https://example.com/sub";
  p.ageSecretKey = "AGE-SECRET-KEY-1X";
  p.lastUpdateDate = DateTime{1700000000LL * 1000000LL, false};
  // One hour in microseconds; the row holds milliseconds, hence the 3600000 expected after
  // conversion.
  p.autoUpdateDuration = 3600LL * 1000000LL;
  p.subscriptionInfo = SubscriptionInfo{1, 2, 3, 4};
  p.autoUpdate = false;
  p.selectedMap.set("Proxy", "HK");
  p.unfoldSet.insert("Proxy");
  p.extendType = ExtendType::script;
  p.scriptId = 3;
  p.matchTarget = "DIRECT";
  p.order = 2;
  return p;
}

TEST(ConvertersTest, ProfileRoundTripsAndKeepsDefaultsOutOfTheRow) {
  const Profile p = sampleProfile();
  const RawProfile raw = toRawProfile(p);
  EXPECT_EQ(raw.type, "url");
  EXPECT_EQ(raw.extendType, "script");
  EXPECT_EQ(raw.autoUpdateDurationMillis, 3600000);
  EXPECT_FALSE(raw.overrides.has_value());  // default overrides are stored as NULL
  EXPECT_EQ(toProfile(raw), p);

  // An empty key and an absent column stand for the same thing, so the empty string survives the
  // round trip without being stored.
  Profile keyless = p;
  keyless.ageSecretKey.clear();
  EXPECT_FALSE(toRawProfile(keyless).ageSecretKey.has_value());
  EXPECT_EQ(toProfile(toRawProfile(keyless)).ageSecretKey, "");

  // The second argument replaces the profile's own order, which is 2 here.
  EXPECT_EQ(toRawProfile(p, 9).order, 9);
  Profile unordered = p;
  unordered.order.reset();
  EXPECT_FALSE(toRawProfile(unordered).order.has_value());
}

TEST(ConvertersTest, ProfileDurationDropsSubMillisecondFractions) {
  Profile p = sampleProfile();
  p.autoUpdateDuration = 1500999;  // microseconds
  // 1500999 microseconds is 1500.999 ms; the fraction is cut off, not rounded up to 1501.
  EXPECT_EQ(toRawProfile(p).autoUpdateDurationMillis, 1500);
}

TEST(ConvertersTest, ProfileDamagedJsonColumnsFallBack) {
  RawProfile raw = toRawProfile(sampleProfile());
  // An empty object is valid and means the defaults. It is checked before the log capture starts,
  // so it takes no part in the counts below.
  raw.overrides = Json::object();
  EXPECT_EQ(toProfile(raw).overrides, ProfileOverrides{});

  testing::LogCapture log;
  raw.overrides = Json::array();
  raw.subscriptionInfo = Json{{"upload", "lots"}};
  const Profile p = toProfile(raw);
  EXPECT_EQ(p.overrides, ProfileOverrides{});
  EXPECT_FALSE(p.subscriptionInfo.has_value());
  EXPECT_EQ(log.count("Discarded damaged profile overrides and restored defaults"), 1);
  EXPECT_EQ(log.count("Discarded damaged subscription info and restored defaults"), 1);

  // A value of the wrong type inside a well-formed object must not escape as an exception; the
  // resulting overrides are not pinned down.
  raw.overrides = Json{{"dns-override-keys", 5}};
  EXPECT_NO_THROW((void)toProfile(raw));
}

TEST(ConvertersTest, ProfileUnknownEnumNameFailsTheRow) {
  RawProfile raw = toRawProfile(sampleProfile());
  raw.type = "ftp";
  EXPECT_THROW((void)toProfile(raw), RowError);
  raw = toRawProfile(sampleProfile());
  // Enum names match by case: "script" is the stored form, so "Script" is unknown.
  raw.extendType = "Script";
  EXPECT_THROW((void)toProfile(raw), RowError);
}

TEST(ConvertersTest, RuleRoundTripsAndTakesTheGivenProfile) {
  Rule r;
  r.id = 11;
  r.profileId = 4;
  r.ruleAction = RuleAction::DOMAIN_SUFFIX;
  r.content = "example.com";
  r.ruleTarget = "Proxy";
  r.noResolve = true;
  r.src = true;
  r.order = "a0";
  const RawRule raw = toRawRule(r);
  EXPECT_EQ(raw.ruleAction, "DOMAIN_SUFFIX");
  EXPECT_EQ(toRule(raw), r);
  // For rules the given profile replaces the rule's own 4, the opposite of proxy groups below.
  EXPECT_EQ(toRawRule(r, 9).profileId, 9);

  Rule global = r;
  global.profileId.reset();
  EXPECT_FALSE(toRawRule(global).profileId.has_value());

  RawRule bad = raw;
  // The stored name uses an underscore, so the hyphenated spelling is refused.
  bad.ruleAction = "DOMAIN-SUFFIX";
  EXPECT_THROW((void)toRule(bad), RowError);
}

ProxyGroup sampleGroup() {
  ProxyGroup g;
  g.profileId = 4;
  g.id = 12;
  g.name = "Auto";
  g.type = GroupType::URLTest;
  g.proxies = TextList{"HK", "JP"};
  g.interval = 300;
  g.url = "https://www.gstatic.com/generate_204";
  g.order = "b1";
  return g;
}

TEST(ConvertersTest, ProxyGroupRoundTripsWithOptionsInTheDefinition) {
  const ProxyGroup g = sampleGroup();
  const RawProxyGroup raw = toRawProxyGroup(g);
  EXPECT_EQ(raw.profileId, 4);
  EXPECT_EQ(raw.type, "url-test");
  EXPECT_FALSE(raw.use.has_value());
  // Comparing parsed JSON keeps key order and spacing out of the test. Exact equality also shows
  // that unset options and the column fields are not written into the definition.
  EXPECT_EQ(Json::parse(raw.definition), (Json{{"interval", 300}, {"url", "https://www.gstatic.com/generate_204"}}));
  EXPECT_EQ(toProxyGroup(raw), g);
}

TEST(ConvertersTest, ProxyGroupProfileAndOrderPrecedence) {
  ProxyGroup g = sampleGroup();
  EXPECT_EQ(toRawProxyGroup(g, 8).profileId, 4);  // the group's own profile wins
  EXPECT_EQ(toRawProxyGroup(g, 8, "c").order, "c");  // the given order wins
  g.profileId.reset();
  EXPECT_EQ(toRawProxyGroup(g, 8).profileId, 8);
  // With no profile in the group and none given, there is nothing to file the row under.
  EXPECT_THROW((void)toRawProxyGroup(g), RowError);
}

TEST(ConvertersTest, ProxyGroupDamagedDefinitionKeepsTheColumns) {
  RawProxyGroup raw = toRawProxyGroup(sampleGroup());
  testing::LogCapture log;

  raw.definition = "not json";
  ProxyGroup g = toProxyGroup(raw);
  EXPECT_EQ(g.name, "Auto");
  EXPECT_EQ(g.proxies, (TextList{"HK", "JP"}));
  EXPECT_FALSE(g.interval.has_value());
  EXPECT_EQ(log.count("Discarded damaged proxy group options and restored defaults"), 1);

  // A bad entry is dropped, the good ones and the columns stay; the
  // definition cannot override a column.
  raw.definition = R"({"interval":"often","filter":"HK","name":"Other"})";
  g = toProxyGroup(raw);
  EXPECT_EQ(g.name, "Auto");
  EXPECT_EQ(g.type, GroupType::URLTest);
  EXPECT_FALSE(g.interval.has_value());
  EXPECT_EQ(g.filter, "HK");
  EXPECT_EQ(log.count("Discarded damaged proxy group options values"), 1);
}

TEST(ConvertersTest, CustomProxyRoundTripsAndDropsUnknownOptionNames) {
  CustomProxy p;
  p.id = 5;
  p.definition = Json{{"name", "hk"}, {"type", "ss"}, {"server", "1.2.3.4"}, {"port", 443}};
  p.order = "a";
  // Taking the first enumerated field gives a valid option name without tying the test to a
  // particular one.
  p.emptyOptions.insert(enumValues<ProxyField>().front());
  const RawCustomProxy raw = toRawCustomProxy(p);
  ASSERT_TRUE(raw.emptyOptions.has_value());
  EXPECT_EQ(toCustomProxy(raw), p);
  EXPECT_EQ(toRawCustomProxy(p, "z").order, "z");

  RawCustomProxy stored = raw;
  // Stored names that match no ProxyField are skipped on reading, while the known one beside them
  // is kept.
  stored.emptyOptions->insert("noSuchOption");
  EXPECT_EQ(toCustomProxy(stored).emptyOptions, p.emptyOptions);
  stored.emptyOptions.reset();
  EXPECT_TRUE(toCustomProxy(stored).emptyOptions.empty());

  CustomProxy none = p;
  none.emptyOptions = {};
  EXPECT_TRUE(toRawCustomProxy(none).emptyOptions.has_value());  // stored as "[]", never NULL
}

}  // namespace
}  // namespace quorvex::db
