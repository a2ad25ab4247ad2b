// Scheduling tools shared by actions and views: the keyed debouncer and
// throttler (one process-wide instance each), bounded retry, time-out with a
// fallback, a strictly serial task queue and running after the next frame.
// All of them run on the Scheduler seam, so tests drive them on virtual time.
#pragma once

#include "app/common/common_print.h"
#include "app/common/task.h"

#include <chrono>
#include <coroutine>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

namespace quorvex {

enum class FunctionTag;  // app/models/enums.h

// Key of a debounced or throttled job: a tag, or a tag and an item when one
// job exists per item (the proxy change of one group).
struct TaskKey {
  FunctionTag tag;
  std::optional<std::string> item;

  TaskKey(FunctionTag t) : tag(t) {}  // NOLINT: a bare tag is the usual key
  TaskKey(FunctionTag t, std::string i) : tag(t), item(std::move(i)) {}
  bool operator==(const TaskKey&) const = default;
  bool operator<(const TaskKey& o) const;
};

// "FunctionTag.savePreferences", or "(FunctionTag.changeProxy, Group)".
std::string toText(const TaskKey& key);

namespace detail {

void logScheduledFailure(const TaskKey& key, const std::exception_ptr& error);

template <class T>
struct IsTask : std::false_type {};
template <class T>
struct IsTask<Task<T>> : std::true_type {};

template <class T>
struct TaskValue;
template <class T>
struct TaskValue<Task<T>> {
  using type = T;
};
template <class F>
using TaskValueOf = typename TaskValue<std::invoke_result_t<F&>>::type;

// Runs a job without letting its failure out: a thrown failure and the
// failure of a returned task are both logged under the key. The job's
// closure stays alive until its task is done (a coroutine lambda's captures
// live there).
template <class F>
std::function<void()> guardedJob(TaskKey key, F f) {
  auto held = std::make_shared<F>(std::move(f));
  return [key = std::move(key), held] {
    try {
      using R = std::invoke_result_t<F&>;
      if constexpr (IsTask<R>::value) {
        R task = (*held)();
        task.then([key, held](const R& done) {
          if (done.hasError()) logScheduledFailure(key, done.error());
        });
      } else {
        (*held)();
      }
    } catch (...) {
      logScheduledFailure(key, std::current_exception());
    }
  };
}

// Resumes the awaiting coroutine on a later turn of the loop.
struct NextTurnAwaiter {
  bool await_ready() const noexcept { return false; }
  template <class P>
  bool await_suspend(std::coroutine_handle<P> h) const {
    if (auto job = detail::resumeJob(h)) scheduler().post(std::move(job));
    return true;
  }
  void await_resume() const noexcept {}
};

}  // namespace detail

inline constexpr Duration kDefaultDebounce{600};

// Only the last call of a burst under one key runs, `duration` after it.
class Debouncer {
 public:
  Debouncer() = default;
  Debouncer(const Debouncer&) = delete;
  Debouncer& operator=(const Debouncer&) = delete;
  ~Debouncer();

  // The job may return nothing or a Task; arguments are bound by the caller.
  template <class F>
  void call(const TaskKey& key, F job, Duration duration = kDefaultDebounce) {
    schedule(key, detail::guardedJob(key, std::move(job)), duration);
  }
  // Drops the key's pending call; nothing runs.
  void cancel(const TaskKey& key);
  bool isPending(const TaskKey& key) const { return entries_.count(key) != 0; }

 private:
  struct Entry {
    Scheduler::TimerId timer;
    std::function<void()> job;
  };
  void schedule(const TaskKey& key, std::function<void()> job, Duration duration);
  std::map<TaskKey, Entry> entries_;
};

// At most one call per key and window runs: with `fire` the first call at
// the window's start, else the first call at its end. Later calls within
// the window are dropped (result true), not merged.
class Throttler {
 public:
  Throttler() = default;
  Throttler(const Throttler&) = delete;
  Throttler& operator=(const Throttler&) = delete;
  ~Throttler();

  template <class F>
  bool call(const TaskKey& key, F job, Duration duration, bool fire = false) {
    return schedule(key, detail::guardedJob(key, std::move(job)), duration, fire);
  }
  bool isPending(const TaskKey& key) const { return timers_.count(key) != 0; }

