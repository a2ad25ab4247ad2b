// The seam between app code and time: posting work to the event loop,
// one-shot timers and clocks. The real scheduler runs on the Qt event loop;
// the virtual one keeps its own queue and clock so tests step through
// debounces and time-outs without sleeping.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class QObject;

namespace quorvex {

using Duration = std::chrono::milliseconds;

class Scheduler;

// The way back to one scheduler's loop from another thread. It outlives the
// scheduler: once that has gone, what is posted is dropped (a worker that
// finishes after its test's scheduler, a database job after the loop's).
// Workers keep one of these, never a pointer to the scheduler.
class LoopPoster {
 public:
  LoopPoster() = default;
  // False when the scheduler has gone and `job` was dropped.
  bool post(std::function<void()> job) const;

 private:
  friend class Scheduler;
  struct State {
    std::mutex mutex;
    Scheduler* target = nullptr;
  };
  explicit LoopPoster(std::shared_ptr<State> state) : state_(std::move(state)) {}
  std::shared_ptr<State> state_;
};

class Scheduler {
 public:
  using TimerId = std::uint64_t;
  using Job = std::function<void()>;

  Scheduler();
  virtual ~Scheduler();
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;

  // Posts through postFromAnyThread while this scheduler lives.
  LoopPoster poster() const { return LoopPoster(posterState_); }

  // Runs `job` on a later turn of the loop. Loop thread only.
  virtual void post(Job job) = 0;
  // Same, callable from any thread (workers hand their results back this way).
  virtual void postFromAnyThread(Job job) = 0;
  // Like postFromAnyThread, for a job that must not be lost (settling a
  // task a worker let go of: its waiters hold it otherwise). One the loop
  // does not reach before the application ends runs at the end, on the
  // loop's thread.
  virtual void settleFromAnyThread(Job job) { postFromAnyThread(std::move(job)); }
  // Runs `job` once after `delay`; the id stays valid until it fires or is cancelled.
  virtual TimerId startTimer(Duration delay, Job job) = 0;
  // Cancelling an id that fired or was never issued does nothing.
  virtual void cancelTimer(TimerId id) = 0;
  // Monotonic time since an arbitrary origin.
  virtual Duration now() const = 0;
  // Wall-clock time, milliseconds since the Unix epoch.
  virtual std::int64_t wallTimeMs() const = 0;
  // Whether the caller runs on the loop's thread.
  virtual bool onLoopThread() const = 0;

 protected:
  // Ends the posters; a derived scheduler calls it first in its destructor,
  // before the members a post would touch go.
  void closePosters();

 private:
  std::shared_ptr<LoopPoster::State> posterState_;
};

// The process's scheduler: the Qt one unless a test installed another.
Scheduler& scheduler();

// Installs `s` as the process's scheduler for the lifetime of this object.
class ScopedScheduler {
 public:
  explicit ScopedScheduler(Scheduler& s);
  ~ScopedScheduler();
  ScopedScheduler(const ScopedScheduler&) = delete;
  ScopedScheduler& operator=(const ScopedScheduler&) = delete;

 private:
  Scheduler* previous_;
};

class QtScheduler final : public Scheduler {
 public:
  QtScheduler();
  ~QtScheduler() override;

  void post(Job job) override;
  void postFromAnyThread(Job job) override;
  void settleFromAnyThread(Job job) override;
  TimerId startTimer(Duration delay, Job job) override;
  void cancelTimer(TimerId id) override;
  Duration now() const override;
  std::int64_t wallTimeMs() const override;
  bool onLoopThread() const override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Deterministic time for tests. Nothing runs until the test calls
// runUntilIdle() or advance(); posted jobs run before timers due at the same
// instant, and timers due at one instant run in the order they were started.
class VirtualScheduler final : public Scheduler {
 public:
  explicit VirtualScheduler(std::int64_t wallStartMs = 1'700'000'000'000);
  ~VirtualScheduler() override;

  void post(Job job) override;
  void postFromAnyThread(Job job) override;
  TimerId startTimer(Duration delay, Job job) override;
  void cancelTimer(TimerId id) override;
  Duration now() const override { return now_; }
  std::int64_t wallTimeMs() const override { return wallStartMs_ + now_.count(); }
  // The loop is the thread that made it.
  bool onLoopThread() const override { return std::this_thread::get_id() == loopThread_; }

  // Runs posted jobs (and what they post) without moving the clock.
  void runUntilIdle();
  // Moves the clock forward by `d`, running every timer due on the way at its
  // own instant, and the posted jobs each one leaves behind.
  void advance(Duration d);
  // Jumps to the next pending timer and runs what is due; false when none.
  bool advanceToNextTimer();
  std::size_t pendingTimers() const { return timers_.size(); }
  bool idle() const;

 private:
  struct TimerKey {
    Duration due;
    TimerId id;
    bool operator<(const TimerKey& o) const { return due != o.due ? due < o.due : id < o.id; }
  };
  void drainInbox();

  Duration now_{0};
  std::int64_t wallStartMs_;
  TimerId nextId_ = 1;
  std::vector<Job> posted_;
  std::map<TimerKey, Job> timers_;
  std::map<TimerId, Duration> dueOf_;
  mutable std::mutex inboxMutex_;
  std::vector<Job> inbox_;
  std::thread::id loopThread_ = std::this_thread::get_id();
};

}  // namespace quorvex
