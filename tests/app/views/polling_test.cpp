// Live polling on virtual time: only while shown, active and resumed; a
// stale poll neither applies nor reschedules; failures are logged and the
// schedule goes on at the same interval; the tick builder's timing.
#include "app/views/active_polling.h"

#include "app/common/common_print.h"
#include "app/common/scheduler.h"
#include "app/models/enums.h"
#include "app/ui_toolkit/navigator/deferred_push.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

namespace quorvex::views {
namespace {

using namespace std::chrono_literals;

void appState(Qt::ApplicationState s) {
  emit static_cast<QGuiApplication*>(QCoreApplication::instance())->applicationStateChanged(s);
}

// A fetch of the using view: waits for the test to answer, then applies
// only while its poll is still the current one.
Task<void> fetchInto(Completer<int> answer, ActivePolling::StillCurrent current, std::vector<int>* applied) {
  const int v = co_await answer.task();
  if (current()) applied->push_back(v);
}

Task<void> failingFetch() {
  co_await nextTurn();
  throw std::runtime_error("boom");
}

// Models the event loop's timer that has already fired: a cancel comes too
// late to keep its callback from running.
class LateCancelScheduler final : public Scheduler {
 public:
  explicit LateCancelScheduler(VirtualScheduler& inner) : inner_(inner) {}
  void post(Job job) override { inner_.post(std::move(job)); }
  void postFromAnyThread(Job job) override { inner_.postFromAnyThread(std::move(job)); }
  TimerId startTimer(Duration delay, Job job) override { return inner_.startTimer(delay, std::move(job)); }
  void cancelTimer(TimerId) override {}
  Duration now() const override { return inner_.now(); }
  std::int64_t wallTimeMs() const override { return inner_.wallTimeMs(); }
  bool onLoopThread() const override { return inner_.onLoopThread(); }

 private:
  VirtualScheduler& inner_;
};

struct polling : ::testing::Test {
  polling() {
    appState(Qt::ApplicationActive);
    page.resize(200, 100);
    commonPrint().setBufferSink([this](const LogLine& l) {
      if (l.level == LogLevel::warning) warnings.push_back(l.payload);
    });
  }
  ~polling() override {
    commonPrint().setBufferSink({});
    appState(Qt::ApplicationActive);
  }

  // A view that polls every second; its fetches wait for the test.
  std::unique_ptr<ActivePolling> pollingOn(QWidget* host, bool answerAtOnce = false) {
    return std::make_unique<ActivePolling>(
        host, ActivePolling::Options{.stateName = "_TestCardState",
                                     .poll =
                                         [this, answerAtOnce](ActivePolling::StillCurrent current) {
                                           pollTimes.push_back(virtualTime.now());
                                           Completer<int> c;
                                           pending.push_back(c);
                                           if (answerAtOnce) c.complete(static_cast<int>(pollTimes.size()));
                                           return fetchInto(c, std::move(current), &applied);
                                         },
                                     .pollInterval = [] { return Duration(1000); }});
  }

