/*
 * Runs debouncing, throttling, retries, time-outs, serial execution and frame callbacks on a clock
 * that moves only when told to, so a wait of minutes costs no real time. The fixture installs a
 * virtual scheduler for the length of one test, and the helpers find it through that scope, not
 * through an argument. A typical test makes its calls, advances to just before the due moment,
 * then across it, and compares what ran and when. Jobs capture locals by reference, so they have
 * to finish or be dropped while the test body is still active.
 */
#include "app/common/common_print.h"
#include "app/common/task_wait.h"
#include "app/common/timing.h"
#include "app/models/enums.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using namespace quorvex;
using namespace std::chrono_literals;

namespace {

// Gives each test a fresh clock starting at zero. The aliases below reuse it under different suite
// names.
struct VirtualTime : ::testing::Test {
  VirtualScheduler vs;
  // Declared after the scheduler so that it is destroyed first; the scheduler is thus uninstalled
  // while it still exists.
  ScopedScheduler scope{vs};
  Duration now() const { return vs.now(); }
};

// Collects log lines for as long as it lives and keeps their printed form out of the test output.
// The sink holds a pointer to this object, so it has to stay where it was created.
struct CapturedLog {
  std::vector<LogLine> lines;
  CapturedLog() {
    ::testing::internal::CaptureStdout();
    commonPrint().setBufferSink([this](const LogLine& l) { lines.push_back(l); });
  }
  ~CapturedLog() {
    // Detached before the members go, as a later log line would otherwise be written to a
    // destroyed vector.
    commonPrint().setBufferSink(nullptr);
    ::testing::internal::GetCapturedStdout();
  }
};

using DebouncerTest = VirtualTime;
using ThrottlerTest = VirtualTime;
using RetryTest = VirtualTime;
using TimeoutTest = VirtualTime;
using SerialTest = VirtualTime;
using FrameTest = VirtualTime;

}  // namespace

TEST_F(DebouncerTest, OnlyTheLastCallOfABurstRunsItsDurationAfterIt) {
  Debouncer d;
  std::vector<std::pair<int, Duration>> ran;
  for (int i = 1; i <= 3; ++i) {
    // The index is copied because the job runs after the loop has ended.
    d.call(FunctionTag::savePreferences, [&, i] { ran.emplace_back(i, now()); });
    // The calls fall at 0, 100 and 200 ms. No time passes after the third, so the clock stands at
    // 200 when the loop ends, and 599 ms more stops at 799, one short of the due time.
    if (i < 3) vs.advance(100ms);
  }
  vs.advance(599ms);
  EXPECT_TRUE(ran.empty());
  vs.advance(1ms);
  ASSERT_EQ(ran.size(), 1u);
  EXPECT_EQ(ran[0].first, 3);
  EXPECT_EQ(ran[0].second, 800ms) << "600 ms after the third call at 200 ms";
  EXPECT_FALSE(d.isPending(FunctionTag::savePreferences));
  // Shows that the two replaced calls are gone and not merely postponed.
  vs.advance(5s);
  EXPECT_EQ(ran.size(), 1u);
}

TEST_F(DebouncerTest, KeysAreIndependentAndCancelDropsThePendingCall) {
  Debouncer d;
  std::vector<std::string> ran;
  d.call(TaskKey(FunctionTag::changeProxy, "A"), [&] { ran.push_back("A"); });
  // The same tag with another argument is a separate key, so this call does not replace "A". Its
  // own wait of 1 s overrides the default 600 ms, which is why it runs only after the further 400
  // ms.
  d.call(TaskKey(FunctionTag::changeProxy, "B"), [&] { ran.push_back("B"); }, 1s);
  d.call(FunctionTag::updateConfig, [&] { ran.push_back("config"); });
  d.cancel(FunctionTag::updateConfig);
  vs.advance(600ms);
  EXPECT_EQ(ran, (std::vector<std::string>{"A"}));
  vs.advance(400ms);
  EXPECT_EQ(ran, (std::vector<std::string>{"A", "B"}));
  d.call(FunctionTag::updateConfig, [&] { ran.push_back("config again"); });
  vs.advance(600ms);
  EXPECT_EQ(ran.back(), "config again") << "a call after cancel starts afresh";
}

