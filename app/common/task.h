// Task<T>: the app's asynchronous result and C++20 coroutine type.
//
// A coroutine returning Task<T> starts at once (like a started future) and
// runs on the event loop. `co_await task` suspends until the task completes;
// the awaiting coroutine is then resumed on a later loop turn through the
// scheduler, never inside the completing code, so completion never re-enters
// its caller. A failure thrown inside a task is rethrown at every co_await.
// A task may be awaited or observed any number of times; it shares its state.
//
//   Task<int> answer() { co_await delay(Duration(10)); co_return 42; }
//
// Completer<T> bridges callback code to a task, Task<T>::then observes a
// task from plain code, and runInWorker moves work off the loop.
#pragma once

#include "app/common/scheduler.h"

#include <QThreadPool>

#include <cassert>
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

namespace quorvex {

namespace detail {

template <class T>
struct TaskState {
  std::optional<T> value;
  std::exception_ptr error;
  bool done = false;
  std::vector<std::function<void()>> continuations;

  void finish() {
    assert(!done);
    done = true;
    auto pending = std::move(continuations);
    continuations.clear();
    for (auto& c : pending) scheduler().post(std::move(c));
  }
  void onDone(std::function<void()> c) {
    if (done) {
      scheduler().post(std::move(c));
    } else {
      continuations.push_back(std::move(c));
    }
  }
};

struct Unit {};

template <class T>
using Stored = std::conditional_t<std::is_void_v<T>, Unit, T>;

}  // namespace detail

template <class T = void>
class Task;

template <class T>
class Completer;

namespace detail {

template <class T>
class TaskBase {
 public:
  using State = TaskState<Stored<T>>;

  bool isDone() const { return state_ && state_->done; }
  bool hasError() const { return isDone() && state_->error != nullptr; }
  std::exception_ptr error() const { return isDone() ? state_->error : nullptr; }

  // Awaiter: already-done tasks continue without suspending.
  bool await_ready() const noexcept { return state_->done; }
  void await_suspend(std::coroutine_handle<> h) const {
    state_->onDone([h] { h.resume(); });
  }

 protected:
  explicit TaskBase(std::shared_ptr<State> s) : state_(std::move(s)) {}
  void rethrowIfFailed() const {
    assert(state_->done);
    if (state_->error) std::rethrow_exception(state_->error);
  }
  std::shared_ptr<State> state_;
};

template <class T>
struct PromiseBase {
  std::shared_ptr<TaskState<Stored<T>>> state = std::make_shared<TaskState<Stored<T>>>();
  std::suspend_never initial_suspend() noexcept { return {}; }
  // The frame frees itself when the body ends; the shared state outlives it.
  std::suspend_never final_suspend() noexcept { return {}; }
  void unhandled_exception() noexcept {
    state->error = std::current_exception();
    state->finish();
  }
};

}  // namespace detail

template <class T>
class Task : public detail::TaskBase<T> {
  using Base = detail::TaskBase<T>;

 public:
  struct promise_type : detail::PromiseBase<T> {
    Task get_return_object() { return Task(this->state); }
    template <class U>
    void return_value(U&& v) {
      this->state->value.emplace(std::forward<U>(v));
      this->state->finish();
    }
  };

  static Task fromValue(T v) {
    auto s = std::make_shared<typename Base::State>();
    s->value.emplace(std::move(v));
    s->done = true;
    return Task(std::move(s));
  }
  static Task fromError(std::exception_ptr e) {
    auto s = std::make_shared<typename Base::State>();
    s->error = std::move(e);
    s->done = true;
    return Task(std::move(s));
  }

  // Copy of the value for every awaiter; move-only values go to the one awaiter.
  T await_resume() const {
    this->rethrowIfFailed();
    if constexpr (std::is_copy_constructible_v<T>) {
      return *this->state_->value;
    } else {
      return std::move(*this->state_->value);
    }
  }

  // The result of a finished task (rethrows its failure).
  const T& result() const {
    if (!this->isDone()) throw std::logic_error("task is not finished");
    this->rethrowIfFailed();
    return *this->state_->value;
  }

  // Runs `f(task)` on the loop once the task is done.
  void then(std::function<void(const Task&)> f) const {
    Task self = *this;
    this->state_->onDone([self, f = std::move(f)] { f(self); });
  }

 private:
  friend class Completer<T>;
  explicit Task(std::shared_ptr<typename Base::State> s) : Base(std::move(s)) {}
};

template <>
class Task<void> : public detail::TaskBase<void> {
  using Base = detail::TaskBase<void>;

