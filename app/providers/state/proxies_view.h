// The proxy groups the core reports, shaped for the proxies page, the
// dashboard, the tray, the hot keys and the system proxy. The group lists
// carry no selections (every `now` is blank), so selecting a proxy touches
// only the keyed cells of that group and its chain.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace quorvex {

struct GroupsState;
struct ProxiesListState;
struct ProxiesTabState;
struct ProxiesTabControllerState;
struct SelectedProxyState;
struct ProxyState;
enum class ProxiesSortType;
template <class K, class V>
class OrderedMap;
template <class T>
class OrderedSet;

using Int = std::int64_t;
using DelayMap = std::map<std::string, std::map<std::string, std::optional<std::int64_t>>>;

namespace state {

template <class T>
class Provider;
template <class Arg, class P>
class Family;
enum class DelayTestPhase;

// (proxy or group name, test URL or none)
struct DelayKey {
  std::string proxyName;
  std::optional<std::string> testUrl;
  bool operator==(const DelayKey&) const = default;
  auto operator<=>(const DelayKey&) const = default;
};

// Tells the app-state manager to read the groups again in sort order.
struct GroupsResort {
  bool isProxies = false;
  Int sortNum = 0;
  ProxiesSortType sortType{};
  bool operator==(const GroupsResort&) const = default;
};

using FrozenDelays = std::shared_ptr<const DelayMap>;

extern const Provider<GroupsState> currentGroupsStateProvider;
extern const Provider<GroupsState> visibleGroupsStateProvider;
extern const Family<std::string, Provider<GroupsState>> filterGroupsStateProvider;
// The delays as they stood when the last batch of tests ended.
extern const Provider<FrozenDelays> delaysAtLastTestBatchProvider;
extern const Provider<ProxiesListState> proxiesListStateProvider;
extern const Provider<ProxiesTabState> proxiesTabStateProvider;
extern const Provider<ProxiesTabControllerState> proxiesTabControllerStateProvider;
extern const Provider<OrderedMap<std::string, std::string>> selectedMapProvider;
extern const Provider<OrderedSet<std::string>> unfoldSetProvider;
extern const Family<std::string, Provider<std::optional<std::string>>> proxyNameProvider;
extern const Family<std::string, Provider<std::optional<std::string>>> selectedProxyNameProvider;
extern const Family<std::string, Provider<SelectedProxyState>> realSelectedProxyStateProvider;
extern const Family<std::optional<std::string>, Provider<std::string>> realTestUrlProvider;
extern const Family<DelayKey, Provider<std::optional<Int>>> delayProvider;
extern const Family<DelayKey, Provider<std::optional<DelayTestPhase>>> delayTestPhaseProvider;
extern const Provider<bool> currentGroupDelayTestingProvider;
extern const Provider<GroupsResort> needUpdateGroupsProvider;
extern const Provider<ProxyState> proxyStateProvider;

}  // namespace state
}  // namespace quorvex
