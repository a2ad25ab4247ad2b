// File operations the app uses instead of raw file calls: atomic replacement
// of a text file, writes that create missing folders, a copy and deletes that
// tolerate missing files, the age-header check and a size-and-date probe.
// The asynchronous ones do their blocking work on a pool thread.
#pragma once

#include "app/common/task.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <chrono>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace quorvex {

// A failed file-system call: the step's message, the path and the system code.
class FileSystemException : public std::runtime_error {
 public:
  FileSystemException(const std::string& message, std::string path, int osError);
  const std::string& path() const { return path_; }
  int osError() const { return osError_; }

 private:
  std::string path_;
  int osError_;
};

inline constexpr int kAtomicRenameAttempts = 10;
inline constexpr Duration kAtomicRenamePause{50};

// The temporary file of an atomic write: the target, ".", the process id and
// ".tmp". Sweeps elsewhere recognise a pending write by this name.
std::string atomicTempPathFor(const std::string& target);

// Removes the temporary files of atomic writes of `target` ("<target>.<pid>.tmp")
// last changed more than `minAge` ago: a write killed midway leaves its own
// behind, and a newer one may still be in flight (in another process too).
// Blocking; returns how many went. Failures to remove are skipped.
int removeStaleAtomicTemps(const std::string& target, std::chrono::seconds minAge);

// What writes of killed processes left in `folder` (not its subfolders):
// atomic-write temporaries "<name>.<pid>.tmp" of any process but this one,
// and files named `prefix`...`suffix` (staged downloads) at least `minAge`
// old. Only for folders no other running process writes to. Answers the
// number removed.
int removeLeftoverTemps(const std::string& folder, std::string_view stagedPrefix, std::string_view stagedSuffix,
                        std::chrono::seconds stagedMinAge);

// Replaces the file's content atomically: a 0600 temporary file beside the
// target, created exclusively, written and synced, then renamed over the
// target (retried while the target is held) and the folder synced. On
// failure the temporary file is removed and the target is untouched.
// Writes of one target are queued one after another.
Task<void> writeAsStringAtomically(std::string path, std::string text);

// Creates the file (and its missing folders) readable by its owner only, or
// makes an existing one so; its content stays. Blocking.
void makeOwnerOnlyFile(const std::string& path);

// Creates the file and its missing folders when needed, then replaces its
// content. Results are the path.
Task<std::string> safeWriteAsString(std::string path, std::string text);
Task<std::string> safeWriteAsBytes(std::string path, std::string bytes);

// The whole file, read on a pool thread; one that cannot be opened fails
// with the system's reason.
Task<QByteArray> readBytes(QString path);

// Copies source over target (creating the target's folders). A missing source
// is created empty and nothing is copied.
Task<void> safeCopy(std::string source, std::string target);

// Deletes the entry when it exists; a folder needs `recursive` unless empty.
Task<void> safeDelete(std::string path, bool recursive = false);
// A folder goes with its content, anything else as a file; nothing there is fine.
Task<void> safeDeletePath(std::string path);

inline constexpr std::string_view kAgeArmorHeader = "-----BEGIN AGE ENCRYPTED FILE-----";

// True when the file starts with the age ASCII-armour header line.
Task<bool> isAgeEncrypted(std::string path);

// Creates the folder and its missing parents synchronously; folders it
// creates get `mode` (as masked by the umask).
void createFoldersSync(const std::string& path, unsigned mode = 0700);


}  // namespace quorvex