TEST_F(DebouncerTest, FailedJobsAreLoggedAndTheKeyKeepsWorking) {
  CapturedLog log;
  Debouncer d;
  // The job starts at 600 ms and throws at 610 ms, after the debouncer has already let it go. The
  // failure still has to reach the log.
  d.call(FunctionTag::savePreferences, []() -> Task<void> {
    co_await delay(10ms);
    throw std::runtime_error("disk full");
  });
  vs.advance(600ms);
  EXPECT_TRUE(log.lines.empty()) << "nothing waits for the asynchronous job";
  vs.advance(10ms);
  // This job throws directly instead of through a task, and is reported in the same way.
  d.call(TaskKey(FunctionTag::changeProxy, "Proxy"), [] { throw std::runtime_error("no such group"); });
  vs.advance(600ms);
  ASSERT_EQ(log.lines.size(), 2u);
  // A bare tag is printed alone, a tag with an argument as a pair in parentheses.
  EXPECT_EQ(log.lines[0].payload, "[APP] Scheduled task FunctionTag.savePreferences failed: disk full");
  EXPECT_EQ(log.lines[0].level, LogLevel::warning);
  EXPECT_EQ(log.lines[1].payload, "[APP] Scheduled task (FunctionTag.changeProxy, Proxy) failed: no such group");
  bool ran = false;
  d.call(FunctionTag::savePreferences, [&] { ran = true; });
  vs.advance(600ms);
  EXPECT_TRUE(ran);
}

TEST_F(ThrottlerTest, FireRunsTheFirstCallAtOnceAndDropsTheRestOfTheWindow) {
  Throttler t;
  std::vector<int> ran;
  // The return value tells whether the call was dropped: false when it opens a window, true while
  // one is already open.
  EXPECT_FALSE(t.call(FunctionTag::logs, [&] { ran.push_back(1); }, 300ms, true));
  EXPECT_EQ(ran, (std::vector<int>{1}));
  vs.advance(299ms);
  EXPECT_TRUE(t.call(FunctionTag::logs, [&] { ran.push_back(2); }, 300ms, true));
  vs.advance(1ms);
  EXPECT_FALSE(t.call(FunctionTag::logs, [&] { ran.push_back(3); }, 300ms, true));
  // Time enough for a postponed call to show up. The second never does, so a dropped call is lost.
  vs.advance(1s);
  EXPECT_EQ(ran, (std::vector<int>{1, 3}));
}

TEST_F(ThrottlerTest, WithoutFireTheFirstCallRunsAtTheWindowsEnd) {
  Throttler t;
  std::vector<std::pair<int, Duration>> ran;
  EXPECT_FALSE(t.call(FunctionTag::requests, [&] { ran.emplace_back(1, now()); }, 300ms));
  vs.advance(100ms);
  // Unlike with the debouncer, the first job is kept and the later one dropped, and the window is
  // not extended: job 1 still runs at 300 ms.
  EXPECT_TRUE(t.call(FunctionTag::requests, [&] { ran.emplace_back(2, now()); }, 300ms));
  // Another tag has its own window. It opens at 100 ms and therefore ends at 400 ms.
  EXPECT_FALSE(t.call(FunctionTag::dnsQueries, [&] { ran.emplace_back(3, now()); }, 300ms));
  vs.advance(1s);
  ASSERT_EQ(ran.size(), 2u);
  EXPECT_EQ(ran[0], std::make_pair(1, Duration(300ms)));
  EXPECT_EQ(ran[1], std::make_pair(3, Duration(400ms)));
  EXPECT_FALSE(t.isPending(FunctionTag::requests));
}

TEST_F(RetryTest, RetriesResultsThreeTimesTwoHundredMillisecondsApart) {
  std::vector<Duration> attempts;
  auto attempt = [&]() -> Task<int> {
    attempts.push_back(now());
    co_return static_cast<int>(attempts.size());
  };
  // The predicate answers whether to try again. It always says yes here, so the attempts run out
  // and the third result is returned as it is, without an error.
  auto always = retry(attempt, [](const int&) { return true; });
  // Waiting moves the virtual clock across the pauses, as the recorded times show; no explicit
  // advance is needed.
  EXPECT_EQ(waitFor(always), 3);
  EXPECT_EQ(attempts, (std::vector<Duration>{0ms, 200ms, 400ms}));

  attempts.clear();
  auto once = retry(attempt, [](const int&) { return false; });
  EXPECT_EQ(waitFor(once), 1);
  EXPECT_EQ(attempts.size(), 1u);

  int calls = 0;
  auto failing = retry(
      [&]() -> Task<int> {
        ++calls;
        // The unreachable co_return below makes this lambda a coroutine. Without it the exception
        // would leave the call itself instead of being stored in the task.
        throw std::runtime_error("core gone");
        co_return 0;
      },
      [](const int&) { return true; });
  EXPECT_THROW(waitFor(failing), std::runtime_error);
  EXPECT_EQ(calls, 1) << "failures are not retried";
}

