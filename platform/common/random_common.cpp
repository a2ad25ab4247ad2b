// The parts of the random helpers that only need the byte source.
#include "platform/secure_random.h"

#include <array>
#include <stdexcept>

namespace quorvex::platform {

std::uint32_t secureRandomBelow(std::uint32_t bound) {
  if (bound == 0) throw std::invalid_argument("secureRandomBelow needs a bound above 0");
  // Reject the top slice that would make low values likelier.
  const std::uint32_t limit = UINT32_MAX - (UINT32_MAX % bound);
  while (true) {
    std::array<std::uint8_t, 4> bytes{};
    secureRandomBytes(bytes);
    const std::uint32_t v = static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8) |
                            (static_cast<std::uint32_t>(bytes[2]) << 16) | (static_cast<std::uint32_t>(bytes[3]) << 24);
    if (v < limit) return v % bound;
  }
}

std::string secureRandomHex(std::size_t byteCount) {
  static constexpr char hex[] = "0123456789abcdef";
  std::string bytes(byteCount, '\0');
  secureRandomBytes({reinterpret_cast<std::uint8_t*>(bytes.data()), bytes.size()});
  std::string out;
  out.reserve(byteCount * 2);
  for (char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    out += hex[b >> 4];
    out += hex[b & 15];
  }
  return out;
}

}  // namespace quorvex::platform
