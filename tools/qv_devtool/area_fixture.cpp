// qv-devtool fixture seed <folder> [--locale L] [--theme light|dark|system]:
// fills a data folder for the app (QUORVEX_DATA_HOME) through its own
// stores: the settings, three profiles (a file with its configuration,
// a subscription url, a custom one with two DNS overrides), the file one
// current, two added rules of the file profile, three global rules (one
// switched off for it), a fresh quality verdict on the documentation address
// 203.0.113.77, two library rule providers and two scripts (one remote and
// one local each, with their files), a file proxy provider and a file rule
// provider of the profile's own, four custom proxies (ids 501 to 504, the
// last without a name), the four geo databases, developer mode on, three
// hot-key bindings and a WebDAV account on a loopback port nothing
// answers; the custom profile has two proxy groups and four rules. Screens
// that need more add it here.
#include "app/common/app_path.h"
#include "app/common/config_build.h"
#include "app/common/preferences.h"
#include "app/common/task_wait.h"
#include "app/database/database.h"
#include "app/models/config.h"
#include "app/models/custom_proxy.h"
#include "app/models/date_time.h"
#include "app/models/dirar_config.h"
#include "app/models/enum_table.h"
#include "app/models/ip_info.h"
#include "app/models/profile.h"
#include "app/models/rules.h"
#include "app/models/resources.h"
#include "tools/qv_devtool/devtool.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <tuple>

