// Where a custom proxy's dialer leads: the graph of groups, members and
// dialer links of one custom profile, the loops in it, and the "proxies"
// section a custom profile's configuration gets. Pure functions.
#pragma once

#include "app/models/ordered.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace quorvex {

struct ProxyGroup;
struct CustomProxy;
struct CustomProfileData;

using Json = nlohmann::ordered_json;
using Int = std::int64_t;
using TextSet = OrderedSet<std::string>;
using TextMap = OrderedMap<std::string, std::string>;

namespace state {

// Strongly connected components of nodes 0..n-1 (Tarjan's numbering: a
// component is numbered after every component it reaches). Iterative, so a
// long chain cannot exhaust a worker's stack.
std::vector<int> componentsOf(const std::vector<std::vector<int>>& adjacency);

// For a target name, the names that would lie on the loop closed if the
// proxy dialed through it; empty when it closes none.
using LoopCheck = std::function<TextSet(const std::string& target)>;

// The what-if check of one proxy over the groups and the dialers by proxy
// name.
LoopCheck dialerLoopsOf(const std::vector<ProxyGroup>& groups, const TextMap& dialers, const std::string& proxy);
TextSet dialerLoop(const std::string& target, const std::vector<ProxyGroup>& groups, const TextMap& dialers,
                   const std::string& proxy);

// The proxy maps of the custom proxies that some group lists, each with its
// dialer (by custom proxy id) unless that dialer leads back to it; a dropped
// dialer is logged.
Json appProxiesPayload(const std::vector<CustomProxy>& proxies, const std::map<Int, std::string>& dialers,
                       const std::vector<ProxyGroup>& groups);

}  // namespace state
}  // namespace quorvex
