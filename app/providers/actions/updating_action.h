// UpdatingAction: drops the updating marks of core work that nobody ended.
// A core report that never came (a lost event) would otherwise leave an
// item showing as updating for the rest of the run.
#pragma once

#include "app/common/scheduler.h"
#include "app/common/task.h"
#include "app/common/timing.h"
#include "app/providers/state/busy_keys.h"
#include "app/providers/state/cell.h"

#include <map>
#include <optional>
#include <string>

namespace quorvex {

inline constexpr Duration kUpdatingSweepPeriod = std::chrono::seconds(30);
inline constexpr Duration kUpdatingStaleAge = std::chrono::seconds(180);

class UpdatingAction {
 public:
  explicit UpdatingAction(state::Container& container);
  ~UpdatingAction();
  UpdatingAction(const UpdatingAction&) = delete;
  UpdatingAction& operator=(const UpdatingAction&) = delete;
  TaskScope& taskScope() { return tasks_; }

  bool sweeping() const { return timer_.has_value(); }

 private:
  void follow(const state::KeySet& keys);
  void sweep();
  void cancelSweep();
  void arm();

  state::Container& container_;
  std::map<std::string, Duration> ages_;
  std::optional<Scheduler::TimerId> timer_;
  state::Subscription marks_;
  TaskScope tasks_;  // last
};

}  // namespace quorvex
