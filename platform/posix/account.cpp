/*
 * Builds an account's SID string from an effective uid, taken from the process's status text under
 * /proc or, for the calling process, from geteuid(). Both use one formatter, so their results
 * compare as plain text.
 */
#include "platform/account.h"

#include <cerrno>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace quorvex::platform {
namespace {
// Uid 1000 gives "S-1-22-1-1000".
std::string sidForUid(unsigned long uid) { return "S-1-22-1-" + std::to_string(uid); }
}  // namespace

Result<std::string> processAccountSid(std::uint32_t pid) {
  if (pid == 0) return systemError(ESRCH);
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  if (!in) return systemError(ESRCH);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("Uid:", 0) != 0) continue;
    // Real, effective, saved, filesystem: the effective uid is the account.
    std::istringstream fields(line.substr(4));
    unsigned long real = 0, effective = 0;
    if (fields >> real >> effective) return sidForUid(effective);
    break;
  }
  return systemError(ESRCH);
}

std::string currentAccountSid() { return sidForUid(::geteuid()); }

}  // namespace quorvex::platform