  VirtualScheduler virtualTime;
  ScopedScheduler installed{virtualTime};
  QWidget page;
  std::vector<Duration> pollTimes;
  std::vector<Completer<int>> pending;
  std::vector<int> applied;
  std::vector<std::string> warnings;
};

TEST_F(polling, PollsOnlyOnceShownAndThenOnAFixedDelay) {
  auto p = pollingOn(&page, /*answerAtOnce=*/true);
  virtualTime.runUntilIdle();
  EXPECT_TRUE(pollTimes.empty());  // not shown yet
  page.show();
  virtualTime.runUntilIdle();
  ASSERT_EQ(pollTimes.size(), 1u);
  virtualTime.advance(2500ms);
  EXPECT_EQ(pollTimes, (std::vector<Duration>{0ms, 1000ms, 2000ms}));
  EXPECT_EQ(applied, (std::vector<int>{1, 2, 3}));
  // Starting again while running changes nothing.
  const auto generation = p->generation();
  p->startPolling();
  EXPECT_EQ(p->generation(), generation);
  EXPECT_EQ(virtualTime.pendingTimers(), 1u);
}

TEST_F(polling, BackgroundingDuringAPollInFlightAppliesNothingAndSchedulesNothing) {
  auto p = pollingOn(&page);
  page.show();
  virtualTime.runUntilIdle();
  ASSERT_EQ(pending.size(), 1u);

  appState(Qt::ApplicationInactive);
  EXPECT_FALSE(p->running());
  pending[0].complete(7);
  virtualTime.runUntilIdle();
  virtualTime.advance(5000ms);
  EXPECT_TRUE(applied.empty());
  EXPECT_EQ(virtualTime.pendingTimers(), 0u);
  EXPECT_EQ(pollTimes.size(), 1u);

  // Hidden (not only inactive) counts as not resumed too; back to active
  // polls at once under a new generation.
  appState(Qt::ApplicationHidden);
  EXPECT_EQ(pollTimes.size(), 1u);
  appState(Qt::ApplicationActive);
  ASSERT_EQ(pollTimes.size(), 2u);
  EXPECT_EQ(pollTimes[1], 5000ms);
  pending[1].complete(8);
  virtualTime.runUntilIdle();
  EXPECT_EQ(applied, std::vector<int>{8});
}

TEST_F(polling, StopThenStartWithTheOldTimerQueuedLeavesOneSchedule) {
  LateCancelScheduler late(virtualTime);
  ScopedScheduler lateInstalled(late);
  auto p = pollingOn(&page, /*answerAtOnce=*/true);
  page.show();
  virtualTime.runUntilIdle();
  ASSERT_EQ(pollTimes.size(), 1u);  // at 0, its next wait due at 1000

  virtualTime.advance(500ms);
  p->stopPolling();
  p->startPolling();  // polls at 500, next due at 1500
  virtualTime.advance(2100ms);
  // The old wait still fired at 1000, found an old generation and did nothing.
  EXPECT_EQ(pollTimes, (std::vector<Duration>{0ms, 500ms, 1500ms, 2500ms}));
}

TEST_F(polling, AThrowingPollLogsOnceAndPollsAgainAfterOneInterval) {
  int polls = 0;
  ActivePolling p(&page, {.stateName = "_MemoryInfoState",
                          .poll =
                              [&](const ActivePolling::StillCurrent&) {
                                ++polls;
                                return failingFetch();
                              },
                          .pollInterval = [] { return Duration(2000); }});
  page.show();
  virtualTime.runUntilIdle();
  virtualTime.advance(0ms);  // the fetch fails on its next turn
  ASSERT_EQ(polls, 1);
  EXPECT_EQ(warnings, std::vector<std::string>{"[APP] _MemoryInfoState poll error: boom"});
  virtualTime.advance(1999ms);
  EXPECT_EQ(polls, 1);
  virtualTime.advance(1ms);
  EXPECT_EQ(polls, 2);  // neither stopped nor backed off
  EXPECT_EQ(warnings.size(), 2u);
  EXPECT_TRUE(p.running());
}

TEST_F(polling, APollAnsweringAfterItsViewIsGoneTouchesNothing) {
  auto* card = new QWidget(&page);
  auto p = pollingOn(card);
  page.show();
  virtualTime.runUntilIdle();
  ASSERT_EQ(pending.size(), 1u);
  p.reset();
  delete card;
  pending[0].complete(3);
  virtualTime.runUntilIdle();
  virtualTime.advance(5000ms);
  EXPECT_TRUE(applied.empty());
  EXPECT_EQ(virtualTime.pendingTimers(), 0u);
}

TEST_F(polling, AnInactivePageOrAHiddenViewStopsTheScheduleAndReturningPollsAtOnce) {
  auto* activity = new ui::PageActivityScope(&page, true);
  auto* card = new QWidget(&page);
  auto p = pollingOn(card, /*answerAtOnce=*/true);
  page.show();
  virtualTime.runUntilIdle();
  ASSERT_EQ(pollTimes.size(), 1u);

  activity->setActive(false);
  EXPECT_FALSE(p->running());
  EXPECT_EQ(virtualTime.pendingTimers(), 0u);
  virtualTime.advance(3000ms);
  activity->setActive(true);
  EXPECT_EQ(pollTimes.back(), 3000ms);

  card->hide();
  EXPECT_FALSE(p->running());
  virtualTime.advance(3000ms);
  card->show();
  virtualTime.runUntilIdle();
  EXPECT_EQ(pollTimes.size(), 3u);
  EXPECT_EQ(pollTimes.back(), 6000ms);
}

TEST_F(polling, TheTickBuilderWaitsOneIntervalAndCatchesUpOnReturnFromTheBackground) {
  std::vector<int> built;
  TickBuilder ticks(Duration(60000), [&](QWidget* parent, int tick) -> QWidget* {
    built.push_back(tick);
    return new QLabel(QString::number(tick), parent);
  });
  ticks.setParent(&page);
  page.show();
  virtualTime.runUntilIdle();
  EXPECT_EQ(built, std::vector<int>{0});
  virtualTime.advance(59999ms);
  EXPECT_EQ(built, std::vector<int>{0});
  virtualTime.advance(1ms);
  EXPECT_EQ(built, (std::vector<int>{0, 1}));

  appState(Qt::ApplicationInactive);
  virtualTime.advance(120000ms);
  EXPECT_EQ(ticks.tick(), 1);
  appState(Qt::ApplicationActive);
  EXPECT_EQ(ticks.tick(), 2);  // at once, then one interval of waiting
  virtualTime.advance(59999ms);
  EXPECT_EQ(ticks.tick(), 2);
  virtualTime.advance(1ms);
  EXPECT_EQ(ticks.tick(), 3);
}

TEST_F(polling, ATickBuilderKeepsTheChildItsBuilderHandsBack) {
  QPointer<QLabel> kept;
  TickBuilder ticks(Duration(1000), [&](QWidget* parent, int tick) -> QWidget* {
    if (!kept) kept = new QLabel(parent);
    kept->setText(QString::number(tick));
    return kept;
  });
  ticks.setParent(&page);
  page.show();
  virtualTime.runUntilIdle();
  virtualTime.advance(2000ms);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_TRUE(kept);
  EXPECT_EQ(ticks.child(), kept.data());
  EXPECT_EQ(kept->text(), "2");
  EXPECT_TRUE(kept->isVisibleTo(&ticks));
}

}  // namespace
}  // namespace quorvex::views
