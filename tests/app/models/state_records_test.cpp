#include "app/models/custom_profile.h"
#include "app/models/resources.h"
#include "app/models/setup_state.h"
#include "app/models/view_states.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <unordered_set>

namespace quorvex {
namespace {

ProxyGroup group(const std::string& name, std::optional<TextList> proxies) {
  ProxyGroup g;
  g.name = name;
  g.proxies = std::move(proxies);
  return g;
}

CustomProxy customProxy(Int id, const std::string& name) {
  return CustomProxy::fromDefinition({{"name", name}, {"type", "ss"}}, id);
}

TEST(CustomProfileDataTest, NamedProxiesAndRuleTargets) {
  const std::vector<CustomProxy> proxies = {customProxy(1, "p"), customProxy(2, "q")};
  const auto data = CustomProfileData::make({group("A", TextList{"p", "DIRECT", "B"}), group("B", std::nullopt)},
                                            {"prov"}, {"rs"}, proxies, OrderedMap<Int, std::string>{{2, "A"}, {9, "x"}});
  EXPECT_EQ(data.namedProxies(), (TextSet{"p"}));
  for (const std::string target : {"A", "B", "p", "GLOBAL", "DIRECT", "PASS-RULE"}) EXPECT_TRUE(data.isRuleTarget(target)) << target;
  EXPECT_FALSE(data.isRuleTarget("q"));
  EXPECT_FALSE(data.isRuleTarget("C"));
  // Built-in targets first, then the groups in order.
  const auto& targets = data.ruleTargets.items();
  EXPECT_EQ(std::vector<std::string>(targets.end() - 2, targets.end()), (TextList{"A", "B"}));
  // A link whose proxy does not exist is left out.
  EXPECT_EQ(data.dialers, (TextMap{{"q", "A"}}));

  // The cache belongs to one value: a copy with other groups recomputes.
  const auto other = data.copyWith([](CustomProfileData& d) { d.proxyGroups = {group("C", TextList{"q"})}; });
  EXPECT_EQ(other.namedProxies(), (TextSet{"q"}));
  EXPECT_EQ(data.namedProxies(), (TextSet{"p"}));
}

TEST(CustomIssueTest, EqualityHashAndDebugText) {
  const CustomIssue a = EmptyNameIssue{};
  const CustomIssue b = EmptyNameIssue{};
  EXPECT_EQ(a, b);
  EXPECT_EQ(a.hash(), b.hash());
  EXPECT_NE(a, CustomIssue(NoProxySourceIssue{}));
  EXPECT_NE(CustomIssue(MissingProxiesIssue{{"a", "b"}}), CustomIssue(MissingProxiesIssue{{"b", "a"}}));
  EXPECT_NE(CustomIssue(MissingTargetIssue{"x"}), CustomIssue(MissingDialerIssue{"x"}));

  const std::vector<std::pair<CustomIssue, std::string>> cases = {
      {EmptyNameIssue{}, "CustomIssue.emptyName()"},
      {NoProxySourceIssue{}, "CustomIssue.noProxySource()"},
      {MissingTargetIssue{"Proxy"}, "CustomIssue.missingTarget(name: Proxy)"},
      {MissingProxiesIssue{{"a", "b"}}, "CustomIssue.missingProxies(names: [a, b])"},
      {InvalidFilterIssue{"Filter", "bad"}, "CustomIssue.invalidFilter(name: Filter, message: bad)"},
      {InvalidPayloadIssue{RulePayloadError::numberRange}, "CustomIssue.invalidPayload(error: RulePayloadError.numberRange)"},
      {DialerLoopIssue{"p", "q"}, "CustomIssue.dialerLoop(proxy: p, target: q)"},
  };
  for (const auto& [issue, text] : cases) {
    EXPECT_EQ(issue.debugText(), text);
    EXPECT_EQ(CustomIssue::fromJson(issue.toJson()), issue) << text;
  }
  EXPECT_THROW(CustomIssue::fromJson({{"case", "nope"}}), DecodeError);
  EXPECT_THROW(CustomIssue::fromJson(Json::object()), DecodeError);
}

TEST(CustomIssueTest, ProfileIssuesByItem) {
  const CustomProfileIssues none;
  EXPECT_TRUE(none.isEmpty());
  EXPECT_EQ(none.debugText(), "CustomProfileIssues(proxyGroups: {}, rules: {}, dialers: {}, dns: [], ntp: [])");

  CustomProfileIssues issues;
  issues.proxyGroups.set(12, {EmptyNameIssue{}, GroupLoopIssue{{"A", "B", "A"}}});
  issues.ntp = {MissingDialerIssue{"gone"}};
  EXPECT_FALSE(issues.isEmpty());
  const Json j = issues.toJson();
  EXPECT_EQ(j["proxyGroups"]["12"][1]["case"], "groupLoop");
  EXPECT_EQ(CustomProfileIssues::fromJson(j), issues);
  EXPECT_THROW(CustomProfileIssues::fromJson({{"rules", {{"x1", Json::array()}}}}), DecodeError);
  EXPECT_THROW(CustomProfileIssues::fromJson({{"rules", {{"99999999999999999999", Json::array()}}}}), DecodeError);
}

TEST(SetupStateTest, SelectValueComparesListsInOrder) {
  using Values = SelectValue<std::vector<UpdatingMessage>>;
  const Values a{{UpdatingMessage{"a", "ok"}, UpdatingMessage{"b", "ok"}}};
  const Values same{{UpdatingMessage{"a", "ok"}, UpdatingMessage{"b", "ok"}}};
  const Values swapped{{UpdatingMessage{"b", "ok"}, UpdatingMessage{"a", "ok"}}};
  EXPECT_EQ(a, same);
  EXPECT_EQ(a.hash(), same.hash());
  EXPECT_NE(a, swapped);
  EXPECT_EQ(SelectValue<TextList>{{"x"}}.debugText(), "SelectValue<List<String>>(value: [x])");
}

TEST(ViewStatesTest, DelayOrder) {
  struct Entry {
    Int delay;
    bool group;
  };
  std::vector<Entry> entries = {{120, false}, {0, false}, {-1, false}, {35, false}, {-3, false}, {-5, false}};
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    return compareDelayOrder(a.delay, a.group, b.delay, b.group) < 0;
  });
  std::vector<Int> delays;
  for (const auto& e : entries) delays.push_back(e.delay);
  EXPECT_EQ(delays, (std::vector<Int>{35, 120, 0, -1, -5, -3}));
  EXPECT_LT(compareDelayOrder(80, true, 80, false), 0);
  EXPECT_GT(compareDelayOrder(80, false, 80, true), 0);
  EXPECT_EQ(compareDelayOrder(80, true, 80, true), 0);
}

