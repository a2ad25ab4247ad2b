/*
 * Checks how proxies that dial through other proxies or groups form loops, and which issues follow
 * for groups and rules. Small builders make groups and proxies, and most tests feed them to a pure
 * function and compare the result with a table or a literal. The loop search works on names, so a
 * proxy and a group meet in one graph of members and dialers. Group and rule checks read a shared
 * data value built once per test, which knows one provider, "sub", and one rule set, "ads". Only
 * the editor check is asynchronous: from a given amount of work on, it answers through a worker.
 */
#include "app/common/common_print.h"
#include "app/common/task_wait.h"
#include "app/models/custom_profile.h"
#include "app/models/rules.h"
#include "app/providers/state/dialer_graph.h"
#include "app/providers/state/dialer_loops.h"
#include "app/providers/state/group_issues.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvex::state {
namespace {

// Members may be absent or an empty list, and both are kept as given. The include-all field is set
// only on request, otherwise it stays as the group was constructed.
ProxyGroup makeGroup(Int id, std::string name, std::optional<TextList> members, bool includeAll = false) {
  ProxyGroup g;
  g.id = id;
  g.name = std::move(name);
  g.proxies = std::move(members);
  if (includeAll) g.includeAllProxies = true;
  return g;
}

CustomProxy makeProxy(Int id, const std::string& name) {
  return CustomProxy::fromDefinition(Json{{"name", name}, {"type", "socks5"}, {"server", "s"}, {"port", 1}}, id);
}

std::set<std::string> names(std::initializer_list<const char*> list) { return {list.begin(), list.end()}; }

// One row of the loop table. The dialers map a proxy's name to the name it dials through; a group
// missing from the issues must have none, because the whole map is compared.
struct LoopCase {
  const char* what;
  std::vector<ProxyGroup> groups;
  TextMap dialers;
  std::set<std::string> looped;
  // group -> issues "proxy>target"
  std::map<std::string, TextList> issues;
};

TEST(DialerLoops, FoundForEveryKindOfLoop) {
  // The filter "HK" does not match the name P. The case that uses this group also drops its
  // explicit members, so the include-all is the only way P could get in.
  auto withFilter = makeGroup(1, "ALL", TextList{"P"}, true);
  withFilter.filter = "HK";
  // A loop exists when following dialers and members leads back to the proxy. With P dialing G and
  // G holding P the walk is P, G, P, so P is looped and G carries the issue "P>G". A proxy dialing
  // itself, or two proxies dialing each other, pass through no group and leave the issues empty.
  const std::vector<LoopCase> cases = {
      {"self", {makeGroup(1, "G", TextList{"P"})}, {{"P", "P"}}, names({"P"}), {}},
      {"via its own group", {makeGroup(1, "G", TextList{"P"})}, {{"P", "G"}}, names({"P"}), {{"G", {"P>G"}}}},
      {"through two groups",
       {makeGroup(1, "G1", TextList{"G2"}), makeGroup(2, "G2", TextList{"P"})},
       {{"P", "G1"}},
       names({"P"}),
       {{"G1", {"P>G1"}}, {"G2", {"P>G1"}}}},
      {"two proxies through each other",
       {makeGroup(1, "G", TextList{"P", "Q"})},
       {{"P", "Q"}, {"Q", "P"}},
       names({"P", "Q"}),
       {}},
      {"DIRECT and unknown names", {makeGroup(1, "G", TextList{"P", "Q"})}, {{"P", "DIRECT"}, {"Q", "nowhere"}}, {}, {}},
      {"include-all group takes the proxy in",
       {makeGroup(1, "G", TextList{"P"}), makeGroup(2, "ALL", std::nullopt, true)},
       {{"P", "ALL"}},
       names({"P"}),
       {{"ALL", {"P>ALL"}}}},
      {"a filter stops the include-all",
       {makeGroup(2, "X", TextList{"P"}), withFilter.copyWith([](ProxyGroup& g) { g.proxies = std::nullopt; })},
       {{"P", "ALL"}},
       {},
       {}},
      {"unlisted proxies are ignored", {makeGroup(1, "G", TextList{"Q"})}, {{"P", "P"}, {"Q", "G"}}, names({"Q"}),
       {{"G", {"Q>G"}}}},
  };
  for (const auto& c : cases) {
    const DialLoops loops(c.groups, c.dialers);
    EXPECT_EQ(loops.looped, c.looped) << c.what;
    std::map<std::string, TextList> got;
    for (const auto& [group, list] : loops.issues) {
      for (const auto& issue : list) {
        const auto* d = issue.as<DialerLoopIssue>();
        // Stops the test on an issue of another type, since the next line dereferences the
        // pointer.
        ASSERT_NE(d, nullptr) << c.what;
        got[group].push_back(d->proxy + ">" + d->target);
      }
    }
    EXPECT_EQ(got, c.issues) << c.what;
  }
}

TEST(DialerLoops, ComponentsKeepTarjanNumberingAndSurviveLongChains) {
  // 0 -> 1 -> 2 -> 1, 3 alone: {1,2} closes first after 2... reach order.
  const std::vector<int> small = componentsOf({{1}, {2}, {1}, {}});
  // Nodes 1 and 2 reach each other and form the first component to close, number 0. Node 0 only
  // leads into it and closes next as 1; node 3 is visited last and gets 2.
  EXPECT_EQ(small, (std::vector<int>{1, 0, 0, 2}));
  // A chain far deeper than any thread stack would allow recursively.
  const int n = 300000;
  std::vector<std::vector<int>> chain(n);
  for (int i = 0; i + 1 < n; ++i) chain[i] = {i + 1};
  // The edge back to the start turns the chain into one ring, so all nodes fall into component 0.
  chain[n - 1] = {0};
  const std::vector<int> one = componentsOf(chain);
  EXPECT_TRUE(std::all_of(one.begin(), one.end(), [](int c) { return c == 0; }));
  // With the ring cut open each node is a component of its own. The last node closes first and
  // gets 0, the first closes last and gets 299999.
  chain[n - 1].clear();
  const std::vector<int> many = componentsOf(chain);
  EXPECT_EQ(many.front(), n - 1);
  EXPECT_EQ(many.back(), 0);
}

TEST(DialerLoops, WhatIfCheckOfOneProxy) {
  const std::vector<ProxyGroup> groups = {makeGroup(1, "G", TextList{"P", "H"}), makeGroup(2, "H", TextList{"Q"}),
                                          makeGroup(3, "ALL", std::nullopt, true)};
  const TextMap dialers{{"Q", "DIRECT"}};
  // The check is prepared once for proxy P and then asked about several targets. Each answer holds
  // the names on the loop that would arise if P dialed that target; an empty set means there is
  // none.
  const LoopCheck p = dialerLoopsOf(groups, dialers, "P");
  EXPECT_EQ(p("P"), (TextSet{"P"}));
  EXPECT_EQ(p("G"), (TextSet{"G"}));
  EXPECT_EQ(p("ALL"), (TextSet{"ALL"})) << "an undialed proxy would be taken in by the take-all group";
  // H leads to Q and Q dials DIRECT, so nothing comes back to P.
  EXPECT_TRUE(p("H").empty());
  EXPECT_TRUE(p("DIRECT").empty());
  // Q dials already, so ALL does not take it in through the what-if.
  EXPECT_EQ(dialerLoop("G", groups, dialers, "Q"), (TextSet{"G", "H"}));
  EXPECT_TRUE(dialerLoop("G", groups, dialers, "unlisted").empty());
  // A proxy that no group lists is left out of the search, even when it would dial itself.
  EXPECT_TRUE(dialerLoop("unlisted", groups, dialers, "unlisted").empty());
}

TEST(DialerLoops, PayloadDropsLoopingDialersAndUnlistedProxies) {
  std::vector<std::string> lines;
  // The sink writes into a local vector by reference, so it has to be taken off again before the
  // test ends.
  commonPrint().setBufferSink([&](const LogLine& l) { lines.push_back(l.payload); });
  auto own = makeProxy(1, "A");
  // The old dialer sits between two other keys to show that its value is replaced where it stands
  // and not appended.
  own.definition = Json{{"name", "A"}, {"dialer-proxy", "old"}, {"type", "ss"}};
  const std::vector<CustomProxy> proxies = {own, makeProxy(2, "Self"), makeProxy(3, "Lone"), makeProxy(4, "Twin"),
                                            makeProxy(5, "Twin")};
  // Dialers are keyed by proxy id here, unlike the loop functions above, which take names. That
  // lets the two proxies called Twin ask for different dialers.
  const std::map<Int, std::string> dialers = {{1, "DIRECT"}, {2, "Self"}, {3, "G"}, {4, "x"}, {5, "y"}};
  const Json payload =
      appProxiesPayload(proxies, dialers, {makeGroup(1, "G", TextList{"A", "Self", "Twin"})});
  commonPrint().setBufferSink(nullptr);
  // Five proxies give four entries: no group lists Lone, so it is left out.
  ASSERT_EQ(payload.size(), 4u) << payload.dump();
  EXPECT_EQ(payload[0].dump(), R"({"name":"A","dialer-proxy":"DIRECT","type":"ss"})") << "the key keeps its place";
  // Only the looping dialer is dropped; the proxy itself is still sent and can be used directly.
  EXPECT_FALSE(payload[1].contains("dialer-proxy"));
  EXPECT_EQ(payload[1]["name"], "Self");
  // Both Twins end up with y, because dialers are resolved by name and proxy 5 overrides the x of
  // proxy 4.
  EXPECT_EQ(payload[2]["dialer-proxy"], "y");
  EXPECT_EQ(payload[3]["dialer-proxy"], "y") << "the later proxy of a name decides";
  const std::string warning = "[APP] Dropped the dialer of Self: Self leads back to it";
  EXPECT_EQ(std::count(lines.begin(), lines.end(), warning), 1) << ::testing::PrintToString(lines);
}

// ---- group and rule issues -------------------------------------------------

CustomProfileData dataOf(std::vector<ProxyGroup> groups, std::vector<CustomProxy> proxies = {},
                         OrderedMap<Int, std::string> dialers = {}) {
  // "sub" is the only proxy provider and "ads" the only rule set that exists for these checks; any
  // other name counts as missing.
  return CustomProfileData::make(std::move(groups), TextSet{"sub"}, TextSet{"ads"}, proxies, dialers);
}

// Turns issues of different types into text, so that one list comparison covers type, fields and
// order.
std::vector<std::string> texts(const IssueList& issues) {
  std::vector<std::string> out;
  for (const auto& i : issues) out.push_back(i.debugText());
  return out;
}

TEST(GroupIssues, TableOfFindings) {
  auto fallback = makeGroup(3, "F", TextList{"REJECT-DROP"});
  // Unused is an existing proxy, but no group has it as a member. That makes it an invalid
  // fallback, whereas the built-in REJECT of the copy below is accepted.
  fallback.emptyFallback = "Unused";
  auto rejectFallback = fallback.copyWith([](ProxyGroup& g) {
    g.id = 4;
    g.name = "F2";
    g.emptyFallback = "REJECT";
  });
  const auto data = dataOf({makeGroup(1, "A", TextList{"B", "GLOBAL"}), makeGroup(2, "B", TextList{"A"}), fallback,
                            rejectFallback, makeGroup(5, "GLOBAL", TextList{"P"}), makeGroup(6, "P", TextList{})},
                           {makeProxy(1, "P"), makeProxy(2, "Unused")});
  const auto& g = data.proxyGroups;
  // The member GLOBAL would be reported as missing if group 5 did not bear that name, so the loop
  // is the only finding.
  EXPECT_EQ(texts(proxyGroupIssues(g[0], data)),
            texts({GroupLoopIssue{{"A", "B", "A"}}})) << "GLOBAL is a group here";
  EXPECT_EQ(texts(proxyGroupIssues(g[1], data)), texts({GroupLoopIssue{{"B", "A", "B"}}}));
  EXPECT_EQ(texts(proxyGroupIssues(g[2], data)), texts({InvalidEmptyFallbackIssue{"Unused"}}));
  EXPECT_TRUE(proxyGroupIssues(g[3], data).empty());
  EXPECT_TRUE(proxyGroupIssues(g[4], data).empty()) << "GLOBAL is allowed as a group name";
  // The group shares its name with proxy P, and its empty member list gives it no source; the name
  // issue comes first.
  EXPECT_EQ(texts(proxyGroupIssues(g[5], data)), texts({DuplicateNameIssue{"P"}, NoProxySourceIssue{}}));

  // A copy is a group under edit: the second way gives the same answers.
  for (const auto& group : g) {
    const ProxyGroup edited = group;
    EXPECT_EQ(proxyGroupIssues(edited, data), proxyGroupIssues(group, data)) << group.name;
  }
}

TEST(GroupIssues, NamesMembersProvidersAndSources) {
  auto usesProvider = makeGroup(2, "U", std::nullopt);
  usesProvider.use = TextList{"sub", "gone", "gone"};
  auto providersOnly = makeGroup(3, "All providers", std::nullopt);
  providersOnly.includeAllProviders = true;
  auto data = dataOf({makeGroup(1, "", TextList{"DIRECT", "x", "x"}), usesProvider, providersOnly,
                      makeGroup(4, "REJECT", TextList{"DIRECT"}), makeGroup(5, "D", TextList{"DIRECT"}),
                      makeGroup(6, "D", TextList{"DIRECT"})});
  const auto& g = data.proxyGroups;
  // A missing member is reported once per occurrence, not once per name; the providers in the next
  // check behave the same.
  EXPECT_EQ(texts(proxyGroupIssues(g[0], data)), texts({EmptyNameIssue{}, MissingProxiesIssue{{"x", "x"}}}));
  EXPECT_EQ(texts(proxyGroupIssues(g[1], data)), texts({MissingProvidersIssue{{"gone", "gone"}}}));
  EXPECT_TRUE(proxyGroupIssues(g[2], data).empty()) << "another group uses an existing provider";
  EXPECT_EQ(texts(proxyGroupIssues(g[3], data)), texts({ReservedNameIssue{"REJECT"}}));
  EXPECT_EQ(texts(proxyGroupIssues(g[4], data)), texts({DuplicateNameIssue{"D"}}));
  EXPECT_EQ(texts(proxyGroupIssues(g[5], data)), texts({DuplicateNameIssue{"D"}}));

  // The provider "sub" exists here too, but no group uses it, so including all providers yields
  // nothing and the group has no source.
  auto lonely = dataOf({providersOnly, makeGroup(7, "M", TextList{"GLOBAL"})});
  EXPECT_EQ(texts(proxyGroupIssues(lonely.proxyGroups[0], lonely)), texts({NoProxySourceIssue{}}));
  EXPECT_EQ(texts(proxyGroupIssues(lonely.proxyGroups[1], lonely)), texts({MissingProxiesIssue{{"GLOBAL"}}}))
      << "GLOBAL is no member unless a group bears the name";
}

TEST(GroupIssues, DialerLoopsThroughTheGroup) {
  const auto data = dataOf({makeGroup(1, "G", TextList{"P"})}, {makeProxy(10, "P")}, {{10, "G"}});
  EXPECT_EQ(texts(proxyGroupIssues(data.proxyGroups[0], data)), texts({DialerLoopIssue{"P", "G"}}));
  // The same group under edit without P is no longer on the loop.
  const auto edited = makeGroup(1, "G", TextList{"DIRECT"});
  EXPECT_TRUE(proxyGroupIssues(edited, data).empty());
}

TEST(GroupIssues, LoopPathOfAGroupUnderEdit) {
  const std::vector<ProxyGroup> groups = {makeGroup(1, "A", TextList{"B"}), makeGroup(2, "B", TextList{"C", "A"}),
                                          makeGroup(3, "C", TextList{"C"})};
  // The path starts and ends with the group asked about. B also leads to C, which loops on itself,
  // but that loop does not return to A and is not part of the answer.
  EXPECT_EQ(proxyGroupLoop(groups[0], groups), (TextList{"A", "B", "A"}));
  EXPECT_EQ(proxyGroupLoop(groups[2], groups), (TextList{"C", "C"}));
  // The group passed in stands for the stored one of the same name: the stored A still loops
  // through B, the edited one does not.
  EXPECT_EQ(proxyGroupLoop(makeGroup(1, "A", TextList{"DIRECT"}), groups), std::nullopt);
  // D leads into the loop of A and B, but nothing leads back to D, so it is not on a loop.
  EXPECT_EQ(namesOnLoops(MemberMap{{"A", {"B"}}, {"B", {"A"}}, {"C", {"C"}}, {"D", {"A"}}}), (TextSet{"A", "B", "C"}));
  // A deep chain of groups back to the start does not recurse.
  MemberMap chain;
  const int n = 100000;
  // The modulo links the last group to g0 and closes the ring.
  for (int i = 0; i < n; ++i) chain.appendNew("g" + std::to_string(i), {"g" + std::to_string((i + 1) % n)});
  const auto path = loopFrom("g0", chain);
  ASSERT_TRUE(path);
  // The start appears at both ends of the path, hence one more than the number of groups.
  EXPECT_EQ(path->size(), static_cast<std::size_t>(n + 1));
}

TEST(RuleIssues, AtMostOneIssuePerRule) {
  const auto data = dataOf({makeGroup(1, "G", TextList{"DIRECT"}), makeGroup(2, "A,B", TextList{"DIRECT"})});
  auto rule = [](RuleAction action, std::optional<std::string> target, std::optional<std::string> provider = {}) {
    Rule r = Rule::init();
    r.ruleAction = action;
    r.content = "example.com";
    r.ruleTarget = std::move(target);
    r.ruleProvider = std::move(provider);
    return r;
  };
  // The target "x" does not exist either, yet the table expects only the missing sub-rule: one
  // rule never shows two issues here.
  Rule subRule = rule(RuleAction::SUB_RULE, "x");
  subRule.subRule = "inner";
  subRule.content = "(DOMAIN,a.com)";
  struct Case {
    Rule rule;
    TextList expected;
  };
  // GLOBAL is a valid target without a group of that name. "A,B" is reported as missing although
  // such a group exists, so a comma in the name rules it out as a target. A rule set without a
  // provider is reported with an empty name.
  const std::vector<Case> cases = {
      {rule(RuleAction::DOMAIN, "G"), {}},
      {rule(RuleAction::DOMAIN, "GLOBAL"), {}},
      {rule(RuleAction::DOMAIN, "A,B"), texts({MissingTargetIssue{"A,B"}})},
      {rule(RuleAction::DOMAIN, std::nullopt), texts({MissingTargetIssue{""}})},
      {rule(RuleAction::RULE_SET, "G"), texts({MissingRuleSetIssue{""}})},
      {rule(RuleAction::RULE_SET, "G", "ads"), {}},
      {subRule, texts({MissingSubRuleIssue{"inner"}})},
  };
  for (const auto& c : cases) EXPECT_EQ(texts(customRuleIssues(c.rule, data)), c.expected) << c.rule.debugText();
}

CustomProfileData dataOfWork(int work) {
  // One group per item with no members counts 1 each; the last group holds
  // the remaining members.
  std::vector<ProxyGroup> groups;
  // The group itself counts 1 and each member 1, so work 1999 means 1998 members.
  groups.push_back(makeGroup(1, "big", TextList(static_cast<std::size_t>(work - 1), "DIRECT")));
  return dataOf(groups);
}

TEST(GroupIssues, EditorChecksInlineBelow2000AndInAWorkerFrom2000) {
  IssueList delivered;
  int deliveries = 0;
  ProxyGroupIssueCheck check([&](IssueList issues) {
    delivered = std::move(issues);
    ++deliveries;
  });
  const auto small = dataOfWork(1999);
  ASSERT_EQ(groupWorkOf(small), 1999);
  check.check(small, makeGroup(9, "", TextList{"DIRECT"}));
  EXPECT_EQ(deliveries, 1) << "answered at once";
  EXPECT_FALSE(check.isComputing());
  EXPECT_EQ(texts(delivered), texts({EmptyNameIssue{}}));

  const auto large = dataOfWork(2000);
  ASSERT_EQ(groupWorkOf(large), 2000);
  // The second request is made before the loop has run, so the first one is outdated by the time a
  // result could be delivered.
  check.check(large, makeGroup(9, "REJECT", TextList{"DIRECT"}));
  check.check(large, makeGroup(9, "PASS", TextList{"DIRECT"}));
  EXPECT_EQ(deliveries, 1) << "not answered on the loop";
  EXPECT_TRUE(check.isComputing());
  Completer<void> idle;
  // Waiting on an empty worker task keeps the loop turning, which the check needs to hand over its
  // result.
  waitFor(runInWorker([] {}));
  while (check.isComputing()) waitFor(runInWorker([] {}));
  EXPECT_EQ(texts(delivered), texts({ReservedNameIssue{"PASS"}})) << "only the newest request lands";

  // The one-off form returns a task instead of calling back, and gives its answer for large data
  // too.
  EXPECT_EQ(texts(waitFor(ProxyGroupIssueCheck::checkOnce(large, makeGroup(9, "", std::nullopt)))),
            texts({EmptyNameIssue{}, NoProxySourceIssue{}}));
}

}  // namespace
}  // namespace quorvex::state
