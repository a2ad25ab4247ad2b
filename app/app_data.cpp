#include "app/bootstrap.h"

#include "app/common/app_path.h"
#include "app/common/file_helpers.h"
#include "app/common/preferences.h"

#include <QDateTime>

#include <filesystem>

namespace quorvex {

Task<void> deletePreferencesFile() {
  auto pathCall = appPath().sharedPreferencesPath();
  const std::string path = co_await pathCall;
  auto deleting = safeDelete(path);
  co_await deleting;
}

Task<void> setPreferencesFileAside() {
  auto pathCall = appPath().sharedPreferencesPath();
  const std::string path = co_await pathCall;
  auto moving = runInWorker([path] {
    const std::string stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")).toStdString();
    for (int attempt = 0; attempt < 100; ++attempt) {
      const std::string aside = unreadableCopyName(path, stamp, attempt);
      std::error_code ec;
      if (std::filesystem::exists(aside, ec)) continue;
      std::filesystem::rename(path, aside, ec);
      if (ec && ec != std::errc::no_such_file_or_directory)
        throw FileSystemException("Cannot set aside", path, ec.value());
      return;
    }
  });
  co_await moving;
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
