// Override key sets: which settings of a section a layer really replaces.
// Each key enumeration's wire name is its dotted core key ("enable",
// "fallback-filter.geoip"); a key set is written as the list of those keys.
#pragma once

#include "app/models/enum_table.h"
#include "app/models/record.h"

#include <functional>
#include <optional>

namespace quorvex {

#define QV_GENERAL_OVERRIDE_KEY_VALUES(V, W) \
  W(testUrl, "test-url") W(unifiedDelay, "unified-delay") W(tcpConcurrent, "tcp-concurrent") V(ipv6) \
  W(geodataLoader, "geodata-loader")
QV_ENUM(GeneralOverrideKey, QV_GENERAL_OVERRIDE_KEY_VALUES)

#define QV_TUN_OVERRIDE_KEY_VALUES(V, W)                                                                   \
  V(mtu) W(congestionController, "congestion-controller") W(strictRoute, "strict-route")                  \
  W(routeAddress, "route-address") W(routeExcludeAddress, "route-exclude-address") W(dnsHijack, "dns-hijack") \
  W(udpTimeout, "udp-timeout") W(disableIcmpForwarding, "disable-icmp-forwarding") V(gso)                  \
  W(includeInterface, "include-interface") W(excludeInterface, "exclude-interface")                       \
  W(includeUid, "include-uid") W(excludeUid, "exclude-uid") W(excludeSrcPort, "exclude-src-port")         \
  W(excludeDstPort, "exclude-dst-port")
QV_ENUM(TunOverrideKey, QV_TUN_OVERRIDE_KEY_VALUES)

#define QV_NTP_OVERRIDE_KEY_VALUES(V, W) \
  V(enable) V(server) V(port) V(interval) W(dialerProxy, "dialer-proxy") W(writeToSystem, "write-to-system")
QV_ENUM(NtpOverrideKey, QV_NTP_OVERRIDE_KEY_VALUES)

#define QV_SNIFFER_OVERRIDE_KEY_VALUES(V, W)                                                              \
  V(enable) W(overrideDest, "override-destination") W(forceDnsMapping, "force-dns-mapping")              \
  W(parsePureIp, "parse-pure-ip") W(forceDomain, "force-domain") W(skipDomain, "skip-domain")            \
  W(skipSrcAddress, "skip-src-address") W(skipDstAddress, "skip-dst-address") W(sniffHttp, "sniff.HTTP") \
  W(sniffTls, "sniff.TLS") W(sniffQuic, "sniff.QUIC")
QV_ENUM(SnifferOverrideKey, QV_SNIFFER_OVERRIDE_KEY_VALUES)

#define QV_DNS_OVERRIDE_KEY_VALUES(V, W)                                                                     \
  V(enable) V(listen) W(listenRoutingMark, "listen-routing-mark") W(useHosts, "use-hosts")                  \
  W(useSystemHosts, "use-system-hosts") V(ipv6) W(ipv6Timeout, "ipv6-timeout") W(respectRules, "respect-rules") \
  W(preferH3, "prefer-h3") W(cacheAlgorithm, "cache-algorithm") W(cacheMaxSize, "cache-max-size")           \
  W(enhancedMode, "enhanced-mode") W(fakeIpRange, "fake-ip-range") W(fakeIpRange6, "fake-ip-range6")         \
  W(fakeIpFilter, "fake-ip-filter") W(fakeIpFilterMode, "fake-ip-filter-mode") W(fakeIpTtl, "fake-ip-ttl")   \
  W(defaultNameserver, "default-nameserver") W(nameserverPolicy, "nameserver-policy") V(nameserver)          \
  V(fallback) W(fallbackLazyQuery, "fallback-lazy-query") W(proxyServerNameserver, "proxy-server-nameserver") \
  W(proxyServerNameserverPolicy, "proxy-server-nameserver-policy") W(directNameserver, "direct-nameserver")  \
  W(directNameserverFollowPolicy, "direct-nameserver-follow-policy")                                        \
  W(fallbackFilterGeoip, "fallback-filter.geoip") W(fallbackFilterGeoipCode, "fallback-filter.geoip-code")   \
  W(fallbackFilterGeosite, "fallback-filter.geosite") W(fallbackFilterIpcidr, "fallback-filter.ipcidr")      \
  W(fallbackFilterDomain, "fallback-filter.domain")
QV_ENUM(DnsOverrideKey, QV_DNS_OVERRIDE_KEY_VALUES)

template <class E>
concept OverrideKey = TabledEnum<E> && (std::is_same_v<E, GeneralOverrideKey> || std::is_same_v<E, TunOverrideKey> ||
                                        std::is_same_v<E, NtpOverrideKey> || std::is_same_v<E, SnifferOverrideKey> ||
                                        std::is_same_v<E, DnsOverrideKey>);

template <OverrideKey E>
std::string_view overrideKeyText(E key) {
  return enumWire(key);
}
// The part before the first "." of the dotted key, if any.
template <OverrideKey E>
std::optional<std::string_view> parent(E key) {
  const auto k = enumWire(key);
  const auto dot = k.find('.');
  if (dot == std::string_view::npos) return std::nullopt;
  return k.substr(0, dot);
}
// The part after the first ".", or the whole key.
template <OverrideKey E>
std::string_view field(E key) {
  const auto k = enumWire(key);
  const auto dot = k.find('.');
  return dot == std::string_view::npos ? k : k.substr(dot + 1);
}

// Reads a key set: unknown elements (and non-texts) are skipped silently.
template <OverrideKey E>
OrderedSet<E> overrideKeysFromJson(const Json& list) {
  OrderedSet<E> out;
  for (const auto& item : json::readList(list)) {
    if (!item.is_string()) continue;
    if (auto e = enumFromWire<E>(item.get_ref<const std::string&>())) out.insert(*e);
  }
  return out;
}

namespace record {
// Field policy of a key set: lenient reader, written as the dotted keys.
struct KeySet : Std {
  template <class E>
  static void decode(const Json& object, std::string_view key, OrderedSet<E>& out) {
    if (const Json* v = json::find(object, key)) out = overrideKeysFromJson<E>(*v);
  }
};
}  // namespace record

namespace override_detail {

struct KeyView {
  std::string dotted;
  std::optional<std::string> parent;
  std::string field;
};

template <OverrideKey E>
std::vector<KeyView> keyViews(const std::vector<E>& keys) {
  std::vector<KeyView> out;
  for (E k : keys) {
    auto p = parent(k);
    out.push_back(KeyView{std::string(enumWire(k)), p ? std::optional<std::string>(std::string(*p)) : std::nullopt,
                          std::string(field(k))});
  }
  return out;
}

Json overrideJson(const Json& section, const std::vector<KeyView>& all, const std::vector<bool>& selected,
                  const std::vector<bool>& keepEmpty);

// Returns the indices (into all) of touched keys in touch order, or nullopt
// when the text holds no document.
std::optional<std::vector<std::size_t>> applyOverrideYaml(
    const std::string& text, Json& section, const std::string& label, const std::vector<KeyView>& all,
    const std::function<std::optional<std::string>(const std::string&)>& normalizeField);

}  // namespace override_detail

// The override JSON: the selected keys in enumeration order, nested by
// parent, empty texts/lists/maps left out unless in keepEmpty.
template <OverrideKey E>
Json sectionOverrideJson(const Json& section, const OrderedSet<E>& selected, const OrderedSet<E>& keepEmpty = {}) {
  const auto all = enumValues<E>();
  std::vector<bool> sel(all.size()), keep(all.size());
  for (std::size_t i = 0; i < all.size(); ++i) {
    sel[i] = selected.contains(all[i]);
    keep[i] = keepEmpty.contains(all[i]);
  }
  return override_detail::overrideJson(section, override_detail::keyViews(all), sel, keep);
}

// Applies user YAML to section in place; returns the touched keys, or
// nullopt when the text holds no document. Throws FormatException.
template <OverrideKey E>
std::optional<OrderedSet<E>> applySectionOverrideYaml(
    const std::string& text, Json& section, const std::string& label,
    const std::function<std::optional<std::string>(const std::string&)>& normalizeField = {}) {
  const auto all = enumValues<E>();
  auto touched = override_detail::applyOverrideYaml(text, section, label, override_detail::keyViews(all), normalizeField);
  if (!touched) return std::nullopt;
  OrderedSet<E> out;
  for (std::size_t i : *touched) out.insert(all[i]);
  return out;
}

}  // namespace quorvex
