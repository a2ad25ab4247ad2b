/*
 * Runs the settings migration over preferences held in memory and checks both the configuration it
 * returns and what it stored. Each start() builds a new Preferences, store and Migration over the
 * same map, so one start learns of an earlier one through that map and the database. Settings live
 * under keys prefixed "quorvex.": the data version, the last upgrade step done, and the
 * configuration as JSON text. Tests prepare those keys, may make the saving of a key fail, and
 * then start once or several times to see which work is repeated.
 */
#include "app/migration.h"

#include "app/common/task_wait.h"
#include "app/database/database.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <set>

namespace quorvex {
namespace {

// Preferences kept in memory; writes of chosen keys can be made to fail.
class MemoryStorage : public PreferencesStorage {
 public:
  // Like the other methods here, answers with a task that is already finished, so a run never
  // waits on real storage.
  Task<Json> getAll() override { return Task<Json>::fromValue(map); }
  Task<bool> setValue(std::string key, Json value) override {
    // A refused write reports false and leaves the old value in the map, so a test can see what a
    // failed save left behind.
    if (failing.count(key)) return Task<bool>::fromValue(false);
    map[key] = std::move(value);
    return Task<bool>::fromValue(true);
  }
  Task<bool> remove(std::string key) override {
    map.erase(key);
    return Task<bool>::fromValue(true);
  }
  Task<bool> clear() override {
    map = Json::object();
    return Task<bool>::fromValue(true);
  }
  Json map = Json::object();
  // Full keys, prefix included, such as "quorvex.config"; a key without the prefix would match
  // nothing.
  std::set<std::string> failing;
};

struct MigrationRun : ::testing::Test {
  void SetUp() override { ASSERT_TRUE(dir.isValid()); }

  // One start: a fresh front end over the same stored map, as a new process has.
  Config start(LegacyConversion conversion = settingsOnlyLegacyConversion()) {
    Preferences prefs(storage);
    // The database is passed as a function, so its file is created when a start first asks for it
    // and not before.
    AppMigrationStore store(prefs, [this]() -> db::Database& { return database(); });
    Migration migration(store, std::move(conversion));
    // Waiting here keeps the three locals alive until the task that uses them has finished.
    return waitFor(migration.run());
  }
  // Hands the exception back instead of failing the test, so that the caller can check its type
  // and text. Null means the start succeeded.
  std::exception_ptr startFailure(LegacyConversion conversion = settingsOnlyLegacyConversion()) {
    try {
      start(std::move(conversion));
    } catch (...) {
      return std::current_exception();
    }
    return nullptr;
  }
  // Opened on first use and then shared by the starts of one test, so rows stored by one start are
  // there for the next.
  db::Database& database() {
    if (!db) db = std::make_unique<db::Database>(dir.filePath("database.sqlite").toStdString());
    return *db;
  }
  // Inserts a null entry when the key is missing, so even a read through this can change the map.
  // Use has() to ask whether a key exists.
  Json& stored(const std::string& key) { return storage->map["quorvex." + key]; }
  bool has(const std::string& key) const { return storage->map.contains("quorvex." + key); }
  // The configuration is a string holding JSON, hence the parse of its own.
  Json storedConfig() { return Json::parse(stored("config").get<std::string>()); }

