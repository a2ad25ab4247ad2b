#include "app/common/app_path.h"
#include "app/common/task_wait.h"
#include "virtual_drive.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstdlib>
#include <filesystem>
#include <regex>

#include <sys/stat.h>
#include <unistd.h>

using namespace quorvex;
namespace fs = std::filesystem;

namespace {

struct Counting {
  int support = 0, downloads = 0, temp = 0, cache = 0;
};

AppPathResolvers fixedResolvers(Counting& n, std::optional<std::string> downloads = std::nullopt) {
  AppPathResolvers r;
  r.supportDirectory = [&n]() -> Task<std::string> {
    ++n.support;
    co_await delay(Duration(5));
    co_return "/data/home";
  };
  r.downloadDirectory = [&n, downloads]() -> Task<std::optional<std::string>> {
    ++n.downloads;
    co_return downloads;
  };
  r.temporaryDirectory = [&n]() -> Task<std::string> {
    ++n.temp;
    co_return "/tmp/private";
  };
  r.cacheDirectory = [&n]() -> Task<std::string> {
    ++n.cache;
    co_return "/cache";
  };
  r.executableDirectory = [] { return std::string("/opt/quorvex"); };
  return r;
}

struct EnvScope {
  std::string name;
  std::optional<std::string> old;
  EnvScope(const char* n, const std::optional<std::string>& value) : name(n) {
    if (const char* v = std::getenv(n)) old = v;
    if (value) {
      ::setenv(n, value->c_str(), 1);
    } else {
      ::unsetenv(n);
    }
  }
  ~EnvScope() {
    if (old) {
      ::setenv(name.c_str(), old->c_str(), 1);
    } else {
      ::unsetenv(name.c_str());
    }
  }
};

}  // namespace

TEST(AppPath, EveryPathOfTheDataFolder) {
  VirtualScheduler vs;
  ScopedScheduler scope(vs);
  Counting n;
  AppPath paths(fixedResolvers(n));
  const struct {
    Task<std::string> got;
    const char* expected;
  } cases[] = {
      {paths.homeDirPath(), "/data/home"},
      {paths.sharedPreferencesPath(), "/data/home/shared_preferences.json"},
      {paths.databasePath(), "/data/home/database.sqlite"},
      {paths.configFilePath(), "/data/home/config.yaml"},
      {paths.lockFilePath(), "/data/home/Quorvex.lock"},
      {paths.profilesPath(), "/data/home/profiles"},
      {paths.getProfilePath("17"), "/data/home/profiles/17.yaml"},
      {paths.getProvidersRootPath(), "/data/home/profiles/providers"},
      {paths.getProviderDirPath(42, "rules"), "/data/home/profiles/providers/42/rules"},
      {paths.providerCacheRootPath(), "/data/home/providers"},
      {paths.ruleProviderCacheDirPath(), "/data/home/providers/rules"},
      {paths.getProviderCachePath("geo"), "/data/home/providers/rules/geo"},
      {paths.scriptsDirPath(), "/data/home/scripts"},
      {paths.getScriptPath("7"), "/data/home/scripts/7.js"},
      {paths.mitmModulesDirPath(), "/data/home/mitm/modules"},
      {paths.mitmResourcesDirPath(), "/data/home/mitm/resources"},
      {paths.tempPath(), "/tmp/private"},
      {paths.downloadDirPath(), "/data/home"},
      {paths.updateDirPath(), "/cache/update"},
  };
  for (const auto& c : cases) EXPECT_EQ(waitFor(c.got), c.expected);
  EXPECT_EQ(n.support, 1) << "every getter waited for the one lookup of home";
  EXPECT_EQ(n.cache, 1);
  EXPECT_EQ(AppPath::scriptPathIn("/x", "9"), "/x/9.js");
  EXPECT_EQ(paths.corePath(), "/opt/quorvex/QuorvexVimoCore.exe");
  EXPECT_EQ(paths.helperPath(), "/opt/quorvex/QuorvexVimoHelperService.exe");

  const std::string a = waitFor(paths.tempFilePath());
  const std::string b = waitFor(paths.tempFilePath());
  EXPECT_NE(a, b);
  EXPECT_TRUE(std::regex_match(a, std::regex("/tmp/private/temp[0-9]{16}[a-z]{4}"))) << a;
  EXPECT_EQ(n.temp, 1);

  Counting m;
  AppPath withDownloads(fixedResolvers(m, "/home/u/Downloads"));
  EXPECT_EQ(waitFor(withDownloads.downloadDirPath()), "/home/u/Downloads");
}

