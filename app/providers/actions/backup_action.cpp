/*
 * Runs a backup or a restore inside a throwaway work folder, with one gate shared by both. A
 * backup takes a database snapshot, collects the ids and file names of the stored records, packs
 * them with the settings and passes the archive to the caller's callback. A restore fetches an
 * archive, unpacks it into a staging folder, converts the old layout if needed and then applies
 * it. Applying goes in a fixed order: data files, database rows, clean-up of provider files,
 * settings, MITM hooks. A refused database step can therefore still be undone by putting the files
 * back, with the settings not yet written.
 */
#include "app/providers/actions/backup_action.h"

#include "app/common/app_exception.h"
#include "app/common/app_path.h"
#include "app/common/common_print.h"
#include "app/common/preferences.h"
#include "app/database/database.h"
#include "app/l10n/app_localizations.h"
#include "app/models/config.h"
#include "app/models/resources.h"
#include "app/models/salvage.h"
#include "app/net/backup_archive.h"
#include "app/providers/actions/legacy_migration.h"
#include "app/providers/state/settings_cells.h"

#include <QDir>

#include <filesystem>
#include <set>

namespace quorvex {

namespace fs = std::filesystem;

namespace {

// Removes the work folder and the staging places older versions left in the
// data folder, whatever the command's outcome (also when it is cancelled).
class WorkDirCleanup {
 public:
  WorkDirCleanup(std::string work, std::string home) : work_(std::move(work)), home_(std::move(home)) {}
  ~WorkDirCleanup() {
    // The error_code overloads report a missing path or a locked file through ec, which is
    // ignored; a filesystem exception leaving a destructor would end the program.
    std::error_code ec;
    fs::remove_all(work_, ec);
    fs::remove(fs::path(home_) / "backup.zip", ec);
    fs::remove_all(fs::path(home_) / "restore", ec);
  }
  WorkDirCleanup(const WorkDirCleanup&) = delete;
  WorkDirCleanup& operator=(const WorkDirCleanup&) = delete;

