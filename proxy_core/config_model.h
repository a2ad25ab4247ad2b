#pragma once

#include "proxy_core/yaml_json.h"

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quorvex::core {

// Overlay maps merge key by key (recursively); any other overlay value
// replaces the base value. A null overlay value removes the key.
Json mergeOverlay(Json base, const Json& overlay);

// The problem that keeps the core from running `config`, or nothing.
// Provider proxies are not known here, so a group may name members only
// through "use"; names are checked against proxies, groups and built-ins.
std::optional<std::string> configProblem(const Json& config);

// Splits a rule line at the commas outside parentheses.
std::vector<std::string> splitRule(const std::string& rule);

// A rule line read as type, payload, target and trailing parameters. The
// payload keeps its own commas ("DOMAIN-REGEX,^a{1,3}$,DIRECT").
struct RuleLine {
  std::string type;
  std::string payload;
  std::string target;
  std::vector<std::string> params;
};
RuleLine parseRuleLine(const std::string& rule);

// A proxy kind as the proxy list shows it ("ss" -> "Shadowsocks").
std::string proxyListType(const std::string& type);
// A group kind as the proxy list shows it ("url-test" -> "URLTest").
std::string groupListType(const std::string& type);

// One problem text per bad proxy, or nothing.
std::optional<std::string> proxyProblem(const Json& proxy);

// The proxies of a proxy-provider payload: YAML with "proxies", share
// links one per line, or a base64 block of links.
Json parseProviderProxies(const std::string& content);

extern const std::vector<std::string> kBuiltinTargets;

}  // namespace quorvex::core
