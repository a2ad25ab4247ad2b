/*
 * Checks that work which would disturb a moving page waits until that page's route is at rest. All
 * but one of the tests push a card route on the fixture's navigator, register callbacks while the
 * entrance is pending or running, and compare what ran before and after settle(). Time passes only
 * through frames(), settle() and the virtual clock. No test pops its card, so the task from push()
 * is kept to the end and its failure ignored.
 */
#include "app/ui_toolkit/navigator/route_motion_hold.h"
#include "tests/app/ui_toolkit/navigator/navigator_fixture.h"

namespace quorvex::ui::testing {
namespace {

TEST_F(NavigatorTest, TwoUpdatesDuringAPushRunOnlyTheSecondOnceAfterItSettles) {
  addHome();
  QWidget* content = nullptr;
  auto* card = new CardPageRoute(page(&content));
  Task<QVariant> t = nav->push(card);
  RouteMotionHold hold(content);
  std::vector<int> ran;
  hold.updateWhenRouteSettled([&] { ran.push_back(1); });
  frames(3);
  // Replaces the callback registered three frames earlier. A hold keeps a single pending update,
  // so ran becomes {2} and not {1, 2}.
  hold.updateWhenRouteSettled([&] { ran.push_back(2); });
  EXPECT_TRUE(ran.empty());
  settle();
  EXPECT_EQ(ran, std::vector<int>{2});
  // Still now: the next update runs at once.
  hold.updateWhenRouteSettled([&] { ran.push_back(3); });
  EXPECT_EQ(ran, (std::vector<int>{2, 3}));
  t.ignoreFailure();
}

TEST_F(NavigatorTest, FirstContentShowsWhileTheEntranceIsHeldButNotOnceItMoves) {
  addHome();
  QWidget* content = nullptr;
  auto* card = new CardPageRoute(page(&content));
  Task<QVariant> t = nav->push(card);
  RouteMotionHold hold(content);
  int shown = 0;
  hold.showFirstContent([&] { ++shown; });
  EXPECT_EQ(shown, 1);  // the deferred push has not started to move
  frames(3);
  // The entrance now moves, so this callback is held: shown stays 1 here and reaches 2 only after
  // settle().
  hold.showFirstContent([&] { ++shown; });
  EXPECT_EQ(shown, 1);
  EXPECT_TRUE(isRouteMoving(content));
  EXPECT_TRUE(isRouteArriving(content));
  settle();
  EXPECT_EQ(shown, 2);
  EXPECT_FALSE(isRouteArriving(content));
  t.ignoreFailure();
}

TEST_F(NavigatorTest, ADragInProgressHoldsUpdatesWithoutAnyAnimation) {
  addHome();
  QWidget* content = nullptr;
  auto* card = new CardPageRoute(page(&content));
  Task<QVariant> t = nav->push(card);
  settle();
  RouteMotionHold hold(content);
  int runs = 0;
  // The entrance has settled by now, so the finger's drag alone makes the route count as moving.
  card->dragBack()->startDragBack({}, QSizeF(300, 500));
  hold.updateWhenRouteSettled([&] { ++runs; });
  EXPECT_EQ(runs, 0);
  card->dragBack()->endDragBack({});
  settle();
  EXPECT_EQ(runs, 1);
  t.ignoreFailure();
}

TEST_F(NavigatorTest, NothingAnimatesWaitsAtMost500Ms) {
  AnimationController spinner(host.get(), {.duration = std::chrono::milliseconds(100)});
  // Repeats until stopped, so only the 500 ms limit can release the wait.
  spinner.repeat();
  const Duration start = clock->now();
  bool done = false;
  whenNothingAnimates([&] { done = true; });
  while (!done && clock->now() - start < 2s) clock->pump(kFrame);
  EXPECT_TRUE(done);
  EXPECT_LE(clock->now() - start, Duration(500ms) + kFrame);
  EXPECT_GE(clock->now() - start, Duration(500ms));
  // Besides one: the caller's own animation does not count.
  bool besides = false;
  // The 1 is the number of running animations to disregard. The spinner is that one, so the
  // callback runs within the call.
  whenNothingAnimates([&] { besides = true; }, 1);
  EXPECT_TRUE(besides);
  spinner.stop();
}

TEST_F(NavigatorTest, RouteSettledWaitsForTheEntrance) {
  addHome();
  QWidget* content = nullptr;
  auto* card = new CardPageRoute(page(&content));
  Task<QVariant> t = nav->push(card);
  bool settled = false;
  whenRouteSettled(content, [&] { settled = true; });
  frames(3);
  EXPECT_FALSE(settled);
  settle();
  EXPECT_TRUE(settled);
  t.ignoreFailure();
}

TEST_F(NavigatorTest, AListOnAnArrivingRouteWidensItsCacheOnceSettled) {
  addHome();
  QWidget* content = nullptr;
  auto* card = new CardPageRoute(page(&content));
  Task<QVariant> t = nav->push(card);
  std::vector<std::optional<double>> extents;
  // Reports 0.0 from its constructor because the route is still arriving, then once more with an
  // empty optional after it has settled.
  auto* cache = new ArrivalCacheExtent(content, [&](std::optional<double> e) { extents.push_back(e); });
  ASSERT_EQ(extents.size(), 1u);
  EXPECT_EQ(extents[0], 0.0);
  frames(4);
  EXPECT_EQ(extents.size(), 1u);
  settle();
  ASSERT_EQ(extents.size(), 2u);
  EXPECT_FALSE(extents[1].has_value());
  EXPECT_TRUE(cache->widened());
  t.ignoreFailure();
}

}  // namespace
}  // namespace quorvex::ui::testing
