// qv-devtool text unique-label <label> <existing...>: the label the app would
// give a new item next to the existing ones, as plain text.
#include "app/common/text_helpers.h"
#include "tools/qv_devtool/devtool.h"

#include <limits>
#include <set>
#include <string>

namespace quorvex::devtool {
namespace {

void runText(const Invocation& inv) {
  if (inv.command != "unique-label") {
    throw DevtoolError("unknown command: text " + inv.command + " (unique-label <label> <existing...>)");
  }
  inv.expectArgs(1, std::numeric_limits<std::size_t>::max(), "text unique-label <label> <existing...>");
  const std::set<std::string> existing(inv.args.begin() + 1, inv.args.end());
  inv.out << uniqueLabelFor(inv.args[0], "", [&](const std::string& label) { return existing.contains(label); })
          << '\n';
}

const Area textArea("text", "text unique-label <label> <existing...>", runText);

}  // namespace
}  // namespace quorvex::devtool
