// qv-devtool mitm parse FILE [--arg k=v] [--res key=name]: the module read
// from FILE as JSON, skipped entries and their reasons included. --arg gives
// an argument value, --res a stored resource name for a resource key.
#include "app/mitm/mitm_module.h"
#include "tools/qv_devtool/devtool.h"

#include <fstream>
#include <iterator>
#include <string>

namespace quorvex::devtool {
namespace {

constexpr const char* kMitmUsage = "mitm parse FILE [--arg k=v] [--res key=name]";

void runMitm(const Invocation& inv) {
  if (inv.command != "parse" || inv.args.empty()) throw DevtoolError(std::string("usage: qv-devtool ") + kMitmUsage);
  TextMap values;
  TextMap resources;
  for (std::size_t i = 1; i < inv.args.size(); i += 2) {
    const std::string& flag = inv.args[i];
    if ((flag != "--arg" && flag != "--res") || i + 1 >= inv.args.size())
      throw DevtoolError(std::string("usage: qv-devtool ") + kMitmUsage);
    const std::string& pair = inv.args[i + 1];
    // A resource key may be a URL with "=" in its query; stored names hold none.
    const std::size_t eq = flag == "--arg" ? pair.find('=') : pair.rfind('=');
    if (eq == std::string::npos || eq == 0) throw DevtoolError("expected key=value: " + pair);
    (flag == "--arg" ? values : resources).set(pair.substr(0, eq), pair.substr(eq + 1));
  }
  std::ifstream file(inv.args[0], std::ios::binary);
  if (!file) throw DevtoolError("cannot read " + inv.args[0]);
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  inv.writeJson(parseMitmModule(text, values, resources).toJson());
}

const Area mitmArea("mitm", kMitmUsage, runMitm);

}  // namespace
}  // namespace quorvex::devtool
