// Where the app keeps its files: the data folder ("home") and everything in
// it, the temporary, downloads and cache folders, and the executables that
// ship beside the app. Each base folder is looked up once per process.
//
// Roots can be moved for tests and portable set-ups: QUORVEX_DATA_HOME,
// QUORVEX_CACHE_HOME, QUORVEX_DOWNLOAD_DIR, QUORVEX_TEMP_DIR and
// QUORVEX_EXECUTABLE_DIR, or AppPath::setResolvers before first use.
#pragma once

#include "app/common/task.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quorvex {

// A value looked up once: callers that arrive while the lookup runs share
// it, and its outcome, value or failure, stays for the life of the holder.
template <class T>
class ResolveOnce {
 public:
  using Resolver = std::function<Task<T>()>;
  explicit ResolveOnce(Resolver resolver) : resolver_(std::move(resolver)) {}

  Task<T> value() {
    // Checked and started with no wait in between: never two lookups.
    if (!pending_) pending_.emplace(resolver_());
    return *pending_;
  }
  bool isResolved() const { return pending_ && pending_->isDone() && !pending_->hasError(); }

 private:
  Resolver resolver_;
  std::optional<Task<T>> pending_;
};

struct AppPathResolvers {
  std::function<Task<std::string>()> supportDirectory;
  std::function<Task<std::optional<std::string>>()> downloadDirectory;
  std::function<Task<std::string>()> temporaryDirectory;
  std::function<Task<std::string>()> cacheDirectory;
  std::function<std::string()> executableDirectory;

  // The platform's folders (on Linux the XDG data and cache homes under
  // "com.ostrel/Quorvex_Vimo"), each replaced by its environment variable.
  static AppPathResolvers defaults();
};

class AppPath {
 public:
  explicit AppPath(AppPathResolvers resolvers);

  // Replaces the resolvers of the process-wide instance; only before its
  // first use (it is made then and keeps what it got).
  static void setResolvers(AppPathResolvers resolvers);

  Task<std::string> homeDirPath();
  Task<std::string> sharedPreferencesPath();
  Task<std::string> databasePath();
  Task<std::string> configFilePath();
  Task<std::string> lockFilePath();
  Task<std::string> profilesPath();
  Task<std::string> getProfilePath(std::string profileId);
  Task<std::string> getProvidersRootPath();
  Task<std::string> getProviderDirPath(std::int64_t profileId, std::string kind);
  Task<void> ensureProviderDirs(std::int64_t profileId);
  Task<std::string> providerCacheRootPath();
  Task<std::string> ruleProviderCacheDirPath();
  Task<std::string> getProviderCachePath(std::string name);
  Task<std::string> scriptsDirPath();
  Task<std::string> getScriptPath(std::string scriptId);
  static std::string scriptPathIn(const std::string& folder, const std::string& scriptId);
  Task<std::string> mitmModulesDirPath();
  Task<std::string> mitmResourcesDirPath();
  // The app's own temporary folder: private to the user (0700).
  Task<std::string> tempPath();
  // A fresh name in the temporary folder on every call; nothing is created.
  Task<std::string> tempFilePath();
  // The core opens files only inside its home folder: what it must read is
  // staged in this folder of the data folder (made on first use).
  Task<std::string> coreTempPath();
  // A fresh ".yaml" name in that folder on every call; nothing is created.
  Task<std::string> coreTempFilePath();
  // The downloads folder, home when the system has none.
  Task<std::string> downloadDirPath();
  Task<std::string> updateDirPath();
  // The platform's cache folder (downloaded icons live under it).
  Task<std::string> cacheDirPath();

  std::string executableDirPath() const;
  std::string corePath() const;
  std::string helperPath() const;
  static constexpr std::string_view executableExtension() { return ".exe"; }

 private:
  Task<std::string> inHome(std::string relative);

  AppPathResolvers resolvers_;
  ResolveOnce<std::string> dataDir_;
  ResolveOnce<std::optional<std::string>> downloadDir_;
  ResolveOnce<std::string> tempDir_;
  Task<std::string> cacheDir_;
};

AppPath& appPath();

// "Quorvex_Vimo_backup_YYYY-MM-DD.zip" and "Quorvex_Vimo_YYYY-MM-DD.log",
// with today's local date.
std::string getBackupFileName();
std::string logFileName();

// The current time in microseconds and four random lowercase letters.
std::string uniqueId();

}  // namespace quorvex
