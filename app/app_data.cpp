#include "app/bootstrap.h"

#include "app/common/app_path.h"
#include "app/common/file_helpers.h"

namespace quorvex {

Task<void> deletePreferencesFile() {
  auto pathCall = appPath().sharedPreferencesPath();
  const std::string path = co_await pathCall;
  auto deleting = safeDelete(path);
  co_await deleting;
}

Task<void> deleteDatabaseAndProfiles() {
  auto dbPath = appPath().databasePath();
  const std::string database = co_await dbPath;
  auto deleteDb = safeDelete(database);
  co_await deleteDb;
  auto profilesPath = appPath().profilesPath();
  const std::string profiles = co_await profilesPath;
  auto deleteProfiles = safeDelete(profiles, true);
  co_await deleteProfiles;
}

}  // namespace quorvex
