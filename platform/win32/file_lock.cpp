#include "platform/file_lock.h"

#include "win_text.h"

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
  if (handle_ != -1) CloseHandle(win::toHandle(handle_));
  handle_ = -1;
}

FileLock FileLock::acquire(const std::filesystem::path& path) {
  FileLock lock;
  // Default security attributes: the handle is not inherited by started processes.
  HANDLE file = CreateFileW(path.wstring().c_str(), GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    lock.error_ = lastSystemError();
    return lock;
  }
  lock.handle_ = win::fromHandle(file);
  OVERLAPPED whole{};
  if (!LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &whole)) {
    const DWORD code = GetLastError();
    lock.error_ = systemError(code);
    lock.status_ = code == ERROR_LOCK_VIOLATION ? FileLockStatus::heldByOther : FileLockStatus::failed;
    lock.release();
    return lock;
  }
  LARGE_INTEGER zero{};
  if (!SetFilePointerEx(file, zero, nullptr, FILE_BEGIN) || !SetEndOfFile(file)) {
    lock.error_ = lastSystemError();
    lock.release();
    return lock;
  }
  lock.status_ = FileLockStatus::acquired;
  return lock;
}

}  // namespace quorvex::platform
