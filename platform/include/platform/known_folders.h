// The user's standard folders and a few process paths.
#pragma once

#include "platform/system_error.h"

#include <filesystem>
#include <optional>

namespace quorvex::platform {

enum class KnownFolder {
  roamingAppData,  // Windows FOLDERID_RoamingAppData; POSIX $XDG_DATA_HOME or ~/.local/share
  localAppData,    // FOLDERID_LocalAppData; $XDG_CACHE_HOME or ~/.cache
  downloads,       // FOLDERID_Downloads; XDG download dir or ~/Downloads, when it exists
  temporary,       // the temporary path; $TMPDIR or /tmp
  home,            // the user's profile folder
};

std::optional<std::filesystem::path> knownFolderPath(KnownFolder folder);

// A folder for this user's sockets that only this user can enter (0700, owned
// by the effective uid, not a symlink): $XDG_RUNTIME_DIR/quorvex, else
// /tmp/quorvex-<uid>. Created when missing; refused when someone else owns it.
Result<std::filesystem::path> privateRuntimeDirectory();

Result<std::filesystem::path> executablePath();

}  // namespace quorvex::platform
