// Whether this process runs with administrator rights (POSIX: effective uid 0).
#pragma once

#include <optional>

namespace quorvex::platform {

bool isPrivileged();

// Tests run as root in CI; this lets them take the unprivileged roads too.
// nullopt restores the real check.
void setPrivilegedOverride(std::optional<bool> value);

}  // namespace quorvex::platform
