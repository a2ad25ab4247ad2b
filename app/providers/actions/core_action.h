// CoreAction: the core process as a whole around its lifecycle: the
// connection status shown to the user, the start at start-up, restarts
// (concurrent requests share one worker, which restarts the core once and
// re-applies once per wave of requests), the initialisation of a fresh
// core, and the network-change report.
#pragma once

#include "app/core/desktop/desktop_core_lifecycle.h"
#include "app/providers/actions/action_context.h"
#include "app/providers/actions/setup_action.h"

#include <cstdint>
#include <functional>
#include <optional>

namespace quorvex {

struct CoreActionEnvironment {
  std::function<Task<CoreLifecycleResult>()> startLifecycle;
  std::function<Task<CoreLifecycleResult>()> restartLifecycle;
  // Home folder, geo data and "core.init" for a core that is not initialised.
  std::function<Task<void>(Int version)> initCore;
  // The proxy groups read again from the core.
  std::function<Task<void>()> refreshGroups;

  // The process's core service and controller.
  static CoreActionEnvironment defaults();
};

// Completes with true once the core is past its start (its status is no
// longer "connecting": initialised, or given up), or with false when
// `limit` passes first. It never fails.
Task<bool> untilCoreSettled(state::Container& cells, Duration limit);

class CoreAction {
 public:
  CoreAction(ActionContext& context, SetupAction& setup, CoreActionEnvironment environment);
  CoreAction(const CoreAction&) = delete;
  CoreAction& operator=(const CoreAction&) = delete;

  // Never fails: a failure shows as a banner and the status disconnected.
  Task<void> startCore();
  // False when another lifecycle command superseded the restart.
  Task<bool> restartCore();
  Task<void> initCore();
  Task<void> crash();
  // Only while connected; never fails.
  Task<void> reportNetworkChange();

  int restartRequests() const { return restartRequests_; }

 private:
  Task<bool> runRestartWorker(std::uint64_t generation);
  Task<bool> followWorker(Task<bool> previous, std::uint64_t generation);
  Task<bool> applyLifecycleResult(CoreLifecycleResult result, bool statusFirst);
  void setStatus(CoreStatus status);
  CoreHandlerInterface& core() const;

  ActionContext& ctx_;
  state::Container& container_;
  SetupAction& setup_;
  CoreActionEnvironment env_;
  int restartRequests_ = 0;
  std::optional<Task<bool>> restartWorker_;
  std::uint64_t workerGeneration_ = 0;
  // The running worker's lifecycle restart is done.
  bool workerRestarted_ = false;
};

}  // namespace quorvex
