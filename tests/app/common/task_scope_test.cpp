// Owner-bound coroutines, abandoned completers and unobserved failures.
#include "app/common/task.h"
#include "app/common/task_pool.h"
#include "app/common/timing.h"

#include <QCoreApplication>
#include <QPointer>
#include <QWidget>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace quorvex;
using namespace std::chrono_literals;

namespace {

// A slow call whose reply the test delivers (or never does).
struct SlowCall {
  std::vector<Completer<int>> pending;
  Task<int> call() {
    Completer<int> c;
    pending.push_back(c);
    return c.task();
  }
};

struct Marker {
  std::vector<std::string>* log;
  ~Marker() { log->push_back("frame destroyed"); }
};

// A widget whose member coroutines bind themselves to its scope.
class View : public QWidget {
 public:
  View(SlowCall& core, std::vector<std::string>& log) : core_(core), log_(log) {
    setAttribute(Qt::WA_DeleteOnClose);
  }
  TaskScope& taskScope() { return tasks_; }

  // A static one is bound through the owner it is handed.
  static Task<void> refreshVia(View* self) {
    const int v = co_await self->core_.call();
    self->label = v;
  }

  Task<void> refresh() {
    Marker m{&log_};
    const int v = co_await core_.call();
    label = v;  // would touch a destroyed view if it resumed after close
    log_.push_back("resumed");
  }
  int label = 0;
  SlowCall& core() { return core_; }

