#include "platform/privilege.h"

#include <atomic>
#include <unistd.h>

namespace quorvex::platform {
namespace {
// 0: real check, 1: privileged, 2: not privileged.
std::atomic<int> overrideState{0};
}  // namespace

bool isPrivileged() {
  const int state = overrideState.load();
  if (state != 0) return state == 1;
  return geteuid() == 0;
}

void setPrivilegedOverride(std::optional<bool> value) {
  overrideState.store(!value ? 0 : (*value ? 1 : 2));
}

}  // namespace quorvex::platform
