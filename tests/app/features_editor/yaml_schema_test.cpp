/*
 * Pins down the schema tree behind the YAML editor: which keys a node offers, in what order, with
 * which values and hint. A test starts from a schema root, walks down through field() and item,
 * and asks fieldsFor() for the keys that fit an entry of a given type. Where nodes are compared by
 * address, the point is that two places share one node. Key counts and key order are literals
 * here, so a schema change has to be matched in these expectations.
 */
#include "app/features/editor/yaml_schema.h"

#include <gtest/gtest.h>

namespace quorvex {
namespace {

// nullopt stands for an entry without a type. The result keeps the schema's key order, which the
// comparisons below depend on.
std::vector<std::string> keysOf(const YamlSchema& node, std::optional<std::string_view> type) {
  return node.fieldsFor(type)->keys();
}

std::vector<std::string> concat(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

const YamlSchema& groupSchema() { return *configSchema().field("proxy-groups")->item; }

TEST(YamlSchemaTest, HintsShowShapeOrFirstValues) {
  const YamlSchema& config = configSchema();
  EXPECT_EQ(config.field("mode")->hint(), "rule | global | direct");
  // Three values fit whole, as for mode; a longer list is cut to its first three plus an ellipsis.
  EXPECT_EQ(config.field("log-level")->hint(), "info | warning | error | \u2026");
  EXPECT_EQ(config.field("dns")->field("enable")->hint(), "true | false");
  EXPECT_EQ(config.field("port")->hint(), "");
  EXPECT_EQ(config.field("dns")->hint(), "{\u2026}");
  EXPECT_EQ(config.field("rules")->hint(), "[\u2026]");
}

TEST(YamlSchemaTest, NodeWithoutTypesAnswersItsOwnFieldsForAnyType) {
  const YamlSchema& dns = root(EditorSchema::dns);
  EXPECT_EQ(dns.fields->size(), 27u);
  // An unset type, a type name and an empty name are three different inputs; each must give back
  // the node's own field map rather than a copy.
  for (auto type : {std::optional<std::string_view>(), std::optional<std::string_view>("ss"),
                    std::optional<std::string_view>("")})
    EXPECT_EQ(dns.fieldsFor(type).get(), dns.fields.get());
}

TEST(YamlSchemaTest, ProxyGroupFieldsEndWithTheTypesKeys) {
  const YamlSchema& group = groupSchema();
  const auto base = group.fields->keys();
  ASSERT_EQ(base.size(), 21u);
  EXPECT_EQ(keysOf(group, "load-balance"), concat(base, {"strategy", "hash-key"}));
  EXPECT_EQ(keysOf(group, "select"), concat(base, {"default-selected"}));
  EXPECT_EQ(keysOf(group, "fallback"), base);
  // Without a type, the keys special to the types follow the shared ones, so tolerance shows up
  // although select and load-balance lack it. An unknown name acts like no type instead of giving
  // the shared keys alone.
  EXPECT_EQ(keysOf(group, std::nullopt), concat(base, {"default-selected", "tolerance", "strategy", "hash-key"}));
  EXPECT_EQ(keysOf(group, "no-such-type"), keysOf(group, std::nullopt));
}

TEST(YamlSchemaTest, ProxyGroupEditorDropsTheIncludeAllKeys) {
  const YamlSchema& editor = root(EditorSchema::proxyGroup);
  auto keys = groupSchema().fields->keys();
  // Keeps the first 18 of the 21 shared keys, which works only while the three dropped ones stand
  // last in the group's list.
  keys.resize(18);
  EXPECT_EQ(editor.fields->keys(), keys);
  EXPECT_EQ(keysOf(editor, "load-balance"), concat(keys, {"strategy", "hash-key"}));
  EXPECT_EQ(section(EditorSchema::proxyGroup), "proxy-groups");
}

TEST(YamlSchemaTest, ProxyEntryKeysByType) {
  const YamlSchema& proxy = proxySchema();
  EXPECT_EQ(keysOf(proxy, "direct"),
            (std::vector<std::string>{"name", "type", "tfo", "mptcp", "ip-version", "interface-name", "routing-mark"}));
  for (const char* type : {"dns", "reject"})
    EXPECT_EQ(keysOf(proxy, type), (std::vector<std::string>{"name", "type"})) << type;
  // Adding a type to the offered names or to the field lists alone fails here.
  EXPECT_EQ(proxy.field("type")->values.size(), proxy.typeFields.size());
}

TEST(YamlSchemaTest, ProxyEntryWithoutTypeUnitesAllTypesLastNodeWins) {
  const YamlSchema& proxy = proxySchema();
  const auto all = proxy.fieldsFor(std::nullopt);
  EXPECT_EQ(all->size(), 210u);
  const auto ss = keysOf(proxy, "ss");
  const auto keys = all->keys();
  // This form of std::equal takes no end for the second range, so the union must hold at least as
  // many keys as ss.
  EXPECT_TRUE(std::equal(ss.begin(), ss.end(), keys.begin()));
  // The union keeps one node per key: vmess offers seven network values, yet here the node of
  // another type has taken their place.
  EXPECT_EQ(all->find("network"), configSchema().field("port"));  // plain text, from "zerotier"
  EXPECT_EQ(all->find("cipher")->values.front(), "AES-128-GCM");
  EXPECT_TRUE(all->find("alpn")->isList());
  EXPECT_TRUE(all->find("alpn")->item->values.empty());
}

TEST(YamlSchemaTest, SameKeyDiffersByType) {
  const YamlSchema& proxy = proxySchema();
  // The auto return type copies the list, so it stays valid after the field map returned by
  // fieldsFor is gone.
  auto networkOf = [&](const char* type) { return proxy.fieldsFor(type)->find("network")->values; };
  using V = std::vector<std::string>;
  EXPECT_EQ(networkOf("vmess"), (V{"tcp", "ws", "http", "h2", "grpc", "mekya", "mkcp"}));
  EXPECT_EQ(networkOf("vless"), (V{"tcp", "ws", "http", "h2", "grpc", "xhttp"}));
  EXPECT_EQ(networkOf("trojan"), (V{"tcp", "ws", "grpc"}));
  EXPECT_EQ(networkOf("masque"), (V{"h2", "h3-l4proxy"}));
  EXPECT_TRUE(proxy.fieldsFor("hysteria")->find("obfs")->values.empty());
  EXPECT_FALSE(proxy.fieldsFor("hysteria2")->find("obfs")->values.empty());
  EXPECT_EQ(proxy.fieldsFor("vmess")->find("alpn"), proxy.fieldsFor("trojan")->find("alpn"));  // shared node
  EXPECT_TRUE(proxy.fieldsFor("shadowquic")->find("alpn")->item->values.empty());
}

TEST(YamlSchemaTest, ListenerUsersByType) {
  const YamlSchema& listener = listenerSchema();
  EXPECT_EQ(keysOf(listener, "redir").size(), 7u);
  EXPECT_EQ(keysOf(listener, "tproxy").back(), "udp");
  // Returns the node's address, so equality with mixed proves a shared node and not just equal
  // content.
  auto users = [&](const char* type) { return listener.fieldsFor(type)->find("users"); };
  for (const char* type : {"socks", "http", "trojan", "shadowquic", "trusttunnel"}) EXPECT_EQ(users(type), users("mixed"));
  EXPECT_EQ(users("mixed")->item->fields->keys(), (std::vector<std::string>{"username", "password"}));
  EXPECT_EQ(users("vmess")->item->fields->keys().back(), "alterId");
  EXPECT_EQ(users("vless")->item->fields->keys().back(), "flow");
  for (const char* type : {"hysteria2", "tuic", "anytls", "mieru"}) {
    // Here users is a map with free keys: it has no fixed fields, and item describes the scalar
    // under each key.
    EXPECT_TRUE(users(type)->isMap()) << type;
    EXPECT_TRUE(users(type)->fields->empty());
    EXPECT_TRUE(users(type)->item->isScalar());
  }
}

TEST(YamlSchemaTest, FreeKeyMapsAndEditorRoots) {
  const YamlSchema& config = configSchema();
  EXPECT_EQ(config.fields->size(), 60u);
  const YamlSchema* subRules = config.field("sub-rules");
  ASSERT_TRUE(subRules->isMap());
  EXPECT_TRUE(subRules->fields->empty());
  // A sub-rule list is the same node as the top-level rules, so two steps down through item reach
  // a single rule.
  EXPECT_EQ(subRules->item, config.field("rules"));
  EXPECT_EQ(subRules->item->item->scalar, YamlScalar::rule);
  EXPECT_EQ(config.field("rule-providers")->item->field("behavior")->values.size(), 3u);
  EXPECT_EQ(&root(EditorSchema::rules), config.field("rules"));
  EXPECT_EQ(&root(EditorSchema::dns), config.field("dns"));
  EXPECT_TRUE(root(EditorSchema::shareLinks).isScalar());
  EXPECT_EQ(root(EditorSchema::provider).field("proxies")->item, &proxySchema());
  EXPECT_EQ(section(EditorSchema::config), std::nullopt);
  for (auto s : {EditorSchema::config, EditorSchema::proxyGroup, EditorSchema::shareLinks})
    EXPECT_EQ(editorSchemaFromName(editorSchemaName(s)), s);
}

// The TUN device's stacks and a proxy's own user-space stack are different
// lists: only the latter has "mips", beside its congestion controller.
TEST(YamlSchemaTest, StackNamesOfTheTunAndOfAProxysIpStack) {
  using Values = std::vector<std::string>;
  EXPECT_EQ(configSchema().field("tun")->field("stack")->values, (Values{"mixed", "system", "gvisor"}));
  for (const char* type : {"wireguard", "masque", "openvpn", "zerotier"}) {
    const YamlSchema* ipStack = proxySchema().fieldsFor(type)->find("ip-stack");
    // A null node would be dereferenced just below, so this stops the test at the first type that
    // lacks ip-stack.
    ASSERT_NE(ipStack, nullptr) << type;
    EXPECT_EQ(ipStack->field("mode")->values, (Values{"auto", "gvisor", "mips"})) << type;
    EXPECT_EQ(ipStack->field("congestion-controller")->values, (Values{"cubic", "reno", "bbr", "bbr3"})) << type;
  }
}

}  // namespace
}  // namespace quorvex
