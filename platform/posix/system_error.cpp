#include "platform/system_error.h"

#include <cerrno>
#include <cstring>

namespace quorvex::platform {

std::string SystemError::text() const { return message + " (os error " + std::to_string(code) + ")"; }

std::string systemErrorMessage(std::uint32_t code) {
  char buffer[256];
  // GNU strerror_r may return a static string instead of filling the buffer.
  const char* text = strerror_r(static_cast<int>(code), buffer, sizeof buffer);
  return text ? std::string(text) : std::string("Unknown error");
}

SystemError systemError(std::uint32_t code) { return SystemError{code, systemErrorMessage(code)}; }

SystemError lastSystemError() { return systemError(static_cast<std::uint32_t>(errno)); }

}  // namespace quorvex::platform
