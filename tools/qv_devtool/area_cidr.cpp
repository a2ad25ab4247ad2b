// qv-devtool cidr subtract <route> <exclude...>: the fewest CIDR blocks of the
// routed addresses minus the excluded ones, as a JSON list (<route> may hold
// several blocks separated by commas; an empty one routes everything).
// qv-devtool cidr check <text>: whether the text is a valid CIDR block.
#include "app/models/cidr.h"
#include "app/net/cidr_check.h"
#include "tools/qv_devtool/devtool.h"

#include <string>
#include <vector>

namespace quorvex::devtool {
namespace {

constexpr const char* kCidrUsage = "cidr subtract <route> <exclude...> | cidr check <text>";

std::vector<std::string> splitCommas(const std::string& text) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : text) {
    if (c == ',') {
      if (!cur.empty()) out.push_back(cur);
      cur.clear();
    } else {
      cur.push_back(c);
    }
  }
  if (!cur.empty()) out.push_back(cur);
  return out;
}

void runCidr(const Invocation& inv) {
  if (inv.command == "subtract") {
    inv.expectArgs(1, 100000, kCidrUsage);
    const std::vector<std::string> excluded(inv.args.begin() + 1, inv.args.end());
    inv.writeJson(subtractCidrs(splitCommas(inv.args[0]), excluded));
  } else if (inv.command == "check") {
    inv.expectArgs(1, 1, kCidrUsage);
    inv.writeJson(isCidr(inv.args[0]));
  } else {
    throw DevtoolError(std::string("usage: qv-devtool ") + kCidrUsage);
  }
}

const Area cidrArea("cidr", kCidrUsage, runCidr);

}  // namespace
}  // namespace quorvex::devtool
