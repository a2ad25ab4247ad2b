#include "tests/app/providers/custom_cells_fixture.h"

namespace quorvex::state {
namespace {

using namespace custom_cells;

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

}  // namespace
}  // namespace quorvex::state
