#include "platform/privilege.h"

#include <windows.h>

#include <atomic>

namespace quorvex::platform {
namespace {
std::atomic<int> overrideState{0};
}  // namespace

bool isPrivileged() {
  const int state = overrideState.load();
  if (state != 0) return state == 1;
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
  TOKEN_ELEVATION elevation{};
  DWORD size = 0;
  const bool elevated = GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size) &&
                        elevation.TokenIsElevated != 0;
  CloseHandle(token);
  return elevated;
}

void setPrivilegedOverride(std::optional<bool> value) { overrideState.store(!value ? 0 : (*value ? 1 : 2)); }

}  // namespace quorvex::platform