namespace quorvex::devtool {
namespace {

constexpr auto kLimit = std::chrono::seconds(60);

// Groups of every kind, with an inline icon and a nested group, so the
// proxies page has something to show against the stand-in core.
constexpr const char* kProfileYaml =
    "mixed-port: 7890\n"
    "proxies:\n"
    "  - {name: sample, type: socks5, server: 127.0.0.1, port: 1080}\n"
    "  - {name: Tokyo 01, type: socks5, server: 127.0.0.1, port: 1081}\n"
    "  - {name: Tokyo 02, type: http, server: 127.0.0.1, port: 1082}\n"
    "  - {name: Singapore, type: socks5, server: 127.0.0.1, port: 1083}\n"
    "  - {name: Frankfurt, type: http, server: 127.0.0.1, port: 1084}\n"
    "  - {name: New York, type: socks5, server: 127.0.0.1, port: 1085}\n"
    "proxy-groups:\n"
    "  - {name: Proxy, type: select, proxies: [Auto, sample, Tokyo 01, Tokyo 02, Singapore, Frankfurt, New York, DIRECT],"
    " icon: 'data:image/svg+xml;base64,PHN2ZyB4bWxucz0iaHR0cDovL3d3dy53My5vcmcvMjAwMC9zdmciIHZpZXdCb3g9IjAgMCAyNCAyNCI+"
    "PGNpcmNsZSBjeD0iMTIiIGN5PSIxMiIgcj0iOSIgZmlsbD0iY3VycmVudENvbG9yIi8+PC9zdmc+'}\n"
    "  - {name: Auto, type: url-test, proxies: [Tokyo 01, Tokyo 02, Singapore], url: 'http://127.0.0.1:9/', interval: 300}\n"
    "  - {name: Fallback, type: fallback, proxies: [Frankfurt, New York, sample]}\n"
    "  - {name: Balance, type: load-balance, proxies: [Tokyo 01, Singapore]}\n"
    "  - {name: Streaming, type: select, proxies: [Proxy, DIRECT, REJECT]}\n"
    "  - {name: Local, type: select, use: [Local nodes]}\n"
    "proxy-providers:\n"
    "  Local nodes: {type: file}\n"
    "rule-providers:\n"
    "  Local rules: {type: file, behavior: domain}\n"
    "rules:\n"
    "  - RULE-SET,Local rules,Local\n"
    "  - MATCH,Proxy\n";

// The files of the profile's own providers (the external resources section).
constexpr const char* kProviderNodes =
    "proxies:\n"
    "  - {name: Local 01, type: socks5, server: 127.0.0.1, port: 1091}\n"
    "  - {name: Local 02, type: http, server: 127.0.0.1, port: 1092}\n";
constexpr const char* kProviderRules = "payload:\n  - '+.intranet.example'\n  - '+.corp.example'\n";

Profile profileOf(Int id, ProfileType type, std::string label, std::string url = {}) {
  Profile p;
  p.id = id;
  p.type = type;
  p.label = std::move(label);
  p.url = std::move(url);
  p.order = id - 1;
  p.autoUpdate = type == ProfileType::url;
  return p;
}

// The resource screens' rows: library rule providers and scripts with
// their files, and geo databases of a few sizes.
void seedResources(db::Database& database) {
  DirarProvider remote;
  remote.id = 101;
  remote.label = "Ads";
  remote.url = "https://example.com/rules/ads.yaml";
  remote.behavior = RuleProviderBehavior::domain;
  DirarProvider local;
  local.id = 102;
  local.label = "LAN";
  local.behavior = RuleProviderBehavior::classical;
  const std::string cache = waitFor(appPath().ruleProviderCacheDirPath(), kLimit);
  std::filesystem::create_directories(cache);
  std::ofstream(remote.path(cache)) << "payload:\n  - '+.ads.example.com'\n  - '+.tracker.example.net'\n";
  std::ofstream(local.path(cache)) << "payload:\n  - IP-CIDR,192.168.0.0/16\n  - IP-CIDR,10.0.0.0/8\n";
  waitFor(database.dirarProvidersDao().put(remote, 0), kLimit);
  waitFor(database.dirarProvidersDao().put(local, 1), kLimit);

  Script fetched = Script::create("Rename nodes", std::string("https://example.com/scripts/rename.js"));
  fetched.id = 201;
  Script written = Script::create("Add rules");
  written.id = 202;
  const std::string scripts = waitFor(appPath().scriptsDirPath(), kLimit);
  std::filesystem::create_directories(scripts);
  fetched = fetched.save(scripts, "const main = (config) => {\n  return config;\n}\n");
  written = written.save(scripts, "const main = (config) => {\n  config.rules = config.rules || [];\n  return config;\n}\n");
  waitFor(database.scriptsDao().put(fetched, 0), kLimit);
  waitFor(database.scriptsDao().put(written, 1), kLimit);

  const std::string home = waitFor(appPath().homeDirPath(), kLimit);
  const std::pair<const char*, std::size_t> geo[] = {
      {"GEOIP.metadb", 2400 * 1024}, {"ASN.mmdb", 820 * 1024}, {"GEOIP.dat", 19 * 1024 * 1024}, {"GEOSITE.dat", 5 * 1024 * 1024 + 300 * 1024}};
  // Sparse: the sizes show without taking the disk.
  for (const auto& [name, size] : geo) {
    const std::filesystem::path file = std::filesystem::path(home) / name;
    std::ofstream(file, std::ios::binary).close();
    std::filesystem::resize_file(file, size);
  }
}

// The custom profile's editor: two custom proxies (one dialing through the
// other) that its groups use, and rules naming a library rule set and one
// the library lacks (its groups, with a provider that is missing, are
// seeded with the profile's other rules).
void seedCustomProfile(db::Database& database) {
  const Json hk = {{"name", "Hong Kong"}, {"type", "socks5"}, {"server", "127.0.0.1"}, {"port", 1080}};
  const Json jp = {{"name", "Osaka"}, {"type", "http"}, {"server", "127.0.0.1"}, {"port", 1082}};
  waitFor(database.customProxiesDao().put(CustomProxy::fromDefinition(hk, 301)), kLimit);
  waitFor(database.customProxiesDao().put(CustomProxy::fromDefinition(jp, 302)), kLimit);
  waitFor(database.proxyDialersDao().set(3, 302, "Hong Kong"), kLimit);
  Int ruleId = 321;
  for (const auto& [text, key] : std::vector<std::pair<const char*, const char*>>{
           {"RULE-SET,Ads,REJECT", "a21"}, {"RULE-SET,Unknown,Auto", "a22"}}) {
    Rule r = Rule::parse(text, ruleId++);
    r.order = key;
    waitFor(database.rulesDao().putRule(r, 3), kLimit);
  }
}

void seed(const Invocation& inv) {
  inv.expectArgs(1, 5, "fixture seed <folder> [--locale L] [--theme light|dark|system]");
  const std::filesystem::path folder = std::filesystem::absolute(inv.args[0]);
  std::optional<std::string> locale;
  ThemeMode theme = ThemeMode::system;
  for (std::size_t i = 1; i < inv.args.size(); i += 2) {
    if (i + 1 >= inv.args.size()) throw DevtoolError(inv.args[i] + " needs a value");
    const std::string& value = inv.args[i + 1];
    if (inv.args[i] == "--locale") {
      locale = value;
    } else if (inv.args[i] == "--theme") {
      auto mode = enumFromName<ThemeMode>(value);
      if (!mode) throw DevtoolError("unknown theme: " + value + " (light, dark or system)");
      theme = *mode;
    } else {
      throw DevtoolError("unknown option: " + inv.args[i]);
    }
  }
  if (std::filesystem::exists(folder) && !std::filesystem::is_empty(folder))
    throw DevtoolError("not an empty folder: " + folder.string());
  std::filesystem::create_directories(folder);
  // The app's own paths, inside the folder.
  ::setenv("QUORVEX_DATA_HOME", folder.c_str(), 1);

  std::vector<Profile> profiles = {profileOf(1, ProfileType::file, "Local file"),
                                   profileOf(2, ProfileType::url, "Subscription", "https://example.com/sub"),
                                   profileOf(3, ProfileType::custom, "Custom")};
  // The custom profile's DNS page shows two entries in two sections.
  profiles[2].overrides.dnsOverrideKeys = {DnsOverrideKey::enhancedMode, DnsOverrideKey::nameserver};
  profiles[2].overrides.dns.enhancedMode = DnsMode::fakeIp;
  // Its sniffer page: an option, a list and two protocols in two sections.
  profiles[2].overrides.snifferOverrideKeys = {SnifferOverrideKey::enable, SnifferOverrideKey::skipDomain,
                                               SnifferOverrideKey::sniffHttp, SnifferOverrideKey::sniffTls};
  profiles[2].overrides.sniffer.enable = true;
  profiles[2].overrides.sniffer.skipDomain = {"Mijia Cloud", "+.push.apple.com"};
  SnifferConfig http;
  http.ports = {"80", "8080-8880"};
  http.overrideDest = true;
  SnifferConfig tls;
  tls.ports = {"443"};
  profiles[2].overrides.sniffer.sniff.set("HTTP", http);
  profiles[2].overrides.sniffer.sniff.set("TLS", tls);
  // Its provider options: a health check interval and UDP.
  ProxyProviderOptions subscriptionOptions;
  subscriptionOptions.healthCheck.interval = 300;
  subscriptionOptions.proxyOverride.udp = true;
  profiles[2].overrides.proxyProviders.set("Subscription", subscriptionOptions);
  {
    db::Database database(waitFor(appPath().databasePath(), kLimit));
    for (const Profile& p : profiles) waitFor(database.profilesDao().put(p), kLimit);
    IpQuality verdict;
    verdict.ip = "203.0.113.77";
    verdict.source = IpQualitySource::ipApiIs;
    verdict.type = IpType::business;
    verdict.organization = "Example Transit Ltd";
    verdict.asn = 64500;
    verdict.isVpn = true;
    waitFor(database.ipQualitiesDao().put(verdict, localNow(), std::chrono::hours(72)), kLimit);
    // The file profile's extend page: two added rules, and global rules of
    // which it switched one off.
    const std::vector<std::pair<const char*, const char*>> added{{"DOMAIN-SUFFIX,ads.example,REJECT", "a0"},
                                                                  {"DOMAIN,api.example.org,Proxy", "a1"}};
    Int ruleId = 101;
    for (const auto& [text, key] : added) {
      Rule r = Rule::parse(text, ruleId++);
      r.order = key;
      waitFor(database.rulesDao().putRule(r, 1), kLimit);
    }
    for (const auto& [text, key] : std::vector<std::pair<const char*, const char*>>{
             {"GEOSITE,private,DIRECT", "a0"}, {"IP-CIDR,127.0.0.0/8,REJECT,no-resolve", "a1"},
             {"PROCESS-NAME,telegram.exe,Proxy", "a2"}}) {
      Rule r = Rule::parse(text, ruleId++);
      r.order = key;
      waitFor(database.rulesDao().putRule(r), kLimit);
    }
    waitFor(database.rulesDao().putDisabled(1, 104), kLimit);
    // The custom profile's own rules, one naming a group it lacks.
    for (const auto& [text, key] : std::vector<std::pair<const char*, const char*>>{
             {"DOMAIN-SUFFIX,video.example,Proxy", "a0"}, {"GEOIP,CN,DIRECT,no-resolve", "a1"},
             {"DOMAIN-KEYWORD,tracker,Missing", "a2"}, {"MATCH,Proxy", "a3"}}) {
      Rule r = Rule::parse(text, ruleId++);
      r.order = key;
      waitFor(database.rulesDao().putRule(r, 3), kLimit);
    }
    // The custom profile's groups: members of every kind, a name it does
    // not define and a few options (the group members page opens group 1).
    {
      ProxyGroup main;
      main.id = 1;
      main.name = "Proxy";
      main.type = GroupType::Selector;
      main.proxies = TextList{"Auto", "Hong Kong", "Osaka", "DIRECT", "Gone"};
      main.use = TextList{"Subscription"};
      main.usePosition = IntMap{{"Subscription", 1}};
      main.filter = "(?i)tokyo";
      main.timeout = 3000;
      main.emptyFallback = "DIRECT";
      main.hidden = false;
      ProxyGroup autoGroup;
      autoGroup.id = 2;
      autoGroup.name = "Auto";
      autoGroup.type = GroupType::URLTest;
      autoGroup.includeAllProviders = true;
      autoGroup.use = TextList{"Missing"};
      autoGroup.interval = 300;
      waitFor(database.proxyGroupsDao().order(3, "a0", main), kLimit);
      waitFor(database.proxyGroupsDao().order(3, "a1", autoGroup), kLimit);
    }
    seedResources(database);
    // The app's own proxies: three kinds, and one without a name, whose row
    // shows its problem.
    std::vector<CustomProxy> proxies;
    Int proxyId = 501;
    for (const Json& d : {Json{{"name", "Tokyo 01"}, {"type", "trojan"}, {"server", "tokyo.example.net"}, {"port", 443},
                               {"password", "fixture-only"}, {"sni", "tokyo.example.net"}},
                          Json{{"name", "Frankfurt"}, {"type", "vless"}, {"server", "fra.example.net"}, {"port", 8443},
                               {"uuid", "6c1b0f4e-2d7a-4c55-9a0e-3f1d2b7c8e90"}, {"network", "ws"},
                               {"ws-opts", {{"path", "/ray"}}}},
                          Json{{"name", "Home SOCKS"}, {"type", "socks5"}, {"server", "192.168.1.2"}, {"port", 1080}},
                          Json{{"name", ""}, {"type", "http"}, {"server", "proxy.example.org"}, {"port", 3128}}})
      proxies.push_back(CustomProxy::fromDefinition(d, proxyId++));
    waitFor(database.batch([&](db::Batch& b) { database.customProxiesDao().putAllWithBatch(b, proxies); }), kLimit);
    seedCustomProfile(database);
  }
  for (const Profile& p : profiles) {
    const std::filesystem::path file = waitFor(appPath().getProfilePath(std::to_string(p.id)), kLimit);
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << kProfileYaml;
    // The set-up moves a profile's file providers into its own folder.
    const std::string profiles = waitFor(appPath().profilesPath(), kLimit);
    for (const auto& [folder, key, text] : {std::tuple{"proxies", "proxy-providers/Local nodes", kProviderNodes},
                                            std::tuple{"rules", "rule-providers/Local rules", kProviderRules}}) {
      const std::filesystem::path at = getProvidersFilePathInner(profiles, p.id, folder, key);
      std::filesystem::create_directories(at.parent_path());
      std::ofstream(at) << text;
    }
  }

  Config config;
  config.currentProfileId = 1;
  config.appSettingProps.locale = locale;
  config.themeProps.themeMode = theme;
  config.appSettingProps.developerMode = true;
  auto binding = [](HotAction action, Int key, KeyboardModifiers modifiers) {
    HotKeyAction a;
    a.action = action;
    a.key = key;
    a.modifiers = std::move(modifiers);
    return a;
  };
  config.hotKeyActions = {binding(HotAction::start, 0x00070016, {KeyboardModifier::control, KeyboardModifier::alt}),
                          binding(HotAction::view, 0x0007000E, {KeyboardModifier::control, KeyboardModifier::alt}),
                          binding(HotAction::ruleMode, 0x00070015, {KeyboardModifier::control, KeyboardModifier::shift})};
  DAVProps dav;
  dav.uri = "http://127.0.0.1:9/dav";
  dav.user = "backup@example.com";
  dav.password = "fixture-only";
  config.davProps = dav;
  Preferences prefs(std::make_shared<AtomicFilePreferencesStore>(appPath().sharedPreferencesPath()));
  if (!waitFor(prefs.saveConfig(config), kLimit)) throw DevtoolError("the settings could not be written");
  waitFor(prefs.setVersion(), kLimit);
  inv.writeJson(nlohmann::ordered_json{{"folder", folder.string()}, {"profiles", profiles.size()}});
}

void handle(const Invocation& inv) {
  if (inv.command != "seed") throw DevtoolError("unknown command: " + inv.command + " (usage: fixture seed <folder>)");
  seed(inv);
}

const Area fixtureArea("fixture", "fixture seed <folder> [--locale L] [--theme light|dark|system]", handle);

}  // namespace
}  // namespace quorvex::devtool
