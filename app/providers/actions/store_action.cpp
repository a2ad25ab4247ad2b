#include "app/providers/actions/store_action.h"

#include "app/common/app_path.h"
#include "app/common/common_print.h"
#include "app/common/file_helpers.h"
#include "app/common/timing.h"
#include "app/database/database.h"
#include "app/providers/state/profiles.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <charconv>

namespace quorvex {

namespace {

// Whole text as a decimal integer, an optional sign first.
std::optional<std::int64_t> readInteger(const std::string& text) {
  const char* begin = text.data();
  const char* end = begin + text.size();
  if (begin != end && *begin == '+') ++begin;
  std::int64_t v = 0;
  auto [p, ec] = std::from_chars(begin, end, v);
  if (ec != std::errc() || p != end || begin == end) return std::nullopt;
  return v;
}

void scanFolder(const std::string& folder, bool directoriesCount, const std::function<bool(const std::string&)>& live,
                std::int64_t nowMs, std::vector<std::string>& out) {
  const QDir dir(QString::fromStdString(folder));
  if (folder.empty() || !dir.exists()) return;
  const QFileInfoList entries =
      dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
  for (const QFileInfo& e : entries) {
    if (e.isSymLink()) continue;
    if (!(e.isFile() || (directoriesCount && e.isDir()))) continue;
    if (live(e.completeBaseName().toStdString())) continue;
    const QDateTime modified = e.lastModified();
    if (!modified.isValid() || nowMs - modified.toMSecsSinceEpoch() < kOrphanMinAgeMs) continue;
    out.push_back(e.absoluteFilePath().toStdString());
  }
}

}  // namespace

std::vector<std::string> shakeOrphanFiles(const OrphanSweepLive& live, const OrphanSweepFolders& folders,
                                          std::int64_t nowMs) {
  std::vector<std::string> out;
  const auto liveProfile = [&](const std::string& name) {
    const auto id = readInteger(name);
    return id && live.profileIds.count(*id) > 0;
  };
  scanFolder(folders.profiles, false, liveProfile, nowMs, out);
  scanFolder(folders.profileProviders, true, liveProfile, nowMs, out);
  scanFolder(folders.providerCache.empty() ? std::string() : folders.providerCache + "/rules", false,
             [&](const std::string& name) { return live.providerFileNames.count(name) > 0; }, nowMs, out);
  scanFolder(folders.scripts, false,
             [&](const std::string& name) {
               const auto id = readInteger(name);
               return id && live.scriptIds.count(*id) > 0;
             },
             nowMs, out);
  return out;
}

std::set<std::int64_t> providerFolderProfileIds(const std::string& providersRoot) {
  std::set<std::int64_t> ids;
  const QFileInfo root(QString::fromStdString(providersRoot));
  if (providersRoot.empty() || !root.exists()) return ids;
  if (!root.isDir()) throw std::runtime_error("not a folder: " + providersRoot);
  const QDir dir(root.absoluteFilePath());
  if (!dir.isReadable()) throw std::runtime_error("cannot list " + providersRoot);
  const QFileInfoList entries = dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
  for (const QFileInfo& e : entries) {
    if (e.isSymLink() || !e.isDir()) continue;
    const auto id = readInteger(e.fileName().toStdString());
    if (id && *id >= 1) ids.insert(*id);
  }
  return ids;
}

StoreAction::StoreAction(state::Container& container, db::Database& database, StoreEnvironment environment)
    : container_(container), database_(database), env_(std::move(environment)) {}

StoreAction::~StoreAction() = default;

Task<std::vector<std::string>> StoreAction::shakingStore() {
  OrphanSweepLive live;
  for (const Profile& p : container_.notifier(state::profilesProvider).value()) live.profileIds.insert(p.id);
  auto profileIds = database_.profilesDao().ids();
  for (std::int64_t id : co_await profileIds) live.profileIds.insert(id);
  auto scriptIds = database_.scriptsDao().ids();
  for (std::int64_t id : co_await scriptIds) live.scriptIds.insert(id);
  auto fileNames = database_.dirarProvidersDao().fileNames().get();
  for (const std::string& name : co_await fileNames) live.providerFileNames.insert(name);

  OrphanSweepFolders folders;
  auto profiles = appPath().profilesPath();
  folders.profiles = co_await profiles;
  auto providers = appPath().getProvidersRootPath();
  folders.profileProviders = co_await providers;
  auto cache = appPath().providerCacheRootPath();
  folders.providerCache = co_await cache;
  auto scripts = appPath().scriptsDirPath();
  folders.scripts = co_await scripts;

  const std::int64_t now = scheduler().wallTimeMs();
  auto scanning = runInWorker([live, folders, now] { return shakeOrphanFiles(live, folders, now); });
  const std::vector<std::string> orphans = co_await scanning;
  std::vector<Task<void>> deletions;
  deletions.reserve(orphans.size());
  for (const std::string& path : orphans) deletions.push_back(safeDeletePath(path));
  for (const Task<void>& d : deletions) co_await d;
  co_return orphans;
}

void StoreAction::savePreferencesDebounce() {
  debouncer().call(FunctionTag::savePreferences, tasks_.guard([this]() -> Task<void> {
    if (!env_.saveConfig) return Task<void>::done();
    return env_.saveConfig();
  }));
}

Task<void> StoreAction::handleClear() {
  // Nothing may write the settings once the data is gone.
  debouncer().cancel(FunctionTag::savePreferences);
  std::set<std::int64_t> ids;
  for (const Profile& p : container_.notifier(state::profilesProvider).value()) ids.insert(p.id);
  std::string root;
  if (env_.providersRoot) {
    auto resolving = env_.providersRoot();
    root = co_await resolving;
  } else {
    auto resolving = appPath().getProvidersRootPath();
    root = co_await resolving;
  }
  for (std::int64_t id : providerFolderProfileIds(root)) ids.insert(id);

  if (env_.clearEffect) {
    std::vector<std::pair<std::int64_t, Task<void>>> forgetting;
    for (std::int64_t id : ids) forgetting.emplace_back(id, env_.clearEffect(id));
    for (auto& [id, task] : forgetting) {
      try {
        co_await task;
      } catch (const TaskCancelled&) {
        throw;
      } catch (...) {
        commonPrint().log("clearEffect(" + std::to_string(id) + ") failed: " + compactError(std::current_exception()),
                          LogLevel::warning);
      }
    }
  }
  if (env_.clearAppData) {
    auto clearing = env_.clearAppData();
    co_await clearing;
  }
  if (env_.exitApp) {
    auto exiting = env_.exitApp(false);
    co_await exiting;
  }
}

}  // namespace quorvex
