// The hidden switch into developer mode: five taps, each within a second
// of the one before, run the action once; a longer pause starts over.
#pragma once

#include "app/common/scheduler.h"

#include <functional>
#include <optional>

namespace quorvex::tools {

class DeveloperModeDetector {
 public:
  static constexpr int kTaps = 5;
  static constexpr Duration kWindow = std::chrono::seconds(1);

  explicit DeveloperModeDetector(std::function<void()> action);
  ~DeveloperModeDetector();
  DeveloperModeDetector(const DeveloperModeDetector&) = delete;
  DeveloperModeDetector& operator=(const DeveloperModeDetector&) = delete;

  void handleTap();
  int count() const { return count_; }

 private:
  void resetCounter();

  std::function<void()> action_;
  int count_ = 0;
  std::optional<Scheduler::TimerId> timer_;
};

}  // namespace quorvex::tools
