/*
 * Covers the task type end to end: awaiting, failures, timers, workers, life watches and relays.
 * Most tests install a virtual scheduler, so time passes only through advance and queued
 * resumptions run only when the test drives the loop. Settling a task merely queues its awaiters,
 * which is why many checks come in pairs, before and after the loop has run. The worker and
 * real-delay tests use the real loop through waitFor instead.
 */
#include "app/common/task.h"
#include "app/common/task_wait.h"

#include <gtest/gtest.h>

#include <QThread>
#include <QThreadPool>

#include <atomic>
#include <future>

#include <stdexcept>
#include <string>
#include <vector>

using namespace quorvex;
using namespace std::chrono_literals;

namespace {

Task<int> valueAfter(Duration d, int v) {
  co_await delay(d);
  co_return v;
}

Task<int> failAfter(Duration d) {
  co_await delay(d);
  throw std::runtime_error("boom");
}

// Awaits one after the other, but both tasks are already running when they are passed in, so their
// waits overlap.
Task<int> sum(Task<int> a, Task<int> b) {
  const int x = co_await a;
  const int y = co_await b;
  co_return x + y;
}

// Turns a failure into a value, which shows that co_await rethrows the awaited task's exception.
Task<std::string> catches(Task<int> t) {
  try {
    co_await t;
    co_return "no error";
  } catch (const std::exception& e) {
    co_return e.what();
  }
}

}  // namespace

TEST(Task, ResumesOnVirtualTimeAndChains) {
  VirtualScheduler vs;
  ScopedScheduler scope(vs);
  // The waits of 100 and 300 ms overlap, so the sum is ready at 300 ms, not 400: still pending at
  // 299, then 2 + 40 = 42.
  auto t = sum(valueAfter(100ms, 2), valueAfter(300ms, 40));
  vs.advance(299ms);
  EXPECT_FALSE(t.isDone());
  vs.advance(1ms);
  ASSERT_TRUE(t.isDone());
  EXPECT_EQ(t.result(), 42);
}

TEST(Task, FailureTravelsThroughAwait) {
  VirtualScheduler vs;
  ScopedScheduler scope(vs);
  auto t = catches(failAfter(10ms));
  vs.advance(10ms);
  ASSERT_TRUE(t.isDone());
  EXPECT_EQ(t.result(), "boom");
  auto direct = failAfter(5ms);
  vs.advance(5ms);
  EXPECT_TRUE(direct.hasError());
  EXPECT_THROW(direct.result(), std::runtime_error);
}

TEST(Task, ManyAwaitersEachGetTheValueAndResumeOnALaterTurn) {
  VirtualScheduler vs;
  ScopedScheduler scope(vs);
  Completer<int> c;
  std::vector<int> seen;
  // The coroutine reaches seen through the lambda object, so watcher must stay alive until both
  // coroutines have finished.
  auto watcher = [&](Task<int> t) -> Task<void> { seen.push_back(co_await t); };
  auto w1 = watcher(c.task());
  auto w2 = watcher(c.task());
  c.complete(7);
  // Completion never resumes awaiters inside the completing call.
  EXPECT_TRUE(seen.empty());
  vs.runUntilIdle();
  EXPECT_EQ(seen, (std::vector<int>{7, 7}));
  EXPECT_TRUE(w1.isDone() && w2.isDone());
  EXPECT_FALSE(c.complete(8)) << "a second completion is ignored";
}

TEST(Task, CancelledTimerNeverFires) {
  VirtualScheduler vs;
  ScopedScheduler scope(vs);
  int fired = 0;
  auto id = vs.startTimer(50ms, [&] { ++fired; });
  // Both timers are due at the same moment and add different amounts: 10 means only this one
  // fired, 11 would mean both did.
  vs.startTimer(50ms, [&] { fired += 10; });
  vs.cancelTimer(id);
  vs.advance(1s);
  EXPECT_EQ(fired, 10);
  EXPECT_EQ(vs.pendingTimers(), 0u);
}

TEST(Task, WorkerRunsOffTheLoopAndCompletesOnIt) {
  const auto* loopThread = QThread::currentThread();
  auto t = runInWorker([loopThread] {
    // A throw here comes back through waitFor, so running on the wrong thread fails the test.
    if (QThread::currentThread() == loopThread) throw std::logic_error("ran on the loop");
    return std::string("done");
  });
  EXPECT_EQ(waitFor(t), "done");
  auto failing = runInWorker([]() -> int { throw std::runtime_error("worker failed"); });
  EXPECT_THROW(waitFor(failing), std::runtime_error);
}

