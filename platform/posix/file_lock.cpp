#include "platform/file_lock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace quorvex::platform {

FileLock::FileLock(FileLock&& other) noexcept
    : status_(other.status_), error_(std::move(other.error_)), handle_(other.handle_) {
  other.handle_ = -1;
  other.status_ = FileLockStatus::failed;
}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
  if (this != &other) {
    release();
    status_ = other.status_;
    error_ = std::move(other.error_);
    handle_ = other.handle_;
    other.handle_ = -1;
    other.status_ = FileLockStatus::failed;
  }
  return *this;
}

FileLock::~FileLock() { release(); }

void FileLock::release() {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
  handle_ = -1;
}

FileLock FileLock::acquire(const std::filesystem::path& path) {
  FileLock lock;
  // Close-on-exec: a started core must not inherit (and so keep) the lock.
  const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
  if (fd < 0) {
    lock.error_ = lastSystemError();
    return lock;
  }
  lock.handle_ = fd;
  // flock, not fcntl locks: those vanish when any descriptor of the file closes.
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    lock.error_ = lastSystemError();
    lock.status_ = (errno == EWOULDBLOCK) ? FileLockStatus::heldByOther : FileLockStatus::failed;
    lock.release();
    return lock;
  }
  // Emptied only once ours, so a running owner's file is never touched.
  if (::ftruncate(fd, 0) != 0) {
    lock.error_ = lastSystemError();
    lock.release();
    return lock;
  }
  lock.status_ = FileLockStatus::acquired;
  return lock;
}

}  // namespace quorvex::platform
