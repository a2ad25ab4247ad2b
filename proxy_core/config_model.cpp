/*
 * Merges, parses and checks proxy configurations held as JSON values. configProblem is the main
 * check: it returns a text for the first fault it meets, or nothing when the configuration passes.
 * It gathers the names of proxies, providers, groups and sub-rules as it goes, and later sections
 * are checked against these sets, so the order of its sections matters. Rules go through
 * parseRuleLine, which builds on splitRule, and patterns are tried out with PCRE2. The other
 * functions overlay one configuration on another, read provider content and map type names for
 * lists.
 */
#include "proxy_core/config_model.h"

#include "proxy_core/share_link.h"
#include "proxy_core/text_codec.h"

// Has to be defined before pcre2.h is included, as it makes the plain pcre2_ names stand for the
// 8-bit functions.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <functional>
#include <set>
#include <sstream>

namespace quorvex::core {

// Targets a rule or group may name without defining them. configProblem puts them, apart from
// GLOBAL, into the set of taken names, so a proxy called DIRECT is reported as a duplicate.
const std::vector<std::string> kBuiltinTargets = {"DIRECT", "REJECT", "REJECT-DROP", "PASS", "PASS-RULE",
                                                  "COMPATIBLE", "GLOBAL"};

namespace {

// Types are compared with case. A type added here also needs an entry in proxyListType, or lists
// show it under its raw name.
const std::set<std::string> kProxyTypes = {"ss",   "ssr",  "vmess",  "vless",     "trojan", "hysteria",
                                           "hysteria2", "tuic", "socks5", "http", "wireguard", "snell",
                                           "ssh",  "anytls", "mieru", "direct", "dns"};

const std::set<std::string> kGroupTypes = {"select", "url-test", "fallback", "load-balance", "relay"};

// The first field of a rule must equal one of these exactly; "domain" in lower case is an unknown
// type.
const std::set<std::string> kRuleTypes = {
    "DOMAIN", "DOMAIN-SUFFIX", "DOMAIN-KEYWORD", "DOMAIN-REGEX", "DOMAIN-WILDCARD", "GEOSITE", "IP-CIDR",
    "IP-CIDR6", "IP-SUFFIX", "IP-ASN", "GEOIP", "SRC-GEOIP", "SRC-IP-ASN", "SRC-IP-CIDR", "SRC-IP-SUFFIX",
    "DST-PORT", "SRC-PORT", "IN-PORT", "IN-TYPE", "IN-USER", "IN-NAME", "REMATCH-NAME", "PROCESS-PATH",
    "PROCESS-PATH-REGEX", "PROCESS-PATH-WILDCARD", "PROCESS-NAME", "PROCESS-NAME-REGEX", "PROCESS-NAME-WILDCARD",
    "UID", "NETWORK", "DSCP", "RULE-SET", "AND", "OR", "NOT", "SUB-RULE", "MATCH"};

bool isText(const Json& v) { return v.is_string(); }

// A missing key and a value that is not text both give an empty string, so callers report the two
// in the same way.
std::string textOf(const Json& obj, const char* key) {
  auto it = obj.find(key);
  return it != obj.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Compiles the pattern only to see whether it is valid and frees it at once. With PCRE2_UTF a
// pattern that is not valid UTF-8 is a problem too. The offset in the message counts bytes, not
// characters.
std::optional<std::string> regexProblem(const std::string& pattern) {
  int code = 0;
  PCRE2_SIZE offset = 0;
  pcre2_code* re = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), PCRE2_UTF | PCRE2_UCP,
                                 &code, &offset, nullptr);
  if (re != nullptr) {
    pcre2_code_free(re);
    return std::nullopt;
  }
  PCRE2_UCHAR buf[256];
  pcre2_get_error_message(code, buf, sizeof buf);
  return std::string(reinterpret_cast<char*>(buf)) + " at offset " + std::to_string(offset);
}

// Accepts 1 to 65535, as a number or as text.
bool validPort(const Json& v) {
  if (v.is_number_integer()) return v.get<long long>() > 0 && v.get<long long>() <= 65535;
  if (v.is_string()) {
    try {
      size_t used = 0;
      long long p = std::stoll(v.get<std::string>(), &used);
      // The whole text must be used up: for "443x" stoll stops after 3 of 4 characters, so it is
      // refused. Text without digits or with a value out of range makes stoll throw, which also
      // ends in false.
      return used == v.get<std::string>().size() && p > 0 && p <= 65535;
    } catch (...) {
      return false;
    }
  }
  return false;
}

}  // namespace

