// The pure import reader and the proxy naming, on small files.
#include "app/features/import/custom_import.h"
#include "app/features/import/proxy_import.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace quorvex;

namespace {

// Also used for YAML lists: the naming tests parse whole lists of proxies and groups with it.
Json yamlMap(const std::string& text) { return yaml::loadPlainYaml(text); }

// With the default `app` nothing is known yet, so no source can be reused and no name or label is
// taken by existing data.
CustomProfileImport read(const std::string& text, const CustomImportApp& app = {}) {
  return readCustomProfileImport(app, text);
}

// The thrown issue, key and detail; fails the test when nothing is thrown.
struct Thrown {
  // When nothing was thrown, `failure` returns these defaults. A case that expects `unreadable`
  // would then match the issue, but the test has already been marked as failed.
  CustomImportIssue issue = CustomImportIssue::unreadable;
  std::string key;
  std::string detail;
};
// Catches only the reader's own exception type, so any other exception escapes and fails the test.
Thrown failure(const std::string& text, const CustomImportApp& app = {}) {
  try {
    read(text, app);
  } catch (const CustomImportException& e) {
    return {e.issue(), e.key(), e.detail()};
  }
  // Non-fatal, so the remaining cases still run. The text is cut to 200 characters because some
  // inputs are very large.
  ADD_FAILURE() << "no failure for:\n" << text.substr(0, 200);
  return {};
}

std::vector<std::string> ruleTexts(const std::vector<Rule>& rules) {
  std::vector<std::string> out;
  for (const auto& r : rules) out.push_back(r.rawValue());
  return out;
}

std::vector<std::string> namesOf(const std::vector<Json>& proxies) {
  std::vector<std::string> out;
  for (const auto& p : proxies) out.push_back(proxyNameOf(p));
  return out;
}

}  // namespace

