// The pool that runs the pipe's calls: threads made only as calls need them,
// never more than its limit, and nothing queued is lost at the end.

#include "proxy_core/call_pool.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

namespace quorvex::test {
namespace {

using core::CallPool;

// Jobs that hold their thread until released, and count what ran.
class Gate {
 public:
  std::function<void()> job(int id) {
    return [this, id] {
      std::unique_lock lock(mutex_);
      started_.push_back(id);
      changed_.notify_all();
      changed_.wait(lock, [this] { return open_; });
      ++finished_;
      changed_.notify_all();
    };
  }
  void open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }
  // Waits (bounded) until `n` jobs have started; the ids that did.
  std::vector<int> waitStarted(size_t n) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, std::chrono::seconds(10), [&] { return started_.size() >= n; });
    return started_;
  }
  int finished() {
    std::lock_guard lock(mutex_);
    return finished_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<int> started_;
  bool open_ = false;
  int finished_ = 0;
};

TEST(CallPool, MakesAThreadOnlyForACallThatFindsEveryThreadBusy) {
  Gate gate;
  CallPool pool(2);
  EXPECT_EQ(pool.threadCount(), 0u);
  pool.post(gate.job(1));
  EXPECT_EQ(pool.threadCount(), 1u);
  ASSERT_EQ(gate.waitStarted(1).size(), 1u);
  // The first call holds its thread: the second runs beside it.
  pool.post(gate.job(2));
  EXPECT_EQ(gate.waitStarted(2), (std::vector<int>{1, 2}));
  EXPECT_EQ(pool.threadCount(), 2u);
  // At the limit a third call waits for a thread and then runs.
  pool.post(gate.job(3));
  EXPECT_EQ(pool.threadCount(), 2u);
  EXPECT_EQ(gate.waitStarted(2).size(), 2u);
  gate.open();
  EXPECT_EQ(gate.waitStarted(3), (std::vector<int>{1, 2, 3}));
  pool.join();
  EXPECT_EQ(gate.finished(), 3);
  EXPECT_EQ(pool.threadCount(), 2u);
}

TEST(CallPool, JoinRunsWhatIsQueuedAndAPoolWithoutCallsEndsAtOnce) {
  Gate gate;
  {
    CallPool pool(1);
    for (int id = 1; id <= 4; ++id) pool.post(gate.job(id));
    ASSERT_EQ(gate.waitStarted(1).size(), 1u);
    gate.open();
    pool.join();
    EXPECT_EQ(gate.finished(), 4);
    EXPECT_EQ(pool.threadCount(), 1u);
  }  // a second join, in the destructor, is harmless
  CallPool unused(4);
  unused.join();
  EXPECT_EQ(unused.threadCount(), 0u);
}

}  // namespace
}  // namespace quorvex::test
