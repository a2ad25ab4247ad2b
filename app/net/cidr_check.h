// The strict CIDR check of the settings forms, and the route subtraction run
// off the event loop.
#pragma once

#include "app/common/task.h"

#include <string>
#include <vector>

namespace quorvex {

// "address/prefix" with a canonical decimal prefix within the family's width;
// IPv4 as four plain decimal parts, IPv6 without a zone index.
bool isCidr(const std::string& text);

Task<std::vector<std::string>> subtractCidrsTask(std::vector<std::string> routes, std::vector<std::string> excluded);

}  // namespace quorvex
