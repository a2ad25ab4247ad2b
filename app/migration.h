// Brings what an earlier release left in the preferences store (and the
// legacy data files) to the current layout before the state is built.
// Two counters: the data version (1) governs the one-time conversion of the
// legacy layout into settings and database rows; the upgrade version (4)
// the small fix-ups of stored settings, each applied once.
#pragma once

#include "app/common/preferences.h"
#include "app/common/task.h"
#include "app/database/database.h"
#include "app/models/config.h"

#include <functional>
#include <optional>

namespace quorvex {

inline constexpr std::int64_t kDataVersion = 1;
inline constexpr std::int64_t kUpgradeVersion = 4;

// What a data conversion carries into the store.
struct MigrationData {
  std::optional<Json> configMap;
  db::RestoreLists lists;
};

// Every access of the migration to stored data.
class MigrationStore {
 public:
  virtual ~MigrationStore() = default;
  virtual Task<std::optional<Json>> getConfigMap() = 0;
  virtual Task<std::optional<Json>> getDirarConfigMap() = 0;
  virtual Task<std::int64_t> getVersion() = 0;
  virtual Task<void> setVersion() = 0;
  virtual Task<std::int64_t> getUpgradeVersion() = 0;
  virtual Task<void> setUpgradeVersion() = 0;
  virtual Task<bool> saveConfig(const Config& config) = 0;
  virtual Task<void> clearDirarConfig() = 0;
  virtual Task<bool> isAvailable() = 0;
  virtual Task<void> restore(db::RestoreLists lists) = 0;
};

// The preferences store and the database.
class AppMigrationStore final : public MigrationStore {
 public:
  AppMigrationStore(Preferences& preferences, std::function<db::Database&()> database)
      : preferences_(preferences), database_(std::move(database)) {}
  Task<std::optional<Json>> getConfigMap() override { return preferences_.getConfigMap(); }
  Task<std::optional<Json>> getDirarConfigMap() override { return preferences_.getDirarConfigMap(); }
  Task<std::int64_t> getVersion() override { return preferences_.getVersion(); }
  Task<void> setVersion() override { return preferences_.setVersion(); }
  Task<std::int64_t> getUpgradeVersion() override { return preferences_.getUpgradeVersion(); }
  Task<void> setUpgradeVersion() override { return preferences_.setUpgradeVersion(); }
  Task<bool> saveConfig(const Config& config) override { return preferences_.saveConfig(config); }
  Task<void> clearDirarConfig() override { return preferences_.clearDirarConfig(); }
  Task<bool> isAvailable() override { return preferences_.isInit(); }
  Task<void> restore(db::RestoreLists lists) override;

 private:
  Preferences& preferences_;
  std::function<db::Database&()> database_;
};

// Converts a version-0 settings map (with the legacy files of the data
// folder) into the current settings map and rows.
using LegacyConversion = std::function<Task<MigrationData>(Json map)>;
// The settings map as it is, no rows: the converter of the legacy files is
// not part of this build, and the lenient settings decode reads the rest.
LegacyConversion settingsOnlyLegacyConversion();

class Migration {
 public:
  Migration(MigrationStore& store, LegacyConversion oldToNowTask = settingsOnlyLegacyConversion())
      : store_(store), oldToNowTask_(std::move(oldToNowTask)) {}

  Task<Config> run();
  Task<Config> migrate(std::optional<Json> map);
  Task<Config> upgrade(Config config, bool hadStoredSettings);

 private:
  MigrationStore& store_;
  LegacyConversion oldToNowTask_;
};

bool isV0(const std::optional<Json>& map);
// The WebDAV password exactly as stored (under "davProps", else "dav").
std::optional<std::string> storedDavPassword(const std::optional<Json>& map);

// The four fix-ups of stored theme settings, by step number 1..4.
Config applyUpgradeStep(int step, const Config& config);

}  // namespace quorvex
