// Steps a VirtualScheduler until a task is done, letting pool workers finish
// in real time between steps, so code that mixes workers and timers runs on
// virtual time without sleeping through its waits.
#pragma once

#include "app/common/scheduler.h"
#include "app/common/task.h"

#include <QThreadPool>

#include <chrono>
#include <stdexcept>

namespace quorvex::testing {

template <class T>
void driveUntilDone(VirtualScheduler& vs, const Task<T>& task) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!task.isDone()) {
    if (std::chrono::steady_clock::now() > deadline) throw std::runtime_error("task did not finish");
    QThreadPool::globalInstance()->waitForDone(5000);
    vs.runUntilIdle();
    if (task.isDone()) break;
    if (QThreadPool::globalInstance()->activeThreadCount() > 0 || !vs.idle()) continue;
    if (!vs.advanceToNextTimer() && vs.idle() && QThreadPool::globalInstance()->activeThreadCount() == 0) {
      QThreadPool::globalInstance()->waitForDone(5000);
      vs.runUntilIdle();
      if (!task.isDone() && vs.pendingTimers() == 0 && vs.idle()) throw std::runtime_error("task is stuck");
    }
  }
}

template <class T>
T drive(VirtualScheduler& vs, const Task<T>& task) {
  driveUntilDone(vs, task);
  if constexpr (std::is_void_v<T>) {
    task.result();
  } else {
    return task.result();
  }
}

}  // namespace quorvex::testing
