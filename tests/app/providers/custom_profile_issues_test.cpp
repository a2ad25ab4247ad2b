// The issues state of a custom profile: what it collects, and where it runs.
#include "tests/app/providers/custom_cells_fixture.h"

namespace quorvex::state {
namespace {

using namespace custom_cells;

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
