/*
 * Drives a BannerHost through virtual time and checks which banners show, which wait and when they
 * change places. The fixture builds a themed page, show() opens a banner or queues it, and run()
 * pumps frames, because timers, exits and removal reports advance only with the clock. Two modes
 * are covered: a stack of up to three banners, and one banner at a time. Other tests call the
 * views directly for drags and layout, or check the pure geometry functions with fixed numbers.
 */
#include "app/ui_toolkit/banners/banner.h"
#include "app/ui_toolkit/banners/banner_view.h"
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/theme.h"

#include <gtest/gtest.h>

#include <memory>

namespace quorvex::ui {
namespace {

using namespace std::chrono_literals;

class BannerHostTest : public ::testing::Test {
 protected:
  // May be called twice in one test: replacing root deletes the earlier page with its children, so
  // any pointer into the old page is dead afterwards.
  void make(bool stacked) {
    root = std::make_unique<QWidget>();
    new Theme(root.get(), Theme::fallback());
    host = new BannerHost(stacked, 0, root.get());
    host->setGeometry(0, 0, 800, 600);
    root->resize(800, 600);
    root->show();
  }
  // Ids in the order of entries(), newest first. A banner on its way out stays in entries() with
  // visible false until its exit ends, so it is left out here.
  std::vector<int> visibleIds() const {
    std::vector<int> ids;
    for (const auto& e : host->entries())
      if (e.visible) ids.push_back(e.id());
    return ids;
  }
  // Time passes with frames, so that exits end and report removal.
  void run(Duration d) { clock->pumpFor(d); }

  // Declared before root and so destroyed after it: the clock is still there while the widgets are
  // torn down.
  ScopedVirtualClock clock;
  std::unique_ptr<QWidget> root;
  BannerHost* host = nullptr;
};

TEST_F(BannerHostTest, StackedFourthWaitsForOldestHoldWithoutTapAction) {
  make(true);
  host->show("a", BannerLevel::info, [] {});  // tappable: never makes room
  run(100ms);
  host->show("b", BannerLevel::warning);
  host->show("c", BannerLevel::warning);
  host->show("d", BannerLevel::warning);
  EXPECT_EQ(visibleIds(), (std::vector<int>{2, 1, 0}));
  ASSERT_EQ(host->pending().size(), 1u);
  // b and c pass their hold, but only the oldest shown one (a) may make room.
  run(3300ms);
  EXPECT_EQ(visibleIds(), (std::vector<int>{2, 1, 0}));
  EXPECT_EQ(host->pending().size(), 1u);
}

TEST_F(BannerHostTest, StackedOldestMakesRoomAfterItsHold) {
  make(true);
  host->show("a", BannerLevel::warning);
  host->show("b", BannerLevel::warning);
  host->show("c", BannerLevel::warning);
  host->show("d", BannerLevel::warning);
  // A plain warning shows for 5 s, so at 3.1 s only the 3150 ms hold could free a slot, and it has
  // not ended yet.
  run(3100ms);
  EXPECT_EQ(host->pending().size(), 1u);
  run(100ms);  // past 3150 ms: a leaves, d enters at the top
  EXPECT_EQ(visibleIds(), (std::vector<int>{3, 2, 1}));
  EXPECT_TRUE(host->pending().empty());
}

TEST_F(BannerHostTest, RepeatRestartsTimersAndTakesNewTapAction) {
  make(false);
  int first = 0, second = 0;
  host->show("Copied", BannerLevel::success, [&] { ++first; });
  // The longest duration in the geometry test is 6 s, so a banner still shown 9 s after the first
  // call must have had its timer restarted by the repeat.
  run(4s);
  host->show("Copied", BannerLevel::success, [&] { ++second; });
  ASSERT_EQ(host->entries().size(), 1u);
  const int id = host->entries()[0].id();
  run(5s);  // 9 s after the first call, 5 s after the repeat: still shown
  ASSERT_TRUE(host->entries()[0].visible);
  host->bannerView(id)->tapped();
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);
  EXPECT_FALSE(host->entries()[0].visible);

  // Same text at another level: a second banner (stacked to see both).
  make(true);
  host->show("Copied", BannerLevel::success);
  host->show("Copied", BannerLevel::error);
  EXPECT_EQ(visibleIds().size(), 2u);
}

TEST_F(BannerHostTest, RepeatOfPendingMessageIsDroppedAndKeepsItsTapAction) {
  make(false);
  int first = 0, second = 0;
  host->show("shown", BannerLevel::info);
  host->show("waiting", BannerLevel::info, [&] { ++first; });
  host->show("waiting", BannerLevel::info, [&] { ++second; });
  ASSERT_EQ(host->pending().size(), 1u);
  host->pending().front().onTap();
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 0);
}