 private:
  SlowCall& core_;
  std::vector<std::string>& log_;
  TaskScope tasks_;  // last: it goes first
};

struct FailureCapture {
  std::vector<std::string> seen;
  FailureCapture() {
    setUnobservedFailureSink([this](const std::exception_ptr& e) {
      try {
        std::rethrow_exception(e);
      } catch (const std::exception& x) {
        seen.push_back(x.what());
      }
    });
  }
  ~FailureCapture() { setUnobservedFailureSink({}); }
};

TEST(TaskScope, ClosedWidgetNeverResumesRunsDestructorsAndDropsTheLateReply) {
  VirtualScheduler vs;
  ScopedScheduler use(vs);
  SlowCall core;
  std::vector<std::string> log;
  QPointer<View> view = new View(core, log);
  Task<void> refreshing = view->refresh();
  Task<void> viaSelf = View::refreshVia(view);
  // A lambda coroutine is bound through the owner it is called with, by
  // pointer or by reference.
  Task<void> viaLambda = [](View* self) -> Task<void> {
    const int v = co_await self->core().call();
    self->label = v;
  }(view);
  Task<void> viaLambdaRef = [](View& self, int add) -> Task<void> {
    const int v = co_await self.core().call();
    self.label = v + add;
  }(*view, 1);
  vs.runUntilIdle();
  EXPECT_EQ(view->taskScope().active(), 4u);
  ASSERT_EQ(core.pending.size(), 4u);

  view->close();  // the widget closes (and deletes itself) while its coroutines wait
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_TRUE(view.isNull());
  EXPECT_EQ(log, std::vector<std::string>{"frame destroyed"});
  ASSERT_TRUE(refreshing.isDone());
  EXPECT_TRUE(isCancellation(refreshing.error()));
  EXPECT_TRUE(isCancellation(viaSelf.error()));
  EXPECT_TRUE(isCancellation(viaLambda.error()));
  EXPECT_TRUE(isCancellation(viaLambdaRef.error()));

  for (auto& reply : core.pending) reply.complete(7);  // the late replies
  vs.runUntilIdle();
  EXPECT_EQ(log, std::vector<std::string>{"frame destroyed"});
}

// A coroutine takes what it uses as parameters: a capturing lambda
// coroutine's captures die with the lambda, when start() returns.
Task<void> stepAfter(Duration wait, int& steps) {
  co_await delay(wait);
  ++steps;
}

TEST(TaskScope, StartBindsACallAndCancelKeepsTheScopeUsable) {
  VirtualScheduler vs;
  ScopedScheduler use(vs);
  TaskScope scope;
  int steps = 0;
  Task<void> first = scope.start([&] { return stepAfter(10ms, steps); });
  scope.cancel();
  vs.advance(20ms);
  EXPECT_EQ(steps, 0);
  EXPECT_TRUE(isCancellation(first.error()));

  Task<void> second = scope.start([&] { return stepAfter(10ms, steps); });
  vs.advance(20ms);
  EXPECT_EQ(steps, 1);
  EXPECT_FALSE(second.hasError());
  EXPECT_EQ(scope.active(), 0u);

  // Guarded callbacks end with the cancel too; one that returns a task
  // then returns a cancelled one.
  auto tick = scope.guard([&] { ++steps; });
  auto make = scope.guard([] { return Task<int>::fromValue(1); });
  tick();
  EXPECT_EQ(steps, 2);
  EXPECT_EQ(make().result(), 1);
  scope.cancel();
  tick();
  EXPECT_EQ(steps, 2);
  EXPECT_TRUE(isCancellation(make().error()));
}

TEST(TaskScope, ACoroutineThatClosesItsOwnScopeStopsAtItsNextWait) {
  VirtualScheduler vs;
  ScopedScheduler use(vs);
  auto scope = std::make_unique<TaskScope>();
  std::vector<std::string> log;
  Task<void> t = scope->start([&]() -> Task<void> {
    Marker m{&log};
    scope.reset();  // closes its own owner while running
    log.push_back("still running");
    co_await nextTurn();
    log.push_back("resumed");
  });
  vs.runUntilIdle();
  EXPECT_EQ(log, (std::vector<std::string>{"still running", "frame destroyed"}));
  EXPECT_TRUE(isCancellation(t.error()));
}

// The loop that was to resume a waiting frame goes first (a test's virtual
// scheduler, the application at exit): the frame is destroyed, not leaked.
TEST(TaskScope, AFrameWhoseResumptionNeverRunsIsDestroyed) {
  std::vector<std::string> log;
  std::optional<Task<void>> waiting;
  {
    VirtualScheduler vs;
    ScopedScheduler use(vs);
    auto reply = std::make_unique<Completer<int>>();
    waiting.emplace([](Task<int> in, std::vector<std::string>* log) -> Task<void> {
      Marker m{log};
      co_await in;
      log->push_back("resumed");
    }(reply->task(), &log));
    reply.reset();  // its resumption is posted; the loop never runs again
    EXPECT_TRUE(log.empty());
  }
  EXPECT_EQ(log, std::vector<std::string>{"frame destroyed"});
  ASSERT_TRUE(waiting->isDone());
  EXPECT_TRUE(isCancellation(waiting->error()));
}

TEST(Completer, DroppedCompleterFailsItsAwaiterAndFreesThePoolSlot) {
  VirtualScheduler vs;
  ScopedScheduler use(vs);
  TaskPool pool(1);
  auto completer = std::make_unique<Completer<int>>();
  Task<int> pooled = pool.run([&] { return completer->task(); });
  vs.runUntilIdle();
  EXPECT_EQ(pool.idleSlots(), 0);
  completer.reset();
  vs.runUntilIdle();
  ASSERT_TRUE(pooled.isDone());
  EXPECT_THROW(pooled.result(), TaskAbandoned);
  EXPECT_EQ(pool.idleSlots(), 1);

  // Dropped before anyone waited: the task is already failed.
  Task<void> orphan = Completer<void>().task();
  EXPECT_TRUE(orphan.isDone());
  EXPECT_THROW(orphan.result(), TaskAbandoned);
}

TEST(Task, AFailureNobodyObservedIsReportedOnceAndCancellationIsNot) {
  VirtualScheduler vs;
  ScopedScheduler use(vs);
  FailureCapture capture;
  detach([]() -> Task<void> {
    co_await nextTurn();
    throw std::runtime_error("lost");
  }());
  vs.advance(1ms);
  EXPECT_EQ(capture.seen, std::vector<std::string>{"lost"});

  {
    Task<int> seen = []() -> Task<int> {
      throw std::runtime_error("handled");
      co_return 0;
    }();
    EXPECT_TRUE(seen.hasError());
  }
  {
    TaskScope scope;
    detach(scope.start([]() -> Task<void> { co_await delay(1s); }));
  }
  vs.runUntilIdle();
  EXPECT_EQ(capture.seen, std::vector<std::string>{"lost"});

  // A completer whose task nobody took (an owner's wait for callers that
  // never came) goes quietly with its owner; one whose task is held but
  // never awaited is reported when the holder lets go.
  { Completer<void> untaken; }
  std::optional<Task<void>> held;
  {
    Completer<void> taken;
    held = taken.task();
  }
  held.reset();
  vs.runUntilIdle();
  ASSERT_EQ(capture.seen.size(), 2u);
  EXPECT_EQ(capture.seen[1], TaskAbandoned().what());
}

}  // namespace

