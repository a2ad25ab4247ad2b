// CIDR arithmetic on 128-bit integers: route lists minus excluded ranges.
#pragma once

#include <string>
#include <vector>

namespace quorvex {

// The fewest aligned CIDR blocks that cover routes minus excluded, IPv4
// first, each family ascending. A family with no route counts as its whole
// address space. Entries that are not "address/prefix" are ignored.
std::vector<std::string> subtractCidrs(const std::vector<std::string>& routes,
                                       const std::vector<std::string>& excluded);

}  // namespace quorvex
