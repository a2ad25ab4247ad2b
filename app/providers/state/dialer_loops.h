// The dialer loops of one profile, decided for every dialer at once; used by
// the group and profile checks (not a widely included header).
#pragma once

#include "app/models/custom_profile.h"
#include "app/providers/state/dialer_graph.h"

#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace quorvex::state {

struct DialLoops {
  // Proxies whose dialer closes a loop.
  std::set<std::string> looped;
  // Group name -> the loops it lies on, as DialerLoopIssue.
  OrderedMap<std::string, IssueList> issues;

  DialLoops(const std::vector<ProxyGroup>& groups, const TextMap& dialers);
};

// Computed once per data object and kept with it.
const DialLoops& dialLoopsIn(const CustomProfileData& data);

// Hashed lookups into a data object's name sets, for checks that look up
// every member of a large profile.
struct DataNames {
  std::unordered_set<std::string> ruleTargets;
  std::unordered_set<std::string> proxies;
  std::unordered_set<std::string> namedProxies;
  std::unordered_set<std::string> proxyProviders;
  std::unordered_set<std::string> ruleProviders;
  std::unordered_map<std::string, std::string> dialers;

  // CustomProfileData::isRuleTarget
  bool isRuleTarget(const std::string& name) const {
    return ruleTargets.count(name) || name == "GLOBAL" || namedProxies.count(name);
  }
  const std::string* dialerOf(const std::string& proxy) const {
    auto it = dialers.find(proxy);
    return it == dialers.end() ? nullptr : &it->second;
  }
};
const DataNames& namesIn(const CustomProfileData& data);

}  // namespace quorvex::state

namespace quorvex::state {

// Group name -> its member names, in insertion order.
using MemberMap = OrderedMap<std::string, TextList>;

// A path from `start` back to itself through the member map (depth first,
// first found), or none. Iterative.
std::optional<TextList> loopFrom(const std::string& start, const MemberMap& members);
// The names that lie on a cycle of the member map, in key order.
TextSet namesOnLoops(const MemberMap& members);

}  // namespace quorvex::state
