#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace quorvex::core {

// Runs posted jobs on at most `maxThreads` threads, adding a thread only when
// a job finds every thread busy. A fresh core answers its first call after
// making one thread instead of the whole pool, and a core that never gets
// two calls at once never makes a second.
class CallPool {
 public:
  explicit CallPool(std::size_t maxThreads) : max_(maxThreads < 1 ? 1 : maxThreads) {}
  CallPool(const CallPool&) = delete;
  CallPool& operator=(const CallPool&) = delete;
  ~CallPool() { join(); }

  void post(std::function<void()> job) {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
    // A thread that is waiting takes one job; more jobs than waiting threads
    // need a new one while the limit allows, or wait for a busy one.
    if (jobs_.size() > idle_ && threads_.size() < max_) {
      try {
        threads_.emplace_back([this] { run(); });
        return;
      } catch (const std::system_error&) {
        if (threads_.empty()) {
          jobs_.pop_back();
          throw;  // nothing would ever run it
        }
      }
    }
    wake_.notify_one();
  }

  // Runs what is queued, then ends the threads.
  void join() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    for (auto& t : threads_) {
      if (t.joinable()) t.join();
    }
  }

  std::size_t threadCount() const {
    std::lock_guard lock(mutex_);
    return threads_.size();
  }

 private:
  void run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      ++idle_;
      wake_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
      --idle_;
      if (jobs_.empty()) return;  // stopped with nothing left
      auto job = std::move(jobs_.front());
      jobs_.pop_front();
      lock.unlock();
      job();
      lock.lock();
    }
  }

  const std::size_t max_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  std::vector<std::thread> threads_;
  std::size_t idle_ = 0;
  bool stop_ = false;
};

}  // namespace quorvex::core
