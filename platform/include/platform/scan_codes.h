// The physical key of a key event by the platform's own code for it, as a
// USB HID usage of the keyboard page (0x00070000 + usage): X11 keycodes
// (the evdev numbering plus 8) on the POSIX side, PC scan codes with the
// extended-key bit as 0x100 (the form Qt reports) on Windows.
#pragma once

#include <cstdint>
#include <optional>

namespace quorvex::platform {

std::optional<std::uint32_t> hidUsageOfScanCode(std::uint32_t nativeScanCode);

// The platform code of a paged HID usage (the inverse, for tests and for
// synthesised events).
std::optional<std::uint32_t> scanCodeOfHidUsage(std::uint32_t usage);

}  // namespace quorvex::platform
