/*
 * Decides from the bare input values, with no state kept, whether a release, a press or a key
 * opens a context menu.
 */
#include "app/ui_toolkit/popups/context_menu_triggers.h"

namespace quorvex::ui {

bool opensOnSecondaryRelease(Qt::MouseButton released, Qt::MouseButtons stillDown) {
  return released == Qt::RightButton && stillDown == Qt::NoButton;
}

bool opensOnLongPress(ContextPointerKind kind, Qt::MouseButtons buttons) {
  // The buttons must equal the left button exactly.
  return kind != ContextPointerKind::mouse && buttons == Qt::LeftButton;
}

ContextKeyResult contextMenuKey(int key, Qt::KeyboardModifiers modifiers, bool press, bool autoRepeat) {
  // Only the Shift bit is tested, so Ctrl+Shift+F10 counts too.
  const bool menuKey = key == Qt::Key_Menu || (key == Qt::Key_F10 && (modifiers & Qt::ShiftModifier));
  if (!menuKey) return ContextKeyResult::ignored;
  return press && !autoRepeat ? ContextKeyResult::open : ContextKeyResult::handled;
}

}  // namespace quorvex::ui