 public:
  struct promise_type : detail::PromiseBase<void> {
    Task get_return_object() { return Task(this->state); }
    void return_void() { this->state->finish(); }
  };

  static Task done() {
    auto s = std::make_shared<Base::State>();
    s->done = true;
    return Task(std::move(s));
  }
  static Task fromError(std::exception_ptr e) {
    auto s = std::make_shared<Base::State>();
    s->error = std::move(e);
    s->done = true;
    return Task(std::move(s));
  }

  void await_resume() const { rethrowIfFailed(); }
  void result() const {
    if (!isDone()) throw std::logic_error("task is not finished");
    rethrowIfFailed();
  }
  void then(std::function<void(const Task&)> f) const {
    Task self = *this;
    state_->onDone([self, f = std::move(f)] { f(self); });
  }

 private:
  friend class Completer<void>;
  explicit Task(std::shared_ptr<Base::State> s) : Base(std::move(s)) {}
};

// The writing end of a task, for code driven by callbacks. Completing twice
// is ignored (a late reply after a time-out, say); isCompleted tells.
template <class T = void>
class Completer {
 public:
  Completer() : state_(std::make_shared<typename detail::TaskState<detail::Stored<T>>>()) {}

  Task<T> task() const { return Task<T>(state_); }
  bool isCompleted() const { return state_->done; }

  template <class U = T>
    requires(!std::is_void_v<U>)
  bool complete(U v) const {
    if (state_->done) return false;
    state_->value.emplace(std::move(v));
    state_->finish();
    return true;
  }
  template <class U = T>
    requires std::is_void_v<U>
  bool complete() const {
    if (state_->done) return false;
    state_->value.emplace();
    state_->finish();
    return true;
  }
  bool completeError(std::exception_ptr e) const {
    if (state_->done) return false;
    state_->error = std::move(e);
    state_->finish();
    return true;
  }

 private:
  std::shared_ptr<detail::TaskState<detail::Stored<T>>> state_;
};

// Completes after `d` on the scheduler's clock.
inline Task<void> delay(Duration d) {
  Completer<void> c;
  scheduler().startTimer(d, [c] { c.complete(); });
  return c.task();
}

// Completes with true once `task` is done, or with false when `limit` passes
// first. It never fails and never cancels the task.
template <class T>
Task<bool> waitWithin(const Task<T>& task, Duration limit) {
  if (task.isDone()) return Task<bool>::fromValue(true);
  Completer<bool> c;
  const auto timer = scheduler().startTimer(limit, [c] { c.complete(false); });
  task.then([c, timer](const Task<T>&) {
    if (c.complete(true)) scheduler().cancelTimer(timer);
  });
  return c.task();
}

// Yields to the loop once.
inline Task<void> nextTurn() { return delay(Duration(0)); }

// Runs `f` on a pool thread and completes on the loop with its result or
// failure. `f` is moved into the worker: give it copies, never references to
// loop-owned state.
template <class F, class R = std::invoke_result_t<F>>
Task<R> runInWorker(F f) {
  Completer<R> c;
  Scheduler* s = &scheduler();
  QThreadPool::globalInstance()->start([f = std::move(f), c, s]() mutable {
    try {
      if constexpr (std::is_void_v<R>) {
        f();
        s->postFromAnyThread([c] { c.complete(); });
      } else {
        auto r = std::make_shared<R>(f());
        s->postFromAnyThread([c, r] { c.complete(std::move(*r)); });
      }
    } catch (...) {
      auto e = std::current_exception();
      s->postFromAnyThread([c, e] { c.completeError(e); });
    }
  });
  return c.task();
}

// Tells a coroutine owned by a view or cell whether its owner still lives.
// The owner holds a LifeToken; the coroutine copies a LifeWatch and checks
// it after every co_await.
class LifeWatch {
 public:
  bool alive() const { return !weak_.expired(); }
  explicit operator bool() const { return alive(); }

 private:
  friend class LifeToken;
  explicit LifeWatch(std::weak_ptr<void> w) : weak_(std::move(w)) {}
  std::weak_ptr<void> weak_;
};

class LifeToken {
 public:
  LifeToken() : token_(std::make_shared<char>(0)) {}
  LifeToken(const LifeToken&) = delete;
  LifeToken& operator=(const LifeToken&) = delete;
  LifeWatch watch() const { return LifeWatch(token_); }
  // Ends every watch issued so far (a view unmounted but kept alive).
  void reset() { token_ = std::make_shared<char>(0); }

 private:
  std::shared_ptr<void> token_;
};

}  // namespace quorvex
