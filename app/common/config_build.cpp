#include "app/common/config_build.h"

#include "app/common/text_helpers.h"
#include "app/models/dns.h"
#include "app/models/sniffer_ntp.h"
#include "app/models/tun_mitm.h"
#include "app/models/yaml_io.h"

#include <QMutex>
#include <QMutexLocker>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace quorvex {

QV_RECORD_IMPL(MitmModuleSource)
QV_RECORD_IMPL(MakeRealProfileState)
QV_RECORD_IMPL(ConfigCounts)
QV_RECORD_IMPL(ConfigBuildResult)

namespace {

QMutex& mergerMutex() {
  static QMutex m;
  return m;
}
MitmModulesMerger& mergerSlot() {
  static MitmModulesMerger merger;
  return merger;
}

// Sets a key; a new key goes to the end, an existing one keeps its place.
void put(Json& map, std::string_view key, Json value) { json::set(map, key, std::move(value)); }

bool has(const Json& map, std::string_view key) {
  const auto it = map.find(key);
  return it != map.end() && !it->is_null();
}

Json objectOr(const Json& map, std::string_view key) {
  const auto it = map.find(key);
  if (it != map.end() && it->is_object()) return *it;
  return Json::object();
}

// A value the build has to change in place must be a map.
Json& requireObject(Json& map, std::string_view key) {
  auto it = map.find(key);
  if (it == map.end() || !it->is_object())
    throw FormatException("\"" + std::string(key) + "\" is not a map in the configuration");
  return *it;
}

TextList textsOf(const Json& value, std::string_view what) {
  if (!value.is_array()) throw FormatException("\"" + std::string(what) + "\" is not a list in the configuration");
  TextList out;
  out.reserve(value.size());
  for (const auto& item : value) {
    if (!item.is_string()) throw FormatException("\"" + std::string(what) + "\" holds an item that is not a text");
    out.push_back(item.get<std::string>());
  }
  return out;
}

void layOver(Json& base, const Json& over) {
  for (const auto& [k, v] : over.items()) base[k] = v;
}

std::string upper(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

bool isMatchTarget(const Rule& rule) { return rule.ruleTarget && upper(*rule.ruleTarget) == "MATCH"; }

// A port item as the core reads it: texts stay, numbers become their text.
Json portText(const Json& item) {
  if (item.is_string()) return item;
  if (item.is_number_integer() || item.is_number_unsigned()) return item.dump();
  if (item.is_number_float()) {
    std::string out;
    yaml::appendYamlDouble(out, item.get<double>());
    return out;
  }
  return item.dump();
}

void migrateLegacyProviderFile(const std::string& from, const std::string& to) {
  namespace fs = std::filesystem;
  if (from == to) return;
  std::error_code ec;
  if (fs::exists(to, ec) || ec) return;
  if (!fs::is_regular_file(from, ec) || ec) return;
  fs::create_directories(fs::path(to).parent_path(), ec);
  if (ec) return;
  fs::rename(from, to, ec);  // a failure leaves the old file where it was
}

// Every provider's file goes into the profile's own provider folder,
// whatever path the profile gave.
void confineProviders(Json& config, const std::string& profilesPath, Int profileId, std::string_view section,
                      const std::string& folder, bool migrateLegacy) {
  auto it = config.find(section);
  if (it == config.end() || !it->is_object()) return;
  for (auto& [name, definition] : it->items()) {
    if (!definition.is_object()) continue;
    const auto type = definition.find("type");
    if (type != definition.end() && type->is_string() && *type == "inline") continue;
    const auto url = definition.find("url");
    const bool hasUrl = url != definition.end() && url->is_string() && !url->get_ref<const std::string&>().empty();
    const std::string key = hasUrl ? name + "@" + url->get<std::string>() : std::string(section) + "/" + name;
    const std::string path = getProvidersFilePathInner(profilesPath, profileId, folder, key);
    if (hasUrl && migrateLegacy) {
      const std::string old = profilesPath + "/providers/" + std::to_string(profileId) + "/" + folder +
                              "/" + toMd5(url->get<std::string>());
      migrateLegacyProviderFile(old, path);
    }
    put(definition, "path", path);
  }
}

// Injected providers first; a profile provider of the same name takes the
// injected one's place.
void injectProviders(Json& config, const Json& injected, std::string_view section) {
  if (!injected.is_object() || injected.empty()) return;
  Json merged = injected;
  const auto it = config.find(section);
  if (it != config.end() && it->is_object()) layOver(merged, *it);
  put(config, section, std::move(merged));
}

MitmMergeResult mergeMitm(const MakeRealProfileState& state) {
  const auto& hostnames = state.realPatchConfig.mitm.hostname;
  if (state.mitmModules.empty()) {
    MitmMergeResult out;
    out.rules["hostname"] = hostnames;
    for (const char* list : {"url-rewrite", "header-rewrite", "body-rewrite", "map-local", "script"})
      out.rules[list] = Json::array();
    return out;
  }
  MitmModulesMerger merger;
  {
    QMutexLocker lock(&mergerMutex());
    merger = mergerSlot();
  }
  if (!merger) throw FormatException("MITM modules cannot be read: no module reader is installed");
  return merger(hostnames, state.mitmModules);
}

TextList buildRules(const Json& config, const MakeRealProfileState& state) {
  TextList out;
  if (!state.rules.empty()) {
    out.reserve(state.rules.size());
    for (const auto& rule : state.rules) out.push_back(rule.rawValue());
    return out;
  }
  TextList profileRules;
  if (has(config, "rules")) profileRules = textsOf(config.at("rules"), "rules");
  if (state.addedRules.empty()) return profileRules;

  std::optional<std::string> target;
  if (state.matchTarget) {
    std::string t = trimText(*state.matchTarget);
    if (!t.empty()) target = std::move(t);
  }
  const bool anyMatch = std::any_of(state.addedRules.begin(), state.addedRules.end(), isMatchTarget);
  if (anyMatch && !target) target = lastMatchTarget(profileRules);

  out.reserve(state.addedRules.size() + profileRules.size());
  for (const auto& rule : state.addedRules) {
    if (target && !target->empty() && isMatchTarget(rule)) {
      out.push_back(rule.copyWith([&](Rule& r) { r.ruleTarget = *target; }).rawValue());
    } else {
      out.push_back(rule.rawValue());
    }
  }
  for (auto& r : profileRules) out.push_back(std::move(r));
  return out;
}

}  // namespace

void setMitmModulesMerger(MitmModulesMerger merger) {
  QMutexLocker lock(&mergerMutex());
  mergerSlot() = std::move(merger);
}

void confineProviderPaths(Json& config, const std::string& profilesPath, Int profileId) {
  confineProviders(config, profilesPath, profileId, "proxy-providers", "proxies", false);
  confineProviders(config, profilesPath, profileId, "rule-providers", "rules", false);
}

std::string getProvidersFilePathInner(const std::string& profilesPath, Int profileId, const std::string& folder,
                                      const std::string& key) {
  return profilesPath + "/providers/" + std::to_string(profileId) + "/" + folder + "/" + toMd5(key);
}

ConfigCounts configCountsOf(const Json& config) {
  auto count = [&](std::string_view key) -> Int {
    if (!config.is_object()) return 0;
    const auto it = config.find(key);
    return it != config.end() && it->is_array() ? static_cast<Int>(it->size()) : 0;
  };
  ConfigCounts counts;
  counts.groups = count("proxy-groups");
  counts.proxies = count("proxies");
  counts.rules = count("rules");
  return counts;
}

std::optional<std::string> lastMatchTarget(const TextList& rules) {
  for (auto it = rules.rbegin(); it != rules.rend(); ++it) {
    const std::string_view text = *it;
    // Only a MATCH rule can answer; the full parse is kept for those.
    if (upper(trimText(text.substr(0, text.find(',')))) != "MATCH") continue;
    const Rule rule = Rule::parse(text, 0);
    if (rule.ruleAction == RuleAction::MATCH && rule.ruleTarget && !rule.ruleTarget->empty()) return rule.ruleTarget;
  }
  return std::nullopt;
}

namespace {

// m is the caller's copy of the raw configuration.
ConfigBuildResult build(const MakeRealProfileState& state, Json m) {
  const PatchDirarConfig& patch = state.realPatchConfig;
  const ProfileOverrides& overrides = state.overrides;
  if (!m.is_null() && !m.is_object()) throw FormatException("The profile's configuration is not a map");
  if (m.is_null()) m = Json::object();

  // Controller: only outside safe mode and with a secret.
  const bool controller = !state.safeMode && !patch.secret.empty();
  put(m, "external-controller", controller ? std::string(enumWire(patch.externalController)) : std::string());
  put(m, "secret", patch.secret);
  put(m, "external-controller-tls", "");
  put(m, "external-controller-unix", "");
  put(m, "external-controller-pipe", "");

  if (const auto it = m.find("iptables"); it != m.end() && it->is_object()) {
    const auto inbound = it->find("inbound-interface");
    if (inbound != it->end() && inbound->is_string() &&
        inbound->get_ref<const std::string&>().find(' ') != std::string::npos)
      put(m, "iptables", Json{{"enable", false}});
  }
  put(m, "external-ui", "");
  switch (patch.interfaceNameMode) {
    case InterfaceNameMode::clear: put(m, "interface-name", ""); break;
    case InterfaceNameMode::custom: put(m, "interface-name", patch.interfaceName); break;
    case InterfaceNameMode::follow: break;
  }
  put(m, "external-ui-url", "");
  layOver(m, generalOverrideJson(patch));

  put(m, "log-level", std::string(enumName(patch.logLevel)));
  put(m, "port", 0);
  put(m, "socks-port", 0);
  put(m, "keep-alive-interval", patch.keepAliveInterval);
  put(m, "keep-alive-idle", patch.keepAliveIdle);
  put(m, "disable-keep-alive", patch.disableKeepAlive);
  put(m, "routing-mark", patch.routingMark);
  put(m, "mixed-port", patch.mixedPort);
  put(m, "port", patch.port);
  put(m, "socks-port", patch.socksPort);
  put(m, "redir-port", patch.redirPort);
  put(m, "tproxy-port", patch.tproxyPort);
  put(m, "find-process-mode", std::string(enumName(patch.findProcessMode)));
  put(m, "allow-lan", patch.allowLan);
  put(m, "authentication", state.authentication);
  put(m, "skip-auth-prefixes", Json::array());
  put(m, "mode", std::string(enumName(patch.mode)));

  {
    Json tun = objectOr(m, "tun");
    put(tun, "dns-hijack", Json::array({"any:53"}));
    layOver(tun, overrideJson(overrides.tun, overrides.tunOverrideKeys));
    layOver(tun, coreJson(patch.tun));
    put(tun, "auto-detect-interface", true);
    if (state.bypassPrivateRoute) {
      Json routes = Json::array();
      if (const auto it = tun.find("route-exclude-address"); it != tun.end() && it->is_array()) routes = *it;
      for (const auto& range : privateRanges()) routes.push_back(range);
      put(tun, "route-exclude-address", std::move(routes));
    }
    put(m, "tun", std::move(tun));
  }

  put(m, "geo-auto-update", patch.geoAutoUpdate);
  put(m, "geo-update-interval", patch.geoUpdateInterval);

  if (const Json sniffer = overrideJson(overrides.sniffer, overrides.snifferOverrideKeys); !sniffer.empty())
    put(m, "sniffer", mergeSnifferOverride(objectOr(m, "sniffer"), sniffer));
  if (const auto s = m.find("sniffer"); s != m.end() && s->is_object()) {
    if (const auto sniff = s->find("sniff"); sniff != s->end() && sniff->is_object()) {
      for (auto& [protocol, entry] : sniff->items()) {
        if (!entry.is_object()) continue;
        const auto ports = entry.find("ports");
        if (ports == entry.end() || !ports->is_array()) continue;
        Json texts = Json::array();
        for (const auto& p : *ports) texts.push_back(portText(p));
        *ports = std::move(texts);
      }
    }
  }

  const MitmMergeResult mitm = mergeMitm(state);
  put(m, "mitm", coreJson(patch.mitm, mitm.rules));

  if (!has(m, "profile")) put(m, "profile", Json::object());

  confineProviders(m, state.profilesPath, state.profileId, "proxy-providers", "proxies", true);
  confineProviders(m, state.profilesPath, state.profileId, "rule-providers", "rules", true);
  injectProviders(m, state.injectedProxyProviders, "proxy-providers");
  injectProviders(m, state.injectedRuleProviders, "rule-providers");

  put(requireObject(m, "profile"), "store-selected", false);

  put(m, "geox-url", record::Codec<TextMap>::encode(raw(patch.geoXUrl)));
  // A stored agent with a line break or other control character would end
  // up in the core's request headers: the default goes there instead.
  const bool uaUsable = patch.globalUa && std::none_of(patch.globalUa->begin(), patch.globalUa->end(), [](char c) {
    return static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
  });
  put(m, "global-ua", uaUsable ? *patch.globalUa : state.defaultUA);

  if (!has(m, "hosts")) put(m, "hosts", Json::object());
  {
    Json& hosts = requireObject(m, "hosts");
    for (const auto& [domain, value] : patch.hosts) {
      TextList pieces;
      std::size_t i = 0;
      while (i < value.size()) {
        const auto start = value.find_first_not_of(", ;", i);
        if (start == std::string::npos) break;
        const auto end = value.find_first_of(", ;", start);
        pieces.push_back(value.substr(start, end == std::string::npos ? std::string::npos : end - start));
        i = end == std::string::npos ? value.size() : end;
      }
      if (pieces.size() >= 2) put(hosts, domain, pieces);
      else put(hosts, domain, value);
    }
  }

  {
    Json dns = objectOr(m, "dns");
    const auto enable = dns.find("enable");
    if (enable == dns.end() || *enable != true) {
      Json defaults = Json::object();
      defaults["enable"] = true;
      defaults["enhanced-mode"] = "fake-ip";
      defaults["nameserver"] = defaultDnsNameserver();
      dns = mergeDnsOverride(dns, defaults);
    }
    dns = mergeDnsOverride(dns, overrideJson(overrides.dns, overrides.dnsOverrideKeys, state.keepEmptyDnsOverrides));
    put(m, "dns", std::move(dns));
  }

  if (const Json ntp = overrideJson(overrides.ntp, overrides.ntpOverrideKeys); !ntp.empty()) {
    Json merged = objectOr(m, "ntp");
    layOver(merged, ntp);
    put(m, "ntp", std::move(merged));
  }

  if (state.appendSystemDns) {
    Json& dns = m["dns"];
    TextList servers;
    if (has(dns, "nameserver")) servers = textsOf(dns.at("nameserver"), "nameserver");
    if (std::find(servers.begin(), servers.end(), "system://") == servers.end()) {
      servers.push_back("system://");
      put(dns, "nameserver", servers);
    }
  }

  if (state.safeMode) {
    put(m, "listeners", Json::array());
    put(m, "tunnels", Json::array());
    put(m, "ss-config", "");
    put(m, "vmess-config", "");
    put(m, "tuic-server", Json{{"enable", false}});
    put(m, "iptables", Json{{"enable", false}});
    put(m["dns"], "listen", "");
    if (const auto ntp = m.find("ntp"); ntp != m.end() && ntp->is_object()) put(*ntp, "write-to-system", false);
  }

  TextList rules = buildRules(m, state);

  if (!state.proxyGroups.empty()) {
    Json groups = Json::array();
    for (const auto& group : state.proxyGroups) groups.push_back(group.definition());
    put(m, "proxy-groups", std::move(groups));
  }

  {
    Json all = Json::array();
    all.get_ref<Json::array_t&>().reserve(mitm.moduleRules.size() + rules.size());
    for (const auto& r : mitm.moduleRules) all.push_back(r);
    for (auto& r : rules) all.push_back(std::move(r));
    put(m, "rules", std::move(all));
  }

  ConfigBuildResult result;
  result.yaml = yaml::writeYaml(m);
  result.md5 = toMd5(result.yaml);
  result.counts = configCountsOf(m);
  return result;
}

}  // namespace

ConfigBuildResult makeRealProfile(const MakeRealProfileState& state) { return build(state, state.rawConfig); }

Task<ConfigBuildResult> makeRealProfileTask(MakeRealProfileState state) {
  // The worker owns its copy, so the raw map is moved rather than copied again.
  return runInWorker([state = std::move(state)]() mutable {
    Json raw = std::move(state.rawConfig);
    return build(state, std::move(raw));
  });
}

}  // namespace quorvex
