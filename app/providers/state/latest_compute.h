// Runs a pure function in a background worker for a stream of inputs of
// which only the newest matters: one computation at a time, an input
// replaced before its turn is never computed, and a result is handed over
// only when no newer input (and no cancel) came while it was computed.
#pragma once

#include "app/common/common_print.h"
#include "app/common/task.h"
#include "app/models/enums.h"

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace quorvex {

template <class In, class Out>
class LatestCompute {
 public:
  // `compute` runs on a pool thread with its own copy of the input: it must
  // not touch loop-owned state. `onResult` runs on the loop.
  using Compute = std::function<Out(In)>;
  using OnResult = std::function<void(Out)>;

  LatestCompute(Compute compute, OnResult onResult)
      : state_(std::make_shared<State>(std::move(compute), std::move(onResult))) {}
  ~LatestCompute() {
    // The drain may still wait on a worker; it must deliver nothing now.
    cancel();
    state_->onResult = nullptr;
  }
  LatestCompute(const LatestCompute&) = delete;
  LatestCompute& operator=(const LatestCompute&) = delete;

  void run(In input) {
    ++state_->generation;
    state_->pending.emplace(std::move(input));
    if (!state_->draining) detach(drain(state_));
  }

  // A running computation finishes, but its result is dropped.
  void cancel() {
    ++state_->generation;
    state_->pending.reset();
  }

  bool isDraining() const { return state_->draining; }

 private:
  struct State {
    State(Compute c, OnResult r) : compute(std::move(c)), onResult(std::move(r)) {}
    Compute compute;
    OnResult onResult;
    // Wrapped so that an input that is itself "none" can wait too.
    std::optional<In> pending;
    bool draining = false;
    std::uint64_t generation = 0;
  };

  // Holds the state, not the owner: the loop may outlive the owner.
  static Task<void> drain(std::shared_ptr<State> state) {
    state->draining = true;
    struct Reset {
      State* s;
      ~Reset() { s->draining = false; }
    } reset{state.get()};
    while (state->pending) {
      In input = std::move(*state->pending);
      state->pending.reset();
      const std::uint64_t generation = state->generation;
      try {
        auto work = runInWorker([compute = state->compute, input = std::move(input)]() mutable {
          return compute(std::move(input));
        });
        Out result = co_await work;
        if (state->generation == generation && state->onResult) state->onResult(std::move(result));
      } catch (...) {
        commonPrint().log("Background compute failed: " + compactError(std::current_exception()), LogLevel::warning);
      }
    }
  }

  std::shared_ptr<State> state_;
};

}  // namespace quorvex
