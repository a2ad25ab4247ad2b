// The stored data as a whole: the debounced settings save, the clearing of
// all the app's data (which ends the app), and the sweep of files that no
// stored row claims any more (profile files, per-profile provider folders,
// cached rule sets and scripts).
#pragma once

#include "app/common/task.h"
#include "app/providers/state/cell.h"

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace quorvex {

namespace db {
class Database;
}

// An add saves its file before its row: anything younger is left alone.
inline constexpr std::int64_t kOrphanMinAgeMs = 60'000;

struct OrphanSweepFolders {
  std::string profiles;
  std::string profileProviders;  // one folder per profile
  std::string providerCache;     // rule sets live in its "rules" folder
  std::string scripts;
};

struct OrphanSweepLive {
  std::set<std::int64_t> profileIds;
  std::set<std::string> providerFileNames;
  std::set<std::int64_t> scriptIds;
};

// The orphans in sweep order: profile files, provider folders and files,
// cached rule sets, script files. Links and entries modified within the last
// minute of `nowMs` are never listed.
std::vector<std::string> shakeOrphanFiles(const OrphanSweepLive& live, const OrphanSweepFolders& folders,
                                          std::int64_t nowMs);

// The ids of the per-profile provider folders that name a profile: direct
// entries that are folders (links not followed) named by an integer of at
// least 1. Fails when the folder cannot be listed; none when it is missing.
std::set<std::int64_t> providerFolderProfileIds(const std::string& providersRoot);

// What clearing reaches outside the state; an absent hook is skipped (the
// providers root defaults to the app's).
struct StoreEnvironment {
  // The core forgets what it keeps for a profile.
  std::function<Task<void>(std::int64_t profileId)> clearEffect;
  // Empties the preferences, closes and deletes the database and the profiles folder.
  std::function<Task<void>()> clearAppData;
  // Quits the app; the flag says whether the settings are saved first.
  std::function<Task<void>(bool save)> exitApp;
  // Writes the current settings record.
  std::function<Task<void>()> saveConfig;
  std::function<Task<std::string>()> providersRoot;
};

class StoreAction {
 public:
  StoreAction(state::Container& container, db::Database& database, StoreEnvironment environment = {});
  ~StoreAction();
  StoreAction(const StoreAction&) = delete;
  StoreAction& operator=(const StoreAction&) = delete;
  TaskScope& taskScope() { return tasks_; }

  // Deletes what the scan finds; answers the deleted paths.
  Task<std::vector<std::string>> shakingStore();

  // Saves the settings once no newer call came within the debounce delay.
  void savePreferencesDebounce();
  // Tells the core to forget every profile, deletes the app's data and
  // quits without saving the settings.
  Task<void> handleClear();

 private:
  state::Container& container_;
  db::Database& database_;
  StoreEnvironment env_;
  TaskScope tasks_;
};

}  // namespace quorvex
