// What screens ask of the desktop managers: the labels of hot keys and
// starting a program elevated. The one screen-side door to app/manager,
// so that the managers can change without touching a page.
#pragma once

#include "app/models/network_settings.h"

#include <cstdint>
#include <string>
#include <vector>

namespace quorvex::views {

// The held modifiers as the user reads them, in the fixed order (Fn, Caps
// Lock, Ctrl, Alt, Shift, Win).
std::vector<std::string> hotKeyModifierLabels(const KeyboardModifiers& modifiers);
// The modifiers and then the key ("Ctrl", "Shift", "F1").
std::vector<std::string> hotKeyLabels(const KeyboardModifiers& modifiers, std::uint32_t code);
// Starts `file` (quoted) elevated; false where there is no helper or the
// shell refused.
bool runElevated(const std::string& file);

}  // namespace quorvex::views
