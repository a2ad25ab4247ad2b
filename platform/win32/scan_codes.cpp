#include "platform/scan_codes.h"

#include "../common/pc_scan_codes.h"

namespace quorvex::platform {

namespace {

using detail::kKeyboardPage;

// Pause sends E1 1D 45; Windows reports it as 0x45 (NumLock is E0 45).
constexpr std::uint32_t kPause = 0x45;

}  // namespace

std::optional<std::uint32_t> hidUsageOfScanCode(std::uint32_t code) {
  if (code == kPause) return kKeyboardPage + 0x48;
  for (const auto& e : detail::kBaseScanCodes)
    if (e.code == code) return kKeyboardPage + e.usage;
  for (const auto& e : detail::kExtendedScanCodes)
    if (e.code == code) return kKeyboardPage + e.usage;
  return std::nullopt;
}

std::optional<std::uint32_t> scanCodeOfHidUsage(std::uint32_t usage) {
  if ((usage & 0xFFFF0000u) != kKeyboardPage) return std::nullopt;
  const std::uint32_t u = usage & 0xFFFFu;
  if (u == 0x48) return kPause;
  for (const auto& e : detail::kBaseScanCodes)
    if (e.usage == u) return e.code;
  for (const auto& e : detail::kExtendedScanCodes)
    if (e.usage == u) return e.code;
  return std::nullopt;
}

}  // namespace quorvex::platform
