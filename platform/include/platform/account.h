// The account a process runs under, as SID text. POSIX has no SIDs; the
// effective uid maps to "S-1-22-1-<uid>" (the Unix-user SID form Samba uses).
#pragma once

#include "platform/system_error.h"

#include <cstdint>
#include <string>

namespace quorvex::platform {

Result<std::string> processAccountSid(std::uint32_t pid);
// The SID of the account running this process.
std::string currentAccountSid();

}  // namespace quorvex::platform