// Lays overlay over base key by key. A null inside the overlay deletes the key, while a null
// overlay as a whole changes nothing. With base {"a":{"x":1,"y":2}} and overlay
// {"a":{"x":null,"z":3}} the result is {"a":{"y":2,"z":3}}.
Json mergeOverlay(Json base, const Json& overlay) {
  if (!overlay.is_object()) return overlay.is_null() ? base : overlay;
  if (!base.is_object()) base = Json::object();
  for (const auto& [k, v] : overlay.items()) {
    if (v.is_null()) {
      base.erase(k);
    } else if (v.is_object() && base.contains(k) && base[k].is_object()) {
      base[k] = mergeOverlay(base[k], v);
    } else {
      // Lists and plain values replace the old value whole; list items are not merged.
      base[k] = v;
    }
  }
  return base;
}

// Splits at commas outside parentheses, so "AND,((NETWORK,udp),(DST-PORT,443)),REJECT" gives three
// fields and the nested conditions stay together. The result has at least one field, even for an
// empty rule, which lets parseRuleLine read f[0] unchecked.
std::vector<std::string> splitRule(const std::string& rule) {
  std::vector<std::string> out;
  std::string cur;
  int depth = 0;
  for (char c : rule) {
    if (c == '(') ++depth;
    if (c == ')') --depth;
    if (c == ',' && depth == 0) {
      out.push_back(trim(cur));
      cur.clear();
    } else {
      cur.push_back(c);
    }
  }
  out.push_back(trim(cur));
  return out;
}

// Splits a rule into type, payload, target and options: "GEOIP,CN,DIRECT,no-resolve" gives GEOIP,
// CN, DIRECT and one option. It reports no errors; parts that are absent stay empty, and
// checkRules in configProblem turns that into a message.
RuleLine parseRuleLine(const std::string& rule) {
  auto f = splitRule(rule);
  RuleLine r;
  r.type = f[0];
  // MATCH has no payload, so its target is the second field and what follows are options. The min
  // keeps the range valid for a bare "MATCH".
  if (r.type == "MATCH") {
    if (f.size() > 1) r.target = f[1];
    r.params.assign(f.begin() + std::min<size_t>(2, f.size()), f.end());
    return r;
  }
  // Options are taken from the end only while more than three fields remain, so in "GEOIP,CN,src"
  // the last field is still the target. Inserting at the front keeps their written order.
  while (f.size() > 3 && (f.back() == "no-resolve" || f.back() == "src")) {
    r.params.insert(r.params.begin(), f.back());
    f.pop_back();
  }
  // With two fields the second is read as the payload, so the error says that the target is
  // absent.
  if (f.size() < 3) {
    if (f.size() == 2) r.payload = f[1];
    return r;
  }
  r.target = f.back();
  // Joins the middle fields again, because a payload may hold commas outside parentheses.
  // "DOMAIN-REGEX,^a{2,5}$,DIRECT" was split into four fields and gets its payload "^a{2,5}$" back
  // here.
  for (size_t i = 1; i + 1 < f.size(); ++i) {
    if (i > 1) r.payload += ",";
    r.payload += f[i];
  }
  return r;
}

