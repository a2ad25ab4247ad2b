#include "platform/scan_codes.h"

#include "../common/pc_scan_codes.h"

namespace quorvex::platform {

namespace {

using detail::kKeyboardPage;

// evdev numbers past the set-1 range, with the HID usage of each key.
constexpr detail::ScanCodeEntry kEvdevExtra[] = {
    {96, 0x58},  {97, 0xE4},  {98, 0x54},  {99, 0x46},  {100, 0xE6}, {102, 0x4A}, {103, 0x52},
    {104, 0x4B}, {105, 0x50}, {106, 0x4F}, {107, 0x4D}, {108, 0x51}, {109, 0x4E}, {110, 0x49},
    {111, 0x4C}, {119, 0x48}, {125, 0xE3}, {126, 0xE7}, {127, 0x65},
};

// X11 keycodes are the evdev numbers plus 8.
constexpr std::uint32_t kX11Offset = 8;

}  // namespace

std::optional<std::uint32_t> hidUsageOfScanCode(std::uint32_t keycode) {
  if (keycode < kX11Offset) return std::nullopt;
  const std::uint32_t evdev = keycode - kX11Offset;
  // Below 0x59 the evdev numbers are the one-byte PC codes; NumLock (69)
  // is the one that differs from Pause on PCs only by the prefix.
  if (evdev == 69) return kKeyboardPage + 0x53;
  for (const auto& e : detail::kBaseScanCodes)
    if (e.code == evdev) return kKeyboardPage + e.usage;
  for (const auto& e : kEvdevExtra)
    if (e.code == evdev) return kKeyboardPage + e.usage;
  return std::nullopt;
}

std::optional<std::uint32_t> scanCodeOfHidUsage(std::uint32_t usage) {
  if ((usage & 0xFFFF0000u) != kKeyboardPage) return std::nullopt;
  const std::uint32_t u = usage & 0xFFFFu;
  if (u == 0x53) return 69 + kX11Offset;
  for (const auto& e : detail::kBaseScanCodes)
    if (e.usage == u) return e.code + kX11Offset;
  for (const auto& e : kEvdevExtra)
    if (e.usage == u) return e.code + kX11Offset;
  return std::nullopt;
}

}  // namespace quorvex::platform