 private:
  std::string work_;
  std::string home_;
};

BackupMitmModule backupModule(const MitmModule& m) {
  BackupMitmModule out{m.fileName(), m.url, {}};
  for (const auto& [key, stored] : m.resources) out.resources.emplace_back(key, stored);
  return out;
}

bool isRuleProvider(const db::RawDirarProvider& p) { return p.kind == "rule"; }

void removeQuietly(const fs::path& path) {
  std::error_code ec;
  fs::remove(path, ec);
}

}  // namespace

std::vector<std::string> restoreEntries(const db::RestoreLists& lists) { return BackupEntries::of(lists); }

BackupAction::BackupAction(state::Container& container, db::Database& database, BackupEnvironment environment)
    : container_(container), database_(database), env_(std::move(environment)) {}

BackupAction::~BackupAction() = default;

Task<std::string> BackupAction::homeDir() {
  if (env_.homeDir) return env_.homeDir();
  return appPath().homeDirPath();
}

Task<std::string> BackupAction::makeWorkDir() {
  std::string temp;
  if (env_.tempDir) {
    auto resolving = env_.tempDir();
    temp = co_await resolving;
  } else {
    temp = QDir::tempPath().toStdString();
  }
  const fs::path work = fs::path(temp) / ("backup" + uniqueId());
  // Only the parents are made here. create_directories() on the whole path would quietly accept a
  // folder that already exists, while the single create_directory() below returns false for one
  // and so exposes a name collision.
  fs::create_directories(work.parent_path());
  // A fresh folder only the user can enter: the snapshot and the staged
  // files are the user's data, and the system's temporary folder is shared.
  if (!fs::create_directory(work)) throw std::runtime_error("work folder exists: " + work.string());
  fs::permissions(work, fs::perms::owner_all, fs::perm_options::replace);
  co_return work.string();
}

Task<bool> BackupAction::backup(Deliver deliver) {
  // Throws BackupBusy while another backup or restore runs. The pass is declared before the
  // cleanup object and so is destroyed after it: the next run cannot enter until this one's work
  // folder has been dealt with.
  BackupGate::Pass pass(gate_);
  auto homing = homeDir();
  const std::string home = co_await homing;
  auto making = makeWorkDir();
  const std::string work = co_await making;
  WorkDirCleanup cleanup(work, home);
  auto creating = createArchive(work, std::move(deliver));
  // The delivery finishes inside this await and the cleanup runs after it, so the archive's path
  // is good only until `deliver` answers. A callback that needs the file longer has to copy it.
  co_return co_await creating;
}

Task<bool> BackupAction::createArchive(std::string work, Deliver deliver) {
  auto homing = homeDir();
  const std::string home = co_await homing;
  const std::string snapshot = (fs::path(work) / "database.sqlite").string();
  // The snapshot and the four reads run together.
  auto vacuuming = database_.vacuumInto(snapshot);
  auto profileIds = database_.profilesDao().ids();
  auto scriptIds = database_.scriptsDao().ids();
  auto providers = database_.dirarProvidersDao().query().get();
  auto modules = database_.mitmModulesDao().query().get();
  co_await vacuuming;
  const std::vector<std::int64_t> profiles = co_await profileIds;
  const std::vector<std::int64_t> scripts = co_await scriptIds;
  const std::vector<DirarProvider> library = co_await providers;
  const std::vector<MitmModule> installed = co_await modules;

  std::int64_t version = 0;
  if (env_.dataVersion) {
    auto reading = env_.dataVersion();
    version = co_await reading;
  } else {
    auto reading = preferences().getVersion();
    version = co_await reading;
  }

  std::vector<BackupProvider> entriesProviders;
  for (const auto& p : library) entriesProviders.push_back({p.fileName(), p.url});
  std::vector<BackupMitmModule> entriesModules;
  for (const auto& m : installed) entriesModules.push_back(backupModule(m));

  BackupTaskArgs args;
  args.archivePath = (fs::path(work) / "backup.zip").string();
  args.configMap = nlohmann::json(backupSettingsMap(container_.read(state::configProvider), version));
  args.databaseSnapshotPath = snapshot;
  args.entries = BackupEntries::of(entriesModules, profiles, entriesProviders, scripts);
  args.homeDirPath = home;
  // Kept separately because args is moved into backupTask() on the next line, while the path is
  // still needed for the delivery.
  const std::string archive = args.archivePath;
  auto writing = backupTask(std::move(args));
  co_await writing;
  auto delivering = deliver(archive);
  co_return co_await delivering;
}

Task<bool> BackupAction::restore(RestoreOption option, Fetch fetch) {
  // Held while `fetch` runs as well, so a slow download or an open file picker also keeps a backup
  // out.
  BackupGate::Pass pass(gate_);
  auto homing = homeDir();
  const std::string home = co_await homing;
  auto making = makeWorkDir();
  const std::string work = co_await making;
  WorkDirCleanup cleanup(work, home);
  auto restoring = restoreIn(work, option, std::move(fetch));
  co_return co_await restoring;
}

Task<bool> BackupAction::restoreIn(std::string work, RestoreOption option, Fetch fetch) {
  auto fetching = fetch((fs::path(work) / "download.zip").string());
  const std::optional<std::string> archive = co_await fetching;
  if (!archive) co_return false;
  const std::string staging = (fs::path(work) / "staging").string();

  std::optional<BackupFailure> unusable;
  BackupContents contents;
  try {
    auto reading = restoreTask(*archive, staging);
    contents = co_await reading;
  } catch (const BackupException& e) {
    // Only the archive's own failures are turned into a text for the user; other exceptions leave
    // this function unchanged. Below, the newer version and the size limit have their own words,
    // and every other kind shares the general one.
    unusable = e.failure();
  }
  if (unusable) {
    const AppLocalizations& texts = currentAppLocalizations();
    const QString words = *unusable == BackupFailure::newerVersion ? texts.backupFromNewerVersion()
                          : *unusable == BackupFailure::tooLarge   ? texts.invalidBackupFileTooLarge()
                                                                   : texts.invalidBackupFile();
    throw MessageException(words.toStdString());
  }

  if (contents.version == 0) {
    // The old single-map layout: its files are converted inside the staging folder.
    auto migrating = migrateLegacyConfigTask(Json(contents.configMap), staging, staging);
    LegacyMigration legacy = co_await migrating;
    // The converted settings and rows replace what was read, so both layouts go through the same
    // applyRestore() from here on.
    contents.configMap = nlohmann::json(legacy.configMap);
    contents.lists = legacy.records.toRows();
  }
  // An archive without a settings object still restores its files and rows; only the settings
  // merge is left out.
  const bool hasMap = contents.configMap.is_object();
  // contents.lists goes in by reference. That holds because this frame keeps it alive while it
  // waits for applyRestore() to finish.
  auto applying = applyRestore(Json(contents.configMap), hasMap, contents.lists, option, staging);
  co_await applying;
  co_return true;
}

Task<void> BackupAction::applyRestore(Json configMap, bool hasConfigMap, const db::RestoreLists& lists,
                                      RestoreOption option, std::string staging) {
  auto homing = homeDir();
  const std::string home = co_await homing;

  // The settings are decoded before any file or row changes, so if decoding throws, the data
  // folder and the database are still as they were.
  std::optional<Config> restored;
  if (option != RestoreOption::onlyProfiles && hasConfigMap)
    restored = decodeSalvaging("config", configMap, [](const Json& j) { return Config::strictFromJson(j); });
  // The strategy comes from the present settings, not from the backup's: the restored ones are
  // written only near the end.
  const bool isOverride =
      container_.read(state::appSettingProvider).restoreStrategy == RestoreStrategy::override;
  // Has to be read before the rows are replaced. Afterwards the store no longer knows which
  // providers have gone, and their files would stay behind.
  auto before = database_.dirarProvidersDao().query().get();
  const std::vector<DirarProvider> providersBefore = co_await before;

  // Copies run off the loop; the copier comes back with what it touched.
  auto copying = runInWorker([copier = StagedFileCopy(staging, home), entries = restoreEntries(lists)]() mutable {
    copier.copy(entries);
    return copier;
  });
  StagedFileCopy copied = co_await copying;

  std::exception_ptr storeFailure;
  try {
    auto restoring = database_.restore(lists, isOverride);
    co_await restoring;
  } catch (const TaskCancelled&) {
    throw;
  } catch (...) {
    // The put-back has to be awaited, and C++ does not allow co_await inside a handler, so the
    // exception is kept and dealt with after the try block.
    storeFailure = std::current_exception();
  }
  if (storeFailure) {
    // A failure of the put-back is the one that reaches the caller.
    auto puttingBack = runInWorker([copied]() mutable { copied.putBack(); });
    co_await puttingBack;
    std::rethrow_exception(storeFailure);
  }

  const fs::path rulesDir = fs::path(home) / "providers" / "rules";
  auto namesNow = database_.dirarProvidersDao().fileNames().get();
  const std::vector<std::string> fileNames = co_await namesNow;
  const std::set<std::string> kept(fileNames.begin(), fileNames.end());
  // Compares the file names from before with those in the store now. If "a" and "b" were there and
  // only "b" is left, "a" and "a.mrs" are removed, while the files of "b" stay.
  for (const DirarProvider& p : providersBefore) {
    if (kept.count(p.fileName())) continue;
    removeQuietly(rulesDir / p.fileName());
    removeQuietly(rulesDir / (p.fileName() + ".mrs"));
  }
  // A local rule set travels in the archive: its compiled form is stale.
  for (const auto& p : lists.dirarProviders)
    if (isRuleProvider(p) && p.url.empty())
      removeQuietly(rulesDir / (db::DirarProvidersDao::fileName(p.id, p.url) + ".mrs"));

  // Reached only once the store has accepted the rows, so a failed database step leaves the
  // settings alone. The merge reads the settings as they are at this moment, including changes
  // made while the restore was waiting.
  if (restored) state::writeConfig(container_, mergeRestoredConfig(container_.read(state::configProvider), *restored));

  // The sweep removes files no module claims, so it must follow the database step: run between the
  // copy and the new rows, it would judge the freshly copied files by the old modules.
  if (env_.cleanMitmModules) {
    auto cleaning = env_.cleanMitmModules();
    co_await cleaning;
  }
  if (env_.autoUpdateMitmModules) {
    auto updating = env_.autoUpdateMitmModules();
    co_await updating;
  }
}

}  // namespace quorvex
