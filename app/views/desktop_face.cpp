#include "app/views/desktop_face.h"

#include "app/manager/shortcut_labels.h"
#include "app/manager/system_facade.h"

namespace quorvex::views {

std::vector<std::string> hotKeyModifierLabels(const KeyboardModifiers& modifiers) {
  return ShortcutLabels::modifierParts(modifiers);
}

std::vector<std::string> hotKeyLabels(const KeyboardModifiers& modifiers, std::uint32_t code) {
  return ShortcutLabels::parts(modifiers, code);
}

bool runElevated(const std::string& file) {
  Windows* w = windows();
  return w && w->runas(file, "");
}

}  // namespace quorvex::views
