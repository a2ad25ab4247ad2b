// Global hot keys, grabbed on the X server's root window. Without a display
// every key fails with a message saying so.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace quorvex::native_api {

// In wire order: alt, capsLock, control, fn, meta, shift.
enum class HotKeyModifier : std::uint32_t { alt = 0, capsLock = 1, control = 2, fn = 3, meta = 4, shift = 5 };
inline constexpr std::uint32_t kHotKeyModifierCount = 6;

struct HotKeySpec {
  std::uint32_t action = 0;
  std::uint32_t key = 0;  // USB HID usage
  std::vector<HotKeyModifier> modifiers;
};

struct HotKeyFailure {
  std::uint32_t action = 0;
  std::string message;
};

// Replaces every registered key; answers the keys that could not be had.
std::vector<HotKeyFailure> setHotKeys(const std::vector<HotKeySpec>& specs);

// Each press of a registered key is handed to every sink added here, from
// the listener's thread, in the order of the presses.
void addHotKeySink(std::function<void(std::uint32_t action)> sink);

}  // namespace quorvex::native_api