// An unknown type is returned as it came, so the caller has a name to show in either case.
std::string proxyListType(const std::string& type) {
  static const std::map<std::string, std::string> names = {
      {"ss", "Shadowsocks"}, {"ssr", "ShadowsocksR"}, {"vmess", "Vmess"},     {"vless", "Vless"},
      {"trojan", "Trojan"},  {"hysteria", "Hysteria"}, {"hysteria2", "Hysteria2"}, {"tuic", "Tuic"},
      {"socks5", "Socks5"},  {"http", "Http"},        {"wireguard", "WireGuard"}, {"snell", "Snell"},
      {"ssh", "Ssh"},        {"anytls", "AnyTLS"},    {"mieru", "Mieru"},     {"direct", "Direct"},
      {"dns", "Dns"}};
  auto it = names.find(type);
  return it == names.end() ? type : it->second;
}

std::string groupListType(const std::string& type) {
  static const std::map<std::string, std::string> names = {{"select", "Selector"},
                                                           {"url-test", "URLTest"},
                                                           {"fallback", "Fallback"},
                                                           {"load-balance", "LoadBalance"},
                                                           {"relay", "Relay"}};
  auto it = names.find(type);
  return it == names.end() ? type : it->second;
}

// Returns the first fault of one proxy, or nothing. The name is checked first, since the later
// messages quote it. configProblem relies on this: once a proxy has passed, its name can be read
// as text without another test.
std::optional<std::string> proxyProblem(const Json& p) {
  if (!p.is_object()) return "A proxy must be a mapping";
  if (!p.contains("name") || !isText(p["name"]) || p["name"].get<std::string>().empty()) {
    return "A proxy needs a name";
  }
  const std::string name = p["name"].get<std::string>();
  if (!p.contains("type") || !isText(p["type"])) return "Proxy " + name + " has no type";
  const std::string type = p["type"].get<std::string>();
  if (kProxyTypes.count(type) == 0) return "Proxy " + name + " has an unsupported type: " + type;
  // These two types pass without a server or port, so the checks below do not apply to them.
  if (type == "direct" || type == "dns") return std::nullopt;
  // A server that YAML read as a number gets its own message; textOf would turn it into an empty
  // text and the message would wrongly say there is none. A null server does count as none.
  if (p.contains("server") && !p["server"].is_null() && !isText(p["server"])) {
    return "Proxy " + name + ": \"server\" must be a text, not " + std::string(p["server"].type_name());
  }
  if (textOf(p, "server").empty()) return "Proxy " + name + " has no server";
  if (!p.contains("port") || !validPort(p["port"])) return "Proxy " + name + " has no valid port";
  if ((type == "ss" || type == "ssr") && textOf(p, "cipher").empty()) return "Proxy " + name + " has no cipher";
  if ((type == "vmess" || type == "vless") && textOf(p, "uuid").empty()) return "Proxy " + name + " has no uuid";
  if (type == "trojan" && textOf(p, "password").empty()) return "Proxy " + name + " has no password";
  return std::nullopt;
}

// Yields the proxies as a list without checking the entries; proxyProblem is not called here.
Json parseProviderProxies(const std::string& content) {
  // YAML with a "proxies" list first; anything else is read as links.
  try {
    Json doc = yamlToJson(content);
    if (doc.is_object()) {
      if (doc.contains("proxies") && doc["proxies"].is_array()) return doc["proxies"];
      // A mapping without a "proxies" list is taken as YAML that has no proxies, so it is not read
      // again as links. Plain link text is not a mapping, or fails to parse, and goes on to the
      // line loop.
      return Json::array();
    }
  } catch (...) {
  }
  Json out = Json::array();
  std::stringstream lines(content);
  std::string line;
  while (std::getline(lines, line)) {
    for (auto& p : decodeShareLinks(line)) out.push_back(std::move(p));
  }
  return out;
}