TEST(ViewStatesTest, DerivedFlags) {
  EXPECT_FALSE(ProxyState::runningFor(true, true));
  EXPECT_TRUE(ProxyState::runningFor(true, false));

  const std::vector<PageLabel> labels = {PageLabel::dashboard, PageLabel::proxies, PageLabel::proxies};
  EXPECT_EQ(navigationCurrentIndex(labels, PageLabel::proxies), 2u);
  EXPECT_EQ(navigationCurrentIndex(labels, PageLabel::logs), 0u);

  const IntList palette = defaultPrimaryColors();
  EXPECT_TRUE(ThemeColorsSelectorState::of(kDefaultPrimaryColor, palette, ColorStyle::vivid).isDefault);
  IntList reordered = palette;
  std::swap(reordered[0], reordered[1]);
  EXPECT_FALSE(ThemeColorsSelectorState::of(kDefaultPrimaryColor, reordered, ColorStyle::vivid).isDefault);
  EXPECT_FALSE(ThemeColorsSelectorState::of(std::nullopt, palette, ColorStyle::vivid).isDefault);
  EXPECT_FALSE(ThemeColorsSelectorState::of(kDefaultPrimaryColor, palette, ColorStyle::soft).isDefault);

}

TEST(CopyLimitsTest, IdentityFieldsSurviveCopies) {
  const Profile p = Profile::normal("L", "https://example.com/s");
  const Profile c = p.copyWith([](Profile& x) {
    x.id = 1;
    x.type = ProfileType::custom;
    x.label = "M";
    x.order = std::nullopt;
  });
  EXPECT_EQ(c.id, p.id);
  EXPECT_EQ(c.type, ProfileType::url);
  EXPECT_EQ(c.label, "M");
  const Profile o = p.copyWithOverrides([](ProfileOverrides& ov) { ov.dnsOverrideKeys = {}; });
  EXPECT_EQ(o.label, p.label);

  DirarProvider d = DirarProvider::create("r");
  d.order = 3;
  const auto d2 = d.copyWith([](DirarProvider& x) {
    x.id = 0;
    x.order = std::nullopt;
  });
  EXPECT_EQ(d2.id, d.id);
  EXPECT_FALSE(d2.order);

  MitmModule m;
  m.id = 4;
  m.url = "https://example.com/m";
  const auto m2 = m.copyWith([](MitmModule& x) {
    x.id = 5;
    x.url = std::nullopt;
    x.system = std::nullopt;
    x.name = "n";
  });
  EXPECT_EQ(m2.id, 4);
  EXPECT_EQ(m2.url, m.url);
  EXPECT_EQ(m2.name, "n");
}

}  // namespace
}  // namespace quorvex
