#include "app/models/custom_proxy.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace quorvex {
namespace {

using PF = ProxyField;

CustomProxy proxy(const char* json) { return CustomProxy::fromDefinition(Json::parse(json), 1); }

bool has(const ProxyFieldList& list, PF f) { return std::find(list.begin(), list.end(), f) != list.end(); }

TEST(CustomProxyTest, BasicReadsAndPaths) {
  EXPECT_EQ(proxy("{}").name(), "");
  EXPECT_EQ(proxy(R"({"port":"8080"})").port(), 8080);
  EXPECT_FALSE(proxy(R"({"port":"abc"})").port());
  EXPECT_EQ(proxy(R"({"name":"n","type":"ss","server":"h"})").searchFields(), (TextList{"n", "ss", "h"}));

  const auto ws = proxy(R"({"type":"vmess","network":"ws","WS-OPTS":{"Path":"/a"}})");
  EXPECT_EQ(ws.valueOf(PF::wsPath), "/a");
  const auto written = ws.withField(PF::wsPath, "/b");
  EXPECT_EQ(written.definition["WS-OPTS"]["Path"], "/b");
  EXPECT_FALSE(written.definition.contains("ws-opts"));
  EXPECT_FALSE(ws.withField(PF::wsPath, nullptr).definition.contains("WS-OPTS"));
  EXPECT_FALSE(ws.withField(PF::wsPath, "").definition.contains("WS-OPTS"));
  EXPECT_THROW(ws.withValueAt({}, 1), std::invalid_argument);
}

TEST(CustomProxyTest, OptionsPerTypeAndDefinition) {
  struct Case {
    const char* json;
    std::vector<PF> offered;
    std::vector<PF> notOffered;
  };
  const Case cases[] = {
      {R"({"type":"ss","plugin":"kcptun"})", {PF::pluginMode, PF::pluginKey, PF::pluginCrypt}, {PF::pluginHost}},
      {R"({"type":"ss","plugin":"Kcptun"})", {PF::plugin}, {PF::pluginMode, PF::pluginKey, PF::pluginCrypt}},
      {R"({"type":"ss","plugin":"shadow-tls"})", {PF::pluginHost, PF::pluginVersion}, {PF::pluginMode}},
      {R"({"type":"vmess","network":"mkcp"})", {PF::mkcpSeed, PF::mkcpHeader}, {PF::wsPath}},
      {R"({"type":"vless","network":"mkcp"})", {PF::network}, {PF::mkcpSeed, PF::mkcpHeader}},
      {R"({"type":"vmess","network":"ws","ws-opts":{"v2ray-http-upgrade":true}})", {PF::wsHttpUpgradeFastOpen}, {}},
      {R"({"type":"vmess","network":"ws","ws-opts":{"v2ray-http-upgrade":"true"}})", {PF::wsPath},
       {PF::wsHttpUpgradeFastOpen}},
      {R"({"type":"hysteria2","obfs":"salamander"})", {PF::obfsPassword, PF::obfs}, {PF::tfo}},
      {R"({"type":"hysteria2"})", {}, {PF::obfsPassword}},
      {R"({"type":"direct"})", {PF::tfo, PF::mptcp, PF::interfaceName, PF::routingMark, PF::ipVersion}, {}},
      {R"({"type":"unknown"})", {PF::tfo, PF::mptcp, PF::interfaceName, PF::routingMark, PF::ipVersion}, {}},
      {R"({"type":"ss"})", {PF::plugin}, {PF::cipher, PF::password}},  // main fields are never options
  };
  for (const auto& c : cases) {
    const auto options = proxy(c.json).options();
    for (auto f : c.offered) EXPECT_TRUE(has(options, f)) << c.json << " " << enumName(f);
    for (auto f : c.notOffered) EXPECT_FALSE(has(options, f)) << c.json << " " << enumName(f);
  }
  EXPECT_TRUE(proxy(R"({"type":"dns"})").options().empty());
  EXPECT_EQ(proxy(R"({"type":"ss"})").mainFields(), (ProxyFieldList{PF::cipher, PF::password}));
  EXPECT_EQ(proxy(R"({"type":"mieru"})").requiredKeys(), (TextList{"server", "transport", "username", "password"}));
  EXPECT_EQ(proxy(R"({"type":"ssh"})").accountKeys(), (ProxyFieldList{PF::username, PF::password}));
  EXPECT_EQ(proxy(R"({"type":"hysteria"})").choicesOf(PF::protocol).size(), 3u);
  EXPECT_TRUE(proxy(R"({"type":"hysteria"})").choicesOf(PF::username).empty());
  EXPECT_EQ(proxy(R"({"type":"ss"})").choicesOf(PF::ipVersion).front(), "dual");
}

// Required keys with a row of their own that hold nothing; keys with no row
// (openvpn's "ca", zerotier's "network") are the core's to name.
TEST(CustomProxyTest, EmptyRequiredKeysAreThoseOfRowsThatHoldNothing) {
  const struct {
    const char* json;
    TextList empty;
  } cases[] = {
      {R"({"type":"ss"})", {"server", "port", "cipher", "password"}},
      {R"({"type":"ss","server":"","port":"x","cipher":"aes-128-gcm","password":"p"})", {"server", "port"}},
      {R"({"type":"ss","server":"h","port":8388,"cipher":"aes-128-gcm","password":"p"})", {}},
      {R"({"type":"vmess","server":"h","port":1,"cipher":"auto","alterId":0})", {"uuid"}},
      {R"({"type":"hysteria","server":"h","up":"10 Mbps"})", {"down"}},
      {R"({"type":"openvpn","server":"h","port":1})", {}},
      {R"({"type":"zerotier"})", {}},
      {R"({"type":"easytier"})", {}},
      {R"({"type":"nosuch"})", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(proxy(c.json).emptyRequiredKeys(), c.empty) << c.json;
}

TEST(CustomProxyTest, FieldChangesDropOptions) {
  const auto ws = proxy(R"({"type":"vmess","network":"ws","ws-opts":{"path":"/a","max-early-data":5}})");
  const auto grpc = ws.withField(PF::network, "grpc");
  EXPECT_FALSE(grpc.definition.contains("ws-opts"));
  EXPECT_TRUE(has(ws.withField(PF::network, "mkcp").options(), PF::mkcpSeed));
  const auto plugin = proxy(R"({"type":"ss","plugin":"v2ray-plugin","plugin-opts":{"path":"/p","mode":"websocket"}})")
                          .withField(PF::plugin, "obfs");
  EXPECT_EQ(plugin.definition["plugin-opts"], Json::parse(R"({"mode":"websocket"})"));
}

TEST(CustomProxyTest, TypeSwitches) {
  const auto ss = proxy(R"({"name":"a","type":"ss","server":"h","port":1,"cipher":"aes-128-gcm","password":"p"})");
  const auto vm = ss.withType("vmess");
  EXPECT_EQ(vm.definition["cipher"], "aes-128-gcm");
  EXPECT_FALSE(vm.definition.contains("password"));
  EXPECT_EQ(vm.definition["server"], "h");
  EXPECT_EQ(vm.definition["alterId"], 0);
  const auto blake = proxy(R"({"type":"ss","cipher":"2022-blake3-aes-128-gcm"})").withType("vmess");
  EXPECT_EQ(blake.definition["cipher"], "auto");

  const auto mkcp = proxy(R"({"type":"vmess","network":"mkcp","mkcp-opts":{"seed":"s"}})").withType("vless");
  EXPECT_FALSE(mkcp.definition.contains("network"));
  EXPECT_FALSE(mkcp.definition.contains("mkcp-opts"));
  const auto ws = proxy(R"({"type":"vmess","network":"ws","ws-opts":{"path":"/a"}})").withType("vless");
  EXPECT_EQ(ws.definition["ws-opts"]["path"], "/a");

  EXPECT_EQ(proxy(R"({"type":"ss"})").withType("mieru").definition["transport"], "TCP");
  EXPECT_EQ(proxy(R"({"type":"ss","transport":"UDP"})").withType("mieru").definition["transport"], "UDP");
  EXPECT_FALSE(proxy(R"({"type":"hysteria","protocol":"faketcp"})").withType("ssr").definition.contains("protocol"));
  EXPECT_EQ(ss.withType("ss"), ss);
}

TEST(CustomProxyTest, HeaderMapsAndSecrets) {
  const auto p = proxy(R"({"type":"vmess","network":"ws","ws-opts":{"headers":{"Host":"a","X-A":[1,2],"X-B":null}}})");
  EXPECT_EQ(p.stringMapOf(PF::wsHeaders), (TextMap{{"X-A", "1, 2"}}));
  const auto same = p.withEntries(PF::wsHeaders, p.stringMapOf(PF::wsHeaders));
  EXPECT_EQ(same.definition["ws-opts"]["headers"], Json::parse(R"({"Host":"a","X-A":[1,2]})"));
  EXPECT_EQ(p.ownedKeysOf(PF::wsHeaders), (std::set<std::string>{"Host"}));
  EXPECT_TRUE(p.ownedKeysOf(PF::headers).empty());

  const auto http = proxy(R"({"type":"vmess","network":"http"})").withEntries(PF::httpHeaders, {{"X", "v"}});
  EXPECT_EQ(http.definition["http-opts"]["headers"]["X"], Json::array({"v"}));

  const auto secret = proxy(R"({"type":"ss","password":"hunter2","plugin-opts":{"password":"pp"}})");
  const std::string debug = secret.debugText();
  EXPECT_EQ(debug.find("hunter2"), std::string::npos);
  EXPECT_EQ(debug.find("\"pp\""), std::string::npos);
  EXPECT_EQ(secret.toJson()["definition"]["password"], "hunter2");  // the core needs it in clear
}

}  // namespace
}  // namespace quorvex
