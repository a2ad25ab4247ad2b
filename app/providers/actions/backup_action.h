// Making and restoring the app's backups: the private work folder, the
// database snapshot, the archive handed to a callback, and the restore with
// its staged copy (put back when the store refuses the rows), the provider
// cache clean-up and the settings merge.
#pragma once

#include "app/common/task.h"
#include "app/models/enums.h"
#include "app/providers/actions/backup_flow.h"
#include "app/providers/state/cell.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace quorvex {

namespace db {
class Database;
struct RestoreLists;
}  // namespace db

// What the action reaches outside the state and the store; an absent hook
// falls back to the app's own service (a MITM hook is skipped).
struct BackupEnvironment {
  std::function<Task<std::string>()> homeDir;
  // The system's temporary folder; the work folder goes inside it.
  std::function<Task<std::string>()> tempDir;
  // The stored data version (0 when none is stored).
  std::function<Task<std::int64_t>()> dataVersion;
  // Sweeps the module and resource folders of files no module claims.
  std::function<Task<void>()> cleanMitmModules;
  std::function<Task<void>()> autoUpdateMitmModules;
};

// The data files a restore copies into place for the rows it restores.
std::vector<std::string> restoreEntries(const db::RestoreLists& lists);

class BackupAction {
 public:
  BackupAction(state::Container& container, db::Database& database, BackupEnvironment environment = {});
  ~BackupAction();
  BackupAction(const BackupAction&) = delete;
  BackupAction& operator=(const BackupAction&) = delete;
  TaskScope& taskScope() { return tasks_; }

  using Deliver = std::function<Task<bool>(std::string archivePath)>;
  using Fetch = std::function<Task<std::optional<std::string>>(std::string downloadPath)>;

  // Writes the archive and hands its path to `deliver`; its answer is the result.
  Task<bool> backup(Deliver deliver);
  // False when `fetch` gave no archive (nothing changed). An unusable
  // archive fails with a MessageException holding the text to show.
  Task<bool> restore(RestoreOption option, Fetch fetch);

 private:
  Task<std::string> homeDir();
  Task<std::string> makeWorkDir();
  Task<bool> createArchive(std::string work, Deliver deliver);
  Task<bool> restoreIn(std::string work, RestoreOption option, Fetch fetch);
  Task<void> applyRestore(Json configMap, bool hasConfigMap, const db::RestoreLists& lists, RestoreOption option,
                          std::string staging);

  state::Container& container_;
  db::Database& database_;
  BackupEnvironment env_;
  BackupGate gate_;
  TaskScope tasks_;
};

}  // namespace quorvex
