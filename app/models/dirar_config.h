// What the app reads back from a profile's configuration: proxies, proxy
// groups, rules and provider names.
#pragma once

#include "app/models/date_time.h"
#include "app/models/record.h"
#include "app/models/rules.h"

#include <optional>
#include <string>
#include <string_view>

namespace quorvex {

// Wire names are the core texts; value names are what the proxy list
// reports as a group's kind.
#define QV_GROUP_TYPE_VALUES(V, W) \
  W(Selector, "select") W(URLTest, "url-test") W(Fallback, "fallback") W(LoadBalance, "load-balance") W(Relay, "relay")
QV_ENUM(GroupType, QV_GROUP_TYPE_VALUES)
#define QV_LOAD_BALANCE_STRATEGY_VALUES(V, W) \
  W(consistentHashing, "consistent-hashing") W(roundRobin, "round-robin") W(stickySessions, "sticky-sessions")
QV_ENUM(LoadBalanceStrategy, QV_LOAD_BALANCE_STRATEGY_VALUES)

// Lenient: any letter case, with or without the dash ("URLTest",
// "urltest", "url-test"); throws DecodeError for other texts.
GroupType parseGroupType(std::string_view text);
// The value whose name equals text exactly ("Selector"), else nullopt.
std::optional<GroupType> groupTypeOfName(std::string_view text);
// The core chooses the current member itself.
bool isComputedSelected(GroupType type);
std::vector<GroupType> selectableGroupTypes();

#define QV_PROXY_FIELDS(F)                                                          \
  F(std::string, name, "name", "", record::Required)                                \
  F(std::string, type, "type", "", record::Required)                                \
  F(std::optional<std::string>, now, "now", std::nullopt, record::Std)              \
  F(std::optional<std::string>, providerName, "provider-name", std::nullopt, record::Std)

struct Proxy {
  QV_RECORD(Proxy, QV_PROXY_FIELDS)
  // Texts a proxy is found by: its name and its type.
  TextList searchFields() const { return {name, type}; }
};

using IntMap = OrderedMap<std::string, Int>;

#define QV_PROXY_GROUP_FIELDS(F)                                                                        \
  F(std::optional<Int>, profileId, "profileId", std::nullopt, record::Std)                              \
  F(Int, id, "id", 0, record::Std)                                                                      \
  F(std::string, name, "name", "", record::Required)                                                    \
  F(GroupType, type, "type", GroupType::Selector, record::Required)                                     \
  F(std::optional<TextList>, proxies, "proxies", std::nullopt, record::Std)                             \
  F(std::optional<TextList>, use, "use", std::nullopt, record::Std)                                     \
  F(std::optional<IntMap>, usePosition, "use-position", std::nullopt, record::Std)                      \
  F(std::optional<Int>, interval, "interval", std::nullopt, record::Std)                                \
  F(std::optional<bool>, lazy, "lazy", std::nullopt, record::Std)                                       \
  F(std::optional<bool>, disableUDP, "disable-udp", std::nullopt, record::Std)                          \
  F(std::optional<std::string>, url, "url", std::nullopt, record::Std)                                  \
  F(std::optional<Int>, timeout, "timeout", std::nullopt, record::Std)                                  \
  F(std::optional<Int>, maxFailedTimes, "max-failed-times", std::nullopt, record::Std)                  \
  F(std::optional<std::string>, filter, "filter", std::nullopt, record::Std)                            \
  F(std::optional<std::string>, excludeFilter, "exclude-filter", std::nullopt, record::Std)             \
  F(std::optional<std::string>, excludeType, "exclude-type", std::nullopt, record::Std)                 \
  F(std::optional<std::string>, expectedStatus, "expected-status", std::nullopt, record::Std)           \
  F(std::optional<Int>, tolerance, "tolerance", std::nullopt, record::Std)                              \
  F(std::optional<LoadBalanceStrategy>, strategy, "strategy", std::nullopt, record::Std)                \
  F(std::optional<std::string>, hashKey, "hash-key", std::nullopt, record::Std)                         \
  F(std::optional<std::string>, defaultSelected, "default-selected", std::nullopt, record::Std)         \
  F(std::optional<std::string>, emptyFallback, "empty-fallback", std::nullopt, record::Std)             \
  F(std::optional<bool>, includeAllProxies, "include-all-proxies", std::nullopt, record::Std)           \
  F(std::optional<bool>, includeAllProviders, "include-all-providers", std::nullopt, record::Std)       \
  F(std::optional<bool>, hidden, "hidden", std::nullopt, record::Std)                                   \
  F(std::optional<std::string>, icon, "icon", std::nullopt, record::Std)                                \
  F(std::optional<std::string>, order, "order", std::nullopt, record::Std)                              \
  F(std::optional<TextList>, memberLayout, "memberLayout", std::nullopt, record::Std)

struct ProxyGroup {
  QV_RECORD(ProxyGroup, QV_PROXY_GROUP_FIELDS)

  // Provider positions that take effect (within the named proxies), or null.
  std::optional<IntMap> effectiveUsePosition() const;
  // The core's proxy-group entry.
  Json definition() const;
  std::string definitionYaml() const;
  // A new group from the edited YAML of its definition; throws
  // FormatException("Not a proxy group mapping"), the YAML reader's error
  // or DecodeError, and this group never changes.
  ProxyGroup withDefinitionYaml(const std::string& yaml) const;
};

// A free-form "use-position" value as provider -> position; null unless a map.
std::optional<IntMap> usePositionOf(const Json& value, const TextMap& renamed = {});

namespace record {
// Rule texts in the core's form.
struct RuleTexts : Std {
  static void decode(const Json& object, std::string_view key, std::vector<Rule>& out);
  static void encode(Json& object, std::string_view key, const std::vector<Rule>& v);
};
// The keys of a map (provider definitions are not kept).
struct MapKeys : Std {
  static void decode(const Json& object, std::string_view key, TextList& out);
};
}  // namespace record

#define QV_DIRAR_CONFIG_FIELDS(F)                                                        \
  F(std::vector<ProxyGroup>, proxyGroups, "proxy-groups", {}, record::Std)               \
  F(std::vector<Rule>, rules, "rules", {}, record::RuleTexts)                            \
  F(std::vector<Proxy>, proxies, "proxies", {}, record::Std)                             \
  F(TextList, proxyProviders, "proxy-providers", {}, record::MapKeys)                    \
  F(TextList, ruleProviders, "rule-providers", {}, record::MapKeys)                      \
  F(TextList, subRules, "sub-rules", {}, record::MapKeys)

struct DirarConfig {
  QV_RECORD(DirarConfig, QV_DIRAR_CONFIG_FIELDS)
};

// Proxy-name filters keep several regular expressions in one text,
// separated by a backquote (a group's and a provider's filters alike).
// The non-empty parts between backquotes, in order (none: no parts).
std::vector<std::string> filterParts(const std::optional<std::string>& text);
// The parts joined with backquotes; none for no parts.
std::optional<std::string> joinFilterParts(const std::vector<std::string>& parts);

}  // namespace quorvex