std::optional<std::string> configProblem(const Json& config) {
  if (!config.is_object()) return "The configuration is not a mapping";

  // Unlike the port of a proxy, these may be 0 but must be real numbers, so the text "7890" is
  // refused. A null counts as not set, here and for most sections below.
  for (const char* key : {"port", "socks-port", "mixed-port", "redir-port", "tproxy-port"}) {
    if (config.contains(key) && !config[key].is_null()) {
      const Json& v = config[key];
      if (!v.is_number_integer() || v.get<long long>() < 0 || v.get<long long>() > 65535) {
        return std::string("\"") + key + "\" must be a port number";
      }
    }
  }
  if (config.contains("mode") && !config["mode"].is_null()) {
    // A mode that is not text becomes an empty string and so fails the comparison. Case is ignored
    // for mode, but not for log-level.
    std::string mode = config["mode"].is_string() ? config["mode"].get<std::string>() : "";
    std::transform(mode.begin(), mode.end(), mode.begin(), [](unsigned char c) { return std::tolower(c); });
    if (mode != "rule" && mode != "global" && mode != "direct") return "\"mode\" must be rule, global or direct";
  }
  if (config.contains("log-level") && !config["log-level"].is_null()) {
    static const std::set<std::string> levels = {"debug", "info", "warning", "error", "silent"};
    if (!config["log-level"].is_string() || levels.count(config["log-level"].get<std::string>()) == 0) {
      return "\"log-level\" must be one of debug, info, warning, error, silent";
    }
  }

  // GLOBAL may be defined by the configuration itself; it is added after the groups.
  std::set<std::string> names;
  // Proxies and groups share this set, so a group cannot take the name of a proxy or of a built-in
  // target.
  for (const auto& b : kBuiltinTargets) {
    if (b != "GLOBAL") names.insert(b);
  }
  if (config.contains("proxies") && !config["proxies"].is_null()) {
    if (!config["proxies"].is_array()) return "\"proxies\" must be a list";
    for (const auto& p : config["proxies"]) {
      if (auto problem = proxyProblem(p)) return *problem;
      const std::string name = p["name"].get<std::string>();
      // The insert both records the name and tells whether it was taken already.
      if (!names.insert(name).second) return "Duplicate proxy name: " + name;
    }
  }

  // Filled before the groups are read, because their "use" lists are checked against it.
  std::set<std::string> proxyProviders;
  if (config.contains("proxy-providers") && !config["proxy-providers"].is_null()) {
    if (!config["proxy-providers"].is_object()) return "\"proxy-providers\" must be a mapping";
    for (const auto& [name, def] : config["proxy-providers"].items()) {
      if (!def.is_object()) return "Proxy provider " + name + " must be a mapping";
      const std::string type = textOf(def, "type");
      if (type == "http") {
        if (textOf(def, "url").empty()) return "Proxy provider " + name + " has no url";
      } else if (type == "file") {
        if (textOf(def, "path").empty()) return "Proxy provider " + name + " has no path";
      } else if (type == "inline") {
        if (!def.contains("payload") || !def["payload"].is_array()) return "Proxy provider " + name + " has no payload";
      } else {
        return "Proxy provider " + name + " has an unsupported type: " + type;
      }
      // Both patterns are optional. Compiling them here reports a bad one together with the name
      // of its provider.
      for (const char* key : {"filter", "exclude-filter"}) {
        if (def.contains(key) && def[key].is_string()) {
          if (auto problem = regexProblem(def[key].get<std::string>())) {
            return "Proxy provider " + name + " has an invalid " + key + ": " + *problem;
          }
        }
      }
      proxyProviders.insert(name);
    }
  }

  // Needed by checkRules, where the payload of a RULE-SET rule must be one of these names.
  std::set<std::string> ruleProviders;
  if (config.contains("rule-providers") && !config["rule-providers"].is_null()) {
    if (!config["rule-providers"].is_object()) return "\"rule-providers\" must be a mapping";
    for (const auto& [name, def] : config["rule-providers"].items()) {
      if (!def.is_object()) return "Rule provider " + name + " must be a mapping";
      const std::string type = textOf(def, "type");
      if (type != "http" && type != "file" && type != "inline") {
        return "Rule provider " + name + " has an unsupported type: " + type;
      }
      if (type == "http" && textOf(def, "url").empty()) return "Rule provider " + name + " has no url";
      if (type == "file" && textOf(def, "path").empty()) return "Rule provider " + name + " has no path";
      const std::string behavior = textOf(def, "behavior");
      if (behavior != "domain" && behavior != "ipcidr" && behavior != "classical") {
        return "Rule provider " + name + " has an unsupported behavior: " + behavior;
      }
      // The format may be left out, but one that is present and not text reads as empty and is
      // refused.
      if (def.contains("format")) {
        const std::string format = textOf(def, "format");
        if (format != "yaml" && format != "text" && format != "mrs") {
          return "Rule provider " + name + " has an unsupported format: " + format;
        }
      }
      ruleProviders.insert(name);
    }
  }

  // Groups: names first, so that groups may name later groups.
  std::map<std::string, std::vector<std::string>> groupRefs;
  if (config.contains("proxy-groups") && !config["proxy-groups"].is_null()) {
    if (!config["proxy-groups"].is_array()) return "\"proxy-groups\" must be a list";
    // The first pass only checks and records names and types. With a single pass, a group that
    // lists a later group would be refused.
    for (const auto& g : config["proxy-groups"]) {
      if (!g.is_object()) return "A proxy group must be a mapping";
      const std::string name = textOf(g, "name");
      if (name.empty()) return "A proxy group needs a name";
      if (!names.insert(name).second) return "Duplicate proxy or group name: " + name;
      const std::string type = textOf(g, "type");
      if (kGroupTypes.count(type) == 0) return "Proxy group " + name + " has an unsupported type: " + type;
    }
    for (const auto& g : config["proxy-groups"]) {
      const std::string name = textOf(g, "name");
      std::vector<std::string> refs;
      if (g.contains("proxies") && !g["proxies"].is_null()) {
        if (!g["proxies"].is_array()) return "Proxy group " + name + ": \"proxies\" must be a list";
        for (const auto& m : g["proxies"]) {
          if (!m.is_string()) return "Proxy group " + name + ": every member must be a name";
          // GLOBAL is not in the set yet, so a group may list it only if the configuration defines
          // that name itself.
          if (names.count(m.get<std::string>()) == 0) {
            return "Proxy group " + name + " names an unknown proxy: " + m.get<std::string>();
          }
          refs.push_back(m.get<std::string>());
        }
      }
      if (g.contains("use") && !g["use"].is_null()) {
        if (!g["use"].is_array()) return "Proxy group " + name + ": \"use\" must be a list";
        for (const auto& u : g["use"]) {
          if (!u.is_string() || proxyProviders.count(u.get<std::string>()) == 0) {
            return "Proxy group " + name + " uses an unknown provider: " + (u.is_string() ? u.get<std::string>() : u.dump());
          }
        }
      }
      for (const char* key : {"filter", "exclude-filter"}) {
        if (g.contains(key) && g[key].is_string()) {
          if (auto problem = regexProblem(g[key].get<std::string>())) {
            return "Proxy group " + name + " has an invalid " + key + ": " + *problem;
          }
        }
      }
      // Holds only the members listed by name, which are the links the loop search follows;
      // providers under "use" are not part of it.
      groupRefs[name] = refs;
    }
    names.insert("GLOBAL");
    // A group that reaches itself would make the core loop while routing.
    std::map<std::string, int> state;
    // Depth-first walk with a state for each group: 0 not seen, 1 on the current path, 2 finished.
    // With A listing B and B listing A, visit goes A, B, A and finds A still at 1, so A is
    // reported. It is a std::function so that the lambda can call itself.
    std::function<std::optional<std::string>(const std::string&)> visit = [&](const std::string& n)
        -> std::optional<std::string> {
      auto it = groupRefs.find(n);
      // A proxy or built-in target has no members, so the path ends here.
      if (it == groupRefs.end()) return std::nullopt;
      if (state[n] == 1) return "Proxy group " + n + " contains itself through its members";
      // A finished group is not walked again, so two groups that share a member are no loop.
      if (state[n] == 2) return std::nullopt;
      state[n] = 1;
      for (const auto& m : it->second) {
        if (auto problem = visit(m)) return problem;
      }
      state[n] = 2;
      return std::nullopt;
    };
    for (const auto& [n, refs] : groupRefs) {
      if (auto problem = visit(n)) return problem;
    }
  }

  // Repeated for configurations without groups, where the insert above did not run; adding a name
  // twice to a set changes nothing. It comes after the duplicate checks so that a group may be
  // called GLOBAL.
  names.insert("GLOBAL");
  if (config.contains("proxies") && config["proxies"].is_array()) {
    // Runs after the groups, since a proxy may dial through a group as well as through another
    // proxy.
    for (const auto& p : config["proxies"]) {
      auto dialer = p.find("dialer-proxy");
      if (dialer == p.end() || dialer->is_null()) continue;
      const std::string name = p["name"].get<std::string>();
      if (!dialer->is_string()) return "Proxy " + name + ": \"dialer-proxy\" must be a name";
      if (names.count(dialer->get<std::string>()) == 0) {
        return "Proxy " + name + " names an unknown dialer-proxy: " + dialer->get<std::string>();
      }
    }
  }
  // All sub-rule names are collected before any rule is checked, so rules and sub-rules may point
  // to a list that is written later.
  std::set<std::string> subRules;
  if (config.contains("sub-rules") && !config["sub-rules"].is_null()) {
    if (!config["sub-rules"].is_object()) return "\"sub-rules\" must be a mapping";
    for (const auto& [name, list] : config["sub-rules"].items()) {
      if (!list.is_array()) return "Sub-rule " + name + " must be a list of rules";
      subRules.insert(name);
    }
  }

  // Checks one list of rules and starts each message with where. It reads names, ruleProviders and
  // subRules by reference, so it must not be called before they are complete.
  auto checkRules = [&](const Json& rules, const std::string& where) -> std::optional<std::string> {
    for (const auto& r : rules) {
      if (!r.is_string()) return where + ": every rule must be a text";
      const std::string text = r.get<std::string>();
      const RuleLine line = parseRuleLine(text);
      const std::string& type = line.type;
      if (kRuleTypes.count(type) == 0) return where + ": unknown rule type in \"" + text + "\"";
      const std::string& target = line.target;
      if (target.empty()) return where + ": rule \"" + text + "\" needs a target";
      if (type != "MATCH") {
        if (line.payload.empty()) return where + ": rule \"" + text + "\" needs a payload";
        if (type == "RULE-SET" && ruleProviders.count(line.payload) == 0) {
          return where + ": rule \"" + text + "\" names an unknown rule provider";
        }
        // The last field of a SUB-RULE names a rule list and not a proxy, so the rule is looked up
        // in subRules and skips the target check below.
        if (type == "SUB-RULE") {
          if (subRules.count(target) == 0) return where + ": rule \"" + text + "\" names an unknown sub-rule";
          continue;
        }
        if (type == "DOMAIN-REGEX" || type == "PROCESS-NAME-REGEX" || type == "PROCESS-PATH-REGEX") {
          // The payload was joined again by parseRuleLine, so a quantifier such as {2,5} reaches
          // PCRE2 complete.
          if (auto problem = regexProblem(line.payload)) {
            return where + ": invalid regular expression in \"" + text + "\": " + *problem;
          }
        }
      }
      if (names.count(target) == 0) return where + ": rule \"" + text + "\" names an unknown target: " + target;
    }
    return std::nullopt;
  };
  if (config.contains("rules") && !config["rules"].is_null()) {
    if (!config["rules"].is_array()) return "\"rules\" must be a list";
    if (auto problem = checkRules(config["rules"], "rules")) return problem;
  }
  if (config.contains("sub-rules") && config["sub-rules"].is_object()) {
    // Each entry is known to be a list by now, as the loop that filled subRules returned a problem
    // for anything else.
    for (const auto& [name, list] : config["sub-rules"].items()) {
      if (auto problem = checkRules(list, "sub-rule " + name)) return problem;
    }
  }
  return std::nullopt;
}

}  // namespace quorvex::core
