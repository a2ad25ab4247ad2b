/*
 * Checks the option table behind a proxy group editor: which options a group type may add, which
 * rows are shown, and what resetting, clearing, toggling or typing does to a ProxyGroup. The add
 * sheet is compared as text, with sheetOf turning the addable options into one labelled line per
 * section. The other tests pass a ProxyGroup through functions such as reset, clear and
 * withNumber, which return a changed copy, so a result counts only once it is assigned back. An
 * unset field and a field holding false or empty text are different states throughout.
 */
#include "app/features/custom_groups/group_options.h"

#include "app/l10n/app_localizations.h"
#include "app/models/provider_options.h"

#include <gtest/gtest.h>

namespace quorvex::groups {
namespace {

using O = GroupOption;

// The add sheet as its section and option labels, one line per group.
std::vector<std::string> sheetOf(GroupType type, std::optional<LoadBalanceStrategy> strategy, const OptionSet& shown) {
  // The expected strings in the tests are English, so they match only while the current
  // localization is English.
  const AppLocalizations& t = currentAppLocalizations();
  std::vector<std::string> out;
  for (const OptionGroup& g : addSheetGroups(addableOptions(type, strategy, shown))) {
    // Any section other than health check is printed under the "Other" heading, so a further
    // section would show up here as a second "Other" line.
    std::string line = (g.section == OptionSection::healthCheck ? t.healthCheck() : t.other()).toStdString() + ":";
    // Each label gets a space before it and a semicolon after it. With only url and interval
    // addable, the line reads "Health check: Test URL; Test interval;".
    for (O o : g.options) line += " " + label(o, t).toStdString() + ";";
    out.push_back(line);
  }
  return out;
}

TEST(GroupOptionTable, AddSheetByGroupType) {
  // Starts with a space because it is appended directly to a label or to the bare "Other:"
  // heading, as in the last case.
  const std::string other3 = " Hide from list; Disable UDP;";
  const std::string health6 =
      "Health check: Test URL; Test interval; Timeout; Max failures; Test when used; Expected status;";
  struct Case {
    GroupType type;
    std::optional<LoadBalanceStrategy> strategy;
    OptionSet shown;
    std::vector<std::string> sheet;
  };
  // The list order of sheet is part of the check, since it is the order of the sections on the
  // sheet. An option already in shown is no longer addable: with emptyFallback and url shown,
  // URLTest loses "Empty fallback" and "Test URL" and keeps the rest.
  const std::vector<Case> cases{
      {GroupType::Selector, std::nullopt, {}, {"Other: Empty fallback; Default selection;" + other3, health6}},
      {GroupType::URLTest, std::nullopt, {}, {"Other: Empty fallback;" + other3, health6 + " Tolerance;"}},
      {GroupType::LoadBalance, std::nullopt, {}, {"Other: Empty fallback; Strategy; Hash by inbound user;" + other3, health6}},
      {GroupType::LoadBalance, LoadBalanceStrategy::roundRobin, {}, {"Other: Empty fallback; Strategy;" + other3, health6}},
      {GroupType::Fallback, std::nullopt, {}, {"Other: Empty fallback;" + other3, health6}},
      {GroupType::Relay, std::nullopt, {}, {"Other: Empty fallback;" + other3, health6}},
      // Once the empty fallback is present, health check comes first.
      {GroupType::Selector, std::nullopt, {O::emptyFallback}, {health6, "Other: Default selection;" + other3}},
      {GroupType::URLTest, std::nullopt, {O::emptyFallback, O::url}, {
           "Health check: Test interval; Timeout; Max failures; Test when used; Expected status; Tolerance;",
           "Other:" + other3}},
  };
  for (const Case& c : cases) EXPECT_EQ(sheetOf(c.type, c.strategy, c.shown), c.sheet) << enumName(c.type);
}

// An unset strategy behaves like consistent hashing, which is also the value that reset gives the
// strategy field. Only round robin rules the hash key out; the strategy option itself applies in
// each case.
TEST(GroupOptionTable, LoadBalanceStrategyDecidesHashKey) {
  struct Case {
    std::optional<LoadBalanceStrategy> strategy;
    bool hashKey;
  };
  for (const Case& c : std::vector<Case>{{std::nullopt, true},
                                         {LoadBalanceStrategy::consistentHashing, true},
                                         {LoadBalanceStrategy::roundRobin, false},
                                         {LoadBalanceStrategy::stickySessions, true}}) {
    EXPECT_EQ(appliesTo(O::hashKey, GroupType::LoadBalance, c.strategy), c.hashKey);
    EXPECT_TRUE(appliesTo(O::strategy, GroupType::LoadBalance, c.strategy));
    EXPECT_FALSE(appliesTo(O::tolerance, GroupType::LoadBalance, c.strategy));
    EXPECT_FALSE(appliesTo(O::defaultSelected, GroupType::LoadBalance, c.strategy));
  }
  // A kept hash key is neither shown nor offered under round robin, and is
  // back with its value under sticky sessions.
  ProxyGroup g;
  g.type = GroupType::LoadBalance;
  g.strategy = LoadBalanceStrategy::roundRobin;
  g.hashKey = kInUser;
  // The set still contains hashKey, because shownIn looks at the value and optionRows filters by
  // strategy. That is why the same set gives one row under round robin and two under sticky
  // sessions.
  const OptionSet shown = shownIn(g);
  EXPECT_EQ(optionRows(g.type, g.strategy, shown), (std::vector<O>{O::strategy}));
  EXPECT_FALSE(contains(addableOptions(g.type, g.strategy, shown), O::hashKey));
  EXPECT_EQ(optionRows(g.type, LoadBalanceStrategy::stickySessions, shown), (std::vector<O>{O::strategy, O::hashKey}));
}

TEST(GroupOptionTable, ResetAndClearTouchOnlyTheirField) {
  ProxyGroup base;
  base.name = "G";
  base.proxies = TextList{"a"};
  base.order = "a0";
  // A value that differs from the default, so that the reset below has to overwrite 1 with 5000
  // rather than merely fill an unset field.
  base.timeout = 1;
  ProxyGroup g = base;
  // Each reset works on the result of the one before, so an option that wrote into another's field
  // would spoil one of the values checked below.
  for (O o : kGroupOptions) g = reset(o, g);
  EXPECT_EQ(g.emptyFallback, std::optional<std::string>("COMPATIBLE"));
  EXPECT_EQ(g.url, std::optional<std::string>(kDefaultTestUrl));
  EXPECT_EQ(g.interval, 300);
  EXPECT_EQ(g.timeout, 5000);
  EXPECT_EQ(g.maxFailedTimes, 5);
  EXPECT_EQ(g.lazy, true);
  EXPECT_EQ(g.tolerance, 0);
  EXPECT_EQ(g.strategy, LoadBalanceStrategy::consistentHashing);
  // False and empty texts are present values, not unset ones.
  EXPECT_EQ(g.hidden, false);
  EXPECT_EQ(g.disableUDP, false);
  EXPECT_EQ(g.expectedStatus, std::optional<std::string>(""));
  EXPECT_EQ(g.defaultSelected, std::optional<std::string>(""));
  EXPECT_EQ(g.hashKey, std::optional<std::string>(""));
  // All thirteen fields checked above count as present, including those that hold false, 0 or an
  // empty text.
  EXPECT_EQ(shownIn(g).size(), 13u);
  for (O o : kGroupOptions) {
    // Always starts from the full g, so each option is tested alone: clearing it and resetting it
    // again must give back exactly g.
    ProxyGroup only = clear(o, g);
    EXPECT_FALSE(isPresent(o, only));
    EXPECT_EQ(reset(o, only), g) << static_cast<int>(o);
  }
  for (O o : kGroupOptions) g = clear(o, g);
  // Clearing timeout also removed the 1 that base started with, so the expected group must lose it
  // too. Name, proxies and order belong to no option here and have to survive.
  base.timeout.reset();
  EXPECT_EQ(g, base);
}

TEST(GroupOptionTable, SwitchRowsAndTexts) {
  ProxyGroup g;
  EXPECT_TRUE(switchShown(O::lazy, g));  // on while unset
  // Toggling starts from the state shown, not the one stored. Unset lazy shows on, so the first
  // toggle stores false instead of true.
  EXPECT_EQ(toggled(O::lazy, g).lazy, false);
  g = toggled(O::hashKey, reset(O::hashKey, g));
  EXPECT_EQ(g.hashKey, std::optional<std::string>("in-user"));
  g = toggled(O::hashKey, g);
  EXPECT_EQ(g.hashKey, std::optional<std::string>(""));  // off stays present
  // Both an unset and an empty fallback read as "COMPATIBLE", so callers need not tell the two
  // apart.
  EXPECT_EQ(emptyFallbackOf(g), "COMPATIBLE");
  g.emptyFallback = "";
  EXPECT_EQ(emptyFallbackOf(g), "COMPATIBLE");
  // Spaces are kept as typed, but an empty text unsets the field, even when reset had just stored
  // the default URL in it.
  EXPECT_EQ(withText(O::url, g, std::string(" x ")).url, std::optional<std::string>(" x "));
  EXPECT_EQ(withText(O::url, reset(O::url, g), std::string()).url, std::nullopt);
}

TEST(GroupOptionNumbers, WholeTextAsSixtyFourBits) {
  struct Case {
    std::string text;
    std::optional<Int> value;
  };
  // Only plain digits are accepted, so a sign, a space or a trailing letter makes the whole text
  // invalid instead of yielding a partial number. Leading zeros are harmless: "0042" gives 42. Ten
  // nines still pass, while 10000000000 gives no value.
  for (const Case& c : std::vector<Case>{{"", std::nullopt},
                                         {"0", 0},
                                         {"3000", 3000},
                                         {"0042", 42},
                                         // Beyond 32 bits: neither wrapped nor dropped.
                                         {"4294967296", 4294967296LL},
                                         {"9999999999", 9999999999LL},
                                         {"10000000000", std::nullopt},
                                         {"12a", std::nullopt},
                                         {"-5", std::nullopt},
                                         {" 5", std::nullopt},
                                         {"\xd9\xa3", std::nullopt}})
    EXPECT_EQ(parseOptionNumber(c.text), c.value) << c.text;
  // The stored field must be as wide as the parser, or 9999999999 would be cut on its way through
  // the group.
  ProxyGroup g = withNumber(O::timeout, {}, 9999999999LL);
  EXPECT_EQ(numberOf(O::timeout, g), 9999999999LL);
  EXPECT_EQ(withNumber(O::timeout, g, std::nullopt).timeout, std::nullopt);
}

}  // namespace
}  // namespace quorvex::groups
