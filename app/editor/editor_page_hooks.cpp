// Stand-ins for the controller's clipboard commands until the editing
// commands land: select-all works; cut, copy and paste reach no clipboard
// yet and change nothing.
#include "app/common/common_print.h"
#include "app/editor/code_forge_controller.h"

#include <exception>
#include <string>

namespace quorvex {

Task<void> CodeForgeController::cut() { co_return; }

Task<void> CodeForgeController::copy() { co_return; }

Task<void> CodeForgeController::paste() { co_return; }

void CodeForgeController::selectAll() {
  setSelection(TextSelection{0, length()});
}

void CodeForgeController::detachCommand(Task<void> command, const char* name) {
  const std::string label = name;
  command.then([label](const Task<void>& t) {
    if (!t.hasError()) return;
    try {
      t.result();
    } catch (const std::exception& e) {
      logWarning("editor " + label + " failed: " + e.what());
    } catch (...) {
      logWarning("editor " + label + " failed");
    }
  });
}

}  // namespace quorvex
