#include "app/common/common_print.h"
#include "app/common/task_wait.h"
#include "app/core/core_handler.h"
#include "app/models/custom_profile.h"
#include "app/models/provider_options.h"
#include "app/providers/custom_profile_cells.h"
#include "app/providers/custom_profile_issues_state.h"
#include "app/providers/custom_proxies.h"
#include "app/providers/edit_notifier.h"
#include "app/providers/proxy_groups.h"
#include "app/providers/proxy_import.h"
#include "app/providers/proxy_verdicts.h"
#include "app/providers/resource_lists.h"
#include "app/providers/rule_lists.h"
#include "app/providers/runtime_cells.h"
#include "app/providers/settings_cells.h"
#include "app/providers/setup_values.h"

#include <QThreadPool>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvex::state {
namespace {

constexpr Int kProfile = 1;

// Rejects a definition whose server is "bad"; counts what it was asked.
class VerdictCore : public CoreHandlerInterface {
 public:
  Task<CoreResult> call(CoreMethod method, Json arguments, std::optional<Duration>) override {
    if (method != CoreMethod::proxyValidate) return Task<CoreResult>::fromValue(CoreResult{Json(), {}});
    if (failNext) {
      failNext = false;
      return Task<CoreResult>::fromError(std::make_exception_ptr(std::runtime_error("core is gone")));
    }
    Json answer = Json::array();
    const Json& proxies = arguments["proxies"];
    asked.push_back(proxies.size());
    for (std::size_t i = 0; i < proxies.size(); ++i) {
      if (proxies[i].value("server", "") == "bad") answer.push_back({{"index", i}, {"message", "bad server"}});
    }
    return Task<CoreResult>::fromValue(CoreResult{answer, {}});
  }
  std::vector<std::size_t> asked;
  bool failNext = false;
};

ProxyGroup group(Int id, std::string name, std::optional<TextList> members) {
  ProxyGroup g;
  g.id = id;
  g.name = std::move(name);
  g.proxies = std::move(members);
  return g;
}

CustomProxy proxy(Int id, const std::string& name, const std::string& server = "s") {
  return CustomProxy::fromDefinition(Json{{"name", name}, {"type", "ss"}, {"server", server}, {"port", 1}}, id);
}

template <class L>
StoreValue<L> stored(L list) {
  return StoreValue<L>{std::make_shared<const L>(std::move(list)), false, nullptr};
}

Profile profile(Int id, ProfileType type, std::string label, std::string url = "") {
  Profile p;
  p.id = id;
  p.type = type;
  p.label = std::move(label);
  p.url = std::move(url);
  return p;
}

struct CustomCells : ::testing::Test {
  VerdictCore core;
  std::unique_ptr<Container> c;

  void SetUp() override {
    c = std::make_unique<Container>(std::vector<Container::Override>{
        {&coreHandlerProvider, [this]() -> std::any { return static_cast<CoreHandlerInterface*>(&core); }},
        {&profilesProvider, []() -> std::any { return ProfileList(std::make_shared<const std::vector<Profile>>()); }},
        {&customProxiesProvider, []() -> std::any { return StoreValue<std::vector<CustomProxy>>{}; }},
        {&proxyGroupsProvider(kProfile), []() -> std::any { return StoreValue<std::vector<ProxyGroup>>{}; }},
        {&proxyDialersProvider(kProfile), []() -> std::any { return StoreValue<DialerMap>{}; }},
        {&dirarProvidersProvider, []() -> std::any { return StoreValue<std::vector<DirarProvider>>{}; }},
        {&profileRulesProvider(kProfile), []() -> std::any { return StoreValue<std::vector<Rule>>{}; }},
        {&customGroupNamesProvider, []() -> std::any { return StoreValue<std::set<std::string>>{}; }},
    });
  }
  void TearDown() override { c.reset(); }

