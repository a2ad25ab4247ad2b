// The closed enumerations shared by the records, each with its wire table.
#pragma once

#include "app/models/enum_table.h"

#include <cstdint>
#include <vector>

namespace quorvex {

#define QV_MODE_VALUES(V, W) V(rule) V(global) V(direct)
QV_ENUM(Mode, QV_MODE_VALUES)
#define QV_LOG_LEVEL_VALUES(V, W) V(debug) V(info) V(warning) V(error) V(silent)
QV_ENUM(LogLevel, QV_LOG_LEVEL_VALUES)
#define QV_TUN_STACK_VALUES(V, W) V(gvisor) V(system) V(mixed)
QV_ENUM(TunStack, QV_TUN_STACK_VALUES)
#define QV_FIND_PROCESS_MODE_VALUES(V, W) V(always) V(off)
QV_ENUM(FindProcessMode, QV_FIND_PROCESS_MODE_VALUES)
#define QV_INTERFACE_NAME_MODE_VALUES(V, W) V(clear) V(follow) V(custom)
QV_ENUM(InterfaceNameMode, QV_INTERFACE_NAME_MODE_VALUES)
#define QV_GEODATA_LOADER_VALUES(V, W) V(standard) V(memconservative)
QV_ENUM(GeodataLoader, QV_GEODATA_LOADER_VALUES)
#define QV_DNS_CACHE_ALGORITHM_VALUES(V, W) V(lru) V(arc)
QV_ENUM(DnsCacheAlgorithm, QV_DNS_CACHE_ALGORITHM_VALUES)
#define QV_FAKE_IP_FILTER_MODE_VALUES(V, W) V(blacklist) V(whitelist) V(rule)
QV_ENUM(FakeIpFilterMode, QV_FAKE_IP_FILTER_MODE_VALUES)
#define QV_DNS_MODE_VALUES(V, W) V(normal) W(fakeIp, "fake-ip") W(redirHost, "redir-host") V(hosts)
QV_ENUM(DnsMode, QV_DNS_MODE_VALUES)
#define QV_EXTERNAL_CONTROLLER_STATUS_VALUES(V, W) W(close, "") W(open, "127.0.0.1:9090")
QV_ENUM(ExternalControllerStatus, QV_EXTERNAL_CONTROLLER_STATUS_VALUES)
#define QV_IP_VERSION_VALUES(V, W) V(dual) V(ipv4) V(ipv6) W(ipv4Prefer, "ipv4-prefer") W(ipv6Prefer, "ipv6-prefer")
QV_ENUM(IpVersion, QV_IP_VERSION_VALUES)

#define QV_PROFILE_TYPE_VALUES(V, W) V(file) V(url) V(custom)
QV_ENUM(ProfileType, QV_PROFILE_TYPE_VALUES)
#define QV_EXTEND_TYPE_VALUES(V, W) V(standard) V(script)
QV_ENUM(ExtendType, QV_EXTEND_TYPE_VALUES)
#define QV_PROVIDER_KIND_VALUES(V, W) V(proxy) V(rule)
QV_ENUM(ProviderKind, QV_PROVIDER_KIND_VALUES)
#define QV_RULE_PROVIDER_BEHAVIOR_VALUES(V, W) V(domain) V(ipcidr) V(classical)
QV_ENUM(RuleProviderBehavior, QV_RULE_PROVIDER_BEHAVIOR_VALUES)
#define QV_RULE_PROVIDER_FORMAT_VALUES(V, W) V(yaml) V(text) V(mrs)
QV_ENUM(RuleProviderFormat, QV_RULE_PROVIDER_FORMAT_VALUES)
#define QV_RESTORE_OPTION_VALUES(V, W) V(all) V(onlyProfiles)
QV_ENUM(RestoreOption, QV_RESTORE_OPTION_VALUES)
#define QV_RESTORE_STRATEGY_VALUES(V, W) V(compatible) V(override)
QV_ENUM(RestoreStrategy, QV_RESTORE_STRATEGY_VALUES)
// The wire name is the JSON key of the list.
#define QV_MITM_LIST_VALUES(V, W) \
  V(hostname) W(urlRewrite, "url-rewrite") W(headerRewrite, "header-rewrite") W(bodyRewrite, "body-rewrite") \
  W(mapLocal, "map-local") V(script)
QV_ENUM(MitmList, QV_MITM_LIST_VALUES)

#define QV_ACCESS_CONTROL_MODE_VALUES(V, W) V(acceptSelected) V(rejectSelected)
QV_ENUM(AccessControlMode, QV_ACCESS_CONTROL_MODE_VALUES)
#define QV_ACCESS_SORT_TYPE_VALUES(V, W) V(none) V(name) V(time)
QV_ENUM(AccessSortType, QV_ACCESS_SORT_TYPE_VALUES)
#define QV_HOT_ACTION_VALUES(V, W)                                                                          \
  V(start) V(view) V(mode) V(proxy) V(tun) V(ruleMode) V(globalMode) V(directMode) V(delayTest) V(updateProfiles) \
  V(copyEnv) V(exit)
QV_ENUM(HotAction, QV_HOT_ACTION_VALUES)
#define QV_KEYBOARD_MODIFIER_VALUES(V, W) V(alt) V(capsLock) V(control) V(fn) V(meta) V(shift)
QV_ENUM(KeyboardModifier, QV_KEYBOARD_MODIFIER_VALUES)
#define QV_EDITOR_FONT_SIZE_VALUES(V, W) V(standard) V(large) V(extraLarge)
QV_ENUM(EditorFontSize, QV_EDITOR_FONT_SIZE_VALUES)
#define QV_REQUEST_FEED_VALUES(V, W) V(recent) V(live)
QV_ENUM(RequestFeed, QV_REQUEST_FEED_VALUES)
#define QV_RECORD_GROUPING_VALUES(V, W) V(app) V(host) V(rule) V(exit)
QV_ENUM(RecordGrouping, QV_RECORD_GROUPING_VALUES)
#define QV_LIQUID_GLASS_MODE_VALUES(V, W) V(none) V(standard) V(ultra)
QV_ENUM(LiquidGlassMode, QV_LIQUID_GLASS_MODE_VALUES)
#define QV_PROXIES_TYPE_VALUES(V, W) V(tab) V(list)
QV_ENUM(ProxiesType, QV_PROXIES_TYPE_VALUES)
#define QV_PROXIES_SORT_TYPE_VALUES(V, W) V(none) V(delay) V(name)
QV_ENUM(ProxiesSortType, QV_PROXIES_SORT_TYPE_VALUES)
#define QV_PROXIES_LAYOUT_VALUES(V, W) V(loose) V(standard) V(tight)
QV_ENUM(ProxiesLayout, QV_PROXIES_LAYOUT_VALUES)
#define QV_PROXIES_ICON_STYLE_VALUES(V, W) V(filled) V(plain) V(hidden)
QV_ENUM(ProxiesIconStyle, QV_PROXIES_ICON_STYLE_VALUES)
#define QV_PROXY_CARD_TYPE_VALUES(V, W) V(loose) V(standard) V(compact)
QV_ENUM(ProxyCardType, QV_PROXY_CARD_TYPE_VALUES)
// Brightness mode of the theme.
#define QV_THEME_MODE_VALUES(V, W) V(system) V(light) V(dark)
QV_ENUM(ThemeMode, QV_THEME_MODE_VALUES)
// The toolkit's way of deriving a scheme from the seed colour; kept here
// until the toolkit has its own.
#define QV_COLOR_STYLE_VALUES(V, W) V(vivid) V(tinted) V(soft) V(monochrome)
QV_ENUM(ColorStyle, QV_COLOR_STYLE_VALUES)

#define QV_CORE_EVENT_TYPE_VALUES(V, W) \
  V(log) V(delay) V(request) V(requestTraffic) V(dns) V(loaded) V(crash) V(geoUpdate) V(routeChanged) V(dialerLoop)
QV_ENUM(CoreEventType, QV_CORE_EVENT_TYPE_VALUES)
#define QV_DNS_QUERY_INITIATOR_VALUES(V, W) V(app) V(rule) V(direct) V(proxy) V(other)
QV_ENUM(DnsQueryInitiator, QV_DNS_QUERY_INITIATOR_VALUES)
#define QV_CORE_STATUS_VALUES(V, W) V(connecting) V(connected) V(disconnected)
QV_ENUM(CoreStatus, QV_CORE_STATUS_VALUES)
#define QV_TRAFFIC_UNIT_VALUES(V, W) V(B) V(KB) V(MB) V(GB) V(TB)
QV_ENUM(TrafficUnit, QV_TRAFFIC_UNIT_VALUES)

#define QV_IP_TYPE_VALUES(V, W) V(residential) V(mobile) V(business) V(hosting)
QV_ENUM(IpType, QV_IP_TYPE_VALUES)
#define QV_IP_QUALITY_LEVEL_VALUES(V, W) V(good) V(normal) V(risky)
QV_ENUM(IpQualityLevel, QV_IP_QUALITY_LEVEL_VALUES)
#define QV_IP_QUALITY_SOURCE_STATUS_VALUES(V, W) V(noType) V(timeout) V(rateLimited) V(failed) V(ipMismatch)
QV_ENUM(IpQualitySourceStatus, QV_IP_QUALITY_SOURCE_STATUS_VALUES)
#define QV_IP_QUALITY_SOURCE_VALUES(V, W) V(identMe) V(ipApiCom) V(ipQuery) V(ipLocate) V(proxyCheck) V(ipApiIs)
QV_ENUM(IpQualitySource, QV_IP_QUALITY_SOURCE_VALUES)

#define QV_VIEW_MODE_VALUES(V, W) V(mobile) V(laptop) V(desktop)
QV_ENUM(ViewMode, QV_VIEW_MODE_VALUES)
#define QV_NAVIGATION_ITEM_MODE_VALUES(V, W) V(mobile) V(desktop) V(more) V(moreFull)
QV_ENUM(NavigationItemMode, QV_NAVIGATION_ITEM_MODE_VALUES)
#define QV_PAGE_LABEL_VALUES(V, W) V(dashboard) V(proxies) V(profiles) V(tools) V(logs) V(requests) V(resources) V(dns)
QV_ENUM(PageLabel, QV_PAGE_LABEL_VALUES)
#define QV_SUPPORT_PLATFORM_VALUES(V, W) V(Windows) V(MacOS) V(Linux) V(Android)
QV_ENUM(SupportPlatform, QV_SUPPORT_PLATFORM_VALUES)
#define QV_TUN_AUTHORIZATION_STATE_VALUES(V, W) V(none) V(authorized) V(unauthorized)
QV_ENUM(TunAuthorizationState, QV_TUN_AUTHORIZATION_STATE_VALUES)
#define QV_AUTHORIZE_CODE_VALUES(V, W) V(none) V(success) V(error)
QV_ENUM(AuthorizeCode, QV_AUTHORIZE_CODE_VALUES)
#define QV_UPDATING_SCOPE_VALUES(V, W) V(core) V(local)
QV_ENUM(UpdatingScope, QV_UPDATING_SCOPE_VALUES)
#define QV_LANGUAGE_VALUES(V, W) V(yaml) V(javaScript) V(json) V(ini) V(xml) V(text)
QV_ENUM(Language, QV_LANGUAGE_VALUES)
#define QV_RECORD_TONE_VALUES(V, W) V(neutral) V(warning) V(error)
QV_ENUM(RecordTone, QV_RECORD_TONE_VALUES)
#define QV_RECORD_FACET_KIND_VALUES(V, W) \
  V(network) V(rule) V(mitm) V(app) V(proxy) V(level) V(type) V(initiator) V(cache) V(rcode)
QV_ENUM(RecordFacetKind, QV_RECORD_FACET_KIND_VALUES)
#define QV_FUNCTION_TAG_VALUES(V, W)                                                                            \
  V(updateConfig) V(updateGroups) V(applyProfile) V(savePreferences) V(changeProxy) V(updateDelay) V(autoLaunch) \
  V(logs) V(requests) V(dnsQueries) V(loadedProvider) V(suspend) V(coreErrorNotifier) V(dialerLoopNotifier)      \
  V(networkChange)
QV_ENUM(FunctionTag, QV_FUNCTION_TAG_VALUES)
#define QV_LOADING_TAG_VALUES(V, W) \
  V(profiles) V(scripts) V(ruleProviders) V(iconSets) V(backup_restore) V(proxies) V(checkUpdate) V(mitm)
QV_ENUM(LoadingTag, QV_LOADING_TAG_VALUES)
#define QV_QUERY_TAG_VALUES(V, W) V(proxies)
QV_ENUM(QueryTag, QV_QUERY_TAG_VALUES)

// Data carried by some values.
Mode nextMode(Mode mode);
double fontSize(EditorFontSize size);
// USB HID usages of the physical keys that count as the modifier.
std::vector<std::uint32_t> physicalKeys(KeyboardModifier modifier);
std::string_view modifierLabel(KeyboardModifier modifier);
std::string_view serviceHost(IpQualitySource source);
// Width up to 600 is mobile, up to 840 laptop, above (or not a number) desktop.
ViewMode viewModeForWidth(double width);
// How many times a byte count is divided by 1024 (at most four).
TrafficUnit trafficUnitFor(double bytes);
std::optional<RecordGrouping> recordGroupingFromName(std::string_view name);
constexpr SupportPlatform currentPlatform() { return SupportPlatform::Windows; }

}  // namespace quorvex