TEST_F(BannerHostTest, DragPausesEveryTimerAndReleaseGivesFullTimeAgain) {
  make(true);
  host->show("a", BannerLevel::info);
  host->show("b", BannerLevel::info);
  run(2s);
  host->setDragging(0, true);
  EXPECT_FALSE(host->hasHideTimer(0) || host->hasHideTimer(1) || host->hasHoldTimer(0) || host->hasHoldTimer(1));
  host->show("c", BannerLevel::info);
  host->show("d", BannerLevel::info);  // both wait: nothing enters while dragged
  run(10s);
  EXPECT_EQ(visibleIds(), (std::vector<int>{1, 0}));
  EXPECT_EQ(host->pending().size(), 2u);
  // The release of another banner changes nothing.
  host->setDragging(1, false);
  EXPECT_EQ(host->draggingId(), 0);
  host->setDragging(0, false);
  // The release lets c into the free third slot at once, while d has to wait as the fourth.
  EXPECT_EQ(visibleIds(), (std::vector<int>{2, 1, 0}));
  run(2900ms);  // short of a fresh 3 s for every banner
  EXPECT_EQ(visibleIds(), (std::vector<int>{2, 1, 0}));
  run(200ms);
  // At 3.1 s all three have passed their fresh 3 s and no longer count as visible, so d, id 3, has
  // entered.
  EXPECT_EQ(visibleIds(), (std::vector<int>{3}));
}

TEST_F(BannerHostTest, OverfilledQueueKeepsEightAndEveryErrorWhileANonErrorRemains) {
  make(false);
  host->show("shown", BannerLevel::info);
  const BannerLevel mix[] = {BannerLevel::error,   BannerLevel::info, BannerLevel::warning, BannerLevel::error,
                             BannerLevel::success, BannerLevel::info, BannerLevel::error,   BannerLevel::info,
                             BannerLevel::warning, BannerLevel::error, BannerLevel::info,   BannerLevel::success};
  // Errors come at 0, 3, 6 and 9. The queue is full after i = 7, so each later message, error or
  // not, has to push out a non-error.
  int errors = 0;
  for (int i = 0; i < 12; ++i) {
    host->show(QString::number(i), mix[i]);
    EXPECT_LE(host->pending().size(), 8u);
    if (mix[i] == BannerLevel::error) ++errors;
    int kept = 0;
    for (const auto& m : host->pending()) kept += m.level == BannerLevel::error;
    EXPECT_EQ(kept, errors) << "after " << i;
  }
  // Nine errors: the oldest error goes.
  make(false);
  host->show("shown", BannerLevel::info);
  // e0 to e7 fill the queue with errors; e8 finds no lesser message to push out, so e0 goes and e1
  // is in front.
  for (int i = 0; i < 9; ++i) host->show(QString("e%1").arg(i), BannerLevel::error);
  ASSERT_EQ(host->pending().size(), 8u);
  EXPECT_EQ(host->pending().front().text, "e1");
}

TEST_F(BannerHostTest, SingleModeNextEntersOnlyAfterExitAndErrorsJumpTheQueue) {
  make(false);
  host->show("a", BannerLevel::info);
  host->show("b", BannerLevel::info);
  host->show("c", BannerLevel::error);
  run(1s);
  EXPECT_EQ(visibleIds(), (std::vector<int>{0}));
  run(2050ms);  // a's 3 s hide ends before its hold: it starts leaving
  ASSERT_EQ(host->entries().size(), 1u);
  EXPECT_FALSE(host->entries()[0].visible);
  run(300ms);  // the 170 ms exit has ended
  // c has id 2 although it enters before b: ids are given by show(), not on entry.
  EXPECT_EQ(visibleIds(), (std::vector<int>{2}));
}

TEST_F(BannerHostTest, ReportsAndTimersAfterTheHostHasGoneDoNothing) {
  make(false);
  host->show("a", BannerLevel::info);
  Banner* view = host->bannerView(0);
  ASSERT_TRUE(view);
  auto removed = std::make_shared<int>(0);
  delete host;
  host = nullptr;
  run(10s);  // the host's timers would have fired by now
  EXPECT_EQ(clock->pendingTimers(), 0u);
  // A stray host-less view report.
  BannerMessage m{7, "x", BannerLevel::info, nullptr};
  Banner lone(m, false, false, false, BannerReports{[removed] { ++*removed; }, nullptr, nullptr, nullptr});
  clock->pump(16ms);
  EXPECT_EQ(*removed, 1);  // created hidden: gone after the first frame
}