  QTemporaryDir dir;
  std::shared_ptr<MemoryStorage> storage = std::make_shared<MemoryStorage>();
  // Declared after dir, so the database is closed before its folder is removed.
  std::unique_ptr<db::Database> db;
};

TEST_F(MigrationRun, FirstStartSavesDefaultsWithoutFixUps) {
  const Config config = start();
  EXPECT_EQ(config, Config::realFromJson(Json()));
  // A new store is marked as fully upgraded at once: step 4 is recorded without the steps having
  // altered the defaults.
  EXPECT_EQ(stored("version"), 1);
  EXPECT_EQ(stored("upgradeVersion"), 4);
  EXPECT_TRUE(has("config"));
}

TEST_F(MigrationRun, UpgradeStepsRunOnceFromTheStoredStep) {
  Config base = Config::realFromJson(Json());
  base.themeProps.liquidGlass = LiquidGlassMode::standard;
  base.themeProps.sidebarBlur = true;
  base.themeProps.primaryColor = 0xFFFF9500;
  base.themeProps.primaryColors = {0xFFFF3B30, 0xFF000001, 0xFFFF383C};
  struct Case {
    int from;
    LiquidGlassMode glass;
    std::optional<Int> primary;
    IntList palette;
  };
  const IntList resetPalette{0xFF007AFF, 0xFFCB30E0, 0xFFFF2D55, 0xFFFF383C,
                             0xFFFF8D28, 0xFFFFCC00, 0xFF34C759, 0xFF8E8E93};
  // From step 0 the glass mode and the colours are reset. From 2 the primary 0xFFFF9500 becomes
  // 0xFFFF8D28, and 0xFFFF3B30 in the palette becomes 0xFFFF383C; that colour is already there, so
  // three entries shrink to two, and the custom 0xFF000001 stays. From 3 the colours are left
  // alone and the sidebar blur is cleared, as it is in the other two cases.
  const Case cases[] = {
      {0, LiquidGlassMode::ultra, 0xFF007AFF, resetPalette},
      {2, LiquidGlassMode::standard, 0xFFFF8D28, {0xFFFF383C, 0xFF000001}},
      {3, LiquidGlassMode::standard, 0xFFFF9500, {0xFFFF3B30, 0xFF000001, 0xFFFF383C}},
  };
  for (const auto& c : cases) {
    // Drops what the case before stored, its finished upgrade step above all.
    storage->map = Json::object();
    stored("version") = 1;
    stored("upgradeVersion") = c.from;
    stored("config") = base.toJson().dump();
    const Config out = start();
    EXPECT_EQ(out.themeProps.liquidGlass, c.glass) << c.from;
    EXPECT_EQ(out.themeProps.primaryColor, c.primary) << c.from;
    EXPECT_EQ(out.themeProps.primaryColors, c.palette) << c.from;
    EXPECT_FALSE(out.themeProps.sidebarBlur) << c.from;
    EXPECT_EQ(stored("upgradeVersion"), 4);
    // What was saved must decode to what the caller was given.
    EXPECT_EQ(Config::realFromJson(storedConfig()), out);
    // A second start changes nothing.
    EXPECT_EQ(start(), out);
  }
}

TEST_F(MigrationRun, FailedFixUpSaveRetriesNextStart) {
  Config base = Config::realFromJson(Json());
  base.themeProps.sidebarBlur = true;
  stored("version") = 1;
  stored("upgradeVersion") = 3;
  stored("config") = base.toJson().dump();
  // Saving the step number would still succeed. It must not be saved, or the next start would take
  // the blur fix-up as done.
  storage->failing = {"quorvex.config"};
  // With the save refused, the start still succeeds and returns the settings as they were stored.
  EXPECT_TRUE(start().themeProps.sidebarBlur);
  EXPECT_EQ(stored("upgradeVersion"), 3);
  storage->failing.clear();
  EXPECT_FALSE(start().themeProps.sidebarBlur);
  EXPECT_EQ(stored("upgradeVersion"), 4);
}

TEST_F(MigrationRun, NewerDataVersionRefusesAndWritesNothing) {
  stored("version") = 2;
  stored("config") = "{}";
  // Copied after the two stored() calls, which add keys themselves. Comparing whole maps catches
  // an added key as well as a changed one.
  const Json before = storage->map;
  auto failure = startFailure();
  ASSERT_TRUE(failure);
  try {
    std::rethrow_exception(failure);
  } catch (const StateError& e) {
    EXPECT_STREQ(e.what(), "Local data version 2 is newer than 1.");
  }
  EXPECT_EQ(storage->map, before);
}

TEST_F(MigrationRun, LegacyMapConvertsOnceAndAFailedSaveLeavesItConvertible) {
  Json legacy = {{"proxiesStyle", {{"type", "list"}}}, {"appSetting", {{"autoLaunch", true}}}};
  stored("config") = legacy.dump();
  // A second record of the old layout. It reaches the conversion inside the map, as
  // patchDirarConfig.
  stored("dirar_config") = Json{{"mixed-port", 7899}}.dump();
  int conversions = 0;
  // A coroutine lambda reads its captures from the closure, so the closure has to outlive the
  // task. The counter is captured by reference, so copies of the lambda passed to different starts
  // add to the same number.
  auto conversion = [&](Json map) -> Task<MigrationData> {
    ++conversions;
    EXPECT_EQ(map["patchDirarConfig"]["mixed-port"], 7899);
    MigrationData data;
    data.configMap = map;
    db::RawProfile p;
    // The same id each time, so restoring the profile twice must end in one row.
    p.id = 41;
    p.type = "file";
    p.label = "Home";
    p.extendType = "standard";
    data.lists.profiles.push_back(p);
    co_return data;
  };

  storage->failing = {"quorvex.config"};
  EXPECT_NE(startFailure(conversion), nullptr);  // "Failed to save migrated preferences"
  EXPECT_EQ(conversions, 1);
  // The old record still there and no version written: together these let the next start convert
  // again.
  EXPECT_TRUE(has("dirar_config"));
  EXPECT_FALSE(has("version"));

  storage->failing.clear();
  const Config config = start(conversion);
  EXPECT_EQ(conversions, 2);
  EXPECT_EQ(config.patchDirarConfig.mixedPort, 7899);
  EXPECT_FALSE(has("dirar_config"));
  EXPECT_EQ(stored("version"), 1);
  // Converted twice (the failed start restored too), stored once.
  start(conversion);
  EXPECT_EQ(conversions, 2);
  EXPECT_EQ(waitFor(database().profilesDao().queryRows().get()).size(), 1u);
}

}  // namespace
}  // namespace quorvex
