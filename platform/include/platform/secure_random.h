// The operating system's cryptographically secure random source.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace quorvex::platform {

// Fills the buffer; throws std::runtime_error when the source fails.
void secureRandomBytes(std::span<std::uint8_t> out);
// A number uniform in [0, bound), without modulo bias; bound must be > 0.
std::uint32_t secureRandomBelow(std::uint32_t bound);
// byteCount random bytes as lowercase hexadecimal (2 characters per byte).
std::string secureRandomHex(std::size_t byteCount);

}  // namespace quorvex::platform
