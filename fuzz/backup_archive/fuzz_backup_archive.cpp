// The backup archive reader, into a staging folder of a fresh scratch
// folder: whatever the archive holds, nothing is written outside the staging
// folder and only plain files and folders are staged.
#include "app/net/backup_archive.h"
#include "fuzz/fuzz_check.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace quorvex;
namespace fs = std::filesystem;

namespace {

// <scratch>/outer/inner/{backup.zip, staging}: an escape to either parent shows.
struct Scratch {
  fs::path root;
  fs::path outer;
  fs::path inner;
  Scratch() {
    // The replay in the test run gives a folder of its own.
    const char* own = std::getenv("QV_FUZZ_SCRATCH");
    const fs::path base = own && *own ? fs::path(own)
                          : fs::exists("/dev/shm") ? fs::path("/dev/shm")
                                                   : fs::temp_directory_path();
    root = base / ("qv-fuzz-backup-" + std::to_string(::getpid()));
    outer = root / "outer";
    inner = outer / "inner";
  }
};

void checkOnly(const fs::path& dir, const std::vector<std::string>& names) {
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    fuzz::check(std::find(names.begin(), names.end(), name) != names.end(), "written outside the staging folder: " +
                                                                                 entry.path().string());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const Scratch scratch;
  fs::remove_all(scratch.root);
  fs::create_directories(scratch.inner);
  const fs::path archive = scratch.inner / "backup.zip";
  const fs::path staging = scratch.inner / "staging";
  {
    std::ofstream out(archive, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  try {
    (void)readBackupArchive(archive.string(), staging.string(), BackupLimits{1000, 16 * 1024 * 1024});
  } catch (const std::exception&) {
    // Refused (BackupException) or the staged store did not open: both leave nothing but the staging folder.
  }
  checkOnly(scratch.root, {"outer"});
  checkOnly(scratch.outer, {"inner"});
  checkOnly(scratch.inner, {"backup.zip", "staging"});
  if (fs::exists(staging)) {
    for (const auto& entry : fs::recursive_directory_iterator(staging)) {
      const auto status = entry.symlink_status();
      fuzz::check(fs::is_regular_file(status) || fs::is_directory(status),
                  "staged entry is neither a file nor a folder: " + entry.path().string());
    }
  }
  fs::remove_all(scratch.root);
  return 0;
}
