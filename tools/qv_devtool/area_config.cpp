// qv-devtool config build <state.json>: the effective configuration built
// from the build's input state (JSON file). Prints the YAML text, then its
// MD5 and its counts ({"groups":..,"proxies":..,"rules":..}) as the last two
// lines. Provider files left under an older name are moved, as in the app.
#include "app/common/config_build.h"
#include "tools/qv_devtool/devtool.h"

#include <fstream>
#include <ostream>
#include <sstream>

namespace quorvex::devtool {
namespace {

void runConfig(const Invocation& inv) {
  if (inv.command != "build") throw DevtoolError("unknown command: config " + inv.command + " (build <state.json>)");
  inv.expectArgs(1, 1, "config build <state.json>");
  std::ifstream file(inv.args[0], std::ios::binary);
  if (!file) throw DevtoolError("cannot read " + inv.args[0]);
  std::ostringstream text;
  text << file.rdbuf();
  const auto state = MakeRealProfileState::fromJson(Json::parse(text.str()));
  const ConfigBuildResult result = makeRealProfile(state);
  inv.out << result.yaml << result.md5 << '\n';
  inv.writeJson(result.counts.toJson());
}

const Area configArea("config", "config build <state.json>", runConfig);

}  // namespace
}  // namespace quorvex::devtool
