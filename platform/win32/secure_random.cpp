#include "platform/secure_random.h"

#include <windows.h>
#include <bcrypt.h>

#include <stdexcept>

namespace quorvex::platform {

void secureRandomBytes(std::span<std::uint8_t> out) {
  std::size_t filled = 0;
  while (filled < out.size()) {
    const ULONG chunk = static_cast<ULONG>(std::min<std::size_t>(out.size() - filled, 1u << 30));
    if (BCryptGenRandom(nullptr, out.data() + filled, chunk, BCRYPT_USE_SYSTEM_PREFERRED_RNG) != 0)
      throw std::runtime_error("secure random source failed");
    filled += chunk;
  }
}

}  // namespace quorvex::platform
