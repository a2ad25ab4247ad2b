/*
 * Takes the process's file lock by awaiting a resolved path and then trying the lock on it. Held
 * gives true, held by another process gives false, and every other outcome is logged and thrown.
 */
#include "app/single_instance_lock.h"

#include "app/common/app_exception.h"
#include "app/common/app_path.h"
#include "app/common/common_print.h"
#include "app/models/enums.h"

namespace quorvex {

SingleInstanceLock::PathResolver& SingleInstanceLock::resolvePath() {
  static PathResolver resolver = [] { return appPath().lockFilePath(); };
  return resolver;
}

Task<bool> SingleInstanceLock::acquire() {
  // A repeated call keeps the lock already held instead of replacing it.
  if (isHeld()) co_return true;
  std::string reason;
  try {
    auto resolving = resolvePath()();
    const std::string path = co_await resolving;
    lock_.emplace(platform::FileLock::acquire(path));
    if (lock_->isHeld()) co_return true;
    if (lock_->status() == platform::FileLockStatus::heldByOther) {
      commonPrint().log("single instance lock acquire failed " + lock_->error().text(), LogLevel::warning);
      co_return false;
    }
    reason = lock_->error().text();
  } catch (const std::exception& e) {
    // A failing path lookup ends in the same StateError as a failing lock; the throw stands
    // outside the try so this handler does not catch it.
    reason = e.what();
  }
  commonPrint().log("single instance lock acquire failed " + reason, LogLevel::warning);
  throw StateError("The data folder could not be locked: " + reason);
}

SingleInstanceLock& singleInstanceLock() {
  static SingleInstanceLock instance;
  return instance;
}

}  // namespace quorvex
