// Physical keys by their USB HID usage (keyboard page 0x07), as the app
// stores hot keys, and what each is on the desktop: its X11 keysym, its
// Windows virtual-key code and a short name.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace quorvex::platform {

struct HidKey {
  std::uint32_t usage;       // 0x04 for A; without the page
  std::uint32_t x11Keysym;   // XK_ value
  std::uint32_t windowsVk;   // VK_ value
  std::string_view name;
};

// Accepts the bare usage (0x04) and the paged form (0x00070004).
std::optional<HidKey> hidKey(std::uint32_t usage);

}  // namespace quorvex::platform
