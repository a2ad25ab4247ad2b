// Pure computations behind the proxies page: the displayed groups built
// from the core's proxy list, member order, the walk from a group's
// selection to the proxy really in use, hiding of timed-out members and
// the key a delay test is tracked under. Nothing here keeps state.
#pragma once

#include "app/common/task.h"
#include "app/models/enums.h"
#include "app/models/group_results.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quorvex {

// Test URL, then proxy name, to a delay in milliseconds. Above 0 is a
// measured delay, -1 a time-out, anything else no usable result; an entry
// may be present without a value.
using DelayMap = std::map<std::string, std::map<std::string, std::optional<std::int64_t>>>;

struct ComputeGroupsState {
  ProxiesData proxiesData;
  ProxiesSortType sortType = ProxiesSortType::none;
  DelayMap delayMap;
  TextMap selectedMap;
  std::string defaultTestUrl;
};

struct SelectedProxyState {
  std::string proxyName;
  bool group = false;
  std::optional<std::string> testUrl;
  bool operator==(const SelectedProxyState&) const = default;
};

struct DelayState {
  std::int64_t delay = 0;
  bool group = false;
  bool operator==(const DelayState&) const = default;
};

// The whole build, sort included; fails as a whole when an entry that looks
// like a group cannot be read as one.
std::vector<Group> buildGroups(const ComputeGroupsState& state);
// buildGroups on a worker thread; the input is copied in.
Task<std::vector<Group>> toGroupsTask(ComputeGroupsState state);

std::vector<Group> computeSort(const std::string& defaultTestUrl, const DelayMap& delayMap, const GroupList& groups,
                               const TextMap& selectedMap, ProxiesSortType sortType);
inline std::vector<Group> computeSort(const std::string& defaultTestUrl, const DelayMap& delayMap,
                                      const std::vector<Group>& groups, const TextMap& selectedMap,
                                      ProxiesSortType sortType) {
  return computeSort(defaultTestUrl, delayMap, GroupList(groups), selectedMap, sortType);
}

DelayState computeProxyDelayState(const DelayMap& delayMap, const GroupList& groups, const std::string& proxyName,
                                  const TextMap& selectedMap, const std::string& testUrl);

SelectedProxyState computeRealSelectedProxyState(const std::string& name, const GroupList& groups,
                                                 const TextMap& selectedMap);
// Stops at the first group name seen twice: selections can form a cycle.
SelectedProxyState getRealSelectedProxyState(const SelectedProxyState& from, const GroupList& groups,
                                             const TextMap& selectedMap);

std::vector<Group> computeHideTimeout(const GroupList& allGroups, const std::string& testUrl,
                                      const DelayMap& delayMap, const std::vector<Group>& groupsToShow,
                                      const TextMap& selectedMap);

// Test URL, U+0000, proxy name.
std::string delayTestKey(const std::string& testUrl, const std::string& proxyName);

// The value stored for (url, name), if any.
std::optional<std::int64_t> delayOf(const DelayMap& delayMap, const std::string& url, const std::string& name);

}  // namespace quorvex
