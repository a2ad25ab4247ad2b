/*
 * Shapes the settings on their way into and out of an archive, copies staged files into the data
 * folder so that the copy can be undone, and admits one backup or restore at a time. The copy and
 * its undo share a list of touched entries: copy() fills it, and putBack() walks it and empties
 * it.
 */
#include "app/providers/actions/backup_flow.h"

#include "app/models/config.h"
#include "app/net/backup_archive.h"

#include <filesystem>

namespace quorvex {

namespace fs = std::filesystem;

Json backupSettingsMap(const Config& config, std::int64_t version) {
  Json map = config.toJson();
  // Erasing by key throws on a JSON value that is not an object, so an entry that is absent or
  // null is stepped over.
  if (auto dav = map.find("davProps"); dav != map.end() && dav->is_object()) dav->erase("password");
  // The controller's secret opens the running core to whoever holds it; a
  // restore makes a new one where the controller is open.
  if (auto patch = map.find("patchDirarConfig"); patch != map.end() && patch->is_object()) patch->erase("secret");
  map["version"] = version;
  return map;
}

Config mergeRestoredConfig(const Config& present, const Config& restored) {
  Config merged = restored;
  if (!hasPackages(restored.vpnProps.accessControlProps))
    merged.vpnProps.accessControlProps = present.vpnProps.accessControlProps;
  if (!restored.davProps) {
    merged.davProps = present.davProps;
  } else if (present.davProps && restored.davProps->password.empty() && restored.davProps->uri == present.davProps->uri &&
             restored.davProps->user == present.davProps->user) {
    // Address and user must both match: otherwise the present password would end up with an
    // account that came in with the backup.
    merged.davProps->password = present.davProps->password;
  }
  return merged;
}

StagedFileCopy::StagedFileCopy(std::string stagingDir, std::string homeDir)
    : staging_(std::move(stagingDir)), home_(std::move(homeDir)) {}

void StagedFileCopy::copy(const std::vector<std::string>& entries) {
  try {
    for (const std::string& entry : entries) {
      // Entry names come from the archive's rows: one that leaves either
      // folder is skipped like a missing file.
      const auto sourcePath = stagedEntryPath(staging_, entry);
      const auto targetPath = stagedEntryPath(home_, entry);
      // "replaced/" inside the staging folder is where the overwritten originals are kept, so an
      // entry of that name could pass one of them off as a restored file.
      if (!sourcePath || !targetPath || entry.rfind("replaced/", 0) == 0) continue;
      const fs::path source(*sourcePath);
      if (!fs::is_regular_file(source)) continue;
      const fs::path target(*targetPath);
      const bool existed = fs::exists(target);
      if (existed) {
        const fs::path kept = fs::path(staging_) / "replaced" / entry;
        fs::create_directories(kept.parent_path());
        fs::copy_file(target, kept, fs::copy_options::overwrite_existing);
      }
      // Noted after the original is kept and before the target is written. A copy that breaks off
      // halfway is thus undone too, and putBack() finds the kept file. Removing a new target that
      // was not created yet is no error.
      touched_.emplace_back(entry, existed);
      fs::create_directories(target.parent_path());
      fs::copy_file(source, target, fs::copy_options::overwrite_existing);
    }
  } catch (...) {
    putBack();
    throw;
  }
}

void StagedFileCopy::putBack() {
  for (const auto& [entry, existed] : touched_) {
    const fs::path target = fs::path(home_) / entry;
    if (existed) {
      fs::copy_file(fs::path(staging_) / "replaced" / entry, target, fs::copy_options::overwrite_existing);
    } else {
      fs::remove(target);
    }
  }
  // Cleared only after the whole loop went through. After a failure the list is still complete and
  // the call can be repeated; after a success another call does nothing.
  touched_.clear();
}

BackupGate::Pass::Pass(BackupGate& gate) : gate_(gate) {
  // Throwing from the constructor means the destructor does not run for the refused pass, so the
  // flag of the run in progress stays set.
  if (gate_.busy_) throw BackupBusy();
  gate_.busy_ = true;
}

BackupGate::Pass::~Pass() { gate_.busy_ = false; }

}  // namespace quorvex
