/*
 * Counts taps while a timer, restarted by each tap short of the limit, keeps the count alive, then
 * calls the stored action.
 */
#include "app/features/tools/developer_mode_detector.h"

namespace quorvex::tools {

DeveloperModeDetector::DeveloperModeDetector(std::function<void()> action) : action_(std::move(action)) {}

// The pending timer callback captures `this`, so it must not outlive the detector.
DeveloperModeDetector::~DeveloperModeDetector() { resetCounter(); }

void DeveloperModeDetector::handleTap() {
  ++count_;
  if (count_ < kTaps) {
    if (timer_) scheduler().cancelTimer(*timer_);
    timer_ = scheduler().startTimer(kWindow, [this] {
      // This timer has already fired; clearing its id first keeps resetCounter() from cancelling
      // it.
      timer_.reset();
      resetCounter();
    });
    return;
  }
  resetCounter();
  // The action may end the owner of this detector: nothing after it.
  if (action_) {
    // The local copy survives the call even if `action_` is destroyed during it.
    auto action = action_;
    action();
  }
}

void DeveloperModeDetector::resetCounter() {
  count_ = 0;
  if (timer_) scheduler().cancelTimer(*timer_);
  timer_.reset();
}

}  // namespace quorvex::tools
