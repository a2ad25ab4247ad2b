// An exclusive lock on a whole file between processes, held until the object
// goes (POSIX: flock on a close-on-exec descriptor, so started children never
// inherit it; Windows: LockFileEx). "Held by another process" is kept apart
// from every other failure, which callers must not treat as a second instance.
#pragma once

#include "platform/system_error.h"

#include <cstdint>
#include <filesystem>

namespace quorvex::platform {

enum class FileLockStatus { acquired, heldByOther, failed };

class FileLock {
 public:
  FileLock() = default;
  FileLock(FileLock&& other) noexcept;
  FileLock& operator=(FileLock&& other) noexcept;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  ~FileLock();

  // Creates the file when missing, locks it without waiting, then empties it.
  static FileLock acquire(const std::filesystem::path& path);

  FileLockStatus status() const { return status_; }
  bool isHeld() const { return status_ == FileLockStatus::acquired; }
  // The failure for heldByOther and failed.
  const SystemError& error() const { return error_; }

 private:
  void release();

  FileLockStatus status_ = FileLockStatus::failed;
  SystemError error_;
  std::intptr_t handle_ = -1;
};

}  // namespace quorvex::platform
