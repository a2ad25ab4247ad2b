// Blocking wait on a task, for tests, tools and shutdown paths only: it runs
// the loop (or steps the virtual scheduler) until the task is done.
#pragma once

#include "app/common/task.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <chrono>
#include <stdexcept>

namespace quorvex {

template <class T>
T waitFor(const Task<T>& task, Duration timeout = std::chrono::seconds(10)) {
  if (auto* v = dynamic_cast<VirtualScheduler*>(&scheduler())) {
    const Duration deadline = v->now() + timeout;
    v->runUntilIdle();
    while (!task.isDone() && v->now() < deadline) {
      if (!v->advanceToNextTimer()) break;
    }
  } else {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!task.isDone() && std::chrono::steady_clock::now() < deadline) {
      QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }
  }
  if (!task.isDone()) throw std::runtime_error("timed out waiting for a task");
  if constexpr (std::is_void_v<T>) {
    task.result();
  } else {
    return task.result();
  }
}

}  // namespace quorvex
