// Building the displayed proxy groups: member order and the selection walk.
#include "app/common/compute.h"

#include <gtest/gtest.h>

using namespace quorvex;

namespace {

// The default type stands for a plain member. Tests pass "Selector" when the member is the entry
// of another group, whose name it then shares.
Proxy proxy(const std::string& name, const std::string& type = "Shadowsocks") {
  Proxy p;
  p.name = name;
  p.type = type;
  return p;
}

// An omitted now or testUrl stays nullopt: the group then has no current member or no URL of its
// own.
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

// Keeps the members' order, so a sorted group can be compared with a plain list of names.
std::vector<std::string> names(const Group& g) {
  std::vector<std::string> out;
  for (const auto& p : g.all) out.push_back(p.name);
  return out;
}

TEST(ProxyGroups, DelayOrderPutsMeasuredFirstThenNoResultThenTimeoutsThenFailures) {
  const auto g = group("G", GroupType::Selector,
                       {proxy("d120"), proxy("d0"), proxy("dm1"), proxy("d35"), proxy("dm3"), proxy("none")});
  // "none" has no entry here, while "d0" has a 0; both must land in the same middle band. Positive
  // delays rise from 35 to 120, and the negative ones come last, -1 before -3.
  const DelayMap delays{{"http://t", {{"d120", 120}, {"d0", 0}, {"dm1", -1}, {"d35", 35}, {"dm3", -3}}}};
  const auto sorted = computeSort("http://t", delays, {g}, {}, ProxiesSortType::delay);
  const auto order = names(sorted[0]);
  // Fatal on purpose: the checks below index up to order[5].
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
  // The rows share one input order: b, a, Zeta, alpha. Sorting by none keeps it, and by name is
  // case-sensitive, so "Zeta" precedes "a". The padded own URL is trimmed before the lookup,
  // giving b (10) before a (90). A blank one counts as absent, so the default URL applies and a
  // (10) leads.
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
    // Only the tail from index 2 is normalised, so the order of the two measured members is still
    // tested.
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
  // The member "Inner" is tied to the group only by its name. That group's now says "a", but the
  // selection map says "b", and the map wins.
  const auto outer = group("Outer", GroupType::Selector, {proxy("c"), proxy("Inner", "Selector"), proxy("d")});
  // Had the 500 been used, the order would be d, c, Inner; with 20 it is d (5), Inner (20), c
  // (30).
  const DelayMap delays{{"http://inner", {{"b", 20}}}, {"http://t", {{"c", 30}, {"d", 5}, {"b", 500}}}};
  const TextMap selected{{"Inner", "b"}};
  const GroupList list({inner, outer});
  const auto walk = computeRealSelectedProxyState("Inner", list, selected);
  EXPECT_EQ(walk, (SelectedProxyState{"b", true, "http://inner"}));
  // A name that is no group ends the walk at once as itself, without a URL. The flag is still
  // true; it is false for the empty name.
  EXPECT_EQ(computeRealSelectedProxyState("c", list, selected), (SelectedProxyState{"c", true, std::nullopt}));
  EXPECT_EQ(computeRealSelectedProxyState("", list, selected), (SelectedProxyState{"", false, std::nullopt}));

  // Groups come back in the order they were passed, so sorted[1] is Outer.
  const auto sorted = computeSort("http://t", delays, {inner, outer}, selected, ProxiesSortType::delay);
  EXPECT_EQ(names(sorted[1]), (std::vector<std::string>{"d", "Inner", "c"}));
}

TEST(ProxyGroups, SelectionLoopsEndTheWalk) {
  // Two groups that select each other must not hang the build.
  const auto a = group("A", GroupType::Selector, {proxy("B", "Selector")}, "B");
  const auto b = group("B", GroupType::Selector, {proxy("A", "Selector")}, "A");
  // The selection map is empty, so the loop runs through the groups' own now values: A to B and
  // back to A.
  const auto state = computeRealSelectedProxyState("A", GroupList({a, b}), {});
  EXPECT_TRUE(state.group);
}

TEST(ProxyGroups, EmptyProxiesGiveNoGroups) {
  ComputeGroupsState state;
  // Only the list of names is filled; a name with no proxy behind it must not produce a group.
  state.proxiesData.all = {"G"};
  EXPECT_TRUE(buildGroups(state).empty());
}

}  // namespace
