// Claims the data folder for this process: an exclusive lock on
// "Quorvex.lock", held until the process ends. Only "held by another
// process" means a second instance; any other failure is a start-up error.
#pragma once

#include "app/common/task.h"
#include "platform/file_lock.h"

#include <functional>
#include <optional>
#include <string>

namespace quorvex {

class SingleInstanceLock {
 public:
  using PathResolver = std::function<Task<std::string>()>;
  // AppPath's lock file unless replaced.
  static PathResolver& resolvePath();

  // True when taken, false when another process holds it. Any other failure
  // throws StateError with the reason.
  Task<bool> acquire();
  bool isHeld() const { return lock_ && lock_->isHeld(); }

 private:
  std::optional<platform::FileLock> lock_;
};

SingleInstanceLock& singleInstanceLock();

}  // namespace quorvex
