#include "app/common/app_path.h"

#include "app/common/file_helpers.h"
#include "app/common/number_format.h"
#include "app/common/scheduler.h"
#include "host_api/data_folder.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <mutex>

#include <sys/stat.h>
#include <unistd.h>

namespace quorvex {

namespace fs = std::filesystem;

namespace {

constexpr const char* kProduct = "Quorvex_Vimo";

std::string join(const std::string& a, std::string_view b) { return (fs::path(a) / fs::path(b)).string(); }

std::optional<std::string> envPath(const char* name) {
  const char* v = std::getenv(name);
  if (v == nullptr || *v == '\0') return std::nullopt;
  return std::string(v);
}

// A folder under the shared temporary folder is only used when it is ours
// and closed to others; otherwise a fresh unpredictable one is made.
bool isPrivateFolder(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
         (st.st_mode & 077) == 0;
}

std::string privateTempFolder() {
  const std::string shared = QDir::tempPath().toStdString();
  const std::string fixed = join(shared, std::string(kProduct) + "-" + std::to_string(::getuid()));
  if ((::mkdir(fixed.c_str(), 0700) == 0 || errno == EEXIST) && isPrivateFolder(fixed)) return fixed;
  std::string pattern = join(shared, std::string(kProduct) + "-XXXXXX");
  if (::mkdtemp(pattern.data()) == nullptr) throw FileSystemException("Creation failed", pattern, errno);
  return pattern;
}

std::string todayText() { return show(QDateTime::fromMSecsSinceEpoch(scheduler().wallTimeMs()).toLocalTime()); }

std::optional<AppPathResolvers>& pendingResolvers() {
  static std::optional<AppPathResolvers> r;
  return r;
}

}  // namespace

AppPathResolvers AppPathResolvers::defaults() {
  AppPathResolvers r;
  r.supportDirectory = []() -> Task<std::string> {
    // Holds the settings and the controller secret: closed to other users.
    const std::string home = dataHomeFolder();
    createFoldersSync(home, 0700);
    co_return home;
  };
  r.cacheDirectory = []() -> Task<std::string> {
    const std::string cache =
        envPath("QUORVEX_CACHE_HOME").value_or(productFolderUnder(QStandardPaths::GenericCacheLocation));
    createFoldersSync(cache, 0700);
    co_return cache;
  };
  r.downloadDirectory = []() -> Task<std::optional<std::string>> {
    if (auto dir = envPath("QUORVEX_DOWNLOAD_DIR")) co_return dir;
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (dir.isEmpty() || !QFileInfo(dir).isDir()) co_return std::nullopt;
    co_return dir.toStdString();
  };
  r.temporaryDirectory = []() -> Task<std::string> {
    if (auto dir = envPath("QUORVEX_TEMP_DIR")) co_return *dir;
    co_return privateTempFolder();
  };
  r.executableDirectory = []() -> std::string {
    if (auto dir = envPath("QUORVEX_EXECUTABLE_DIR")) return *dir;
    if (QCoreApplication::instance() != nullptr) return QCoreApplication::applicationDirPath().toStdString();
    std::error_code ec;
    auto self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string(".") : self.parent_path().string();
  };
  return r;
}

AppPath::AppPath(AppPathResolvers resolvers)
    : resolvers_(std::move(resolvers)),
      dataDir_(resolvers_.supportDirectory),
      downloadDir_(resolvers_.downloadDirectory),
      tempDir_(resolvers_.temporaryDirectory),
      cacheDir_(resolvers_.cacheDirectory()) {}

void AppPath::setResolvers(AppPathResolvers resolvers) { pendingResolvers() = std::move(resolvers); }

AppPath& appPath() {
  static AppPath instance(pendingResolvers().value_or(AppPathResolvers::defaults()));
  return instance;
}

Task<std::string> AppPath::inHome(std::string relative) {
  const std::string home = co_await dataDir_.value();
  co_return join(home, relative);
}

Task<std::string> AppPath::homeDirPath() { return dataDir_.value(); }
Task<std::string> AppPath::sharedPreferencesPath() { return inHome("shared_preferences.json"); }
Task<std::string> AppPath::databasePath() { return inHome("database.sqlite"); }
Task<std::string> AppPath::configFilePath() { return inHome("config.yaml"); }
Task<std::string> AppPath::lockFilePath() { return inHome("Quorvex.lock"); }
Task<std::string> AppPath::profilesPath() { return inHome("profiles"); }
Task<std::string> AppPath::getProfilePath(std::string profileId) { return inHome("profiles/" + profileId + ".yaml"); }
Task<std::string> AppPath::getProvidersRootPath() { return inHome("profiles/providers"); }

Task<std::string> AppPath::getProviderDirPath(std::int64_t profileId, std::string kind) {
  return inHome("profiles/providers/" + std::to_string(profileId) + "/" + kind);
}

Task<void> AppPath::ensureProviderDirs(std::int64_t profileId) {
  // Tasks are named before co_await: g++ 12 destroys temporaries of a
  // co_await expression twice.
  auto proxiesPath = getProviderDirPath(profileId, "proxies");
  auto rulesPath = getProviderDirPath(profileId, "rules");
  const std::string proxies = co_await proxiesPath;
  const std::string rules = co_await rulesPath;
  auto created = runInWorker([proxies, rules] {
    createFoldersSync(proxies, 0777);
    createFoldersSync(rules, 0777);
  });
  co_await created;
}

Task<std::string> AppPath::providerCacheRootPath() { return inHome("providers"); }
Task<std::string> AppPath::ruleProviderCacheDirPath() { return inHome("providers/rules"); }
Task<std::string> AppPath::getProviderCachePath(std::string name) { return inHome("providers/rules/" + name); }
Task<std::string> AppPath::scriptsDirPath() { return inHome("scripts"); }
Task<std::string> AppPath::getScriptPath(std::string scriptId) { return inHome("scripts/" + scriptId + ".js"); }

std::string AppPath::scriptPathIn(const std::string& folder, const std::string& scriptId) {
  return join(folder, scriptId + ".js");
}

Task<std::string> AppPath::mitmModulesDirPath() { return inHome("mitm/modules"); }
Task<std::string> AppPath::mitmResourcesDirPath() { return inHome("mitm/resources"); }
Task<std::string> AppPath::tempPath() { return tempDir_.value(); }
Task<std::string> AppPath::tempFilePath() {
  const std::string folder = co_await tempDir_.value();
  co_return join(folder, "temp" + uniqueId());
}

Task<std::string> AppPath::coreTempPath() {
  const std::string folder = co_await inHome("temp");
  createFoldersSync(folder, 0700);
  co_return folder;
}

Task<std::string> AppPath::coreTempFilePath() {
  const std::string folder = co_await coreTempPath();
  co_return join(folder, "check-" + uniqueId() + ".yaml");
}

Task<std::string> AppPath::downloadDirPath() {
  if (auto dir = co_await downloadDir_.value()) co_return *dir;
  co_return co_await homeDirPath();
}

Task<std::string> AppPath::cacheDirPath() { co_return co_await cacheDir_; }

Task<std::string> AppPath::updateDirPath() {
  const std::string cache = co_await cacheDir_;
  co_return join(cache, "update");
}

std::string AppPath::executableDirPath() const { return resolvers_.executableDirectory(); }
std::string AppPath::corePath() const { return join(executableDirPath(), "QuorvexVimoCore.exe"); }
std::string AppPath::helperPath() const {
  return join(executableDirPath(), std::string("QuorvexVimoHelperService") + std::string(executableExtension()));
}

std::string getBackupFileName() { return std::string(kProduct) + "_backup_" + todayText() + ".zip"; }
std::string logFileName() { return std::string(kProduct) + "_" + todayText() + ".log"; }

std::string uniqueId() {
  const auto micros =
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch());
  std::string id = std::to_string(micros.count());
  for (int i = 0; i < 4; ++i) id.push_back(static_cast<char>('a' + QRandomGenerator::system()->bounded(26)));
  return id;
}

}  // namespace quorvex
