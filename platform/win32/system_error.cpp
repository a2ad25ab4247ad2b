#include "platform/system_error.h"

#include "win_text.h"

namespace quorvex::platform {

std::string SystemError::text() const { return message + " (os error " + std::to_string(code) + ")"; }

std::string systemErrorMessage(std::uint32_t code) {
  wchar_t* buffer = nullptr;
  const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                 nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::string out = n && buffer ? win::toUtf8(std::wstring_view(buffer, n)) : std::string("Unknown error");
  if (buffer) LocalFree(buffer);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == ' ')) out.pop_back();
  return out;
}

SystemError systemError(std::uint32_t code) { return SystemError{code, systemErrorMessage(code)}; }

SystemError lastSystemError() { return systemError(GetLastError()); }

}  // namespace quorvex::platform
