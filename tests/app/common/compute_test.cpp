#include "app/common/compute.h"
#include "app/common/task_wait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using namespace quorvex;

namespace {

Proxy proxy(const std::string& name, const std::string& type = "Shadowsocks") {
  Proxy p;
  p.name = name;
  p.type = type;
  return p;
}

Group group(const std::string& name, GroupType type, std::vector<Proxy> members,
            std::optional<std::string> now = std::nullopt, std::optional<std::string> testUrl = std::nullopt) {
  Group g;
  g.name = name;
  g.type = type;
  g.all = std::move(members);
  g.now = std::move(now);
  g.testUrl = std::move(testUrl);
  return g;
}

std::vector<std::string> names(const Group& g) {
  std::vector<std::string> out;
  for (const auto& p : g.all) out.push_back(p.name);
  return out;
}

ProxiesData proxiesData(const Json& proxies, const std::vector<std::string>& all) {
  return ProxiesData::fromJson(Json{{"proxies", proxies}, {"all", all}});
}

TEST(GroupBuild, OnlyExactGroupTypesAndKnownMembers) {
  const Json proxies = {
      {"G", {{"name", "G"}, {"type", "Selector"}, {"all", {"a", "missing", "b"}}}},
      {"L", {{"name", "L"}, {"type", "urltest"}, {"all", {"a"}}}},
      {"N", {{"name", "N"}, {"type", "Fallback"}}},
      {"a", {{"name", "a"}, {"type", "Shadowsocks"}}},
      {"b", {{"name", "b"}, {"type", "Direct"}}},
  };
  ComputeGroupsState state;
  state.proxiesData = proxiesData(proxies, {"a", "G", "L", "N", "ghost"});
  const auto groups = buildGroups(state);
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups[0].name, "G");
  EXPECT_EQ(names(groups[0]), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(groups[1].name, "N");
  EXPECT_TRUE(groups[1].all.empty());

  ComputeGroupsState empty;
  empty.proxiesData = proxiesData(Json::object(), {"G"});
  EXPECT_TRUE(buildGroups(empty).empty());

  // An entry that claims a group type but is unreadable fails the whole build.
  ComputeGroupsState bad;
  bad.proxiesData = proxiesData({{"G", {{"name", 7}, {"type", "Selector"}}}}, {"G"});
  EXPECT_ANY_THROW(buildGroups(bad));
  EXPECT_ANY_THROW(waitFor(toGroupsTask(bad)));
  EXPECT_EQ(waitFor(toGroupsTask(state)).size(), 2u);
}

TEST(GroupSort, DelayAndNameOrders) {
  const std::string url = "http://t";
  const GroupList groups({group("G", GroupType::Selector,
                                {proxy("p120"), proxy("p0"), proxy("pTimeout"), proxy("p35"), proxy("pMinus3"),
                                 proxy("pNone"), proxy("Zeta"), proxy("alpha")})});
  DelayMap delays;
  delays[url] = {{"p120", 120}, {"p0", 0}, {"pTimeout", -1}, {"p35", 35}, {"pMinus3", -3}, {"Zeta", std::nullopt}};
  const auto byDelay = computeSort(url, delays, groups, {}, ProxiesSortType::delay);
  const auto order = names(byDelay[0]);
  ASSERT_EQ(order.size(), 8u);
  EXPECT_EQ(order[0], "p35");
  EXPECT_EQ(order[1], "p120");
  // Class "no result": p0 and everything without an entry.
  EXPECT_EQ(std::set<std::string>(order.begin() + 2, order.begin() + 6),
            (std::set<std::string>{"p0", "pNone", "Zeta", "alpha"}));
  EXPECT_EQ(order[6], "pTimeout");
  EXPECT_EQ(order[7], "pMinus3");

  const auto byName = computeSort(url, delays, groups, {}, ProxiesSortType::name);
  EXPECT_EQ(names(byName[0]).front(), "Zeta");
  EXPECT_EQ(names(byName[0]).back(), "pTimeout");
  EXPECT_EQ(names(computeSort(url, delays, groups, {}, ProxiesSortType::none)[0]), names(groups.items()[0]));
}

TEST(SelectionWalk, NestedGroupsTestUrlsAndCycles) {
  const GroupList groups({
      group("A", GroupType::Selector, {proxy("B", "URLTest"), proxy("C", "URLTest"), proxy("x")}),
      group("B", GroupType::URLTest, {proxy("P"), proxy("Q")}, "P", "http://b"),
      group("C", GroupType::URLTest, {proxy("P")}, "P"),
      group("S", GroupType::Selector, {proxy("x")}),
      group("L1", GroupType::URLTest, {}, std::nullopt),
      group("L2", GroupType::Fallback, {}, std::nullopt),
  });
  TextMap selected;
  selected.set("A", "B");
  selected.set("S", "not-a-member");
  selected.set("L1", "L2");
  selected.set("L2", "L1");

  EXPECT_EQ(computeRealSelectedProxyState("A", groups, selected), (SelectedProxyState{"P", true, "http://b"}));
  selected.set("A", "C");
  EXPECT_EQ(computeRealSelectedProxyState("A", groups, selected), (SelectedProxyState{"P", true, std::nullopt}));
  // Selection not a member, no current choice: the walk ends at the group.
  EXPECT_EQ(computeRealSelectedProxyState("S", groups, selected), (SelectedProxyState{"S", true, std::nullopt}));
  EXPECT_EQ(computeRealSelectedProxyState("plain", groups, selected), (SelectedProxyState{"plain", true, std::nullopt}));
  EXPECT_EQ(computeRealSelectedProxyState("", groups, selected), (SelectedProxyState{"", false, std::nullopt}));
  // Two groups selecting each other: the walk stops instead of looping.
  EXPECT_EQ(computeRealSelectedProxyState("L1", groups, selected).proxyName, "L1");
}

TEST(HideTimeout, KeepsSelectedSpecialAndUntestedMembers) {
  const std::string url = "http://t";
  const GroupList all({group("G", GroupType::Selector,
                             {proxy("sel"), proxy("bad"), proxy("ok"), proxy("rej", "Reject"), proxy("untested")}),
                       group("H", GroupType::Selector, {proxy("bad"), proxy("bad2")})});
  TextMap selected;
  selected.set("G", "sel");
  DelayMap delays;
  delays[url] = {{"sel", -1}, {"bad", -1}, {"ok", 50}, {"rej", 0}, {"bad2", 0}};
  const auto shown = computeHideTimeout(all, url, delays, all.items(), selected);
  EXPECT_EQ(names(shown[0]), (std::vector<std::string>{"sel", "ok", "rej", "untested"}));
  // Every member timed out: the group keeps them all.
  EXPECT_EQ(names(shown[1]), (std::vector<std::string>{"bad", "bad2"}));
}

TEST(DelayKey, UrlNulName) {
  const std::string key = delayTestKey("U", "P");
  EXPECT_EQ(key, std::string("U\0P", 3));
  EXPECT_NE(delayTestKey("U1", "P"), delayTestKey("U2", "P"));
}

TEST(ProxyGroups, DelayOrderPutsMeasuredFirstThenNoResultThenTimeoutsThenFailures) {
  const auto g = group("G", GroupType::Selector,
                       {proxy("d120"), proxy("d0"), proxy("dm1"), proxy("d35"), proxy("dm3"), proxy("none")});
  const DelayMap delays{{"http://t", {{"d120", 120}, {"d0", 0}, {"dm1", -1}, {"d35", 35}, {"dm3", -3}}}};
  const auto sorted = computeSort("http://t", delays, {g}, {}, ProxiesSortType::delay);
  const auto order = names(sorted[0]);
  ASSERT_EQ(order.size(), 6u);
  EXPECT_EQ(order[0], "d35");
  EXPECT_EQ(order[1], "d120");
  // The two without a result, in either order.
  EXPECT_TRUE((order[2] == "d0" && order[3] == "none") || (order[2] == "none" && order[3] == "d0"));
  EXPECT_EQ(order[4], "dm1");
  EXPECT_EQ(order[5], "dm3");
}

TEST(ProxyGroups, SortTypesAndTheGroupsOwnTestUrl) {
  struct Case {
    ProxiesSortType sort;
    std::optional<std::string> groupUrl;
    std::vector<std::string> expected;
  };
  // Delays differ per URL: under "http://own" b is fast, under the default a is.
  const DelayMap delays{{"http://default", {{"a", 10}, {"b", 90}}}, {"http://own", {{"a", 90}, {"b", 10}}}};
  const std::vector<Case> cases = {
      {ProxiesSortType::none, std::nullopt, {"b", "a", "Zeta", "alpha"}},
      {ProxiesSortType::name, std::nullopt, {"Zeta", "a", "alpha", "b"}},
      {ProxiesSortType::delay, std::nullopt, {"a", "b", "Zeta", "alpha"}},
      {ProxiesSortType::delay, "  http://own ", {"b", "a", "Zeta", "alpha"}},
      {ProxiesSortType::delay, "   ", {"a", "b", "Zeta", "alpha"}},
  };
  for (const auto& c : cases) {
    const auto g = group("G", GroupType::Selector, {proxy("b"), proxy("a"), proxy("Zeta"), proxy("alpha")},
                         std::nullopt, c.groupUrl);
    const auto sorted = computeSort("http://default", delays, {g}, {}, c.sort);
    auto got = names(sorted[0]);
    if (c.sort == ProxiesSortType::delay) {
      // Zeta and alpha have no result: either order.
      std::sort(got.begin() + 2, got.end());
    }
    EXPECT_EQ(got, c.expected) << static_cast<int>(c.sort) << " " << c.groupUrl.value_or("-");
  }
}

TEST(ProxyGroups, NestedGroupsSortByTheProxyTheyUseUnderTheirOwnUrl) {
  // Inner selects b, 20 ms under Inner's own URL (500 ms under the outer
  // one): the outer member "Inner" sorts by that 20 ms.
  const auto inner = group("Inner", GroupType::Selector, {proxy("a"), proxy("b")}, "a", "http://inner");
  const auto outer = group("Outer", GroupType::Selector, {proxy("c"), proxy("Inner", "Selector"), proxy("d")});
  const DelayMap delays{{"http://inner", {{"b", 20}}}, {"http://t", {{"c", 30}, {"d", 5}, {"b", 500}}}};
  const TextMap selected{{"Inner", "b"}};
  const GroupList list({inner, outer});
  const auto walk = computeRealSelectedProxyState("Inner", list, selected);
  EXPECT_EQ(walk, (SelectedProxyState{"b", true, "http://inner"}));
  EXPECT_EQ(computeRealSelectedProxyState("c", list, selected), (SelectedProxyState{"c", true, std::nullopt}));
  EXPECT_EQ(computeRealSelectedProxyState("", list, selected), (SelectedProxyState{"", false, std::nullopt}));

  const auto sorted = computeSort("http://t", delays, {inner, outer}, selected, ProxiesSortType::delay);
  EXPECT_EQ(names(sorted[1]), (std::vector<std::string>{"d", "Inner", "c"}));
}

TEST(ProxyGroups, SelectionLoopsEndTheWalk) {
  // Two groups that select each other must not hang the build.
  const auto a = group("A", GroupType::Selector, {proxy("B", "Selector")}, "B");
  const auto b = group("B", GroupType::Selector, {proxy("A", "Selector")}, "A");
  const auto state = computeRealSelectedProxyState("A", GroupList({a, b}), {});
  EXPECT_TRUE(state.group);
}

TEST(ProxyGroups, EmptyProxiesGiveNoGroups) {
  ComputeGroupsState state;
  state.proxiesData.all = {"G"};
  EXPECT_TRUE(buildGroups(state).empty());
}

}  // namespace
