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
//
// Lifetimes across waits, the one rule: a coroutine that belongs to an
// object is started in that object's TaskScope, and a callback into the
// object is guarded by it.
//   - The owner holds `TaskScope tasks_;` as its LAST member (it goes first,
//     while what its coroutines use still exists) and offers
//     `TaskScope& taskScope()`. Its member coroutines are then bound by
//     themselves, and so is a static or free coroutine whose first parameter
//     points at (or refers to) such an owner, and a lambda coroutine whose
//     first parameter does (`[](Owner* self) -> Task<void> {...}(this)`).
//   - Any other coroutine (a helper that calls back into the owner) is
//     bound with `tasks_.start([&] { return helper(...); })`; start wins
//     over a member binding. (The helper takes its inputs as parameters: a
//     capturing lambda that is itself the coroutine loses its captures.)
//   - Timers, listeners, then-callbacks and hooks handed to other objects
//     are wrapped with `tasks_.guard(f)`.
// When the scope goes (or cancel() is called), every coroutine bound to it
// stops at its suspension point and never resumes: its frame is destroyed,
// so its RAII clean-up runs (put clean-up that must happen in a destructor),
// and its task fails with TaskCancelled, which nobody reports or shows. A
// completion that arrives later is dropped. A coroutine that ends its own
// scope runs on until it next suspends. No liveness check after co_await is
// written by hand in a bound coroutine.
// A Completer dropped without completing fails its task with TaskAbandoned;
// Task is [[nodiscard]] (detach() says "runs on, unawaited"), and a failed
// task that nobody observed is logged once. A dropped Completer whose task
// nobody holds (a cell's "ready" wait that no caller took, gone with the
// cell) is not logged: no one was waiting.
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

// The outcome of work that its owner gave up (a closed view, a cancelled
// import). Callers treat it as "nothing to report", never as an error to show.
struct TaskCancelled : std::runtime_error {
  TaskCancelled() : std::runtime_error("cancelled") {}

 protected:
  explicit TaskCancelled(const std::string& what) : std::runtime_error(what) {}
};

// A Completer was dropped without completing: nobody can finish the task.
struct TaskAbandoned : std::runtime_error {
  TaskAbandoned() : std::runtime_error("abandoned: the task's completer was dropped without completing") {}
};

// True for a TaskCancelled failure (or one derived from it).
bool isCancellation(const std::exception_ptr& error);

// A value that travels with coroutines (the store's open transaction): a
// coroutine made while one is current keeps it, and it is current again
// whenever that coroutine runs. Plain callbacks run without one.
struct TaskAmbient {
  virtual ~TaskAmbient() = default;
};
const std::shared_ptr<const TaskAmbient>& currentTaskAmbient();
// Makes `ambient` current for what runs (and what starts) in its lifetime.
class WithTaskAmbient {
 public:
  explicit WithTaskAmbient(std::shared_ptr<const TaskAmbient> ambient);
  ~WithTaskAmbient();
  WithTaskAmbient(const WithTaskAmbient&) = delete;
  WithTaskAmbient& operator=(const WithTaskAmbient&) = delete;

 private:
  std::shared_ptr<const TaskAmbient> previous_;
};

// Where failures that nobody observed go (the log by default); an empty
// sink restores the default.
void setUnobservedFailureSink(std::function<void(const std::exception_ptr&)> sink);

class TaskScope;
class LifeWatch;

namespace detail {

void reportUnobservedFailure(const std::exception_ptr& error);

template <class T>
struct TaskState {
  std::optional<T> value;
  std::exception_ptr error;
  bool done = false;
  bool observed = false;
  std::vector<std::function<void()>> continuations;
  // Run inside the completion, after the continuations are posted: they
  // only settle another completer (a combinator), which posts its own.
  std::vector<std::function<void()>> relays;

  TaskState() = default;
  TaskState(const TaskState&) = delete;
  TaskState& operator=(const TaskState&) = delete;
  ~TaskState() {
    if (done && error && !observed && !isCancellation(error)) reportUnobservedFailure(error);
  }

