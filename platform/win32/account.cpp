#include "platform/account.h"

#include "win_text.h"

#include <sddl.h>

#include <cstdlib>

namespace quorvex::platform {

Result<std::string> processAccountSid(std::uint32_t pid) {
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  if (!process) return lastSystemError();
  HANDLE token = nullptr;
  if (!OpenProcessToken(process, TOKEN_QUERY, &token)) {
    const auto e = lastSystemError();
    CloseHandle(process);
    return e;
  }
  Result<std::string> result = SystemError{};
  DWORD needed = 0;
  GetTokenInformation(token, TokenUser, nullptr, 0, &needed);  // fails by design: asks the size
  if (needed == 0) {
    result = lastSystemError();
  } else {
    const std::size_t size = (needed + 7) / 8 * 8;
    void* buffer = std::calloc(1, size);  // calloc is aligned for any type
    if (!buffer) {
      result = systemError(ERROR_NOT_ENOUGH_MEMORY);
    } else {
      if (!GetTokenInformation(token, TokenUser, buffer, needed, &needed)) {
        result = lastSystemError();
      } else {
        wchar_t* text = nullptr;
        if (!ConvertSidToStringSidW(static_cast<TOKEN_USER*>(buffer)->User.Sid, &text)) {
          result = lastSystemError();
        } else {
          result = win::toUtf8(text);
          LocalFree(text);
        }
      }
      std::free(buffer);
    }
  }
  CloseHandle(token);
  CloseHandle(process);
  return result;
}

std::string currentAccountSid() {
  auto sid = processAccountSid(GetCurrentProcessId());
  return sid ? *sid : std::string();
}

}  // namespace quorvex::platform