TEST(Task, AWorkerFinishingAfterItsSchedulerHasGoneIsDropped) {
  // A test's scheduler goes while a worker started under it still runs:
  // the worker's result finds no loop and is dropped, nothing crashes.
  std::promise<void> release;
  // The worker holds its own copy of the shared future and blocks on it until the scheduler's
  // block below has ended.
  std::shared_future<void> released = release.get_future().share();
  std::atomic<bool> ran{false};
  {
    VirtualScheduler vs;
    ScopedScheduler scope(vs);
    detach(runInWorker([released, &ran] {
      released.wait();
      ran = true;
      return 1;
    }));
  }
  release.set_value();
  // The worker writes to the local ran by reference, so it must finish before this test returns.
  QThreadPool::globalInstance()->waitForDone();
  EXPECT_TRUE(ran);

  // A poster outlives its scheduler and tells that it dropped the job.
  LoopPoster poster;
  // A default-made poster belongs to no scheduler, so it refuses jobs as well.
  EXPECT_FALSE(poster.post([] {}));
  {
    VirtualScheduler vs;
    poster = vs.poster();
    int got = 0;
    EXPECT_TRUE(poster.post([&got] { ++got; }));
    vs.runUntilIdle();
    EXPECT_EQ(got, 1);
  }
  EXPECT_FALSE(poster.post([] {}));
}

TEST(Task, RealSchedulerDelay) {
  auto t = valueAfter(5ms, 3);
  EXPECT_EQ(waitFor(t), 3);
}

TEST(Task, LifeWatchEndsWithItsToken) {
  VirtualScheduler vs;
  ScopedScheduler scope(vs);
  bool touched = false;
  auto token = std::make_unique<LifeToken>();
  // The watch is a parameter, so the frame keeps its own and can test it after the wait, when the
  // token is gone.
  auto body = [&](LifeWatch watch) -> Task<void> {
    co_await delay(10ms);
    if (!watch) co_return;
    touched = true;
  };
  auto t = body(token->watch());
  token.reset();
  vs.advance(10ms);
  EXPECT_TRUE(t.isDone());
  EXPECT_FALSE(touched);
}

TEST(Task, WaitWithinTellsWhetherTheTaskFinishedInTime) {
  VirtualScheduler vs;
  ScopedScheduler scope(vs);
  auto slow = valueAfter(100ms, 1);
  // The slow task ends at 100 ms. The first wait gives up at 50 and yields false; the second sees
  // the end with 50 ms to spare, yields true and drops its timer.
  auto early = waitWithin(slow, 50ms);
  auto late = waitWithin(slow, 150ms);
  vs.advance(200ms);
  EXPECT_FALSE(early.result());
  EXPECT_TRUE(late.result());
  EXPECT_EQ(vs.pendingTimers(), 0u) << "the losing timer is cancelled";
}

// Swallows any failure so that the name is noted either way. The caller's order list must outlive
// the coroutine.
Task<void> noteWhenDone(Task<int> t, std::vector<std::string>& order, std::string name) {
  try {
    co_await t;
  } catch (...) {
  }
  order.push_back(name);
}

// A relay settles its completer inside the completion, yet no coroutine
// runs there: the task's own awaiters resume first, the relayed ones after.
TEST(Task, RelaySettlesInsideTheCompletionWhileAwaitersWaitForTheLoop) {
  VirtualScheduler vs;
  ScopedScheduler scope(vs);
  for (const bool failing : {false, true}) {
    std::vector<std::string> order;
    Completer<int> source;
    Completer<int> relayed;
    auto direct = noteWhenDone(source.task(), order, "direct");
    auto after = noteWhenDone(relayed.task(), order, "relayed");
    // Captures relayed by value: copies of a completer share one state, so settling this copy
    // settles the outer one.
    source.task().relay([relayed](const Task<int>& done) {
      if (done.hasError()) {
        relayed.completeError(done.error());
      } else {
        relayed.complete(done.result() + 1);
      }
    });
    if (failing) {
      source.completeError(std::make_exception_ptr(std::runtime_error("boom")));
    } else {
      source.complete(41);
    }
    ASSERT_TRUE(relayed.isCompleted()) << "settled within the completion";
    EXPECT_TRUE(order.empty()) << "nothing resumed inside it";
    vs.runUntilIdle();
    // The source's awaiter was queued when the source settled, ahead of the one queued by the
    // relay.
    EXPECT_EQ(order, (std::vector<std::string>{"direct", "relayed"}));
    EXPECT_EQ(relayed.task().hasError(), failing);
    if (!failing) {
      EXPECT_EQ(relayed.task().result(), 42);
    }
    bool ranAtOnce = false;
    // Attached after completion, so the callback runs inside this call without a turn of the loop;
    // capturing a local by reference is enough.
    source.task().relay([&](const Task<int>&) { ranAtOnce = true; });
    EXPECT_TRUE(ranAtOnce) << "a finished task relays at once";
    EXPECT_TRUE(direct.isDone() && after.isDone());
  }
}
