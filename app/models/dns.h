// The "dns" section as the app edits it, with its override operations.
#pragma once

#include "app/models/enums.h"
#include "app/models/override_keys.h"
#include "app/models/record.h"

namespace quorvex {

#define QV_FALLBACK_FILTER_FIELDS(F)                    \
  F(bool, geoip, "geoip", true, record::Std)            \
  F(std::string, geoipCode, "geoip-code", "", record::Std) \
  F(TextList, geosite, "geosite", {}, record::Std)      \
  F(TextList, ipcidr, "ipcidr", {}, record::Std)        \
  F(TextList, domain, "domain", {}, record::Std)

struct FallbackFilter {
  QV_RECORD(FallbackFilter, QV_FALLBACK_FILTER_FIELDS)
};

TextList defaultDnsDefaultNameserver();
TextList defaultDnsNameserver();
TextList defaultDnsFakeIpFilter();

#define QV_DNS_FIELDS(F)                                                                       \
  F(bool, enable, "enable", false, record::Std)                                                \
  F(std::string, listen, "listen", "", record::Std)                                            \
  F(Int, listenRoutingMark, "listen-routing-mark", 0, record::Std)                             \
  F(bool, preferH3, "prefer-h3", false, record::Std)                                           \
  F(bool, useHosts, "use-hosts", true, record::Std)                                            \
  F(bool, useSystemHosts, "use-system-hosts", true, record::Std)                               \
  F(bool, respectRules, "respect-rules", false, record::Std)                                   \
  F(bool, ipv6, "ipv6", false, record::Std)                                                    \
  F(Int, ipv6Timeout, "ipv6-timeout", 100, record::Std)                                        \
  F(DnsCacheAlgorithm, cacheAlgorithm, "cache-algorithm", DnsCacheAlgorithm::lru, record::Std) \
  F(Int, cacheMaxSize, "cache-max-size", 4096, record::Std)                                    \
  F(TextList, defaultNameserver, "default-nameserver", defaultDnsDefaultNameserver(), record::Std) \
  F(DnsMode, enhancedMode, "enhanced-mode", DnsMode::redirHost, record::Std)                   \
  F(std::string, fakeIpRange, "fake-ip-range", "198.18.0.1/16", record::Std)                   \
  F(std::string, fakeIpRange6, "fake-ip-range6", "", record::Std)                              \
  F(TextList, fakeIpFilter, "fake-ip-filter", defaultDnsFakeIpFilter(), record::Std)           \
  F(FakeIpFilterMode, fakeIpFilterMode, "fake-ip-filter-mode", FakeIpFilterMode::blacklist, record::Std) \
  F(Int, fakeIpTtl, "fake-ip-ttl", 1, record::Std)                                             \
  F(TextMap, nameserverPolicy, "nameserver-policy", {}, record::Std)                           \
  F(TextList, nameserver, "nameserver", defaultDnsNameserver(), record::Std)                   \
  F(TextList, fallback, "fallback", {}, record::Std)                                           \
  F(bool, fallbackLazyQuery, "fallback-lazy-query", false, record::Std)                        \
  F(TextList, proxyServerNameserver, "proxy-server-nameserver", {}, record::Std)               \
  F(TextMap, proxyServerNameserverPolicy, "proxy-server-nameserver-policy", {}, record::Std)   \
  F(TextList, directNameserver, "direct-nameserver", {}, record::Std)                          \
  F(bool, directNameserverFollowPolicy, "direct-nameserver-follow-policy", false, record::Std) \
  F(FallbackFilter, fallbackFilter, "fallback-filter", {}, record::Std)

struct Dns {
  QV_RECORD(Dns, QV_DNS_FIELDS)
  // Stored data: damaged entries are dropped under "dns config".
  static Dns safeDnsFromJson(const Json& json);
};

using DnsOverrideKeys = OrderedSet<DnsOverrideKey>;

struct DnsOverrideResult {
  Dns dns;
  DnsOverrideKeys keys;
};

// Section JSON of the override operations: policies split into server lists.
Json dnsSectionJson(const Dns& dns);
Json overrideJson(const Dns& dns, const DnsOverrideKeys& keys, bool keepEmpty = false);
std::string overrideYaml(const Dns& dns, const DnsOverrideKeys& keys);
// Throws FormatException or DecodeError; dns itself never changes.
DnsOverrideResult applyOverrideYaml(const Dns& dns, const std::string& text);

// "a, b;c" -> ["a","b","c"]; a single server stays the text as stored.
Json splitPolicyServers(const TextMap& policy);
Json joinPolicyServers(const Json& value);
Json mergeDnsOverride(const Json& base, const Json& override);

}  // namespace quorvex
