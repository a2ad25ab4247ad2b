// The parts of backing up and restoring that surround the archive: the
// settings map that goes into it, the merge of restored settings with the
// present ones, the staged copy of data files with its put-back, and the
// gate that keeps a backup and a restore from running at once.
#pragma once

#include "app/models/json.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace quorvex {

struct Config;

// The settings as the archive stores them, "version" added. The WebDAV
// password stays out: it is sealed for this machine and would not read on
// another one anyway. So does the external controller's secret.
Json backupSettingsMap(const Config& config, std::int64_t version);

// The present settings with the restored ones laid over them: the present
// access control stays unless the restored one lists packages, the present
// WebDAV settings stay when the backup has none, and a restored WebDAV entry
// without a password for the same account keeps the present password.
Config mergeRestoredConfig(const Config& present, const Config& restored);

// Copies each staged entry over the data folder, keeping what it overwrites
// under "<staging>/replaced". A failure puts everything back at once and is
// rethrown; putBack() does the same later (the database step failed).
class StagedFileCopy {
 public:
  StagedFileCopy(std::string stagingDir, std::string homeDir);
  void copy(const std::vector<std::string>& entries);
  // Overwritten files get their old content, new ones go. A failure stops it.
  void putBack();
  const std::vector<std::pair<std::string, bool>>& touched() const { return touched_; }

 private:
  std::string staging_;
  std::string home_;
  std::vector<std::pair<std::string, bool>> touched_;  // entry, existed before
};

// One backup or restore at a time on the data folder.
class BackupBusy : public std::runtime_error {
 public:
  BackupBusy() : std::runtime_error("A backup or restore is already running") {}
};

class BackupGate {
 public:
  class Pass {
   public:
    explicit Pass(BackupGate& gate);
    ~Pass();
    Pass(const Pass&) = delete;
    Pass& operator=(const Pass&) = delete;

   private:
    BackupGate& gate_;
  };
  bool busy() const { return busy_; }

 private:
  bool busy_ = false;
};

}  // namespace quorvex
