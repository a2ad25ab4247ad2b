/*
 * Builds configurations with makeRealProfile and checks the YAML text it returns, parsed back into
 * a map, so the assertions see what a reader of that text gets. The tests start from stateWith,
 * change the settings, overrides or injected parts under test, and compare values, key order, rule
 * order or provider paths. Some builds touch the disk, because provider files left under an older
 * name are moved. The reader for MITM modules is process-wide state, so the test that installs one
 * must remove it again.
 */
#include "app/common/config_build.h"
#include "app/common/task_wait.h"
#include "app/common/text_helpers.h"
#include "app/models/yaml_io.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <filesystem>
#include <fstream>

using namespace quorvex;
namespace fs = std::filesystem;

namespace {

Json J(const char* text) { return Json::parse(text); }

// The id and folder come back in expected values: provider files of this state belong under
// "/home/u/profiles/providers/7/". The default user agent is what a build writes when the settings
// hold no usable one.
MakeRealProfileState stateWith(const char* rawConfig) {
  MakeRealProfileState s;
  s.profilesPath = "/home/u/profiles";
  s.profileId = 7;
  s.rawConfig = J(rawConfig);
  s.defaultUA = "Quorvex_Vimo/v1.0.0 dirar-verge Platform/windows";
  return s;
}

// The built configuration read back as a map.
Json built(const MakeRealProfileState& s) { return yaml::loadPlainYaml(makeRealProfile(s).yaml); }

// Returns the keys in the order the map iterates them, which here is the order of the YAML text.
// The ordering tests depend on that, since comparing two maps key by key would not show a moved
// key.
TextList keysOf(const Json& map) {
  TextList out;
  for (const auto& [k, v] : map.items()) out.push_back(k);
  return out;
}

// A null content or target leaves the field as Rule initialises it. MATCH rules need this, as they
// have a target but no content.
Rule rule(RuleAction action, const char* content, const char* target) {
  Rule r;
  r.ruleAction = action;
  if (content) r.content = content;
  if (target) r.ruleTarget = target;
  return r;
}

// A value with a line break is dropped whole, not cut at the break, and the default takes its
// place. Written as it stands, the part after "\r\n" would read as a further HTTP header line.
TEST(ConfigBuild, AChosenUserAgentIsWrittenUnlessItHoldsAControlCharacter) {
  MakeRealProfileState s = stateWith("{}");
  s.realPatchConfig.globalUa = "curl/8.4";
  EXPECT_EQ(built(s)["global-ua"], "curl/8.4");
  s.realPatchConfig.globalUa = "curl/8.4\r\nX-Injected: 1";
  EXPECT_EQ(built(s)["global-ua"], "Quorvex_Vimo/v1.0.0 dirar-verge Platform/windows");
}

// Keys the profile already has keep their place even when the app overwrites the value, and new
// keys are appended in the order the build sets them. Here "mode" stays first although "global"
// becomes "rule". A build step that is added or moved changes this list.
TEST(ConfigBuild, NewKeysFollowInStepOrderAfterTheProfilesOwn) {
  const Json m = built(stateWith(R"({"mode":"global","dns":{"enable":true,"listen":":53"}})"));
  const TextList expected = {
      "mode", "dns", "external-controller", "secret", "external-controller-tls", "external-controller-unix",
      "external-controller-pipe", "external-ui", "interface-name", "external-ui-url", "log-level", "port",
      "socks-port", "keep-alive-interval", "keep-alive-idle", "disable-keep-alive", "routing-mark", "mixed-port",
      "redir-port", "tproxy-port", "find-process-mode", "allow-lan", "authentication", "skip-auth-prefixes", "tun",
      "geo-auto-update", "geo-update-interval", "mitm", "profile", "geox-url", "global-ua", "hosts", "rules"};
  EXPECT_EQ(keysOf(m), expected);
  EXPECT_EQ(m["mode"], "rule");  // the app's mode wins, in the profile's place
  EXPECT_EQ(m["dns"]["listen"], ":53");
  // Comparing the dumped text pins the whole object, so an additional member would fail as well.
  EXPECT_EQ(m["profile"].dump(), R"({"store-selected":false})");
  EXPECT_EQ(m["global-ua"], "Quorvex_Vimo/v1.0.0 dirar-verge Platform/windows");
  EXPECT_EQ(m["rules"], Json::array());
  EXPECT_EQ(m["mitm"]["hostname"], Json::array());
}

// The controller address is written only when it is switched on, the secret is not empty and safe
// mode is off. Otherwise the key stays in the output with an empty text. The secret itself is
// written in all three cases.
TEST(ConfigBuild, ControllerNeedsASecretAndNoSafeMode) {
  struct Case {
    std::string secret;
    bool safeMode;
    const char* controller;
  };
  for (const auto& c : std::vector<Case>{{"s3cret", false, "127.0.0.1:9090"}, {"s3cret", true, ""}, {"", false, ""}}) {
    auto s = stateWith("{}");
    s.realPatchConfig.externalController = ExternalControllerStatus::open;
    s.realPatchConfig.secret = c.secret;
    s.safeMode = c.safeMode;
    const Json m = built(s);
    EXPECT_EQ(m["external-controller"], c.controller) << c.secret << c.safeMode;
    EXPECT_EQ(m["secret"], c.secret);
  }
}

// Three layers meet here: the profile's values, then the overrides whose keys are selected, then
// the app's own settings. For tun, "mtu" goes from 1400 to 1500 by the second layer, while
// "enable" goes from false to true by the third.
TEST(ConfigBuild, OverridesApplyInTheirFixedOrder) {
  auto s = stateWith(R"({"interface-name":"eth0","tun":{"enable":false,"device":"own","mtu":1400,
                         "dns-hijack":["1.2.3.4:53"],"route-exclude-address":["10.0.0.0/8"]},
                         "dns":{"enable":false,"ipv6":true,"nameserver":["9.9.9.9"]},
                         "ntp":{"enable":false,"server":"a","write-to-system":true},
                         "sniffer":{"sniff":{"TLS":{"ports":[443,"8000-9000"]},"HTTP":{"ports":[80]}}}})");
  auto& p = s.realPatchConfig;
  // With "follow" the app leaves the interface to the profile, so "eth0" survives.
  p.interfaceNameMode = InterfaceNameMode::follow;
  // Selecting a key is what lets a general override through. testUrl is selected as well, to show
  // that it still never reaches the output.
  p.generalOverrideKeys = {GeneralOverrideKey::ipv6, GeneralOverrideKey::testUrl};
  p.ipv6 = true;
  p.tun.enable = true;
  p.tun.device = "app-tun";
  // A host value is split at commas and semicolons and its parts are trimmed, so "a.lan" becomes a
  // list of three. "b.lan" has just one non-empty part and stays the text it was, commas included.
  p.hosts = {{"a.lan", "1.1.1.1, 2.2.2.2;3.3.3.3"}, {"b.lan", ",4.4.4.4,"}};
  auto& o = s.overrides;
  o.tun.mtu = 1500;
  o.tun.dnsHijack = {"any:5353"};
  o.tunOverrideKeys = {TunOverrideKey::mtu, TunOverrideKey::dnsHijack};
  o.dns.nameserver = {"1.1.1.1"};
  o.dnsOverrideKeys = {DnsOverrideKey::nameserver};
  o.ntp.enable = true;
  o.ntpOverrideKeys = {NtpOverrideKey::enable};
  s.bypassPrivateRoute = true;
  s.appendSystemDns = true;

  const Json m = built(s);
  EXPECT_EQ(m["interface-name"], "eth0");
  // General overrides stand between "external-ui-url" and "log-level"; test-url never.
  const TextList keys = keysOf(m);
  // Gives the position of a key; a missing key yields the size of the list, one past the last
  // valid position.
  const auto at = [&](const char* k) { return std::find(keys.begin(), keys.end(), k) - keys.begin(); };
  EXPECT_EQ(at("ipv6"), at("external-ui-url") + 1);
  EXPECT_EQ(at("log-level"), at("ipv6") + 1);
  EXPECT_EQ(m.count("test-url"), 0u);

  const Json& tun = m["tun"];
  EXPECT_EQ(tun["mtu"], 1500);                    // profile override over the profile
  EXPECT_EQ(tun["dns-hijack"], J(R"(["any:5353"])"));  // selected key replaces the default
  EXPECT_EQ(tun["enable"], true);                 // app settings over both
  EXPECT_EQ(tun["device"], "app-tun");
  EXPECT_EQ(tun["auto-route"], true);
  EXPECT_EQ(tun["auto-detect-interface"], true);
  const Json& excluded = tun["route-exclude-address"];
  ASSERT_EQ(excluded.size(), 12u);
  EXPECT_EQ(excluded[0], "10.0.0.0/8");
  EXPECT_EQ(excluded[2], "10.0.0.0/8");
  EXPECT_EQ(excluded[11], "ff00::/8");

  const Json& dns = m["dns"];
  EXPECT_EQ(dns["enable"], true);
  EXPECT_EQ(dns["enhanced-mode"], "fake-ip");
  EXPECT_EQ(dns["ipv6"], true);
  EXPECT_EQ(dns["nameserver"], J(R"(["1.1.1.1","system://"])"));
  // Only "enable" is selected, so the other members keep the profile's values and their order.
  EXPECT_EQ(m["ntp"].dump(), R"({"enable":true,"server":"a","write-to-system":true})");
  // Ports are turned into texts: the number 443 becomes "443", while the range is already a text
  // and passes unchanged.
  EXPECT_EQ(m["sniffer"]["sniff"]["TLS"]["ports"], J(R"(["443","8000-9000"])"));
  EXPECT_EQ(m["sniffer"]["sniff"]["HTTP"]["ports"], J(R"(["80"])"));
  EXPECT_EQ(m["hosts"]["a.lan"], J(R"(["1.1.1.1","2.2.2.2","3.3.3.3"])"));
  EXPECT_EQ(m["hosts"]["b.lan"], ",4.4.4.4,");
}

// A profile with DNS disabled gets an enabled section with the default servers. The system entry
// goes behind them.
TEST(ConfigBuild, DnsDefaultsAndSystemDns) {
  auto s = stateWith(R"({"dns":{"enable":false}})");
  s.appendSystemDns = true;
  Json dns = built(s)["dns"];
  TextList servers = defaultDnsNameserver();
  servers.push_back("system://");
  EXPECT_EQ(dns["enable"], true);
  EXPECT_EQ(dns["nameserver"], Json(servers));

  s.rawConfig = J(R"({"dns":{"enable":true,"nameserver":["system://","8.8.8.8"]}})");
  EXPECT_EQ(built(s)["dns"]["nameserver"], J(R"(["system://","8.8.8.8"])"));
  // Enabled but without servers, the list holds the system entry alone; the defaults are not
  // filled in.
  s.rawConfig = J(R"({"dns":{"enable":true}})");
  EXPECT_EQ(built(s)["dns"]["nameserver"], J(R"(["system://"])"));
}

// Safe mode empties or disables these entries instead of removing them. "tuic-server", "iptables"
// and "ss-config" are written even though the profile has none of them.
TEST(ConfigBuild, SafeModeSwitchesListenersOff) {
  auto s = stateWith(R"({"listeners":[{"name":"in","port":1}],"tunnels":["x"],"ntp":{"write-to-system":true}})");
  s.safeMode = true;
  const Json m = built(s);
  EXPECT_EQ(m["listeners"], Json::array());
  EXPECT_EQ(m["tunnels"], Json::array());
  EXPECT_EQ(m["tuic-server"].dump(), R"({"enable":false})");
  EXPECT_EQ(m["iptables"].dump(), R"({"enable":false})");
  EXPECT_EQ(m["dns"]["listen"], "");
  EXPECT_EQ(m["ntp"]["write-to-system"], false);
  EXPECT_EQ(m["ss-config"], "");
}

// The path a profile gives is ignored and replaced by a digest under the profile's own folder. An
// http provider is digested as name@url and a file provider as section/name. An inline provider
// gets no path, and a value that is not a map passes through.
TEST(ConfigBuild, ProviderPathsStayInTheProfilesFolder) {
  QTemporaryDir home;
  auto s = stateWith("{}");
  // A real folder is needed because this build moves a file.
  s.profilesPath = home.path().toStdString();
  const std::string root = s.profilesPath + "/providers/7/";
  const std::string url = "https://example.com/sub";
  s.rawConfig = Json{{"proxy-providers",
                      {{"p", {{"type", "http"}, {"url", url}, {"path", "../../../../etc/passwd"}}},
                       {"office", {{"type", "file"}, {"path", "/etc/shadow"}}},
                       {"inline", {{"type", "inline"}, {"payload", Json::array()}}},
                       {"odd", "not a map"}}},
                     {"rule-providers", {{"r", {{"type", "http"}, {"url", url}, {"behavior", "domain"}}}}}};
  // A file left under the older name (the digest of the URL alone) moves.
  fs::create_directories(root + "proxies");
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // build looks for it.
  std::ofstream(root + "proxies/" + toMd5(url)) << "old";

  const Json m = built(s);
  const Json& proxies = m["proxy-providers"];
  EXPECT_EQ(proxies["p"]["path"], root + "proxies/" + toMd5("p@" + url));
  EXPECT_EQ(proxies["office"]["path"], root + "proxies/" + toMd5("proxy-providers/office"));
  EXPECT_EQ(proxies["inline"].count("path"), 0u);
  EXPECT_EQ(proxies["odd"], "not a map");
  EXPECT_EQ(m["rule-providers"]["r"]["path"], root + "rules/" + toMd5("r@" + url));
  EXPECT_TRUE(fs::exists(root + "proxies/" + toMd5("p@" + url)));
  EXPECT_FALSE(fs::exists(root + "proxies/" + toMd5(url)));

  // An existing new file is never overwritten by an old one.
  std::ofstream(root + "proxies/" + toMd5(url)) << "older";
  // The first build already put a file under the new name, so this one must leave the older file
  // where it is. Its continued existence shows that no move took place.
  built(s);
  EXPECT_TRUE(fs::exists(root + "proxies/" + toMd5(url)));
}

// Injected entries set the order, and the profile's new names follow. For "a", present on both
// sides, the injected place is kept but the profile's definition wins, with its path recomputed.
// "b" is only injected, so its path is untouched.
TEST(ConfigBuild, InjectedProvidersComeFirstAndKeepTheirPaths) {
  auto s = stateWith(R"({"proxy-providers":{"c":{"type":"file","path":"x"},"a":{"type":"http","url":"https://u"}}})");
  s.injectedProxyProviders = J(R"({"a":{"type":"file","path":"/injected/a"},"b":{"type":"file","path":"/injected/b"}})");
  s.injectedRuleProviders = J(R"({"set":{"type":"file","path":"/lib/set.mrs","format":"mrs"}})");
  const Json m = built(s);
  const Json& providers = m["proxy-providers"];
  EXPECT_EQ(keysOf(providers), (TextList{"a", "b", "c"}));
  EXPECT_EQ(providers["a"]["type"], "http");  // the profile's definition, confined
  EXPECT_EQ(providers["a"]["path"], "/home/u/profiles/providers/7/proxies/" + toMd5("a@https://u"));
  EXPECT_EQ(providers["b"]["path"], "/injected/b");
  EXPECT_EQ(m["rule-providers"]["set"]["path"], "/lib/set.mrs");
}

// Added rules go ahead of the profile's. A target of "match" stands for the chosen match target,
// trimmed, or else for the target of the profile's last MATCH rule; with neither, the word stays.
TEST(ConfigBuild, RuleOrderingWithAddedRulesAndMatchTargets) {
  const Rule toMatch = rule(RuleAction::DOMAIN_SUFFIX, "a.com", "match");
  const Rule direct = rule(RuleAction::DOMAIN, "b.com", "DIRECT");
  struct Case {
    const char* profileRules;
    std::optional<std::string> matchTarget;
    TextList expected;
  };
  // In the second case the last MATCH is "match , Final", so a.com goes to Final and not to Early,
  // while the profile's rules keep their exact text. In the third the blank target counts as none.
  // In the last, null rules act like an empty list.
  const std::vector<Case> cases = {
      {R"(["MATCH,Final"])", " PROXY ", {"DOMAIN-SUFFIX,a.com,PROXY", "DOMAIN,b.com,DIRECT", "MATCH,Final"}},
      {R"(["MATCH,Early","DOMAIN,x,DIRECT","match , Final"])", std::nullopt,
       {"DOMAIN-SUFFIX,a.com,Final", "DOMAIN,b.com,DIRECT", "MATCH,Early", "DOMAIN,x,DIRECT", "match , Final"}},
      {R"(["DOMAIN,x,DIRECT"])", "  ", {"DOMAIN-SUFFIX,a.com,match", "DOMAIN,b.com,DIRECT", "DOMAIN,x,DIRECT"}},
      {R"(null)", std::nullopt, {"DOMAIN-SUFFIX,a.com,match", "DOMAIN,b.com,DIRECT"}},
  };
  for (const auto& c : cases) {
    auto s = stateWith("{}");
    s.rawConfig["rules"] = J(c.profileRules);
    s.addedRules = {toMatch, direct};
    s.matchTarget = c.matchTarget;
    const auto result = makeRealProfile(s);
    EXPECT_EQ(yaml::loadPlainYaml(result.yaml)["rules"], Json(c.expected)) << c.profileRules;
    // The count covers the added rules too, so the last case reports 2.
    EXPECT_EQ(result.counts.rules, static_cast<Int>(c.expected.size()));
  }

  // Custom rules and groups replace the profile's, added rules included.
  auto s = stateWith(R"({"rules":["MATCH,DIRECT"],"proxy-groups":[{"name":"old","type":"select"}],
                         "proxies":[{"name":"n","type":"direct"}]})");
  s.addedRules = {direct};
  s.rules = {rule(RuleAction::MATCH, nullptr, "G")};
  ProxyGroup g;
  g.name = "G";
  g.proxies = TextList{"n"};
  s.proxyGroups = {g};
  const auto result = makeRealProfile(s);
  const Json m = yaml::loadPlainYaml(result.yaml);
  EXPECT_EQ(m["rules"], J(R"(["MATCH,G"])"));
  EXPECT_EQ(m["proxy-groups"], Json::array({g.definition()}));
  EXPECT_EQ(result.counts, (ConfigCounts{1, 1, 1}));
}

TEST(ConfigBuild, LastMatchTargetAndCounts) {
  // The search runs from the end and skips entries without a target: "match," and "MATCH" are
  // passed over, the DOMAIN rule is no match rule, and "MATCH,A" gives "A".
  EXPECT_EQ(lastMatchTarget({"MATCH,A", "DOMAIN,x,B", "MATCH", "match,"}), "A");
  // MATCH counts only as the rule's type, not as its target.
  EXPECT_EQ(lastMatchTarget({"DOMAIN,x,MATCH"}), std::nullopt);
  EXPECT_EQ(lastMatchTarget({}), std::nullopt);
  // The counts are groups, proxies and rules in that order; a value that is not a list counts as
  // 0.
  EXPECT_EQ(configCountsOf(J(R"({"proxy-groups":[1,2],"proxies":"x","rules":[1]})")), (ConfigCounts{2, 0, 1}));
  EXPECT_EQ(configCountsOf(Json::object()), (ConfigCounts{0, 0, 0}));
}

TEST(ConfigBuild, WrongShapesFailWithAClearError) {
  for (const char* raw : {R"({"hosts":"x"})", R"({"profile":[1]})", R"({"rules":"MATCH,DIRECT"})",
                          R"({"rules":[1]})", R"([1,2])"}) {
    EXPECT_THROW(makeRealProfile(stateWith(raw)), FormatException) << raw;
  }
  // Appending the system entry needs a list, so a nameserver given as a bare text is refused
  // rather than converted.
  auto s = stateWith(R"({"dns":{"enable":true,"nameserver":"8.8.8.8"}})");
  s.appendSystemDns = true;
  EXPECT_THROW(makeRealProfile(s), FormatException);
}

// Equal states must give equal text, so nothing that varies between runs, such as a time or a
// random value, may enter the output.
TEST(ConfigBuild, DigestIsOfTheTextAndStable) {
  auto s = stateWith(R"({"proxies":[{"name":"a","type":"ss","port":443}],"rules":["MATCH,DIRECT"]})");
  s.realPatchConfig.secret = "s";
  const auto first = makeRealProfile(s);
  EXPECT_EQ(first.md5, toMd5(first.yaml));
  EXPECT_EQ(first.md5.size(), 32u);
  EXPECT_EQ(makeRealProfile(s), first);
  s.realPatchConfig.mixedPort = 7891;
  EXPECT_NE(makeRealProfile(s).md5, first.md5);
  // The state survives its JSON form (the devtool reads it that way).
  EXPECT_EQ(MakeRealProfileState::fromJson(s.toJson()), s);
}

TEST(ConfigBuild, TaskRunsOffTheLoopAndUsesTheModuleReader) {
  // Atomic because the reader sets it on a worker thread while the test reads it on its own.
  std::atomic<QThread*> readerThread{nullptr};
  setMitmModulesMerger([&](const TextList& hostnames, const MitmModuleSourceList& modules) {
    readerThread = QThread::currentThread();
    MitmMergeResult out;
    // The reader receives the settings' hostnames and returns the full list, so it must carry them
    // over itself.
    out.rules["hostname"] = hostnames;
    out.rules["hostname"].push_back("m.example");
    out.moduleRules = {"DOMAIN," + modules.at(0).text + ",REJECT"};
    return out;
  });
  auto s = stateWith(R"({"rules":["MATCH,DIRECT"]})");
  s.realPatchConfig.mitm.hostname = {"own.example"};
  s.mitmModules = {MitmModuleSource{"ads.example", {}, {}}};
  const auto result = waitFor(makeRealProfileTask(s));
  // The installed reader refers to a local of this test, so it must be gone before the test
  // returns. The last check also needs it absent.
  setMitmModulesMerger({});
  EXPECT_NE(readerThread.load(), nullptr);
  EXPECT_NE(readerThread.load(), QThread::currentThread());
  const Json m = yaml::loadPlainYaml(result.yaml);
  EXPECT_EQ(m["rules"], J(R"(["DOMAIN,ads.example,REJECT","MATCH,DIRECT"])"));
  EXPECT_EQ(m["mitm"]["hostname"], J(R"(["own.example","m.example"])"));
  // Without a reader a build with modules fails instead of dropping them.
  EXPECT_THROW(makeRealProfile(s), FormatException);
}

}  // namespace
