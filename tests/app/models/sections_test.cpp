// Core configuration sections: DNS, sniffer, NTP, TUN, MITM, profile
// overrides and provider options.
#include "app/models/dns.h"
#include "app/models/profile_overrides.h"
#include "app/models/provider_options.h"
#include "app/models/sniffer_ntp.h"
#include "app/models/tun_mitm.h"
#include "tests/app/models/model_test_support.h"

namespace quorvex {
namespace {

using testing::J;

TEST(OverrideKeys, ReadingSkipsUnknownAndRepeats) {
  // Stored key lists are read tolerantly: the unknown name, the number and the second "enable" are
  // dropped, and the order of first appearance is kept.
  const auto keys = overrideKeysFromJson<DnsOverrideKey>(J(R"(["enable","nameserver","bogus","enable",5])"));
  EXPECT_EQ(keys.items(), (std::vector<DnsOverrideKey>{DnsOverrideKey::enable, DnsOverrideKey::nameserver}));
  // The dotted spelling is not a stored key name, so it is skipped like an unknown one.
  EXPECT_TRUE(overrideKeysFromJson<SnifferOverrideKey>(J(R"(["sniff.http"])")).empty());
  // A key describes a place in the JSON: parent is the enclosing map and field the name within it.
  // Top-level keys have no parent.
  EXPECT_EQ(parent(DnsOverrideKey::fallbackFilterGeoip), "fallback-filter");
  EXPECT_EQ(field(DnsOverrideKey::fallbackFilterGeoip), "geoip");
  EXPECT_EQ(parent(DnsOverrideKey::enable), std::nullopt);
  EXPECT_EQ(field(DnsOverrideKey::enable), "enable");
  // The counts are pinned, so adding or removing an override key makes this test fail until it is
  // adjusted.
  EXPECT_EQ(enumValues<DnsOverrideKey>().size(), 31u);
  EXPECT_EQ(enumValues<TunOverrideKey>().size(), 15u);
  EXPECT_EQ(enumValues<SnifferOverrideKey>().size(), 11u);
}

TEST(OverrideKeys, OverrideJsonOrderNestingAndEmpties) {
  Dns dns;
  dns.fallbackFilter.domain = {"x.com"};
  dns.fallback = {};
  // The keys are listed out of order on purpose. The output has its own fixed order, with enable
  // first and geoip ahead of domain, and collects both filter fields in one nested map. The empty
  // fallback list and the untouched fakeIpRange6 are left out.
  const DnsOverrideKeys keys = {DnsOverrideKey::fallbackFilterDomain, DnsOverrideKey::nameserver,
                                DnsOverrideKey::fallback, DnsOverrideKey::enable,
                                DnsOverrideKey::fallbackFilterGeoip, DnsOverrideKey::fakeIpRange6};
  const Json out = overrideJson(dns, keys);
  EXPECT_EQ(out.dump(),
            R"({"enable":false,"nameserver":["https://doh.pub/dns-query","tls://223.5.5.5:853"],)"
            R"("fallback-filter":{"geoip":true,"domain":["x.com"]}})");
  dns.nameserver = {};
  // The last argument keeps the emptied fallback as [], but the equally empty nameserver is still
  // omitted.
  const Json kept = overrideJson(dns, {DnsOverrideKey::nameserver, DnsOverrideKey::fallback}, true);
  EXPECT_EQ(kept.dump(), R"({"fallback":[]})");
}

TEST(OverrideKeys, ApplyYamlFormatErrors) {
  const Dns dns;
  struct Case {
    const char* yaml;
    const char* message;
  };
  // The three rows cover a root that is not a map, a group that is not a map, and an unknown key.
  // In the last one the valid "enable" does not rescue the document.
  const Case cases[] = {
      {"- a\n", "The override must be a map of DNS keys"},
      {"fallback-filter: true\n", "fallback-filter must be a map"},
      {"enable: true\nnope: 1\n", "Unknown DNS key: nope"},
  };
  for (const auto& c : cases) {
    try {
      applyOverrideYaml(dns, c.yaml);
      ADD_FAILURE() << c.yaml;
    } catch (const FormatException& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
  try {
    // The old "sniffing" key is understood when configurations are merged, but an override text
    // may not use it.
    applyOverrideYaml(Sniffer{}, "sniffing: [tls]\n");
    ADD_FAILURE();
  } catch (const FormatException& e) {
    EXPECT_STREQ(e.what(), "Unknown sniffer key: sniffing");
  }
  // Sniffer overrides refuse the dotted form, whereas the DNS reader accepts
  // "fallback-filter.geoip".
  EXPECT_THROW(applyOverrideYaml(Sniffer{}, "sniff.http: {ports: [80]}\n"), FormatException);
  // A number where a boolean belongs passes the YAML step and fails the decode.
  EXPECT_THROW(applyOverrideYaml(dns, "enable: true\nipv6: 1\n"), DecodeError);
  // A text with nothing but a comment is valid: it selects no key and leaves the values as they
  // were.
  const auto none = applyOverrideYaml(dns, "# nothing\n");
  EXPECT_TRUE(none.keys.empty());
  EXPECT_EQ(none.dns, dns);
}

TEST(Dns, DefaultsRoundTripAndStrictFailures) {
  EXPECT_EQ(Dns::fromJson(Json::object()), Dns{});
  EXPECT_EQ(Dns::fromJson(J(R"({"fallback-filter":{}})")).fallbackFilter, FallbackFilter{});
  // Fractions are cut, not rounded: 5.9 becomes 5.
  EXPECT_EQ(Dns::fromJson(J(R"({"listen-routing-mark":5.9})")).listenRoutingMark, 5);
  // An explicit empty list is a value of its own and must not be replaced by the default servers.
  EXPECT_TRUE(Dns::fromJson(J(R"({"nameserver":[]})")).nameserver.empty());
  Dns custom = Dns{}.copyWith([](Dns& d) {
    d.enable = true;
    d.enhancedMode = DnsMode::fakeIp;
    // In the model the servers of one policy are a single string, with mixed separators; the JSON
    // round trip must leave it untouched.
    d.nameserverPolicy = {{"+.lan", "1.1.1.1, 8.8.8.8;9.9.9.9"}};
    d.fallbackFilter.geoipCode = "CN";
  });
  EXPECT_EQ(Dns::fromJson(custom.toJson()), custom);
  EXPECT_EQ(custom.toJson()["enhanced-mode"], "fake-ip");
  // fromJson is strict: an unknown enum name or a wrong type throws even deep inside a nested
  // value, and a boolean does not pass as a number.
  for (const char* bad : {R"({"cache-algorithm":"fifo"})", R"({"enable":1})", R"({"nameserver":[1]})",
                          R"({"fallback-filter":[]})", R"({"nameserver-policy":{"a":1}})", R"({"ipv6-timeout":true})"})
    EXPECT_THROW(Dns::fromJson(J(bad)), DecodeError) << bad;
}

TEST(Dns, PolicySplitJoinAndYamlRoundTrip) {
  // "a, b;c" splits at both separators into three trimmed names. " a, " contains a single server,
  // so it remains the original string, spaces included.
  EXPECT_EQ(splitPolicyServers({{"x", "a, b;c"}, {"y", " a, "}}), J(R"({"x":["a","b","c"],"y":" a, "})"));
  // Joining turns every value into text, so 3 becomes "3" and null becomes "null". Input that is
  // not a map comes back unchanged, as the next check shows.
  EXPECT_EQ(joinPolicyServers(J(R"({"x":["a","b"],"y":3,"z":null})")), J(R"({"x":"a, b","y":"3","z":"null"})"));
  EXPECT_EQ(joinPolicyServers(J("[1]")), J("[1]"));

  Dns dns;
  dns.nameserverPolicy = {{"+.lan", "1.1.1.1;8.8.8.8"}};
  const std::string yaml = overrideYaml(dns, {DnsOverrideKey::nameserverPolicy});
  // In YAML the servers appear as a list below their key; searching for this fragment checks the
  // nesting and the first entry.
  EXPECT_NE(yaml.find("  \"+.lan\":\n    - \"1.1.1.1\"\n"), std::string::npos) << yaml;
  const auto back = applyOverrideYaml(dns, yaml);
  EXPECT_EQ(back.keys.items(), std::vector<DnsOverrideKey>{DnsOverrideKey::nameserverPolicy});
  EXPECT_EQ(*back.dns.nameserverPolicy.find("+.lan"), "1.1.1.1, 8.8.8.8");

  // Dotted and nested spellings may be mixed in one text. Both reach the same filter, and the
  // nested map must not reset the geoip value set before it.
  const auto flat = applyOverrideYaml(Dns{}, "fallback-filter.geoip: false\nfallback-filter:\n  domain: [a]\n");
  EXPECT_FALSE(flat.dns.fallbackFilter.geoip);
  EXPECT_EQ(flat.dns.fallbackFilter.domain, TextList{"a"});
}

TEST(Dns, Merge) {
  // The two nested maps merge differently. fallback-filter goes field by field, so ipcidr survives
  // a change to geoip, while nameserver-policy is replaced whole and loses a and b.
  const Json base = J(R"({"enable":false,"fallback-filter":{"geoip":true,"ipcidr":["1.0.0.0/8"]},
                          "nameserver-policy":{"a":"1","b":"2"}})");
  const Json merged = mergeDnsOverride(base, J(R"({"fallback-filter":{"geoip":false},
                                                   "nameserver-policy":{"c":"3"},"ipv6":true})"));
  EXPECT_EQ(merged.dump(), R"({"enable":false,"fallback-filter":{"geoip":false,"ipcidr":["1.0.0.0/8"]},)"
                           R"("nameserver-policy":{"c":"3"},"ipv6":true})");
  EXPECT_EQ(mergeDnsOverride(Json::object(), J(R"({"fallback-filter":{"geoip":false}})"))["fallback-filter"],
            J(R"({"geoip":false})"));
}

TEST(SnifferNtp, DecodingAndSniffHelpers) {
  EXPECT_EQ(Sniffer::fromJson(Json::object()), Sniffer{});
  EXPECT_EQ(Ntp::fromJson(Json::object()), Ntp{});
  // Ports given as numbers are stored as text, so 80 and "80" lead to the same configuration.
  const Sniffer s = Sniffer::fromJson(J(R"({"sniff":{"HTTP":{"ports":[80,8080]}}})"));
  const SnifferConfig http = *s.sniff.find("HTTP");
  EXPECT_EQ(http.ports, (TextList{"80", "8080"}));
  // A missing override-destination remains unset and is not written, which keeps it distinct from
  // an explicit false.
  EXPECT_EQ(http.overrideDest, std::nullopt);
  EXPECT_FALSE(http.toJson().contains("override-destination"));
  // Asking for a protocol that has no entry gives an empty configuration instead of failing.
  EXPECT_TRUE(sniffOf(s, SnifferOverrideKey::sniffTls).ports.empty());
  const Sniffer withTls = withSniff(s, SnifferOverrideKey::sniffTls, SnifferConfig{{"443"}, true});
  // A newly added protocol goes to the end, behind the existing HTTP entry.
  EXPECT_EQ(withTls.sniff.entries().back().first, "TLS");
  EXPECT_EQ(overrideJson(Sniffer{}, {SnifferOverrideKey::sniffQuic}).dump(), R"({"sniff":{"QUIC":{"ports":[]}}})");
  const auto applied = applyOverrideYaml(Sniffer{}, "sniff:\n  quic:\n    ports: [443]\n");
  // The lower-case "quic" still selects the QUIC key. The text names one protocol but the result
  // has three, so entries of the base sniffer are kept.
  EXPECT_EQ(applied.keys.items(), std::vector<SnifferOverrideKey>{SnifferOverrideKey::sniffQuic});
  EXPECT_EQ(applied.sniffer.sniff.size(), 3u);
  EXPECT_THROW(Sniffer::fromJson(J(R"({"sniff":{"HTTP":1}})")), DecodeError);
  EXPECT_THROW(Sniffer::fromJson(J(R"({"sniff":{"HTTP":{"ports":"80"}}})")), DecodeError);

  // A quoted number is a string and is refused, while the unquoted 124.9 below is accepted and cut
  // to 124.
  EXPECT_THROW(applyOverrideYaml(Ntp{}, "port: '123'\n"), DecodeError);
  const auto ntp = applyOverrideYaml(Ntp{}, "enable: true\nport: 124.9\n");
  EXPECT_EQ(ntp.ntp.port, 124);
  // A selected false is written, but a dialer proxy left at its default is omitted even though its
  // key is selected.
  EXPECT_EQ(overrideJson(Ntp{}, {NtpOverrideKey::dialerProxy, NtpOverrideKey::enable}).dump(), R"({"enable":false})");
}

TEST(SnifferNtp, Merge) {
  const Json base = J(R"({"enable":true,"sniff":{"HTTP":{"ports":["80"]},"tls":{"ports":["443"]}}})");
  // The override replaces the whole HTTP entry and moves it behind "tls", which stays because the
  // override does not name it.
  EXPECT_EQ(mergeSnifferOverride(base, J(R"({"sniff":{"HTTP":{"ports":["8080"]}}})"))["sniff"].dump(),
            R"({"tls":{"ports":["443"]},"HTTP":{"ports":["8080"]}})");
  // Protocol names match without regard to case: "TLS" takes the place of "tls", and the
  // override's spelling is the one kept.
  EXPECT_EQ(mergeSnifferOverride(base, J(R"({"sniff":{"TLS":{"ports":[]}}})"))["sniff"].dump(),
            R"({"HTTP":{"ports":["80"]},"TLS":{"ports":[]}})");
  // A base in the old form has no sniff map. Its protocols are first converted, with the port
  // whitelist applied to them, and then the override replaces HTTP. The old "sniffing" key remains
  // in the result.
  const Json legacy = J(R"({"sniffing":["tls","http"],"port-whitelist":[80,443]})");
  const Json merged = mergeSnifferOverride(legacy, J(R"({"sniff":{"http":{"ports":[1]}}})"));
  EXPECT_EQ(merged["sniff"].dump(), R"({"TLS":{"ports":[80,443]},"http":{"ports":[1]}})");
  EXPECT_TRUE(merged.contains("sniffing"));
  EXPECT_EQ(mergeSnifferOverride(J(R"({"sniff":{}})"), J(R"({"sniff":{"QUIC":{}}})"))["sniff"].dump(),
            R"({"QUIC":{}})");
}

TEST(Tun, MtuClampAndSalvage) {
  // Zero, negative and null values mean the default of 9000. Other values are limited to 1280
  // through 65535, so 576 is raised and 70000 lowered.
  const std::pair<Json, Int> mtus[] = {{-1, 9000}, {0, 9000}, {576, 1280}, {1280, 1280},
                                       {9000, 9000}, {70000, 65535}, {nullptr, 9000}};
  for (const auto& [in, out] : mtus) EXPECT_EQ(Tun::fromJson(Json{{"mtu", in}}).mtu, out) << in;
  EXPECT_EQ(Tun::fromJson(J(R"({"congestion-controller":""})")).congestionController, "cubic");
  testing::WarningCapture warnings;
  // The unknown stack falls back to its default without costing the valid mtu, and the damage is
  // reported in one warning. The capture has to exist before this call to see it.
  const Tun t = Tun::safeFromJson(J(R"({"stack":"weird","mtu":1400})"));
  EXPECT_EQ(t.stack, TunStack::mixed);
  EXPECT_EQ(t.mtu, 1400);
  EXPECT_EQ(warnings.lines.size(), 1u);
  // With default settings the core receives just these four values.
  EXPECT_EQ(coreJson(Tun{}).dump(), R"({"enable":false,"device":"Quorvex_Vimo","stack":"mixed","auto-route":true})");
  // rfind with position 0 tests for a prefix: it gives 0 if the text starts this way and npos
  // otherwise.
  EXPECT_EQ(Tun{}.debugText().rfind("Tun(enable: false, device: Quorvex_Vimo", 0), 0u);
}

TEST(Tun, VpnRoutes) {
  Tun tun;
  EXPECT_TRUE(vpnRouteAddress(tun, false).empty());
  tun.routeAddress = {"192.168.1.0/24"};
  // A list with IPv4 routes alone gets the IPv6 default route added.
  EXPECT_EQ(vpnRouteAddress(tun, false), (TextList{"192.168.1.0/24", "::/0"}));
  // This route is private, so bypassing private addresses removes it entirely and the result
  // begins with an IPv6 entry.
  tun.routeAddress = {"10.0.0.0/8"};
  const TextList bypassed = vpnRouteAddress(tun, true);
  ASSERT_FALSE(bypassed.empty());
  EXPECT_NE(bypassed.front().find(':'), std::string::npos);  // no IPv4 left
  // With no configured routes, bypassing starts from the full address space and cuts the private
  // ranges out, so the unique local block fc00::/7 must not appear.
  const TextList all = vpnRouteAddress(Tun{}, true);
  EXPECT_EQ(all.front(), "1.0.0.0/8");
  EXPECT_EQ(std::count(all.begin(), all.end(), "fc00::/7"), 0);
  EXPECT_EQ(excludedRoutes(tun, true).size(), 11u);
}

TEST(Mitm, CoreJson) {
  Mitm m;
  // Without a trusted fingerprint TLS decryption stays off, and the hostnames from the second
  // argument are carried into the result.
  Json core = coreJson(m, J(R"({"hostname":["a.com"],"script":[]})"));
  EXPECT_EQ(core["decrypt-tls"], false);
  EXPECT_EQ(core["ca-fingerprint"], "");
  EXPECT_EQ(core["hostname"], J(R"(["a.com"])"));
  EXPECT_EQ(core.begin().key(), "enable");
  m.trustedFingerprint = "AB:CD";
  m.captureEntries = 500;
  core = coreJson(m, Json::object());
  EXPECT_EQ(core["decrypt-tls"], true);
  EXPECT_EQ(core["ca-fingerprint"], "AB:CD");
  auto it = core["limits"].begin();
  // This relies on Json keeping insertion order: capture-entries has to be the sixth limit.
  std::advance(it, 5);
  EXPECT_EQ(it.key(), "capture-entries");
  EXPECT_EQ(*it, 500);
  // Allowing untrusted decryption empties the fingerprint sent to the core, although one is still
  // stored in the settings.
  m.decryptUntrusted = true;
  EXPECT_EQ(coreJson(m, Json::object())["ca-fingerprint"], "");
  EXPECT_THROW(Mitm::fromJson(J(R"({"h2":"yes"})")), DecodeError);
}

TEST(ProfileOverrides, DefaultsAndEnabledFlags) {
  const ProfileOverrides o = ProfileOverrides::fromJson(Json::object());
  EXPECT_EQ(o, ProfileOverrides{});
  EXPECT_TRUE(customDnsEnabled(o));
  EXPECT_FALSE(customNtpEnabled(o));
  EXPECT_FALSE(customSnifferEnabled(o));
  // With enable among the selected keys its stored value counts; the DNS values themselves are
  // untouched here, and the result is off.
  const auto off = o.copyWith([](ProfileOverrides& p) { p.dnsOverrideKeys = {DnsOverrideKey::enable}; });
  EXPECT_FALSE(customDnsEnabled(off));
  const ProfileTun t = ProfileTun::fromJson(J(R"({"mtu":500,"udp-timeout":60.5,"dns-hijack":[]})"));
  // The profile variant does not limit the mtu: 500 stays, where Tun would raise it to 1280.
  EXPECT_EQ(t.mtu, 500);
  EXPECT_EQ(t.udpTimeout, 60);
  EXPECT_TRUE(t.dnsHijack.empty());
  EXPECT_EQ(ProfileTun{}.dnsHijack, TextList{"any:53"});
  // An empty controller is also kept here, while Tun turns it into "cubic".
  EXPECT_EQ(ProfileTun::fromJson(J(R"({"congestion-controller":""})")).congestionController, "");
}

TEST(ProfileOverrides, SalvageKeepsGoodProviders) {
  testing::WarningCapture warnings;
  // Salvage removes as little as possible: "bad" is not a map and is dropped whole, while "half"
  // loses its numeric filter and keeps exclude-filter. A single warning lists both paths.
  const ProfileOverrides o = ProfileOverrides::safeFromJson(
      J(R"({"proxy-providers":{"good":{"filter":"HK"},"bad":5,"half":{"filter":1,"exclude-filter":"x"}},
           "ntp-override-keys":["enable"]})"));
  EXPECT_EQ(o.proxyProviders.size(), 2u);
  EXPECT_EQ(*o.proxyProviders.find("good")->filter, "HK");
  EXPECT_EQ(o.proxyProviders.find("half")->filter, std::nullopt);
  EXPECT_EQ(*o.proxyProviders.find("half")->excludeFilter, "x");
  EXPECT_EQ(o.ntpOverrideKeys.size(), 1u);
  ASSERT_EQ(warnings.lines.size(), 1u);
  EXPECT_NE(warnings.lines[0].find("profile overrides values proxy-providers.bad, proxy-providers.half.filter"),
            std::string::npos);
  const ProfileOverrides full = o.copyWith([](ProfileOverrides& p) {
    p.dns.enable = true;
    p.sniffer.sniff.set("TLS", SnifferConfig{{"443"}, false});
    p.tunOverrideKeys = {TunOverrideKey::gso};
  });
  EXPECT_EQ(ProfileOverrides::fromJson(full.toJson()), full);
}

TEST(ProfileOverrides, OverAppTun) {
  ProfileTun app;
  app.mtu = 1400;
  app.strictRoute = true;
  ProfileOverrides profile;
  profile.tun.strictRoute = false;
  profile.tun.dnsHijack = {"tcp://8.8.8.8:53"};
  profile.tunOverrideKeys = {TunOverrideKey::strictRoute, TunOverrideKey::dnsHijack};
  // The app layer supplies the base, and keys selected by the profile win. mtu comes from the app;
  // strictRoute is selected on both sides, so the profile's false beats the app's true.
  const ProfileOverrides merged = overAppTun(profile, app, {TunOverrideKey::mtu, TunOverrideKey::strictRoute});
  EXPECT_EQ(merged.tun.mtu, 1400);
  EXPECT_FALSE(merged.tun.strictRoute);
  EXPECT_EQ(merged.tun.dnsHijack, TextList{"tcp://8.8.8.8:53"});
  // The app's keys come first, the profile's additional ones follow, and strictRoute is listed
  // once.
  EXPECT_EQ(merged.tunOverrideKeys.items(), (std::vector<TunOverrideKey>{TunOverrideKey::mtu, TunOverrideKey::strictRoute,
                                                                          TunOverrideKey::dnsHijack}));
  // Without selected keys the app's values are still taken over, but none of them counts as an
  // override.
  const ProfileOverrides none = overAppTun(ProfileOverrides{}, app, {});
  EXPECT_EQ(none.tun, app);
  EXPECT_TRUE(none.tunOverrideKeys.empty());
}

TEST(ProviderOptions, Definition) {
  EXPECT_TRUE(definition(ProxyProviderOptions{}).empty());
  ProxyProviderOptions o;
  // Changing one field brings out the health-check block with its enable flag and URL, not just
  // the changed value.
  o.healthCheck.lazy = false;
  EXPECT_EQ(definition(o).dump(), std::string(R"({"health-check":{"enable":true,"url":")") + kDefaultTestUrl +
                                      R"(","lazy":false}})");
  o = {};
  o.healthCheck.url = "";
  // An empty filter is a set value and is written, whereas an empty test URL and an empty prefix
  // leave no trace of their groups.
  o.filter = "";
  o.proxyOverride.additionalPrefix = "";
  EXPECT_EQ(definition(o).dump(), R"({"filter":""})");
  o.proxyOverride.ipVersion = IpVersion::ipv4Prefer;
  EXPECT_EQ(definition(o)["override"].dump(), R"({"ip-version":"ipv4-prefer"})");
  // A null group reads as its defaults, as if it were absent.
  const auto d = ProxyProviderOptions::fromJson(J(R"({"health-check":null,"override":null})"));
  EXPECT_EQ(d, ProxyProviderOptions{});
  EXPECT_EQ(ProxyProviderOptions::fromJson(J(R"({"health-check":{"interval":300.7}})")).healthCheck.interval, 300);
  EXPECT_THROW(ProxyProviderOptions::fromJson(J(R"({"override":{"ip-version":"v4"}})")), DecodeError);
  ProxyProviderOptions a, b;
  // The order of members is part of the value, so the same names in another order make the options
  // unequal.
  a.memberLayout = TextList{"x", "y"};
  b.memberLayout = TextList{"y", "x"};
  EXPECT_NE(a, b);
  EXPECT_EQ(ProxyProviderOptions::fromJson(a.toJson()), a);
}

}  // namespace
}  // namespace quorvex
