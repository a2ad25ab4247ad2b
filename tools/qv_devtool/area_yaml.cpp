// qv-devtool yaml write: JSON on standard input, the app's YAML text of it
// on standard output, byte for byte.
#include "app/models/yaml_io.h"
#include "tools/qv_devtool/devtool.h"

#include <ostream>

namespace quorvex::devtool {
namespace {

void runYaml(const Invocation& inv) {
  if (inv.command != "write") throw DevtoolError("unknown command: yaml " + inv.command + " (write)");
  inv.expectArgs(0, 0, "yaml write < value.json");
  inv.out << yaml::writeYaml(inv.readJson());
}

const Area yamlArea("yaml", "yaml write < value.json", runYaml);

}  // namespace
}  // namespace quorvex::devtool
