// The core configuration patch and the core call parameters.
#include "app/models/core_params.h"
#include "app/models/patch_config.h"
#include "tests/app/models/model_test_support.h"

namespace quorvex {
namespace {

using testing::J;

// Starts from an empty object, which must equal a default-built configuration, and then sends a
// heavily changed one through JSON and back.
TEST(Patch, DefaultsAndRoundTrip) {
  const PatchDirarConfig d = PatchDirarConfig::fromJson(Json::object());
  EXPECT_EQ(d, PatchDirarConfig{});
  EXPECT_TRUE(d.dnsOverrideKeys.empty());
  EXPECT_TRUE(d.tunOverrideKeys.empty());
  EXPECT_TRUE(d.generalOverrideKeys.empty());
  // Keys are written in a fixed order, which is why the first key can be checked.
  const Json written = PatchDirarConfig{}.toJson();
  EXPECT_EQ(written.size(), 34u);
  EXPECT_EQ(written.begin().key(), "mixed-port");
  // A closed controller is written as an empty string, not left out.
  EXPECT_EQ(written["external-controller"], "");
  EXPECT_TRUE(written["global-ua"].is_null());
  EXPECT_EQ(written["geox-url"].begin().key(), "mmdb");

  // The changes mix plain values, enums, nested objects, key sets and maps, so one round trip
  // covers all these encodings.
  const PatchDirarConfig custom = PatchDirarConfig{}.copyWith([](PatchDirarConfig& p) {
    p.mixedPort = 7899;
    p.mode = Mode::global;
    p.tun.mtu = 1400;
    p.tun.stack = TunStack::gvisor;
    p.dns.enable = true;
    p.dnsOverrideKeys = {DnsOverrideKey::nameserver, DnsOverrideKey::enable};
    p.tunOverride.gso = true;
    p.tunOverrideKeys = {TunOverrideKey::gso};
    p.geoXUrl = {{GeoResource::GEOSITE, "https://g/site.dat"}};
    p.globalUa = "ua";
    p.externalController = ExternalControllerStatus::open;
    p.secret = "s3cret";
    p.hosts = {{"a.lan", "10.0.0.1"}};
    p.generalOverrideKeys = {GeneralOverrideKey::ipv6};
    p.mitm.captureEntries = 10;
  });
  EXPECT_EQ(PatchDirarConfig::fromJson(custom.toJson()), custom);
  // The key set keeps the order of insertion, so nameserver comes before enable.
  EXPECT_EQ(custom.toJson()["dns-override-keys"], J(R"(["nameserver","enable"])"));
  EXPECT_EQ(custom.debugText().rfind("PatchDirarConfig(mixedPort: 7899", 0), 0u);
  // The debug text must not reveal the controller secret.
  EXPECT_EQ(custom.debugText().find("s3cret"), std::string::npos);
  EXPECT_EQ(PatchDirarConfig{}.copyWith([](PatchDirarConfig& p) { p.globalUa.reset(); }).globalUa, std::nullopt);
}

TEST(Patch, DecodingRules) {
  // Fractions are cut, so 7890.9 gives port 7890.
  EXPECT_EQ(PatchDirarConfig::fromJson(J(R"({"mixed-port":7890.9})")).mixedPort, 7890);
  // For this key and the loader below, an unknown name falls back to the default. An unknown mode
  // is an error instead, as the list of bad inputs shows.
  EXPECT_EQ(PatchDirarConfig::fromJson(J(R"({"find-process-mode":"sometimes"})")).findProcessMode,
            FindProcessMode::off);
  EXPECT_EQ(PatchDirarConfig::fromJson(J(R"({"geodata-loader":"x","interface-name-mode":"y"})")).geodataLoader,
            GeodataLoader::memconservative);
  // A given map replaces the default one instead of being merged into it, hence a single entry.
  // The spelling "geo-site" is accepted on reading but written back as "geosite".
  const auto geo = PatchDirarConfig::fromJson(J(R"({"geox-url":{"geo-site":"u"}})"));
  EXPECT_EQ(geo.geoXUrl.size(), 1u);
  EXPECT_EQ(*geo.geoXUrl.find(GeoResource::GEOSITE), "u");
  EXPECT_EQ(geo.toJson()["geox-url"].dump(), R"({"geosite":"u"})");
  EXPECT_TRUE(PatchDirarConfig::fromJson(J(R"({"geox-url":{}})")).geoXUrl.empty());
  // Types are not converted: text or a boolean is no port, and 1 is no boolean. Resource keys are
  // matched by exact case, and an arbitrary controller address is refused.
  for (const char* bad : {R"({"mode":"fast"})", R"({"mixed-port":"7890"})", R"({"mixed-port":true})",
                          R"({"geox-url":{"GEOIP":"u"}})", R"({"hosts":{"a":1}})", R"({"tun":[]})",
                          R"({"mitm":{"enable":1}})", R"({"dns-override-keys":"enable"})",
                          R"({"external-controller":"0.0.0.0:9090"})"})
    EXPECT_THROW(PatchDirarConfig::fromJson(J(bad)), DecodeError) << bad;
  EXPECT_EQ(geoResourceFromJson("geo-ip"), GeoResource::GEOIP);
  EXPECT_EQ(updatingKey(GeoResource::GEOSITE), "geo_resource_GEOSITE");
  EXPECT_EQ(enumDebug(GeoResource::ASN), "GeoResource.ASN");
}

// Covers configurations that carry values but no override key sets. The decoder then works out the
// sets from what is present, so settings made that way stay in effect.
TEST(Patch, LegacyKeySets) {
  // A dns object without its key set selects all 20 keys, while an explicit empty list is
  // respected and stays empty.
  const auto dnsOnly = PatchDirarConfig::fromJson(J(R"({"dns":{}})"));
  EXPECT_EQ(dnsOnly.dnsOverrideKeys.size(), 20u);
  EXPECT_TRUE(PatchDirarConfig::fromJson(J(R"({"dns":{},"dns-override-keys":[]})")).dnsOverrideKeys.empty());

  // The values found under tun are copied into the override, and exactly the keys that were
  // present get selected.
  const auto tun = PatchDirarConfig::fromJson(
      J(R"({"tun":{"mtu":1400,"strict-route":true,"route-address":["10.0.0.0/8"]}})"));
  EXPECT_EQ(tun.tunOverride.mtu, 1400);
  EXPECT_TRUE(tun.tunOverride.strictRoute);
  EXPECT_EQ(tun.tunOverride.routeAddress, TextList{"10.0.0.0/8"});
  EXPECT_EQ(tun.tunOverrideKeys.items(), (std::vector<TunOverrideKey>{TunOverrideKey::mtu, TunOverrideKey::strictRoute,
                                                                       TunOverrideKey::routeAddress}));
  // The copied MTU is raised to the lower limit: 500 becomes 1280, and the key still counts as
  // selected.
  const auto small = PatchDirarConfig::fromJson(J(R"({"tun":{"mtu":500}})"));
  EXPECT_EQ(small.tunOverride.mtu, 1280);
  EXPECT_TRUE(small.tunOverrideKeys.contains(TunOverrideKey::mtu));

  using G = GeneralOverrideKey;
  // Four keys are selected whether or not the input mentions them. The test URL joins them only
  // when it differs from the default, which the next input shows.
  const std::vector<G> four = {G::unifiedDelay, G::tcpConcurrent, G::ipv6, G::geodataLoader};
  EXPECT_EQ(PatchDirarConfig::fromJson(Json{{"test-url", kDefaultTestUrl}, {"ipv6", false}}).generalOverrideKeys.items(),
            four);
  std::vector<G> five = four;
  five.push_back(G::testUrl);
  EXPECT_EQ(PatchDirarConfig::fromJson(J(R"({"test-url":"http://x/204"})")).generalOverrideKeys.items(), five);
}

TEST(Patch, Derivations) {
  PatchDirarConfig p;
  p.externalController = ExternalControllerStatus::open;
  // An open controller without a secret is given one of 16 letters and digits. An existing secret
  // is kept, so repeated calls do not change it, and closing the controller clears it.
  const PatchDirarConfig withSecret = ensureControllerSecret(p);
  ASSERT_EQ(withSecret.secret.size(), 16u);
  // The cast matters because isalnum is undefined for negative char values.
  for (char c : withSecret.secret) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c)));
  EXPECT_EQ(ensureControllerSecret(withSecret), withSecret);
  const PatchDirarConfig closed = withSecret.copyWith([](PatchDirarConfig& c) {
    c.externalController = ExternalControllerStatus::close;
  });
  EXPECT_TRUE(ensureControllerSecret(closed).secret.empty());

  // A setting whose key is not selected is passed as empty, which differs from false: once ipv6 is
  // selected, its actual value false is sent.
  const UpdateParams none = toUpdateParams(p, {}, CoreOptions{});
  EXPECT_EQ(none.ipv6, std::nullopt);
  EXPECT_EQ(none.tcpConcurrent, std::nullopt);
  EXPECT_EQ(none.unifiedDelay, std::nullopt);
  p.generalOverrideKeys = {GeneralOverrideKey::ipv6};
  EXPECT_EQ(toUpdateParams(p, {}, {}).ipv6, false);

  // The test URL is selected too but gets no entry in the result.
  PatchDirarConfig all;
  all.generalOverrideKeys = {GeneralOverrideKey::testUrl, GeneralOverrideKey::unifiedDelay,
                             GeneralOverrideKey::tcpConcurrent, GeneralOverrideKey::ipv6,
                             GeneralOverrideKey::geodataLoader};
  EXPECT_EQ(generalOverrideJson(all).dump(),
            R"({"unified-delay":true,"tcp-concurrent":true,"ipv6":false,"geodata-loader":"memconservative"})");

  // Mode, port and capture are ignored by the comparison, so the two configurations are equal
  // until the DNS switch differs.
  PatchDirarConfig a, b;
  a.mode = Mode::direct;
  b.mixedPort = 1234;
  b.mitm.capture = true;
  EXPECT_EQ(setupOnly(a), setupOnly(b));
  b.dns.enable = true;
  EXPECT_NE(setupOnly(a), setupOnly(b));
}

TEST(CoreParams, Encoding) {
  SetupParams s;
  // The selected map is written even when empty, whereas the base is left out until it is set and
  // then comes first.
  EXPECT_EQ(s.toJson().dump(), R"({"selected-map":{},"options":{"test-url":"","skip-cert-verify":false,)"
                               R"("delay-test-timeout":8000,"mitm-capture":false}})");
  s.base = SetupBase{"/p/1.yaml", "x: 1\n"};
  EXPECT_EQ(s.toJson().begin().key(), "base");

  PatchDirarConfig p;
  p.secret = "tok";
  const UpdateParams u = toUpdateParams(p, {"user:pass"}, CoreOptions{});
  const Json uj = u.toJson();
  EXPECT_EQ(uj.size(), 16u);
  // Unselected settings are written as null instead of being dropped, so the number of keys stays
  // the same.
  EXPECT_TRUE(uj["ipv6"].is_null());
  EXPECT_TRUE(uj["tcp-concurrent"].is_null());
  EXPECT_TRUE(uj["unified-delay"].is_null());
  EXPECT_EQ(uj["external-controller"], "");
  EXPECT_EQ(uj["tun"].dump(), R"({"enable":false,"device":"Quorvex_Vimo","stack":"mixed","auto-route":true})");
  // The debug text masks the password but keeps the user name, and the secret does not appear at
  // all.
  const std::string text = u.debugText();
  EXPECT_EQ(text.find("pass"), std::string::npos);
  EXPECT_EQ(text.find("tok"), std::string::npos);
  EXPECT_NE(text.find("authentication: [user:***]"), std::string::npos);

  // An empty inner list must be kept, because the position in the outer list would otherwise
  // shift.
  const CheckRoutesParams routes{{{}, {RouteHit{"h", "p", "e"}}}};
  EXPECT_EQ(routes.toJson().dump(), R"({"routes":[[],[{"host":"h","proxy":"p","exit":"e"}]]})");
  // A null field decodes like a missing one, but a number in place of text is an error.
  EXPECT_EQ(RouteHit::fromJson(J(R"({"host":null})")), RouteHit{});
  EXPECT_THROW(RouteHit::fromJson(J(R"({"proxy":5})")), DecodeError);

  // The results fit rounds times timeout plus five seconds, with two rounds by default: 2 × 6 + 5
  // = 17, 6 × 10 + 5 = 65 and 2 × 10 + 5 = 25.
  EXPECT_EQ(coreGuardFor(6000), std::chrono::seconds(17));
  EXPECT_EQ(coreGuardFor(10000, 6), std::chrono::seconds(65));
  EXPECT_EQ(coreGuardFor(10000), std::chrono::seconds(25));
  std::vector<std::string> keys;
  // The object needs a name: items() only refers to it, and a temporary would be gone before the
  // loop body runs.
  const Json vpn = VpnOptions{}.toJson();
  for (const auto& [k, v] : vpn.items()) keys.push_back(k);
  EXPECT_EQ(keys.front(), "enable");
  EXPECT_EQ(keys.back(), "congestionController");
  EXPECT_EQ(keys.size(), 12u);
}

}  // namespace
}  // namespace quorvex
