#include "app/providers/actions/config_file.h"

#include "app/common/app_path.h"
#include "app/common/common_print.h"
#include "app/common/file_helpers.h"
#include "app/models/enums.h"

namespace quorvex {

Task<void> writeConfigFile(std::string text) {
  auto resolving = appPath().configFilePath();
  const std::string path = co_await resolving;
  // The atomic write's temporary file is made 0600 and renamed over the
  // target, so the controller secret and credentials never show to others.
  auto writing = writeAsStringAtomically(path, std::move(text));
  co_await writing;
}

Task<void> ensureProviderFolders(Int profileId) {
  try {
    auto ensuring = appPath().ensureProviderDirs(profileId);
    co_await ensuring;
  } catch (const FileSystemException& e) {
    commonPrint().log("provider directories unavailable: " + compactError(e), LogLevel::warning);
  }
}

}  // namespace quorvex
