// What the lifecycle holds of a started core: the launcher that starts one
// for a session and the lease through which it is stopped later.
#pragma once

#include "app/common/task.h"

#include <cstdint>
#include <memory>
#include <string>

namespace quorvex {

enum class CoreProcessOwner { direct, helper };
// "CoreProcessOwner.direct", ...
std::string toString(CoreProcessOwner owner);

struct CoreProcessStopResult {
  bool stopped = false;        // the signal was delivered, or the helper stopped it
  bool exitConfirmed = false;  // the process is known to be gone
  bool operator==(const CoreProcessStopResult&) const = default;
};

class CoreProcessLease {
 public:
  virtual ~CoreProcessLease() = default;
  virtual const std::string& sessionId() const = 0;
  virtual std::int64_t pid() const = 0;
  virtual CoreProcessOwner owner() const = 0;
  virtual Task<CoreProcessStopResult> stop(Duration timeout) = 0;
};

class CoreProcessLauncher {
 public:
  virtual ~CoreProcessLauncher() = default;
  virtual Task<std::shared_ptr<CoreProcessLease>> start(std::string pipeName, std::string sessionId) = 0;
};

}  // namespace quorvex