  void finish() {
    assert(!done);
    done = true;
    auto pending = std::move(continuations);
    continuations.clear();
    auto relayed = std::move(relays);
    relays.clear();
    for (auto& c : pending) scheduler().post(std::move(c));
    for (auto& r : relayed) r();
  }
  void onDone(std::function<void()> c) {
    observed = true;
    if (done) {
      scheduler().post(std::move(c));
    } else {
      continuations.push_back(std::move(c));
    }
  }
  void onDoneRelay(std::function<void()> r) {
    observed = true;
    if (done) {
      r();
    } else {
      relays.push_back(std::move(r));
    }
  }
};

struct Unit {};

template <class T>
using Stored = std::conditional_t<std::is_void_v<T>, Unit, T>;

// Shared by a coroutine frame and the continuations that resume it: a
// continuation whose frame is gone does nothing.
struct FrameLife {
  bool running = false;  // on the stack right now
  bool doomed = false;   // its scope went while it ran: destroy at the next suspension
  std::shared_ptr<const TaskAmbient> ambient = currentTaskAmbient();
};

// Resumes `h` unless its frame is gone, with its ambient current.
void resumeFrame(std::coroutine_handle<> h, const std::weak_ptr<FrameLife>& life);

struct ScopeState;

// The scope part of every promise.
struct ScopeLink {
  std::shared_ptr<FrameLife> life = std::make_shared<FrameLife>();
  std::shared_ptr<ScopeState> scope;
  std::coroutine_handle<> frame;

  // Binds to the scope handed to TaskScope::start, if any.
  ScopeLink();
  ~ScopeLink();
  ScopeLink(const ScopeLink&) = delete;
  ScopeLink& operator=(const ScopeLink&) = delete;
  void bind(TaskScope& owner);
  void registerFrame(std::coroutine_handle<> h);
  // Called as the frame suspends; false when it must not (its scope went).
  bool suspending();
};

// The one way a suspended frame of ours goes on. Dropped without having run
// (the awaited task's continuations went with a loop that runs no more, a
// job posted while the application closes), nothing can resume the frame:
// it is destroyed as if its scope went, so its clean-up runs and its own
// task fails instead of waiting for ever.
class FrameResumption {
 public:
  FrameResumption(std::coroutine_handle<> h, std::weak_ptr<FrameLife> life) : h_(h), life_(std::move(life)) {}
  ~FrameResumption();
  FrameResumption(const FrameResumption&) = delete;
  FrameResumption& operator=(const FrameResumption&) = delete;
  void run();

 private:
  std::coroutine_handle<> h_;
  std::weak_ptr<FrameLife> life_;
  bool ran_ = false;
};

// The job that resumes `h` from a continuation. Our own coroutines resume
// only while their frame lives; an empty job means the frame must not wait
// (its scope went while it ran) and is being destroyed instead.
template <class P>
std::function<void()> resumeJob(std::coroutine_handle<P> h) {
  if constexpr (std::is_base_of_v<ScopeLink, P>) {
    if (!h.promise().suspending()) return {};
    auto resumption = std::make_shared<FrameResumption>(h, h.promise().life);
    return [resumption] { resumption->run(); };
  } else {
    return [h] { h.resume(); };
  }
}

}  // namespace detail