namespace {

Task<int> forward(Task<int> in) { co_return co_await in; }

}  // namespace

// The application goes while a pending job holds the last copy of a completer
// that someone awaits: Qt deletes that job with its queue locked, and the
// completer failing its task must not post into that queue (it deadlocked).
// The awaiting frame can never resume: it is destroyed, its task cancelled.
TEST(TaskSchedulerDeathTest, ApplicationTeardownWithAPendingAbandonedCompleterReturns) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        alarm(5);  // a deadlock ends as SIGALRM instead of a hung run
        std::optional<Task<int>> awaiting;
        {
          Completer<int> c;
          awaiting.emplace(forward(c.task()));
          scheduler().post([c] {});
        }
        QCoreApplication::instance()->~QCoreApplication();  // main's own app; the child never returns to it
        std::_Exit(awaiting->isDone() && isCancellation(awaiting->error()) ? 0 : 3);
      },
      ::testing::ExitedWithCode(0), "");
}

// A worker lets go of the last copy of a completer someone awaits, and the
// application ends before its loop turns again: the task is still failed,
// and the awaiting frame, which can no longer resume, is destroyed rather
// than left holding the task for ever.
TEST(TaskSchedulerDeathTest, ACompleterAWorkerDropsIsSettledWhenTheApplicationEndsFirst) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        alarm(5);
        std::optional<Task<int>> raw;
        std::optional<Task<int>> awaiting;
        {
          std::optional<Completer<int>> c(std::in_place);
          raw.emplace(c->task());
          awaiting.emplace(forward(*raw));
          std::thread worker([moved = std::move(c)]() mutable { moved.reset(); });
          worker.join();
        }
        const bool waitingBeforeEnd = !raw->isDone() && !awaiting->isDone();
        QCoreApplication::instance()->~QCoreApplication();
        bool abandoned = false;
        try {
          raw->result();
        } catch (const TaskAbandoned&) {
          abandoned = true;
        } catch (...) {
        }
        std::_Exit(!waitingBeforeEnd                           ? 3
                   : !abandoned                                ? 4
                   : !awaiting->isDone()                       ? 6
                                                               : 0);
      },
      ::testing::ExitedWithCode(0), "");
}

namespace {

// Holds a timer for as long as its frame waits; its clean-up cancels it.
struct HeldTimer {
  Scheduler::TimerId id = scheduler().startTimer(std::chrono::hours(1), [] {});
  ~HeldTimer() { scheduler().cancelTimer(id); }
};

Task<int> waitHoldingATimer(Task<int> in) {
  HeldTimer held;
  co_return co_await in;
}

}  // namespace

// The application goes while a frame's resumption is still queued, and the
// frame's clean-up cancels a timer (which posts): the exit must not hang.
TEST(TaskSchedulerDeathTest, ApplicationTeardownWithAQueuedResumptionWhoseCleanUpPostsReturns) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        alarm(5);
        std::optional<Task<int>> waiting;
        {
          Completer<int> c;
          waiting.emplace(waitHoldingATimer(c.task()));
          c.complete(1);  // the frame's resumption is queued, not run
        }
        QCoreApplication::instance()->~QCoreApplication();
        std::_Exit(waiting->isDone() ? 0 : 3);
      },
      ::testing::ExitedWithCode(0), "");
}