TEST(CustomImportReader, FilesThatAreNoImportableConfigAreUnreadable) {
  std::string deep = "rules: ";
  for (int i = 0; i < 70; ++i) deep += "[";
  for (int i = 0; i < 70; ++i) deep += "]";
  // Nine levels of ten aliases each: 10^9 nodes once expanded.
  std::string laughs = "a0: &a0 [x, x, x, x, x, x, x, x, x, x]\n";
  // Each list refers ten times to the one before it: a0 stands for 10 nodes, a1 for 100 and a8 for
  // 10^9. The text itself stays small, so the size limit can't be what stops it.
  for (int i = 1; i < 9; ++i) {
    const std::string prev = "*a" + std::to_string(i - 1);
    laughs += "a" + std::to_string(i) + ": &a" + std::to_string(i) + " [";
    for (int k = 0; k < 10; ++k) laughs += (k ? ", " : "") + prev;
    laughs += "]\n";
  }
  laughs += "rules: *a8\n";
  // Filled with valid rules until it just passes the limit, so its size is the only thing wrong
  // with it.
  std::string huge = "rules:\n";
  while (huge.size() <= CustomImportCaps::maxBytes) huge += "  - DOMAIN,example.com,DIRECT\n";

  struct Case {
    const char* name;
    std::string text;
    // Whether the failure should carry a detail. That is so for the three inputs that break a
    // limit; the others give none, the YAML error included.
    bool capDetail;
  };
  const std::vector<Case> cases = {
      {"empty", "", false},
      {"list", "- proxies\n- rules\n", false},
      {"tun only", "tun:\n  enable: true\n", false},
      {"unrelated keys", "port: 7890\nmode: rule\n", false},
      {"bad yaml", "rules: [DOMAIN,a.com,DIRECT\n", false},
      {"bad utf-8", "rules:\n  - \"DOMAIN,\xff\xfe.com,DIRECT\"\n", false},
      {"too deep", deep, true},
      {"too many nodes", laughs, true},
      {"too large", huge, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Thrown t = failure(c.text);
    EXPECT_EQ(t.issue, CustomImportIssue::unreadable);
    EXPECT_EQ(t.key, "");
    EXPECT_EQ(!t.detail.empty(), c.capDetail) << t.detail;
  }
}

TEST(CustomImportReader, RulesAreReadInOrderWithoutSubRulesAndFollowRenames) {
  CustomImportApp app;
  // Has the name of the file's proxy but another server, so the file's hk becomes hk-01 and the
  // rules that target it must follow.
  app.proxies = {yamlMap("{name: hk, type: ss, server: a.example, port: 1, password: p, cipher: aes-128-gcm}")};
  const auto result = read(R"(
proxies:
  - {name: hk, type: ss, server: b.example, port: 1, password: p, cipher: aes-128-gcm}
rules:
  - domain-suffix,google.com,hk
  - SUB-RULE,(NETWORK,tcp),sub1
  - DOMAIN,a.com,DIRECT
  - SUB-RULE,(NETWORK,udp),sub2
  - RULE-SET,ads,REJECT
  - SUB-RULE,(NETWORK,tcp),sub3
  - IP-CIDR,10.0.0.0/8,DIRECT,no-resolve
  - DOMAIN-KEYWORD,x,hk
  - GEOIP,CN,DIRECT
  - MATCH,hk
)",
                           app);
  EXPECT_EQ(result.droppedSubRules, 3);
  // Ten entries less three sub-rules. The rest move up, so index 5 is the GEOIP rule and index 6
  // is MATCH.
  ASSERT_EQ(result.rules.size(), 7u);
  // The file writes this type in lower case.
  EXPECT_EQ(result.rules[0].ruleAction, RuleAction::DOMAIN_SUFFIX);
  EXPECT_EQ(result.rules[0].ruleTarget, "hk-01");
  EXPECT_EQ(result.rules[5].ruleTarget, "DIRECT");
  EXPECT_EQ(result.rules[6].ruleTarget, "hk-01");
  // The reader gives rules no id of their own; they still have 0 here.
  EXPECT_EQ(result.rules[0].id, 0);
  EXPECT_TRUE(result.groups.empty());
  EXPECT_TRUE(result.proxyProviders.empty());

  // One bad rule fails the whole read, though a good one stands before it. The key is the full
  // text of the rule, so the user can find it.
  const Thrown t = failure("rules:\n  - DOMAIN,a.com,DIRECT\n  - FOO-BAR,x,DIRECT\n");
  EXPECT_EQ(t.issue, CustomImportIssue::ruleType);
  EXPECT_EQ(t.key, "FOO-BAR,x,DIRECT");
}

