#include "app/ui_toolkit/navigator/page_transition.h"
#include "app/ui_toolkit/navigator/route_motion_hold.h"
#include "app/ui_toolkit/ticker.h"
#include "tests/app/ui_toolkit/navigator/navigator_fixture.h"

namespace quorvex::ui::testing {
namespace {

class DeferredPushTest : public NavigatorTest {
 protected:
  // Frames until the pushed route first moves; the time since the first frame.
  Duration untilMotion(Route* route, Duration* firstFrame = nullptr) {
    Duration first{-1};
    for (int i = 0; i < 60; ++i) {
      clock->pump(kFrame);
      if (first < Duration{0}) first = clock->now();
      if (route->animation().value() > 0.0) {
        if (firstFrame) *firstFrame = first;
        return clock->now() - first;
      }
    }
    return Duration{-1};
  }
  ArrivalHold* hold = nullptr;
  PageBuilder holding(bool ready) {
    return [this, ready] {
      hold = new ArrivalHold(nullptr, ready);
      return hold;
    };
  }
};

TEST_F(DeferredPushTest, WithoutHoldsTheMotionStartsOnTheSecondFrameTwoFramePeriodsAhead) {
  addHome();
  auto* card = new CardPageRoute(page());
  Task<QVariant> t = nav->push(card);
  clock->pump(kFrame);
  EXPECT_EQ(card->animation().value(), 0.0);  // the page shows at rest first
  clock->pump(kFrame);
  const double head = std::chrono::duration<double>(frameIntervalOf(nav)).count();
  Tolerance tol;
  tol.distance = 0.001;
  tol.time = 0.001;
  tol.velocity = 0.01;
  const SpringSimulation spring(pushSpring(), 0.0, 1.0, 9.0, tol, true);
  EXPECT_NEAR(card->animation().value(), spring.x(head), 1e-9);
  settle();
  t.ignoreFailure();
}

TEST_F(DeferredPushTest, AHoldThatNeverBecomesReadyDelaysTheMotion200Ms) {
  addHome();
  auto* card = new CardPageRoute(holding(false));
  Task<QVariant> t = nav->push(card);
  const Duration waited = untilMotion(card);
  ASSERT_TRUE(hold->registered());
  EXPECT_GE(waited, Duration(200ms));
  EXPECT_LE(waited, Duration(200ms) + kFrame + 1ms) << waited.count();
  settle();
  t.ignoreFailure();
}

TEST_F(DeferredPushTest, AHoldReleasedEarlyStartsTheMotionThen) {
  addHome();
  auto* fade = new FadePageRoute(holding(false));
  Task<QVariant> t = nav->push(fade);
  frames(4);  // about 50 ms after the first frame
  EXPECT_EQ(fade->animation().value(), 0.0);
  hold->setReady(true);
  frames(1);
  EXPECT_GT(fade->animation().value(), 0.0);
  settle();
  t.ignoreFailure();
}

TEST_F(DeferredPushTest, AReadyHoldOrALateOneHoldsNothing) {
  addHome();
  auto* card = new CardPageRoute(holding(true));
  Task<QVariant> t = nav->push(card);
  EXPECT_FALSE(hold->registered());
  EXPECT_LE(untilMotion(card), 2 * kFrame);
  settle();
  // Built after the push frame: the route no longer takes holds.
  auto* late = new ArrivalHold(card->page(), false);
  late->show();
  EXPECT_FALSE(late->registered());
  t.ignoreFailure();
}

TEST_F(DeferredPushTest, TheNavigatorGoingDuringTheWaitLeavesNothingBehind) {
  addHome();
  auto* card = new CardPageRoute(holding(false));
  Task<QVariant> t = nav->push(card);
  frames(2);
  delete nav;
  nav = nullptr;
  clock->pumpFor(300ms, kFrame);
  EXPECT_TRUE(t.isDone());
  EXPECT_TRUE(t.hasError());  // abandoned: it was never popped
}

TEST_F(DeferredPushTest, APageInASheetsNavigatorHoldsAndMovesWithTheRouteAroundIt) {
  addHome();
  ArrivalHold* innerHold = nullptr;
  QWidget* innerPage = nullptr;
  auto* outer = new CardPageRoute([&] {
    auto* sheetPages = new Navigator();
    sheetPages->setCarriesOuterRoute(true);
    sheetPages->resize(kWidth, kHeight);
    sheetPages->addInitialRoute(new RootPageRoute([&] {
      innerPage = new QWidget();
      innerHold = new ArrivalHold(innerPage, false);
      return innerPage;
    }));
    return sheetPages;
  });
  Task<QVariant> t = nav->push(outer);
  ASSERT_TRUE(innerHold->registered());
  EXPECT_EQ(routesCarrying(innerPage).size(), 2u);
  frames(6);
  EXPECT_EQ(outer->animation().value(), 0.0);  // held by the page inside the sheet
  innerHold->setReady(true);
  frames(2);
  EXPECT_GT(outer->animation().value(), 0.0);
  EXPECT_TRUE(isRouteMoving(innerPage));  // its own route rests; the one around it moves
  settle();
  EXPECT_FALSE(isRouteMoving(innerPage));
  t.ignoreFailure();
}

TEST_F(DeferredPushTest, APushWithTickersOffInItsSubtreeIsNotDeferred) {
  addHome();
  TickerMode::setEnabled(nav, false);
  auto* card = new CardPageRoute(holding(false));
  Task<QVariant> t = nav->push(card);
  EXPECT_FALSE(card->deferredPush()->takesHolds());
  EXPECT_FALSE(hold->registered());
  EXPECT_FALSE(card->controller()->ticker().muted());
  TickerMode::setEnabled(nav, true);
  // Nothing held back: it moves on the next frame.
  frames(1);
  EXPECT_GT(card->animation().value(), 0.0);
  settle();
  t.ignoreFailure();
}

// Still while they are off, and moving once they are on again.
TEST_F(DeferredPushTest, TickersTurnedOffDuringTheWaitKeepTheMotionStillUntilTheyAreOnAgain) {
  for (bool released : {true, false}) {
    SCOPED_TRACE(released ? "hold released" : "the wait's 200 ms");
    addHome();
    auto* card = new CardPageRoute(holding(false));
    Task<QVariant> t = nav->push(card);
    frames(2);
    ASSERT_TRUE(card->controller()->ticker().muted());
    TickerMode::setEnabled(nav, false);
    if (released) hold->setReady(true);
    clock->pumpFor(300ms, kFrame);
    EXPECT_FALSE(card->deferredPush()->deferring());
    EXPECT_TRUE(card->controller()->ticker().muted());
    EXPECT_EQ(card->animation().value(), 0.0);
    TickerMode::setEnabled(nav, true);
    frames(2);
    EXPECT_FALSE(card->controller()->ticker().muted());
    EXPECT_GT(card->animation().value(), 0.0) << "it moves once the tickers are on";
    settle();
    EXPECT_EQ(card->animation().value(), 1.0);
    t.ignoreFailure();
    make(false);
  }
}

TEST(PageActivity, OutsideAnyScopeAPageIsActive) {
  QWidget host;
  auto* child = new QWidget(&host);
  EXPECT_TRUE(PageActivityScope::isActiveOf(child));
  auto* scope = new PageActivityScope(&host, false);
  EXPECT_FALSE(PageActivityScope::isActiveOf(child));
  scope->setActive(true);
  EXPECT_TRUE(PageActivityScope::isActiveOf(child));
}

}  // namespace
}  // namespace quorvex::ui::testing