  void setGroups(std::vector<ProxyGroup> g) { c->notifier(proxyGroupsProvider(kProfile)).setValue(stored(std::move(g))); }
  void setProxies(std::vector<CustomProxy> p) { c->notifier(customProxiesProvider).setValue(stored(std::move(p))); }
  void setDialers(DialerMap d) { c->notifier(proxyDialersProvider(kProfile)).setValue(stored(std::move(d))); }
  void setRuleProviders(std::vector<std::string> labels) {
    std::vector<DirarProvider> list;
    for (auto& l : labels) {
      DirarProvider p;
      p.label = l;
      list.push_back(p);
    }
    c->notifier(dirarProvidersProvider).setValue(stored(std::move(list)));
  }
  void setProfiles(std::vector<Profile> list) {
    c->notifier(profilesProvider).setValue(std::make_shared<const std::vector<Profile>>(std::move(list)));
  }
  void setRules(std::vector<Rule> rules) { c->notifier(profileRulesProvider(kProfile)).setValue(stored(std::move(rules))); }
  const std::optional<CustomProfileData>& data() { return c->read(customProfileDataProvider(kProfile)); }
  bool target(std::optional<std::string> name) {
    return c->read(customProfileTargetIsValidProvider(ProfileName{kProfile, std::move(name)}));
  }
};

TEST_F(CustomCells, DataWaitsForEveryInputAndFormsShowNoErrorMeanwhile) {
  setGroups({group(1, "G", TextList{"P"})});
  setProxies({proxy(10, "P")});
  EXPECT_FALSE(data()) << "no dialers and no provider library yet";
  EXPECT_TRUE(target("anything"));
  EXPECT_TRUE(c->read(customProfileRuleProviderIsValidProvider(ProfileName{kProfile, "nope"})));
  setDialers({});
  setRuleProviders({"ads"});
  ASSERT_TRUE(data());
  EXPECT_FALSE(target("anything"));
  EXPECT_FALSE(c->read(customProfileRuleProviderIsValidProvider(ProfileName{kProfile, "nope"})));
  EXPECT_TRUE(c->read(customProfileRuleProviderIsValidProvider(ProfileName{kProfile, "ads"})));
}

TEST_F(CustomCells, TargetsDialersAndProviderNames) {
  setGroups({group(1, "G", TextList{"P"}), group(2, "A,B", TextList{"DIRECT"})});
  setProxies({proxy(10, "P"), proxy(11, "Unlisted"), proxy(12, "Twin"), proxy(13, "Twin")});
  setDialers({{99, "G"}, {13, "late"}, {12, "early"}});
  setRuleProviders({});
  setProfiles({profile(5, ProfileType::url, "", "https://host.example/a"),
               profile(6, ProfileType::url, "", "https://host.example/b"), profile(7, ProfileType::custom, "Mine")});
  ASSERT_TRUE(data());
  EXPECT_EQ(data()->ruleTargets, (TextSet{"DIRECT", "REJECT", "REJECT-DROP", "PASS", "PASS-RULE", "COMPATIBLE", "G", "A,B"}));
  EXPECT_EQ(data()->dialers, (TextMap{{"Twin", "late"}})) << "unknown ids drop out; the later proxy of a name wins";
  EXPECT_EQ(data()->proxyProviders, (TextSet{"host.example"})) << "equal labels give one name";
  struct Case {
    std::optional<std::string> name;
    bool valid;
  };
  for (const Case& k : {Case{"GLOBAL", true}, Case{"REJECT-DROP", true}, Case{"G", true}, Case{"P", true},
                        Case{"Unlisted", false}, Case{"A,B", false}, Case{std::nullopt, false}}) {
    EXPECT_EQ(target(k.name), k.valid) << k.name.value_or("none");
  }
  EXPECT_EQ(c->read(profileProvidersProvider).find("host.example") != nullptr, true);
  EXPECT_EQ(*c->read(profileProvidersProvider).find("host.example"), 6) << "the later profile's id";
}

TEST_F(CustomCells, ReferencedProvidersAreListedOnceInFirstSeenOrder) {
  auto g1 = group(1, "G1", std::nullopt);
  g1.use = TextList{"sub", "other"};
  auto g2 = group(2, "G2", std::nullopt);
  g2.use = TextList{"sub"};
  setGroups({g1, g2});
  Rule set = Rule::init();
  set.ruleAction = RuleAction::RULE_SET;
  set.ruleProvider = "ads";
  setRules({set});
  Profile p = profile(kProfile, ProfileType::custom, "C");
  p.overrides.dns.nameserverPolicy = {{"rule-set:ads,cn", "1.1.1.1"}};
  p.overrides.dnsOverrideKeys.insert(DnsOverrideKey::nameserverPolicy);
  setProfiles({p});
  const ReferencedProviders& r = c->read(customReferencedProvidersProvider(kProfile));
  EXPECT_EQ(r.proxy, (TextList{"sub", "other"}));
  EXPECT_EQ(r.rule, (TextList{"ads", "cn"}));
}

TEST_F(CustomCells, EditCellsMustBeOverriddenAndIgnoreEqualUpdates) {
  EXPECT_THROW(c->read(ruleProvider), StateError);
  try {
    c->read(proxyGroupProvider);
  } catch (const StateError& e) {
    EXPECT_STREQ(e.what(), "proxyGroupProvider must be overridden before it is read");
  }
  Container form({{&proxyGroupProvider, [] { return std::any(group(1, "G", std::nullopt)); }}});
  int changes = 0;
  auto sub = form.listen(proxyGroupProvider, [&](const ProxyGroup*, const ProxyGroup&) { ++changes; });
  form.notifier(proxyGroupProvider).update([](const ProxyGroup& g) { return g; });
  EXPECT_EQ(changes, 0);
  form.notifier(proxyGroupProvider).update([](const ProxyGroup& g) { return g.copyWith([](ProxyGroup& x) { x.name = "H"; }); });
  EXPECT_EQ(changes, 1);
}

// ---- custom proxy verdicts ---------------------------------------------------

std::vector<std::string> texts(const IssueList& issues) {
  std::vector<std::string> out;
  for (const auto& i : issues) out.push_back(i.debugText());
  return out;
}

TEST_F(CustomCells, ProxyIssuesByNameAndByTheCore) {
  c->notifier(customGroupNamesProvider).setValue(stored(std::set<std::string>{"Grouped"}));
  setProxies({proxy(1, "GLOBAL"), proxy(2, "Grouped"), proxy(3, "Twin"), proxy(4, "Twin"), proxy(5, "", "bad"),
              proxy(6, "Fine")});
  auto sub = c->listen(customProxyListIssuesProvider, [](const ProxyIssueMap*, const ProxyIssueMap&) {});
  waitFor(runInWorker([] {}));
  c->flush();
  const ProxyIssueMap& issues = c->read(customProxyListIssuesProvider);
  EXPECT_EQ(core.asked, (std::vector<std::size_t>{6}));
  ASSERT_EQ(issues.size(), 5u);
  EXPECT_EQ(texts(*issues.find(1)), texts({ReservedNameIssue{"GLOBAL"}}));
  EXPECT_EQ(texts(*issues.find(2)), texts({DuplicateNameIssue{"Grouped"}}));
  EXPECT_EQ(texts(*issues.find(3)), texts({DuplicateNameIssue{"Twin"}}));
  EXPECT_EQ(texts(*issues.find(4)), texts({DuplicateNameIssue{"Twin"}}));
  EXPECT_EQ(texts(*issues.find(5)), texts({EmptyNameIssue{}, CoreRejectedIssue{"bad server"}}));
  EXPECT_FALSE(issues.contains(6));
}

TEST_F(CustomCells, TheCoreIsAskedOncePerDistinctDefinition) {
  auto sub = c->listen(customProxyCoreErrorsProvider, [](const auto*, const auto&) {});
  auto settle = [&] {
    waitFor(runInWorker([] {}));
    c->flush();
  };
  setProxies({proxy(1, "A"), proxy(2, "B")});
  settle();
  setProxies({proxy(1, "A", "bad"), proxy(2, "B")});
  settle();
  EXPECT_EQ(c->read(customProxyCoreErrorsProvider).data, (ProxyCoreErrors{{1, "bad server"}}));
  // Back to a definition already judged (its keys in another order): no call.
  auto reordered = proxy(1, "A");
  reordered.definition = Json{{"port", 1}, {"server", "s"}, {"type", "ss"}, {"name", "A"}};
  setProxies({reordered, proxy(2, "B")});
  settle();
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
  EXPECT_EQ(c->read(customProxyVerdictsProvider)->size(), 3u);
}

TEST(ProxyLinks, UnlinkedFieldsSurviveALinkOfTheSameType) {
  const Json current = {{"name", "A"}, {"type", "vmess"}, {"server", "old"}, {"udp", true},
                        {"ws-opts", {{"path", "/a"}, {"headers", {{"Host", "h"}}}, {"max-early-data", 2048}}}};
  const Json currentLink = {{"name", "A"}, {"type", "vmess"}, {"server", "old"}, {"ws-opts", {{"path", "/a"}}}};
  const Json next = {{"name", "B"}, {"type", "vmess"}, {"server", "new"}, {"ws-opts", {{"path", "/b"}}}};
  EXPECT_EQ(withUnlinkedFields(next, currentLink, current).dump(),
            R"({"name":"B","type":"vmess","server":"new","ws-opts":{"path":"/b","headers":{"Host":"h"},"max-early-data":2048},"udp":true})");
  const Json otherType = {{"name", "B"}, {"type", "trojan"}, {"server", "new"}};
  EXPECT_EQ(withUnlinkedFields(otherType, currentLink, current), otherType);
  EXPECT_EQ(withUnlinkedFields(next, std::nullopt, current), next);
}

TEST(ProxyNames, CopiesOfAGroupTakeTheFirstFreeNumber) {
  std::unordered_set<std::string> taken{"DIRECT", "HK-03", "HK-02"};
  EXPECT_EQ(copiedGroupName("HK-03", taken), "HK-01");
  EXPECT_EQ(copiedGroupName("HK-03", taken), "HK-04") << "each taken name is remembered";
  EXPECT_EQ(copiedGroupName("HK-1", taken), "HK-1-01") << "one digit is no number suffix";
  TakenNames proxies{"HK", "HK-01"};
  EXPECT_EQ(freeProxyName("HK", proxies), "HK-02");
  EXPECT_TRUE(proxies.count("HK-02"));
  EXPECT_EQ(linkProxyName(Json{{"name", "-1"}, {"server", "s.example"}}), "s.example");
  EXPECT_EQ(linkProxyName(Json{{"name", "  Tokyo  "}, {"server", "s.example"}}), "Tokyo");
}

// ---- issues of the whole profile ---------------------------------------------

TEST_F(CustomCells, ProfileIssuesCollectGroupsRulesDialersDnsAndNtp) {
  setGroups({group(1, "G", TextList{"P", "Q", "R"}), group(2, "Empty", TextList{})});
  setProxies({proxy(10, "P"), proxy(11, "Q"), proxy(12, "R"), proxy(13, "Unlisted")});
  setDialers({{10, "G"}, {11, "nowhere"}, {12, "GLOBAL"}, {13, "nowhere"}});
  setRuleProviders({});
  Rule bad = Rule::init();
  bad.id = 7;
  bad.ruleTarget = "missing";
  setRules({bad});
  Profile p = profile(kProfile, ProfileType::custom, "C");
  p.overrides.dns.nameserver = TextList{"https://1.1.1.1/dns-query#Nope", "tls://8.8.8.8#P", "udp://9.9.9.9#Gone"};
  p.overrides.dnsOverrideKeys.insert(DnsOverrideKey::nameserver);
  p.overrides.ntp.enable = true;
  p.overrides.ntp.dialerProxy = "Lost";
  p.overrides.ntpOverrideKeys.insert(NtpOverrideKey::enable);
  p.overrides.ntpOverrideKeys.insert(NtpOverrideKey::dialerProxy);
  setProfiles({p});
  auto sub = c->listen(customProfileIssuesProvider(kProfile), [](const auto*, const auto&) {});
  const CustomProfileIssues& issues = c->read(customProfileIssuesProvider(kProfile));
  EXPECT_EQ(texts(*issues.proxyGroups.find(1)), texts({DialerLoopIssue{"P", "G"}}));
  EXPECT_EQ(texts(*issues.proxyGroups.find(2)), texts({NoProxySourceIssue{}}));
  EXPECT_EQ(texts(*issues.rules.find(7)), texts({MissingTargetIssue{"missing"}}));
  EXPECT_EQ(texts(*issues.dialers.find(10)), texts({DialerLoopIssue{"P", "G"}}));
  EXPECT_EQ(texts(*issues.dialers.find(11)), texts({MissingDialerIssue{"nowhere"}}));
  EXPECT_FALSE(issues.dialers.contains(12)) << "GLOBAL is an accepted target";
  EXPECT_FALSE(issues.dialers.contains(13)) << "no group lists it";
  EXPECT_EQ(texts(issues.dns), texts({MissingProxiesIssue{{"Nope", "Gone"}}}));
  EXPECT_EQ(texts(issues.ntp), texts({MissingDialerIssue{"Lost"}}));

  // Without the NTP enable override, NTP counts as off.
  p.overrides.ntpOverrideKeys = {NtpOverrideKey::dialerProxy};
  setProfiles({p});
  c->flush();
  EXPECT_TRUE(c->read(customProfileIssuesProvider(kProfile)).ntp.empty());
}

// Groups with 1990 work, plus `rules` rules.
void sizedProfile(CustomCells& t, int rules, const std::string& emptyName) {
  t.setGroups({group(1, "Big", TextList(1988, "DIRECT")), group(2, emptyName, TextList{})});
  t.setProxies({});
  t.setDialers({});
  t.setRuleProviders({});
  std::vector<Rule> list;
  for (int i = 0; i < rules; ++i) {
    Rule r = Rule::init();
    r.id = 100 + i;
    list.push_back(r);
  }
  t.setRules(list);
}

TEST_F(CustomCells, ProfileIssuesRunInlineBelow2000AndInAWorkerFrom2000) {
  sizedProfile(*this, 9, "");
  auto& state = c->notifier(customProfileIssuesProvider(kProfile));
  auto sub = c->listen(customProfileIssuesProvider(kProfile), [](const auto*, const auto&) {});
  EXPECT_FALSE(state.isChecking()) << "1999 is examined at once";
  EXPECT_EQ(c->read(customProfileIssuesProvider(kProfile)).proxyGroups.size(), 1u);

  sizedProfile(*this, 10, "X");
  c->flush();
  EXPECT_TRUE(state.isChecking()) << "2000 goes to a worker";
  EXPECT_EQ(c->read(customProfileIssuesProvider(kProfile)).proxyGroups.size(), 1u) << "the value lags meanwhile";
  setGroups({group(1, "Big", TextList(1988, "DIRECT")), group(2, "REJECT", TextList{})});
  c->flush();
  while (state.isChecking()) waitFor(runInWorker([] {}));
  const auto& issues = c->read(customProfileIssuesProvider(kProfile));
  ASSERT_TRUE(issues.proxyGroups.contains(2));
  EXPECT_EQ(texts(*issues.proxyGroups.find(2)), texts({ReservedNameIssue{"REJECT"}, NoProxySourceIssue{}}))
      << "only the newest input lands";
}

TEST_F(CustomCells, ADisposedIssuesCellDropsItsPendingResult) {
  sizedProfile(*this, 10, "");
  {
    auto sub = c->listen(customProfileIssuesProvider(kProfile), [](const auto*, const auto&) {});
    ASSERT_TRUE(c->notifier(customProfileIssuesProvider(kProfile)).isChecking());
  }
  // The worker ends; the disposal, then the late completion, run in turn.
  // The result reaches no notifier (the sanitizer build checks the memory).
  QThreadPool::globalInstance()->waitForDone();
  waitFor(runInWorker([] {}));
  EXPECT_FALSE(c->exists(customProfileIssuesProvider(kProfile)));

  // A new cell starts from the empty value until its own run lands (the
  // fixture's store cells went with the old one and are filled again).
  auto sub = c->listen(customProfileIssuesProvider(kProfile), [](const auto*, const auto&) {});
  sizedProfile(*this, 10, "");
  c->flush();
  auto& state = c->notifier(customProfileIssuesProvider(kProfile));
  EXPECT_TRUE(state.isChecking());
  EXPECT_TRUE(c->read(customProfileIssuesProvider(kProfile)).isEmpty());
  while (state.isChecking()) waitFor(runInWorker([] {}));
  const CustomProfileIssues& landed = c->read(customProfileIssuesProvider(kProfile));
  ASSERT_TRUE(landed.proxyGroups.contains(2)) << landed.debugText();
  EXPECT_EQ(texts(*landed.proxyGroups.find(2)), texts({EmptyNameIssue{}, NoProxySourceIssue{}}));
}

}  // namespace
}  // namespace quorvex::state
