// Hot-key bindings as the user reads them ("Ctrl+Shift+F1") and the two
// checks of the key recorder. Keys are USB HID usages as HotKeyAction stores
// them: keyboard page 0x70000 + usage, consumer page 0xC0000 + usage.
#pragma once

#include "app/models/enums.h"
#include "app/models/network_settings.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorvex {

class ShortcutLabels {
 public:
  // Labels of the held modifiers, always Fn, Caps Lock, Ctrl, Alt, Shift, Win.
  static std::vector<std::string> modifierParts(const KeyboardModifiers& modifiers);
  static std::string key(std::uint32_t code);
  static std::vector<std::string> parts(const KeyboardModifiers& modifiers, std::uint32_t code);
  static std::string text(const KeyboardModifiers& modifiers, std::uint32_t code);
};

// True when some modifier lists this physical key.
bool isModifierKey(std::uint32_t code);
// A key plus at least one of Ctrl, Alt, Shift, Win (Fn and Caps Lock alone do not count).
bool isValidHotKey(const KeyboardModifiers& modifiers, std::optional<std::uint32_t> code);

}  // namespace quorvex