// Objects whose member coroutines bind themselves to the object's scope.
template <class T>
concept TaskScopeOwner = requires(T& t) {
  { t.taskScope() } -> std::same_as<TaskScope&>;
};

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
  bool hasError() const {
    if (!isDone()) return false;
    state_->observed = true;
    return state_->error != nullptr;
  }
  std::exception_ptr error() const {
    if (!isDone()) return nullptr;
    state_->observed = true;
    return state_->error;
  }
  // Marks a failure as seen without handling it (fire and forget on purpose).
  void ignoreFailure() const { state_->observed = true; }

  // Awaiter: already-done tasks continue without suspending.
  bool await_ready() const noexcept {
    state_->observed = true;
    return state_->done;
  }
  template <class P>
  bool await_suspend(std::coroutine_handle<P> h) const {
    if (auto job = resumeJob(h)) state_->onDone(std::move(job));
    return true;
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
struct PromiseBase : ScopeLink {
  std::shared_ptr<TaskState<Stored<T>>> state = std::make_shared<TaskState<Stored<T>>>();

  PromiseBase() = default;
  // A member coroutine of a scope owner (or a static one whose first
  // parameter points at the owner) is bound to the owner's scope. For a
  // lambda the first parameter is its closure: one that is called with an
  // owner first (`[](Owner* self) -> Task<void> {...}(o)`) is bound to that
  // owner, as a static coroutine would be.
  template <class First, class... Args>
  explicit PromiseBase(First& first, Args&... rest) {
    if (scope) return;  // TaskScope::start named the scope
    if (bindToOwner(first)) return;
    if constexpr (sizeof...(Args) > 0 && std::is_class_v<std::remove_cv_t<First>> &&
                  (std::is_invocable_v<First&, Args&...> || std::is_invocable_v<First&, Args&&...>)) {
      bindToFirstOwner(rest...);
    }
  }

  template <class A>
  bool bindToOwner(A& a) {
    using Self = std::remove_cv_t<A>;
    if constexpr (TaskScopeOwner<Self>) {
      bind(const_cast<Self&>(a).taskScope());
      return true;
    } else if constexpr (std::is_pointer_v<Self> && TaskScopeOwner<std::remove_cv_t<std::remove_pointer_t<Self>>>) {
      using Owner = std::remove_cv_t<std::remove_pointer_t<Self>>;
      if (a) bind(const_cast<Owner*>(a)->taskScope());
      return true;
    } else {
      return false;
    }
  }
  template <class A, class... More>
  void bindToFirstOwner(A& a, More&...) {
    bindToOwner(a);
  }

  // A frame destroyed before its body ended (its scope went) fails its task.
  ~PromiseBase() {
    if (!state->done) {
      state->error = std::make_exception_ptr(TaskCancelled());
      state->finish();
    }
  }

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
class [[nodiscard]] Task : public detail::TaskBase<T> {
  using Base = detail::TaskBase<T>;

 public:
  struct promise_type : detail::PromiseBase<T> {
    using detail::PromiseBase<T>::PromiseBase;
    Task get_return_object() {
      this->registerFrame(std::coroutine_handle<promise_type>::from_promise(*this));
      return Task(this->state);
    }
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
    this->state_->observed = true;
    this->rethrowIfFailed();
    return *this->state_->value;
  }

  // Runs `f(task)` on the loop once the task is done.
  void then(std::function<void(const Task&)> f) const {
    Task self = *this;
    this->state_->onDone([self, f = std::move(f)] { f(self); });
  }
  // Runs `f(task)` inside the completion itself (at once when done), a turn
  // sooner than then(). Only for settling another completer or timer from
  // it: whatever awaits that one still resumes on a later turn.
  void relay(std::function<void(const Task&)> f) const {
    Task self = *this;
    this->state_->onDoneRelay([self, f = std::move(f)] { f(self); });
  }

 private:
  friend class Completer<T>;
  explicit Task(std::shared_ptr<typename Base::State> s) : Base(std::move(s)) {}
};

template <>
class [[nodiscard]] Task<void> : public detail::TaskBase<void> {
  using Base = detail::TaskBase<void>;

 public:
  struct promise_type : detail::PromiseBase<void> {
    using detail::PromiseBase<void>::PromiseBase;
    Task get_return_object() {
      registerFrame(std::coroutine_handle<promise_type>::from_promise(*this));
      return Task(state);
    }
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
    state_->observed = true;
    rethrowIfFailed();
  }
  void then(std::function<void(const Task&)> f) const {
    Task self = *this;
    state_->onDone([self, f = std::move(f)] { f(self); });
  }
  void relay(std::function<void(const Task&)> f) const {
    Task self = *this;
    state_->onDoneRelay([self, f = std::move(f)] { f(self); });
  }

 private:
  friend class Completer<void>;
  explicit Task(std::shared_ptr<Base::State> s) : Base(std::move(s)) {}
};

// The writing end of a task, for code driven by callbacks. Completing twice
// is ignored (a late reply after a time-out, say); isCompleted tells. When
// the last copy goes without completing, the task fails with TaskAbandoned.
template <class T = void>
class Completer {
  using State = detail::TaskState<detail::Stored<T>>;
  struct Writer {
    std::shared_ptr<State> state = std::make_shared<State>();
    Writer() = default;
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;
    ~Writer() {
      // Settled at once on the loop: the awaiters' continuations leave the
      // state (they may hold the task, a cycle otherwise). The last copy
      // may also go on a worker thread: then it is settled on the loop.
      if (scheduler().onLoopThread()) {
        abandon(state);
      } else {
        scheduler().settleFromAnyThread([s = state] { abandon(s); });
      }
    }
    static void abandon(const std::shared_ptr<State>& s) {
      if (s->done) return;
      s->error = std::make_exception_ptr(TaskAbandoned());
      // A task that nobody holds any more (or ever took: a wait its owner
      // kept for callers that never came, dropped with the owner) fails no
      // one; there is nothing to report.
      if (s.use_count() == 1) s->observed = true;
      s->finish();
    }
  };

 public:
  Completer() : writer_(std::make_shared<Writer>()) {}

  Task<T> task() const { return Task<T>(writer_->state); }
  bool isCompleted() const { return writer_->state->done; }

  template <class U = T>
    requires(!std::is_void_v<U>)
  bool complete(U v) const {
    State& s = *writer_->state;
    if (s.done) return false;
    s.value.emplace(std::move(v));
    s.finish();
    return true;
  }
  template <class U = T>
    requires std::is_void_v<U>
  bool complete() const {
    State& s = *writer_->state;
    if (s.done) return false;
    s.value.emplace();
    s.finish();
    return true;
  }
  bool completeError(std::exception_ptr e) const {
    State& s = *writer_->state;
    if (s.done) return false;
    s.error = std::move(e);
    s.finish();
    return true;
  }

 private:
  std::shared_ptr<Writer> writer_;
};

// Lets a started task run on with nobody awaiting it; a failure is logged.
template <class T>
void detach(const Task<T>&) {}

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
  task.relay([c, timer](const Task<T>&) {
    if (c.complete(true)) scheduler().cancelTimer(timer);
  });
  return c.task();
}

// A task of `f(result)`, or of the task's failure, settled from inside the
// task's completion (relay()): for a wrapper on a path that must not wait
// an extra turn. `f` only converts; it runs inside that completion.
template <class R, class T, class F>
Task<R> relayAs(const Task<T>& task, F f) {
  Completer<R> out;
  task.relay([out, f = std::move(f)](const Task<T>& done) {
    if (done.hasError()) {
      out.completeError(done.error());
    } else {
      out.complete(f(done.result()));
    }
  });
  return out.task();
}

// Yields to the loop once.
inline Task<void> nextTurn() { return delay(Duration(0)); }

// Runs `f` on a pool thread and completes on the loop with its result or
// failure. `f` is moved into the worker: give it copies, never references to
// loop-owned state.
template <class F, class R = std::invoke_result_t<F>>
Task<R> runInWorker(F f) {
  Completer<R> c;
  const LoopPoster s = scheduler().poster();
  QThreadPool::globalInstance()->start([f = std::move(f), c, s]() mutable {
    try {
      if constexpr (std::is_void_v<R>) {
        f();
        s.post([c] { c.complete(); });
      } else {
        auto r = std::make_shared<R>(f());
        s.post([c, r] { c.complete(std::move(*r)); });
      }
    } catch (...) {
      auto e = std::current_exception();
      s.post([c, e] { c.completeError(e); });
    }
  });
  return c.task();
}

// The coroutines of one owner (see the rule at the top). Not copyable; hold
// it as a member, declared after what its coroutines use, so it goes first.
class TaskScope {
 public:
  TaskScope();
  ~TaskScope();
  TaskScope(const TaskScope&) = delete;
  TaskScope& operator=(const TaskScope&) = delete;

  // Calls `f` and binds the coroutine it starts (its outermost one) to this
  // scope; returns what `f` returns. `f` calls a coroutine that takes what
  // it uses as parameters: a capturing lambda written as the coroutine
  // itself would lose its captures when start() returns.
  template <class F>
  auto start(F&& f) -> decltype(std::forward<F>(f)()) {
    Starting starting(*this);
    return std::forward<F>(f)();
  }

  // Wraps a callback (a timer, a listener, a `then`, a hook handed to
  // another object) so that it does nothing once the scope has gone or was
  // cancelled; a callback that returns a task then returns a cancelled one.
  template <class F>
  auto guard(F f) const {
    return [life = std::weak_ptr<void>(epoch_), f = std::move(f)](auto&&... args) mutable {
      using R = decltype(f(std::forward<decltype(args)>(args)...));
      if (life.expired()) {
        if constexpr (!std::is_void_v<R>) return R::fromError(std::make_exception_ptr(TaskCancelled()));
        else return;
      }
      return f(std::forward<decltype(args)>(args)...);
    };
  }

  // Ends when the scope goes or is cancelled, as the guards do (for a
  // reference that other code keeps).
  LifeWatch watch() const;

  // Stops every coroutine bound so far and ends the guards made so far; the
  // scope stays usable.
  void cancel();
  // Coroutines bound to the scope that have not ended.
  std::size_t active() const;

  TaskScope& taskScope() { return *this; }

 private:
  friend struct detail::ScopeLink;
  struct Starting {
    explicit Starting(TaskScope& s);
    ~Starting();
    TaskScope* previous;
  };
  std::shared_ptr<detail::ScopeState> state_;
  std::shared_ptr<void> epoch_;
};

// Tells a coroutine owned by a view or cell whether its owner still lives.
// The owner holds a LifeToken; the coroutine copies a LifeWatch and checks
// it after every co_await.
class LifeWatch {
 public:
  bool alive() const { return !weak_.expired(); }
  explicit operator bool() const { return alive(); }

 private:
  friend class LifeToken;
  friend class TaskScope;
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
