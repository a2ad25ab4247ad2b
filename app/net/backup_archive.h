// The backup archive: one ZIP with "config.json", "database.sqlite" and the
// data files the store points to. Reading guards against hostile archives:
// entry names may not leave the staging folder, only regular files the
// restore uses are written, the entry count, unpacked bytes and packing
// ratio are capped, and a database that is not this app's store is an
// invalid backup.
#pragma once

#include "app/common/task.h"
#include "app/database/database.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace quorvex {

// tooLarge: an entry unpacks past the limits (a zip bomb).
enum class BackupFailure { invalid, newerVersion, tooLarge };

class BackupException : public std::runtime_error {
 public:
  explicit BackupException(BackupFailure failure);
  BackupFailure failure() const { return failure_; }

 private:
  BackupFailure failure_;
};

inline constexpr int kBackupFormatVersion = 1;
inline constexpr int kDatabaseSchemaVersion = 23;

// What the entry list needs of the store's rows.
struct BackupProvider {
  std::string fileName;
  std::string url;
};
struct BackupMitmModule {
  std::string fileName;
  std::optional<std::string> url;
  std::vector<std::pair<std::string, std::string>> resources;  // URL or name -> stored file name
};

namespace BackupEntries {
std::string profile(std::int64_t id);
std::string script(std::int64_t id);
std::string provider(const BackupProvider& provider);
std::string mitmModule(const BackupMitmModule& module);
std::string mitmResource(const std::string& name);
bool isResourceName(const std::string& name);
std::string resolve(const std::string& root, const std::string& entryName);
std::vector<std::string> of(const std::vector<BackupMitmModule>& modules, const std::vector<std::int64_t>& profileIds,
                            const std::vector<BackupProvider>& providers, const std::vector<std::int64_t>& scriptIds);
// The data files that the rows of a restore name.
std::vector<std::string> of(const db::RestoreLists& lists);
}  // namespace BackupEntries

// A restore unpacks only "config.json", "database.sqlite" and the files its
// rows name, and refuses (invalid) an archive that would unpack past these.
struct BackupLimits {
  std::size_t maxEntries = 100000;
  std::uint64_t maxTotalBytes = 1ull << 30;
  // An entry may unpack to this many times its packed size, or to the floor.
  std::uint64_t maxRatio = 200;
  std::uint64_t ratioFloorBytes = 1ull << 20;
};

void writeBackupArchive(const std::string& archivePath, const nlohmann::json& configMap,
                        const std::string& databaseSnapshotPath, const std::vector<std::string>& entries,
                        const std::string& homeDirPath);

// What the archive held, staged. The rows come from the staged snapshot,
// opened as an untrusted file on its own connection (never the live store)
// and brought up to the current schema; they are the rows the store's
// restore takes. A legacy archive (version 0) carries only its map, which
// the caller migrates.
struct BackupContents {
  nlohmann::json configMap;
  int version = 0;  // 0: a legacy preferences map
  std::optional<std::string> databasePath;
  std::optional<int> schemaVersion;  // as stored, before any upgrade
  db::RestoreLists lists;
};

// The staged path of an entry inside the staging folder, or none when unsafe.
std::optional<std::string> stagedEntryPath(const std::string& stagingDir, const std::string& entryName);

BackupContents readBackupArchive(const std::string& archivePath, const std::string& stagingDirPath,
                                 const BackupLimits& limits = {});

struct BackupTaskArgs {
  std::string archivePath;
  nlohmann::json configMap;
  std::string databaseSnapshotPath;
  std::vector<std::string> entries;
  std::string homeDirPath;
};
Task<void> backupTask(BackupTaskArgs args);
Task<BackupContents> restoreTask(std::string archivePath, std::string stagingDirPath);

}  // namespace quorvex
