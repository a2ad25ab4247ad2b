// The stored data as a whole: the sweep of files that no stored row claims
// any more (profile files, per-profile provider folders, cached rule sets and
// scripts).
#pragma once

#include "app/common/task.h"
#include "app/providers/cell.h"

#include <cstdint>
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

class StoreAction {
 public:
  StoreAction(state::Container& container, db::Database& database);
  ~StoreAction();
  StoreAction(const StoreAction&) = delete;
  StoreAction& operator=(const StoreAction&) = delete;
  TaskScope& taskScope() { return tasks_; }

  // Deletes what the scan finds; answers the deleted paths.
  Task<std::vector<std::string>> shakingStore();

 private:
  state::Container& container_;
  db::Database& database_;
  TaskScope tasks_;
};

}  // namespace quorvex
