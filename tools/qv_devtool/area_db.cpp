// qv-devtool db open <folder>: opens or creates <folder>/database.sqlite
// through the store (running any upgrade) and prints its schema version.
#include "app/common/task_wait.h"
#include "app/database/database.h"
#include "tools/qv_devtool/devtool.h"

#include <filesystem>

namespace quorvex::devtool {
namespace {

void handle(const Invocation& inv) {
  if (inv.command != "open") throw DevtoolError("unknown command: " + inv.command + " (usage: db open <folder>)");
  inv.expectArgs(1, 1, "db open <folder>");
  const std::filesystem::path folder(inv.args[0]);
  if (!std::filesystem::is_directory(folder)) throw DevtoolError("not a folder: " + folder.string());
  const std::string file = (folder / "database.sqlite").string();
  db::Database database(file);
  const auto version = waitFor(database.userVersion(), std::chrono::seconds(120));
  inv.writeJson(nlohmann::ordered_json{{"path", file}, {"userVersion", version}});
}

const Area dbArea("db", "db open <folder>", handle);

}  // namespace
}  // namespace quorvex::devtool
