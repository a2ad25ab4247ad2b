// Bounds how many asynchronous tasks run at once. Waiting tasks start
// strictly in the order they called; a finishing task hands its slot
// straight to the first waiter. Runs on the event loop.
#pragma once

#include "app/common/task.h"

#include <deque>
#include <memory>
#include <type_traits>

namespace quorvex {

class TaskPool {
 public:
  explicit TaskPool(int capacity) : state_(std::make_shared<State>(capacity)) {}

  int capacity() const { return state_->capacity; }
  // Free slots; 0 while anyone waits.
  int idleSlots() const { return state_->waiters.empty() ? state_->capacity - state_->inUse : 0; }

  // Starts `makeTask()` at once when a slot is free (before returning),
  // else when a slot is handed over. The result is the task's own.
  template <class F>
  auto run(F makeTask) -> std::invoke_result_t<F&> {
    using R = std::invoke_result_t<F&>;
    return runImpl<R>(state_, std::move(makeTask));
  }

 private:
  struct State {
    explicit State(int c) : capacity(c < 1 ? 1 : c) {}
    int capacity;
    int inUse = 0;
    std::deque<Completer<void>> waiters;

    void release() {
      while (!waiters.empty()) {
        Completer<void> next = waiters.front();
        waiters.pop_front();
        if (next.complete()) return;  // the slot passes on
      }
      --inUse;
    }
  };

  struct Slot {
    std::shared_ptr<State> state;
    ~Slot() { state->release(); }
  };

  template <class R, class F>
  static R runImpl(std::shared_ptr<State> state, F makeTask) {
    if (state->inUse < state->capacity && state->waiters.empty()) {
      ++state->inUse;
    } else {
      Completer<void> waiter;
      state->waiters.push_back(waiter);
      Task<void> granted = waiter.task();
      co_await granted;
    }
    Slot slot{state};
    R task = makeTask();
    if constexpr (std::is_same_v<R, Task<void>>) {
      co_await task;
    } else {
      co_return co_await task;
    }
  }

  std::shared_ptr<State> state_;
};

}  // namespace quorvex