TEST_F(BannerHostTest, EmptyTextIsIgnoredAndDoesNotTakeAnId) {
  make(false);
  host->show("", BannerLevel::error);
  host->show("a", BannerLevel::info);
  ASSERT_EQ(host->entries().size(), 1u);
  // The empty error was turned away before an id was used up, so a still gets 0.
  EXPECT_EQ(host->entries()[0].id(), 0);
}

TEST(BannerGeometry, WidthDurationsAndRubberBand) {
  EXPECT_EQ(bannerWidthFor(800), 556);
  // 300 less 16 gives 284; 10 less 16 would be negative and is held at 0.
  EXPECT_EQ(bannerWidthFor(300), 284);
  EXPECT_EQ(bannerWidthFor(10), 0);
  EXPECT_EQ(bannerTopInsetFor(0, 0), 8);
  EXPECT_EQ(bannerTopInsetFor(24, 10), 34);
  EXPECT_EQ(bannerDurationOf(BannerLevel::info, false), Duration(3s));
  EXPECT_EQ(bannerDurationOf(BannerLevel::warning, false), Duration(5s));
  EXPECT_EQ(bannerDurationOf(BannerLevel::warning, true), Duration(6s));
  EXPECT_EQ(bannerDurationOf(BannerLevel::error, true), Duration(6s));
  for (double travel : {10.0, 100.0, 1000.0, 1e7}) {
    EXPECT_LT(bannerPullDown(travel), 40.0) << travel;
    EXPECT_GT(bannerPullDown(travel), 0.0) << travel;
  }
  EXPECT_GT(bannerPullDown(1000), bannerPullDown(100));
  // The threshold is minus half of inset plus height: (20 + 60) / 2 = 40. With no height known, 30
  // is what a height of 52 gives, (8 + 52) / 2.
  EXPECT_EQ(bannerDismissThreshold(8, std::nullopt), -30);
  EXPECT_EQ(bannerDismissThreshold(20, 60), -40);
  // At progress 0 the banner sits its full height of 52 above the edge, whatever the inset; at 1
  // it rests at inset plus drag, 20 − 5 = 15.
  EXPECT_EQ(singleBannerTop(20, 0, 0, 52), -52);
  EXPECT_EQ(singleBannerTop(20, 1, -5, 52), 15);
}

TEST_F(BannerHostTest, DragOfTheViewPullsDownShortOf40AndDismissesPastHalf) {
  make(false);
  host->show("a", BannerLevel::info);
  run(1s);
  Banner* view = host->bannerView(0);
  ASSERT_TRUE(view);
  view->dragStart();
  EXPECT_EQ(host->draggingId(), 0);
  view->dragUpdate(5000);
  EXPECT_LT(view->drag(), 40.0);
  EXPECT_GT(view->drag(), 39.0);
  view->dragEnd(0);  // springs back and resumes the timers
  EXPECT_FALSE(host->draggingId());
  EXPECT_TRUE(host->hasHideTimer(0));
  // Long enough for the spring to settle, yet within the fresh 3 s, so the banner is still there
  // for the next drag.
  run(1500ms);
  EXPECT_EQ(view->drag(), 0);

  const double threshold = bannerDismissThreshold(host->topInset(), view->laidOutHeight());
  view->dragStart();
  // Upward is negative, so threshold + 1 stops one pixel short of dismissal, and the release speed
  // of -100 is too slow to count as a fling.
  view->dragUpdate(threshold + 1);  // not past half: springs back
  view->dragEnd(-100);
  EXPECT_TRUE(host->entries()[0].visible);
  view->dragStart();
  view->dragUpdate(-5);
  view->dragEnd(-700);  // a fast upward fling dismisses
  EXPECT_FALSE(host->entries()[0].visible);
  EXPECT_LT(view->drag(), 0);  // it leaves from where the finger left it
}

TEST_F(BannerHostTest, StackedViewsOpenTheirSlotsNewestOnTop) {
  make(true);
  host->show("a", BannerLevel::info);
  run(1s);
  host->show("b", BannerLevel::success);
  Banner* a = host->bannerView(0);
  Banner* b = host->bannerView(1);
  const double aTop = a->panelRect().top();
  EXPECT_EQ(aTop, 8);  // b's slot is still closed
  // a is 2 s old after this, still within its 3 s, so both banners are open when they are
  // measured.
  run(1s);
  EXPECT_EQ(b->panelRect().top(), 8);
  EXPECT_NEAR(a->panelRect().top(), 8 + b->panelRect().height() + Banner::kGap, 1e-6);
  EXPECT_EQ(a->panelRect().width(), 556);
  EXPECT_EQ(a->panelRect().left(), (800 - 556) / 2);
}

}  // namespace
}  // namespace quorvex::ui