TEST(CustomImportReader, EntryFailuresNameTheirSectionInStepOrder) {
  struct Case {
    const char* name;
    std::string text;
    CustomImportIssue issue;
    std::string key;
  };
  // The last two cases hold two faults each, with the one to be reported standing second in the
  // text. They show that the order is rules, groups, DNS, wherever the sections stand in the file.
  const std::vector<Case> cases = {
      {"group interval", "proxy-groups:\n  - {name: G1, type: url-test, proxies: [DIRECT], interval: soon}\n",
       CustomImportIssue::entry, "G1"},
      {"dns", "dns:\n  enable: yes please\n", CustomImportIssue::entry, "DNS"},
      {"ntp", "ntp:\n  port: [1]\n", CustomImportIssue::entry, "NTP"},
      {"tun", "rules: []\ntun:\n  mtu: big\n", CustomImportIssue::entry, "TUN"},
      {"provider options", "proxy-providers:\n  p1:\n    type: http\n    url: http://x\n    override: {udp: 3}\n",
       CustomImportIssue::entry, "p1"},
      {"rules before groups", "proxy-groups:\n  - {name: G1, type: select, interval: soon}\nrules:\n  - NOPE,x\n",
       CustomImportIssue::ruleType, "NOPE,x"},
      {"groups before dns", "dns: {enable: maybe}\nproxy-groups:\n  - {name: G2, type: nonsense}\n",
       CustomImportIssue::entry, "G2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Thrown t = failure(c.text);
    EXPECT_EQ(t.issue, c.issue);
    EXPECT_EQ(t.key, c.key);
    // Entry failures must explain themselves; for a rule type the key already shows the offending
    // rule.
    if (c.issue == CustomImportIssue::entry) {
      EXPECT_FALSE(t.detail.empty());
    }
  }
  EXPECT_EQ(std::string(CustomImportException(CustomImportIssue::entry, "DNS", "bad").what()),
            "CustomImportException(entry, DNS, bad)");
  EXPECT_EQ(toString(CustomImportIssue::ruleType), "CustomImportIssue.ruleType");
}

TEST(CustomImportReader, ProvidersReuseKnownSourcesAndTakeFreeLabels) {
  CustomImportApp app;
  app.profileLabels = {"Sub", "Mine"};
  // A source is identified by key and URL together. "sealed" and "other-key" share a URL, but only
  // the first has the known key, so the second counts as new.
  app.profileSources = {{ImportSourceKey{"", "https://sub.example/a"}, "Mine"},
                        {ImportSourceKey{"AGE-KEY", "https://sub.example/b"}, "Sealed"}};
  app.ruleProviderLabels = {"ads"};
  app.ruleProviderSources = {{ImportSourceKey{"", "https://rules.example/ads.yaml"}, "ads"}};
  const auto result = read(R"(
proxy-providers:
  known: {type: http, url: " https://sub.example/a "}
  sealed: {type: http, url: https://sub.example/b, age-secret-key: AGE-KEY}
  other-key: {type: http, url: https://sub.example/b, age-secret-key: OTHER}
  Sub: {type: http, url: https://new.example/1, health-check: {enable: false, url: http://t}}
  again: {type: http, url: https://new.example/1}
  local: {type: inline, payload: [{name: x, type: direct}]}
  checked: {type: file, path: ./p.yaml, health-check: {enable: true, url: http://t, interval: 300}}
rule-providers:
  remote-ads: {type: http, url: https://rules.example/ads.yaml, behavior: domain}
  ads: {type: inline, payload: [example.com]}
  filed: {type: file, path: ./r.yaml}
proxy-groups:
  - {name: G, type: select, use: [known, sealed, other-key, Sub, again, local, missing, known]}
rules:
  - RULE-SET,remote-ads,REJECT
  - RULE-SET,ads,DIRECT
)",
                           app);
  // Seven entries give four new providers: "known" and "sealed" are reused, and "again" has the
  // URL of "Sub" and joins it. The blanks around the URL of "known" don't prevent its match.
  ASSERT_EQ(result.proxyProviders.size(), 4u);
  EXPECT_EQ(result.proxyProviders[0].label, "other-key");
  EXPECT_EQ(result.proxyProviders[0].ageSecretKey, "OTHER");
  // The label Sub is taken by an existing profile with another source, so a number is added.
  EXPECT_EQ(result.proxyProviders[1].label, "Sub(1)");
  EXPECT_EQ(result.proxyProviders[1].url, "https://new.example/1");
  EXPECT_EQ(result.proxyProviders[2].label, "local");
  // An inline payload is stored as a document of its own under `proxies`. Both sides are parsed
  // first, so the layout of the text doesn't matter.
  EXPECT_EQ(yamlMap(result.proxyProviders[2].content), yamlMap("proxies:\n  - {name: x, type: direct}\n"));
  // A provider of type file has no address to download from, yet it is still listed.
  EXPECT_EQ(result.proxyProviders[3].url, "");
  // Eight entries shrink to six: "again" becomes Sub(1) and the second "known" becomes Mine, both
  // already present. The unknown name "missing" is kept as it stands.
  ASSERT_EQ(result.groups.size(), 1u);
  EXPECT_EQ(result.groups[0].use,
            (TextList{"Mine", "Sealed", "other-key", "Sub(1)", "local", "missing"}));

  // Only the enabled health check of "checked" makes options.
  ASSERT_EQ(result.overrides.proxyProviders.size(), 1u);
  const auto* checked = result.overrides.proxyProviders.find("checked");
  ASSERT_NE(checked, nullptr);
  EXPECT_EQ(checked->healthCheck.url, "http://t");
  EXPECT_EQ(checked->healthCheck.interval, 300);

  // "remote-ads" is the known "ads" and is left out. The file's own "ads" is a different list and
  // has to give way as ads(1).
  ASSERT_EQ(result.ruleProviders.size(), 2u);
  EXPECT_EQ(result.ruleProviders[0].label, "ads(1)");
  EXPECT_EQ(yamlMap(result.ruleProviders[0].content), yamlMap("payload: [example.com]\n"));
  EXPECT_EQ(result.ruleProviders[1].label, "filed");
  EXPECT_EQ(result.ruleProviders[1].content, "");
  EXPECT_EQ(result.ruleProviders[1].url, "");
  // The two renames form a chain, remote-ads to ads and ads to ads(1). Each must be applied once
  // to the original name, or the first rule would end up at ads(1) as well.
  EXPECT_EQ(ruleTexts(result.rules), (std::vector<std::string>{"RULE-SET,ads,REJECT", "RULE-SET,ads(1),DIRECT"}));
}

TEST(CustomImportReader, OverridesKeepOnlyKnownKeysThatArePresent) {
  const auto result = read(R"(
proxies:
  - {name: hk, type: socks5, server: a.example, port: 1}
dns:
  enable: true
  ipv6: true
  made-up: 1
  nameserver: ["https://1.1.1.1/dns-query#hk"]
  fallback-filter: {geoip: true, invented: 2}
sniffer:
  enable: true
  sniff: {http: {ports: [80]}, gopher: {ports: [70]}}
tun:
  mtu: 1400
  stack: gvisor
)");
  using K = DnsOverrideKey;
  // Unknown keys such as `made-up` are passed over without failing the read. The key sets record
  // what the file really contained, which the values alone couldn't tell from defaults.
  EXPECT_TRUE(result.overrides.dnsOverrideKeys.contains(K::enable));
  EXPECT_TRUE(result.overrides.dnsOverrideKeys.contains(K::ipv6));
  // Nested settings have keys of their own, so `geoip` is marked and its absent neighbour `domain`
  // is not.
  EXPECT_TRUE(result.overrides.dnsOverrideKeys.contains(K::fallbackFilterGeoip));
  EXPECT_FALSE(result.overrides.dnsOverrideKeys.contains(K::fallbackFilterDomain));
  EXPECT_FALSE(result.overrides.dnsOverrideKeys.contains(K::fakeIpRange));
  EXPECT_TRUE(result.overrides.dns.enable);
  EXPECT_TRUE(result.overrides.snifferOverrideKeys.contains(SnifferOverrideKey::sniffHttp));
  EXPECT_FALSE(result.overrides.snifferOverrideKeys.contains(SnifferOverrideKey::sniffTls));
  EXPECT_EQ(result.overrides.tun.mtu, 1400);
  // Compares the whole set, which also proves that `stack` added nothing.
  EXPECT_EQ(result.overrides.tunOverrideKeys, (TunOverrideKeys{TunOverrideKey::mtu}));
  EXPECT_TRUE(result.overrides.ntpOverrideKeys.empty());
}

TEST(ProxyImport, NamesFollowTheExistingListGroupsAndTheFile) {
  // Each one is the counterpart of a case below: the same content, the same account with another
  // option, and the same name on another server.
  const std::vector<Json> existing = {
      yamlMap("{name: A, type: ss, server: s1, port: 443, cipher: aes-128-gcm, password: pw}"),
      yamlMap("{name: HK, type: trojan, server: h1, port: 443, password: pw, sni: a}"),
      yamlMap("{name: JP, type: socks5, server: j1, port: 1080}"),
  };
  const std::vector<std::string> groupNames = {"Other-Group"};
  struct Case {
    const char* name;
    std::string proxies;
    std::string groups;
    TextList added;       // names of the new proxies
    // Only the listed entries are checked, so an extra rename doesn't fail a case.
    TextMap renames;      // expected entries (subset)
    TextList groupFinal;  // final group names
  };
  // Where two proxies in the file share a name, the rename leads to the first: JP maps to JP-01
  // although JP-02 was added too. When a proxy and a group both want X, the proxy keeps it and the
  // group becomes X-01. A quoted port equals a plain one, and a different `sni` alone doesn't make
  // a new proxy.
  const std::vector<Case> cases = {
      {"same content under another name", "[{name: B, type: ss, server: s1, port: '443', cipher: aes-128-gcm, password: pw}]",
       "[]", {}, {{"B", "A"}}, {}},
      {"same account, other option", "[{name: HK, type: trojan, server: h1, port: 443, password: pw, sni: b}]", "[]", {},
       {{"HK", "HK"}}, {}},
      {"same name, other server twice",
       "[{name: JP, type: socks5, server: j2, port: 1080}, {name: JP, type: socks5, server: j3, port: 1080}]", "[]",
       {"JP-01", "JP-02"}, {{"JP", "JP-01"}}, {}},
      {"reserved and group names", "[{name: DIRECT, type: socks5, server: d, port: 1}, {name: Other-Group, type: socks5, server: o, port: 1}]",
       "[{name: Other-Group}]", {"DIRECT-01", "Other-Group-01"}, {{"DIRECT", "DIRECT-01"}}, {"Other-Group"}},
      {"proxy and group share a name", "[{name: X, type: socks5, server: x, port: 1}]", "[{name: X}, {name: ' Y '}]",
       {"X"}, {{"X", "X"}, {" Y ", "Y"}}, {"X-01", "Y"}},
      {"two identical proxies", "[{name: Z, type: socks5, server: z, port: 1}, {name: Z, type: socks5, server: z, port: 1}]",
       "[]", {"Z"}, {{"Z", "Z"}}, {}},
      {"unnamed links take the server", "[{name: '-1', type: socks5, server: srv, port: 1}, {type: socks5, server: srv, port: 2}]",
       "[]", {"srv", "srv-01"}, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Json> incoming, groups;
    for (const auto& p : yamlMap(c.proxies)) incoming.push_back(p);
    for (const auto& g : yamlMap(c.groups)) groups.push_back(g);
    const auto r = importProxies(incoming, existing, groupNames, groups);
    EXPECT_EQ(namesOf(r.proxies), c.added);
    for (const auto& [from, to] : c.renames) {
      const auto* got = r.renames.find(from);
      ASSERT_NE(got, nullptr) << from;
      EXPECT_EQ(*got, to) << from;
    }
    EXPECT_EQ(r.groupNames, c.groupFinal);
    // The dialer is returned separately, so it must not remain inside the definition.
    for (const auto& p : r.proxies) EXPECT_FALSE(p.contains("dialer-proxy"));
  }
}

TEST(ProxyImport, DialersFollowNumberedProxiesAndHelpersBehave) {
  const std::vector<Json> existing = {yamlMap("{name: R, type: socks5, server: r0, port: 1}")};
  std::vector<Json> incoming;
  for (const auto& p : yamlMap("[{name: R, type: socks5, server: r1, port: 1}, {name: S, type: socks5, server: s, port: 1, "
                               "dialer-proxy: R}]"))
    incoming.push_back(p);
  const auto r = importProxies(incoming, existing, {});
  // S names R, which in this file means the proxy on r1. That one was renamed to R-01, so the
  // dialer must follow it and not point at the existing R on r0.
  EXPECT_EQ(r.dialers, (TextMap{{"S", "R-01"}}));

  TakenNames taken{"HK", "HK-01"};
  EXPECT_EQ(freeProxyName("HK", taken), "HK-02");
  // The name found is also entered in the set, so the next request for HK can't receive it again.
  EXPECT_TRUE(taken.count("HK-02"));

  // Matches the existing R despite its other name and the port given as text, so there is no proxy
  // to add and the caller gets the name to use instead.
  const auto single = importProxy(yamlMap("{name: N, type: socks5, server: r0, port: '1'}"), existing, {});
  EXPECT_FALSE(single.proxy.has_value());
  EXPECT_EQ(single.name, "R");

  const auto pasted = importedCustomProxies(
      {yamlMap("{type: socks5, server: host, port: 1}"), yamlMap("{type: socks5, server: host, port: 2}")}, {}, {});
  ASSERT_EQ(pasted.size(), 2u);
  EXPECT_EQ(pasted[0].name(), "host");
  EXPECT_EQ(pasted[1].name(), "host-01");
  // The ids must differ even for proxies made in one call.
  EXPECT_NE(pasted[0].id, pasted[1].id);
}
