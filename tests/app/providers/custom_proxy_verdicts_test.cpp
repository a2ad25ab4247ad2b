// Custom proxy verdicts from the core, links and copy names.
#include "tests/app/providers/custom_cells_fixture.h"

namespace quorvex::state {
namespace {

using namespace custom_cells;

// ---- custom proxy verdicts ---------------------------------------------------


TEST_F(CustomCells, ProxyIssuesByNameAndByTheCore) {
  // The stored group name makes proxy 2 a duplicate although no other proxy is called "Grouped":
  // proxies and groups share one set of names.
  c->notifier(customGroupNamesProvider).setValue(stored(std::set<std::string>{"Grouped"}));
  setProxies({proxy(1, "GLOBAL"), proxy(2, "Grouped"), proxy(3, "Twin"), proxy(4, "Twin"), proxy(5, "", "bad"),
              proxy(6, "Fine")});
  auto sub = c->listen(customProxyListIssuesProvider, [](const ProxyIssueMap*, const ProxyIssueMap&) {});
  settleCoreErrors();
  const ProxyIssueMap& issues = c->read(customProxyListIssuesProvider);
  // One call carries all six definitions, so a proxy whose name is already at fault is still
  // judged by the core.
  EXPECT_EQ(core.asked, (std::vector<std::size_t>{6}));
  ASSERT_EQ(issues.size(), 5u);
  EXPECT_EQ(texts(*issues.find(1)), texts({ReservedNameIssue{"GLOBAL"}}));
  EXPECT_EQ(texts(*issues.find(2)), texts({DuplicateNameIssue{"Grouped"}}));
  EXPECT_EQ(texts(*issues.find(3)), texts({DuplicateNameIssue{"Twin"}}));
  EXPECT_EQ(texts(*issues.find(4)), texts({DuplicateNameIssue{"Twin"}}));
  // Issues of both origins add up for one proxy, with the name issue ahead of the core's verdict.
  EXPECT_EQ(texts(*issues.find(5)), texts({EmptyNameIssue{}, CoreRejectedIssue{"bad server"}}));
  // A proxy without findings gets no entry at all rather than an empty list, which is why six
  // proxies give a map of five.
  EXPECT_FALSE(issues.contains(6));
}

TEST_F(CustomCells, TheCoreIsAskedOncePerDistinctDefinition) {
  auto sub = c->listen(customProxyCoreErrorsProvider, [](const auto*, const auto&) {});
  auto settle = [&] { settleCoreErrors(); };
  setProxies({proxy(1, "A"), proxy(2, "B")});
  settle();
  setProxies({proxy(1, "A", "bad"), proxy(2, "B")});
  settle();
  // Only rejected proxies appear, keyed by id; the accepted proxy 2 is absent.
  EXPECT_EQ(c->read(customProxyCoreErrorsProvider).data, (ProxyCoreErrors{{1, "bad server"}}));
  // Back to a definition already judged (its keys in another order): no call.
  auto reordered = proxy(1, "A");
  reordered.definition = Json{{"port", 1}, {"server", "s"}, {"type", "ss"}, {"name", "A"}};
  setProxies({reordered, proxy(2, "B")});
  settle();
  // The first list sends two definitions, the second only the changed one, and the reordered third
  // list sends nothing.
  EXPECT_EQ(core.asked, (std::vector<std::size_t>{2, 1}));
  EXPECT_TRUE(c->read(customProxyCoreErrorsProvider).data->empty());
  // A failed call keeps the last map and adds no verdict.
  core.failNext = true;
  setProxies({reordered, proxy(2, "B"), proxy(3, "C", "bad")});
  settle();
  const auto& failed = c->read(customProxyCoreErrorsProvider);
  EXPECT_TRUE(failed.error);
  ASSERT_TRUE(failed.data);
  EXPECT_TRUE(failed.data->empty());
  // Three definitions have been judged: A as first given, B, and A with the bad server. The
  // verdict on the bad A stays although no proxy uses it now, and the failed call for C adds none.
  EXPECT_EQ(c->read(customProxyVerdictsProvider)->size(), 3u);
}

TEST(ProxyLinks, UnlinkedFieldsSurviveALinkOfTheSameType) {
  const Json current = {{"name", "A"}, {"type", "vmess"}, {"server", "old"}, {"udp", true},
                        {"ws-opts", {{"path", "/a"}, {"headers", {{"Host", "h"}}}, {"max-early-data", 2048}}}};
  // This is the part of the current definition that its link can express. What it lacks against
  // the full one, namely udp, headers and max-early-data, is what the merge has to carry over.
  const Json currentLink = {{"name", "A"}, {"type", "vmess"}, {"server", "old"}, {"ws-opts", {{"path", "/a"}}}};
  const Json next = {{"name", "B"}, {"type", "vmess"}, {"server", "new"}, {"ws-opts", {{"path", "/b"}}}};
  // Comparing the dumped text also pins the key order: keys of the new link come first, carried
  // ones follow, and ws-opts is merged key by key rather than replaced.
  EXPECT_EQ(withUnlinkedFields(next, currentLink, current).dump(),
            R"({"name":"B","type":"vmess","server":"new","ws-opts":{"path":"/b","headers":{"Host":"h"},"max-early-data":2048},"udp":true})");
  const Json otherType = {{"name", "B"}, {"type", "trojan"}, {"server", "new"}};
  EXPECT_EQ(withUnlinkedFields(otherType, currentLink, current), otherType);
  // Without a link for the current proxy there is no telling which fields are unlinked, so the new
  // definition passes unchanged.
  EXPECT_EQ(withUnlinkedFields(next, std::nullopt, current), next);
}

TEST(ProxyNames, CopiesOfAGroupTakeTheFirstFreeNumber) {
  std::unordered_set<std::string> taken{"DIRECT", "HK-03", "HK-02"};
  // The two-digit suffix is cut off before counting, so a copy of HK-03 is numbered from HK and
  // not named HK-03-01. The result is also added to the taken set, which the next call relies on.
  EXPECT_EQ(copiedGroupName("HK-03", taken), "HK-01");
  EXPECT_EQ(copiedGroupName("HK-03", taken), "HK-04") << "each taken name is remembered";
  EXPECT_EQ(copiedGroupName("HK-1", taken), "HK-1-01") << "one digit is no number suffix";
  TakenNames proxies{"HK", "HK-01"};
  EXPECT_EQ(freeProxyName("HK", proxies), "HK-02");
  EXPECT_TRUE(proxies.count("HK-02"));
  // A link name of "-1" counts as no name, and the server takes its place.
  EXPECT_EQ(linkProxyName(Json{{"name", "-1"}, {"server", "s.example"}}), "s.example");
  EXPECT_EQ(linkProxyName(Json{{"name", "  Tokyo  "}, {"server", "s.example"}}), "Tokyo");
}

}  // namespace
}  // namespace quorvex::state
