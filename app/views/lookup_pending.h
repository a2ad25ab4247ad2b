// The pending load of a lookup a screen shows (an address, a country): held
// while the lookup is under way, let go when it answers or once `bound` has
// passed, since one that cannot answer (offline) would hold a picture for
// good; the screen then shows its own placeholder. A lookup started after
// an answer is held again.
#pragma once

#include "app/views/route_table.h"

#include <chrono>
#include <memory>

namespace quorvex::views {

class LookupPending {
 public:
  explicit LookupPending(std::chrono::milliseconds bound = std::chrono::milliseconds(1500));
  ~LookupPending();
  LookupPending(const LookupPending&) = delete;
  LookupPending& operator=(const LookupPending&) = delete;
  void setPending(bool pending);
  bool holding() const { return load_ != nullptr; }

 private:
  void release();
  std::chrono::milliseconds bound_;
  std::unique_ptr<PendingLoad> load_;
  int timer_ = 0;
  // The clock the timer runs on: a test may have swapped it since.
  const void* timerClock_ = nullptr;
  // The bound ran out on the current lookup: no hold until it answers.
  bool spent_ = false;
};

}  // namespace quorvex::views