TEST_F(TimeoutTest, ResultInTimeOrTheFallbackAfterTheLimit) {
  Completer<int> slow;
  // No limit is passed, so the default of 180 s applies: at 179999 ms the task is still open, and
  // the next millisecond ends it.
  auto fallback = withTimeout(slow.task(), [] { return -1; });
  vs.advance(179'999ms);
  EXPECT_FALSE(fallback.isDone());
  vs.advance(1ms);
  ASSERT_TRUE(fallback.isDone());
  EXPECT_EQ(fallback.result(), -1);
  slow.complete(5);  // late: ignored
  vs.runUntilIdle();
  EXPECT_EQ(fallback.result(), -1);

  Completer<int> fast;
  auto inTime = withTimeout(fast.task(), [] { return -1; }, 50ms);
  fast.complete(7);
  vs.runUntilIdle();
  EXPECT_EQ(inTime.result(), 7);
  // A timer left behind would keep the scheduler occupied until the limit, although the result is
  // known.
  EXPECT_EQ(vs.pendingTimers(), 0u) << "the time-out's timer is cancelled";

  Completer<int> failing;
  auto failed = withTimeout(failing.task(), [] { return -1; }, 50ms);
  // An error that arrives in time is passed on; the fallback replaces only a missing result.
  failing.completeError(std::make_exception_ptr(std::runtime_error("refused")));
  vs.runUntilIdle();
  EXPECT_THROW(failed.result(), std::runtime_error);

  Completer<void> never;
  // What the fallback throws becomes the outcome. It may also be a task, as in the next case,
  // whose result is then awaited.
  auto throwingFallback = withTimeout(never.task(), []() -> void { throw std::runtime_error("timed out"); }, 10ms);
  vs.advance(10ms);
  EXPECT_THROW(throwingFallback.result(), std::runtime_error);

  Completer<int> never2;
  auto asyncFallback = withTimeout(
      never2.task(), []() -> Task<int> { co_return 9; }, 10ms);
  vs.advance(10ms);
  EXPECT_EQ(asyncFallback.result(), 9);
}

TEST_F(SerialTest, TasksRunOneAtATimeAndEachCallerGetsItsOwnOutcome) {
  SerialTaskScheduler serial;
  std::vector<std::string> events;
  auto first = serial.run([&]() -> Task<int> {
    events.push_back("first start");
    co_await delay(100ms);
    events.push_back("first end");
    throw std::runtime_error("first failed");
  });
  auto second = serial.run([&]() -> Task<std::string> {
    events.push_back("second start");
    co_return "second";
  });
  EXPECT_TRUE(events.empty()) << "nothing runs inside run()";
  // Queued work counts as busy even before its first step.
  EXPECT_TRUE(serial.busy());
  vs.advance(50ms);
  EXPECT_EQ(events, (std::vector<std::string>{"first start"}));
  // The first task ends at 100 ms and the second starts in the same advance. The failure reaches
  // only the first caller and does not hold up the queue.
  vs.advance(50ms);
  EXPECT_EQ(events, (std::vector<std::string>{"first start", "first end", "second start"}));
  EXPECT_THROW(first.result(), std::runtime_error);
  EXPECT_EQ(second.result(), "second");
  EXPECT_FALSE(serial.busy());
  // A queue that has run empty accepts new work.
  auto third = serial.run([]() -> Task<void> { co_return; });
  vs.runUntilIdle();
  EXPECT_TRUE(third.isDone() && !third.hasError());
}

TEST_F(FrameTest, RunsAfterTheFrameOrOnTheNextTurnWhenFramesAreOff) {
  int ran = 0;
  runAfterFrame([&] { ++ran; });
  EXPECT_EQ(ran, 0);
  vs.advance(0ms);
  EXPECT_EQ(ran, 1);

  std::vector<std::function<void()>> afterFrame;
  bool framesOn = false;
  // The hook returns true when it has taken the callback. False hands it back, and it then runs on
  // the scheduler's next turn.
  setFrameCallbackHook([&](std::function<void()> cb) {
    if (!framesOn) return false;
    afterFrame.push_back(std::move(cb));
    return true;
  });
  runAfterFrame([&] { ++ran; });
  vs.advance(0ms);
  EXPECT_EQ(ran, 2) << "frames off: next turn";
  framesOn = true;
  runAfterFrame([&] { ++ran; });
  // An accepted callback has no timer as a backup: even a full second does not run it until the
  // frame code calls it.
  vs.advance(1s);
  EXPECT_EQ(ran, 2);
  ASSERT_EQ(afterFrame.size(), 1u);
  afterFrame[0]();
  EXPECT_EQ(ran, 3);
  // The hook refers to locals of this test, so it must not outlive them.
  setFrameCallbackHook(nullptr);
}

TEST(HandleWatch, PassesTheOutcomeThrough) {
  VirtualScheduler vs;
  ScopedScheduler scope(vs);
  auto ok = handleWatch([]() -> Task<int> { co_return 4; });
  EXPECT_EQ(waitFor(ok), 4);
  // A failure has to come out of the wrapped task unchanged, just as the value did above.
  auto bad = handleWatch([]() -> Task<int> {
    throw std::runtime_error("x");
    co_return 0;
  });
  EXPECT_THROW(waitFor(bad), std::runtime_error);
}
