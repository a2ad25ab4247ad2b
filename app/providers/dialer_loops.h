// The dialer loops of one profile, decided for every dialer at once; used by
// the group and profile checks (not a widely included header).
#pragma once

#include "app/models/custom_profile.h"
#include "app/providers/dialer_graph.h"

#include <optional>
#include <set>
#include <string>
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
