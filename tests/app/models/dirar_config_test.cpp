#include "app/models/dirar_config.h"

#include <gtest/gtest.h>

namespace quorvex {
namespace {

const char* kReadBack = R"({
  "proxy-groups": [
    {"name": "Auto", "type": "url-test", "proxies": ["hk", "jp"], "interval": 300.9, "tolerance": 50},
    {"name": "Pick", "type": "select", "proxies": ["Auto", "DIRECT"], "use": ["subA"], "include-all": true,
     "include-all-proxies": false}
  ],
  "proxies": [{"name": "hk", "type": "Shadowsocks"}, {"name": "jp", "type": "Vmess", "provider-name": "subA"}],
  "proxy-providers": {"a": {}, "b": {}},
  "rule-providers": {"ads": {"type": "http"}},
  "rules": ["DOMAIN,example.com,Pick", "MATCH,DIRECT"]
})";

TEST(DirarConfigTest, ReadBackOfSampleProfile) {
  const auto c = DirarConfig::fromJson(Json::parse(kReadBack));
  ASSERT_EQ(c.proxyGroups.size(), 2u);
  EXPECT_EQ(c.proxyGroups[0].type, GroupType::URLTest);
  EXPECT_EQ(c.proxyGroups[0].interval, 300);
  EXPECT_EQ(c.proxyGroups[1].includeAllProxies, true);
  EXPECT_EQ(c.proxyGroups[1].includeAllProviders, true);
  EXPECT_NE(c.proxyGroups[0].id, c.proxyGroups[1].id);
  ASSERT_EQ(c.proxies.size(), 2u);
  EXPECT_EQ(c.proxies[1].providerName, "subA");
  EXPECT_EQ(c.proxyProviders, (TextList{"a", "b"}));
  EXPECT_EQ(c.ruleProviders, (TextList{"ads"}));
  EXPECT_TRUE(c.subRules.empty());
  ASSERT_EQ(c.rules.size(), 2u);
  EXPECT_EQ(c.rules[1].ruleAction, RuleAction::MATCH);
  EXPECT_EQ(c.toJson()["rules"], Json::parse(R"(["DOMAIN,example.com,Pick","MATCH,DIRECT"])"));
  EXPECT_TRUE(DirarConfig::fromJson({{"rules", nullptr}}).rules.empty());

  for (const char* bad : {R"({"proxy-groups":[{"name":"G","type":"Select"}]})",
                          R"({"proxy-groups":[{"type":"select"}]})",
                          R"({"proxy-groups":[{"name":"G","type":"select","proxies":[1]}]})",
                          R"({"proxy-groups":[{"name":"G","type":"load-balance","strategy":"random"}]})",
                          R"({"proxy-groups":{"name":"G"}})", R"({"rules":[1]})", R"({"proxy-providers":["a"]})"}) {
    EXPECT_THROW(DirarConfig::fromJson(Json::parse(bad)), DecodeError) << bad;
  }
  EXPECT_EQ(parseGroupType("LoadBalance"), GroupType::LoadBalance);
  EXPECT_THROW(parseGroupType("Direct"), DecodeError);
  EXPECT_EQ(groupTypeOfName("Selector"), GroupType::Selector);
  EXPECT_FALSE(groupTypeOfName("select"));
}

ProxyGroup group(const char* json) { return ProxyGroup::fromJson(Json::parse(json)); }

TEST(DirarConfigTest, UsePositionAndDefinition) {
  auto g = group(R"({"id":1,"name":"G","type":"select","proxies":["a","b"],"use":["p","q","r"],
                     "use-position":{"p":0,"q":5,"r":-3,"x":1},"tolerance":50,"url":"","lazy":false})");
  EXPECT_EQ(g.effectiveUsePosition(), (IntMap{{"p", 0}, {"r", 0}}));
  const Json d = g.definition();
  EXPECT_EQ(d.dump(),
            R"({"name":"G","type":"select","proxies":["a","b"],"use":["p","q","r"],"use-position":{"p":0,"r":0},"lazy":false})");
  g.proxies = TextList{};
  EXPECT_FALSE(g.effectiveUsePosition());

  auto lb = group(R"({"id":1,"name":"L","type":"load-balance","strategy":"round-robin","hash-key":"k"})");
  EXPECT_TRUE(lb.definition().contains("strategy"));
  EXPECT_FALSE(lb.definition().contains("hash-key"));
  lb.strategy.reset();
  EXPECT_FALSE(lb.definition().contains("strategy"));
  EXPECT_TRUE(lb.definition().contains("hash-key"));
  EXPECT_FALSE(g.toJson().contains("include-all"));

  EXPECT_EQ(usePositionOf(Json::parse(R"({"p":"2","q":"x"})"), TextMap{{"p", "p2"}}), (IntMap{{"p2", 2}}));
  EXPECT_FALSE(usePositionOf("text"));
}

TEST(DirarConfigTest, DefinitionYamlEdits) {
  const auto g = group(R"({"profileId":3,"id":9,"name":"G","type":"select","proxies":["a"],"interval":60,
                           "tolerance":50,"order":"a0"})");
  const auto same = g.withDefinitionYaml(g.definitionYaml());
  EXPECT_EQ(same, g);
  const auto cleared = g.withDefinitionYaml("name: G\ntype: select\nproxies: [a]\n");
  EXPECT_FALSE(cleared.interval);
  EXPECT_EQ(cleared.tolerance, 50);
  const auto typed = g.withDefinitionYaml(
      "name: 123\ntype: select\nexpected-status: 204\nproxies: [1, a]\nid: 5\nprofileId: 7\norder: zz\n");
  EXPECT_EQ(typed.name, "123");
  EXPECT_EQ(typed.expectedStatus, "204");
  EXPECT_EQ(typed.proxies, (TextList{"1", "a"}));
  EXPECT_EQ(typed.id, 9);
  EXPECT_EQ(typed.profileId, 3);
  EXPECT_EQ(typed.order, "a0");
  for (const char* bad : {"- a", "name: G\ntype: 1", "type: select"}) {
    try {
      g.withDefinitionYaml(bad);
      ADD_FAILURE() << bad;
    } catch (const FormatException& e) {
      EXPECT_STREQ(e.what(), "Not a proxy group mapping");
    }
  }
  EXPECT_THROW(g.withDefinitionYaml("name: G\ntype: Select"), DecodeError);
}

}  // namespace
}  // namespace quorvex
