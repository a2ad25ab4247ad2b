// Who may change a file or folder. A program that runs with system rights
// must live where only administrators can replace it or what lies beside it.
#pragma once

#include "platform/system_error.h"

#include <filesystem>
#include <optional>
#include <string>

namespace quorvex::platform {

// nullopt when only administrators can change the file or folder, else who
// else can (an account SID on Windows, a short reason on POSIX).
//  POSIX: the owner must be root and neither group nor others may write.
//  Windows: the owner, and every account that an allowing entry of the DACL
//  gives a right to write, append, delete, or change the security, must be
//  LocalSystem, Administrators or TrustedInstaller; no DACL means anyone.
//  Under Wine, whose files all belong to the account that runs it, the
//  owner and the owner's own entry are not checked.
Result<std::optional<std::string>> nonAdministratorWriter(const std::filesystem::path& path);

}  // namespace quorvex::platform