 private:
  bool schedule(const TaskKey& key, std::function<void()> job, Duration duration, bool fire);
  std::map<TaskKey, Scheduler::TimerId> timers_;
};

Debouncer& debouncer();
Throttler& throttler();

inline constexpr int kRetryAttempts = 3;
inline constexpr Duration kRetryPause{200};

// Runs the attempt up to 3 times, 200 ms apart, while `shouldRetry` holds
// for its result; a failing attempt ends the retry with its failure at once.
template <class F, class P, class R = detail::TaskValueOf<F>>
Task<R> retry(F attempt, P shouldRetry) {
  for (int n = 1;; ++n) {
    R result = co_await attempt();
    if (n >= kRetryAttempts || !shouldRetry(std::as_const(result))) co_return result;
    co_await delay(kRetryPause);
  }
}

inline constexpr Duration kDefaultTimeout = std::chrono::seconds(180);

// The task's outcome when it arrives within `timeout`, else what `onTimeout`
// gives (a value or a task). The late outcome of the task is ignored; the
// task itself is not cancelled.
template <class T, class F>
Task<T> withTimeout(Task<T> task, F onTimeout, Duration timeout = kDefaultTimeout) {
  Completer<T> result;
  auto held = std::make_shared<F>(std::move(onTimeout));
  auto timedOut = std::make_shared<bool>(false);
  const auto timer = scheduler().startTimer(timeout, [result, held, timedOut] {
    if (result.isCompleted()) return;
    *timedOut = true;
    try {
      using R = std::invoke_result_t<F&>;
      if constexpr (detail::IsTask<R>::value) {
        (*held)().then([result, held](const R& fallback) {
          if (fallback.hasError()) {
            result.completeError(fallback.error());
          } else if constexpr (std::is_void_v<T>) {
            result.complete();
          } else {
            result.complete(fallback.result());
          }
        });
      } else if constexpr (std::is_void_v<T>) {
        (*held)();
        result.complete();
      } else {
        result.complete((*held)());
      }
    } catch (...) {
      result.completeError(std::current_exception());
    }
  });
  task.then([result, timer, timedOut](const Task<T>& done) {
    // After the limit only the fallback counts, even while it is pending.
    if (result.isCompleted() || *timedOut) return;
    scheduler().cancelTimer(timer);
    if (done.hasError()) {
      result.completeError(done.error());
    } else if constexpr (std::is_void_v<T>) {
      result.complete();
    } else {
      result.complete(done.result());
    }
  });
  return result.task();
}

// Runs tasks one at a time in the order of run() calls; a failing task
// does not stop the queue, and each caller gets its own task's outcome.
class SerialTaskScheduler {
 public:
  template <class F, class R = detail::TaskValueOf<F>>
  Task<R> run(F task) {
    Completer<R> result;
    tail_ = step(tail_, std::move(task), result);
    return result.task();
  }
  // True while a task runs or waits.
  bool busy() const { return !tail_.isDone(); }

 private:
  template <class F, class R>
  static Task<void> step(Task<void> previous, F task, Completer<R> result) {
    try {
      co_await previous;
    } catch (...) {
      // The previous caller got its own failure.
    }
    // Never inside run(): a task starts on a later turn at the earliest.
    co_await detail::NextTurnAwaiter{};
    try {
      if constexpr (std::is_void_v<R>) {
        co_await task();
        result.complete();
      } else {
        result.complete(co_await task());
      }
    } catch (...) {
      result.completeError(std::current_exception());
    }
  }
  Task<void> tail_ = Task<void>::done();
};

// Every core call passes through here; it hands the outcome on unchanged.
template <class F, class T = detail::TaskValueOf<F>>
Task<T> handleWatch(F call) {
  if constexpr (std::is_void_v<T>) {
    co_await call();
  } else {
    co_return co_await call();
  }
}

// Runs `callback` once after the next drawn frame when the UI's frame clock
// takes it, else on the next turn of the loop through a zero-delay timer.
void runAfterFrame(std::function<void()> callback);

// Installed by the UI's frame clock: registers a callback for after the next
// frame and requests that frame; false when frames are off (window hidden).
using FrameCallbackHook = std::function<bool(std::function<void()>)>;
void setFrameCallbackHook(FrameCallbackHook hook);

}  // namespace quorvex
