// Registering the helper with the service manager for one owner, and removing it.
#pragma once

#include "helper/service/windows/helper_error.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace quorvex::helper {

HelperStatus installHelperService(std::uint32_t ownerPid);
HelperStatus uninstallHelperService();

// The launch command: the quoted executable path, "--owner-sid" and the SID.
std::string helperLaunchCommand(const std::filesystem::path& executable, const std::string& ownerSid);

// A helper that a non-administrator could replace must not run as the
// system: only administrators may change the file and its folder (POSIX:
// owned by root, not group- or world-writable; Windows: owner and writers in
// the access list are the system, Administrators or TrustedInstaller).
HelperStatus checkHelperLocation(const std::filesystem::path& executable);

}  // namespace quorvex::helper