TEST(AppPath, ExecutablesNeedNoFolderLookupAndFailedLookupsStayFailed) {
  VirtualScheduler vs;
  ScopedScheduler scope(vs);
  Counting n;
  auto r = fixedResolvers(n);
  int failures = 0;
  r.supportDirectory = [&failures]() -> Task<std::string> {
    ++failures;
    throw std::runtime_error("no roaming folder");
    co_return "";
  };
  r.cacheDirectory = []() -> Task<std::string> {
    throw std::runtime_error("no cache folder");
    co_return "";
  };
  AppPath paths(r);
  EXPECT_EQ(paths.corePath(), "/opt/quorvex/QuorvexVimoCore.exe");
  EXPECT_EQ(failures, 0);
  EXPECT_THROW(waitFor(paths.homeDirPath()), std::runtime_error);
  EXPECT_THROW(waitFor(paths.databasePath()), std::runtime_error);
  EXPECT_EQ(failures, 1) << "the resolver is not run again";
  EXPECT_THROW(waitFor(paths.updateDirPath()), std::runtime_error) << "ends rather than waits";
}

TEST(AppPath, DefaultsFollowXdgAndEnvironmentOverrides) {
  VirtualScheduler vs;
  ScopedScheduler scope(vs);
  QTemporaryDir tmp;
  const std::string root = tmp.path().toStdString();
  {
    EnvScope data("QUORVEX_DATA_HOME", std::nullopt);
    EnvScope cache("QUORVEX_CACHE_HOME", std::nullopt);
    EnvScope xdgData("XDG_DATA_HOME", root + "/xdg-data");
    EnvScope xdgCache("XDG_CACHE_HOME", root + "/xdg-cache");
    EnvScope tempDir("QUORVEX_TEMP_DIR", root + "/tmp-override");
    AppPath paths(AppPathResolvers::defaults());
    const std::string home = waitFor(paths.homeDirPath());
    EXPECT_EQ(home, root + "/xdg-data/com.ostrel/Quorvex_Vimo");
    struct stat st {};
    ASSERT_EQ(::stat(home.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u) << "the data folder is created private";
    EXPECT_EQ(waitFor(paths.updateDirPath()), root + "/xdg-cache/com.ostrel/Quorvex_Vimo/update");
    EXPECT_EQ(waitFor(paths.tempPath()), root + "/tmp-override");
  }
  {
    EnvScope data("QUORVEX_DATA_HOME", root + "/portable");
    EnvScope cache("QUORVEX_CACHE_HOME", root + "/portable-cache");
    EnvScope downloads("QUORVEX_DOWNLOAD_DIR", root + "/dl");
    EnvScope exe("QUORVEX_EXECUTABLE_DIR", root + "/bin");
    AppPath paths(AppPathResolvers::defaults());
    EXPECT_EQ(waitFor(paths.sharedPreferencesPath()), root + "/portable/shared_preferences.json");
    EXPECT_EQ(waitFor(paths.downloadDirPath()), root + "/dl");
    EXPECT_EQ(paths.corePath(), root + "/bin/QuorvexVimoCore.exe");
    quorvex::testing::drive(vs, paths.ensureProviderDirs(5));
    EXPECT_TRUE(fs::is_directory(root + "/portable/profiles/providers/5/proxies"));
    EXPECT_TRUE(fs::is_directory(root + "/portable/profiles/providers/5/rules"));
  }
}

TEST(AppPath, TemporaryFolderIsPrivateEvenWhenTheUsualNameIsTaken) {
  VirtualScheduler vs;
  ScopedScheduler scope(vs);
  QTemporaryDir tmp;
  const std::string shared = tmp.path().toStdString();
  EnvScope override("QUORVEX_TEMP_DIR", std::nullopt);
  EnvScope tmpdir("TMPDIR", shared);
  const std::string usual = shared + "/Quorvex_Vimo-" + std::to_string(::getuid());
  {
    AppPath paths(AppPathResolvers::defaults());
    EXPECT_EQ(waitFor(paths.tempPath()), usual);
    struct stat st {};
    ASSERT_EQ(::lstat(usual.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
  }
  fs::remove(usual);
  fs::create_directory(usual);
  fs::permissions(usual, fs::perms(0755));  // open to others: not used
  AppPath paths(AppPathResolvers::defaults());
  const std::string chosen = waitFor(paths.tempPath());
  EXPECT_NE(chosen, usual);
  EXPECT_EQ(fs::path(chosen).parent_path().string(), shared);
  struct stat st {};
  ASSERT_EQ(::lstat(chosen.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(AppPath, ExportFileNamesCarryTodaysDate) {
  VirtualScheduler vs(QDateTime(QDate(2026, 3, 9), QTime(12, 0)).toMSecsSinceEpoch());
  ScopedScheduler scope(vs);
  EXPECT_EQ(getBackupFileName(), "Quorvex_Vimo_backup_2026-03-09.zip");
  EXPECT_EQ(logFileName(), "Quorvex_Vimo_2026-03-09.log");
}
