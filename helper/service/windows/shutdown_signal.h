// The service's stop request: set by the control handler, watched by the
// HTTP service. A boolean with a change count under one lock.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace quorvex::helper {

class ShutdownSignal {
 public:
  void set() {
    {
      std::lock_guard lock(mutex_);
      if (value_) return;
      value_ = true;
      ++changes_;
    }
    changed_.notify_all();
  }
  bool isSet() const {
    std::lock_guard lock(mutex_);
    return value_;
  }
  void wait() const {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return value_; });
  }
  bool waitFor(std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return value_; });
  }
  std::uint64_t changes() const {
    std::lock_guard lock(mutex_);
    return changes_;
  }

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  bool value_ = false;
  std::uint64_t changes_ = 0;
};

}  // namespace quorvex::helper
