// Which input opens a context menu: a secondary click's release, a touch or
// stylus long press of 500 ms, the menu key or Shift+F10 once per key-down.
#pragma once

#include "app/ui_toolkit/motion.h"

#include <Qt>

namespace quorvex::ui {

enum class ContextPointerKind { mouse, touch, stylus, invertedStylus };

inline constexpr Duration kContextLongPress = std::chrono::milliseconds(500);

bool opensOnSecondaryRelease(Qt::MouseButton released, Qt::MouseButtons stillDown);
bool opensOnLongPress(ContextPointerKind kind, Qt::MouseButtons buttons);

enum class ContextKeyResult { ignored, handled, open };
// Repeats and releases of the menu keys are handled and open nothing; all
// other keys are left to others.
ContextKeyResult contextMenuKey(int key, Qt::KeyboardModifiers modifiers, bool press, bool autoRepeat);

}  // namespace quorvex::ui
