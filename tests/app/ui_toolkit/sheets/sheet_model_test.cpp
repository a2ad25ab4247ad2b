/*
 * Drives SheetModel without widgets, using a fake route that records what the model asks of it. A
 * test gives the model its room through beginLayout (viewport height, width, keyboard height),
 * moves it with fingerDown, dragBy and dragEnd, then reads stops, phase and height. Settling runs
 * on the virtual clock, one pumped frame at a time. Stops are detents times the viewport height,
 * so {0.5, 0.8} at 1000 gives 500 and 800. Many tests pass a width of 0, which makes a finger
 * pixel equal a sheet pixel.
 */
#include "app/ui_toolkit/sheets/sheet_model.h"

#include "app/ui_toolkit/frame_scheduler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace quorvex::ui::testing {
namespace {

// The route side of a sheet: a presentation value the model drags, and a
// record of what it asked for.
class FakePresentation : public SheetPresentation {
 public:
  double presentationValue() const override { return value; }
  bool presentationClosing() const override { return closing; }
  // Stores the value before notifying, so listeners that read it back during the call see the new
  // one. Nothing is clamped.
  double dragPresentation(double v) override {
    value = v;
    changes.notify();
    return value;
  }
  // Only records the request. The value does not animate back, so it stays where the drag left it
  // until reset().
  void restorePresentation(double velocity) override {
    ++restores;
    restoreVelocity = velocity;
  }
  void closePresentation(double velocity) override {
    ++closes;
    closeVelocity = velocity;
  }
  Listenable* presentationChanges() override { return &changes; }
  // Clears values and counts between models in one test. Listeners are left alone; a model has to
  // remove its own.
  void reset() {
    value = 1.0;
    closing = false;
    restores = closes = 0;
    restoreVelocity = closeVelocity = 0;
  }

  struct Changes : Listenable {
    void notify() { notifyListeners(); }
  } changes;
  double value = 1.0;
  bool closing = false;
  int restores = 0, closes = 0;
  double restoreVelocity = 0, closeVelocity = 0;
};

constexpr Duration kFrame = std::chrono::microseconds(16667);
constexpr double kInf = std::numeric_limits<double>::infinity();

class SheetModelTest : public ::testing::Test {
 protected:
  SheetModel& make(std::vector<double> detents = {0.5625, 0.9}, bool fits = false) {
    // The old model goes first: make_unique would build the new one before the assignment
    // destroyed the old, and both would be attached to the same route. References from an earlier
    // make() are invalid from here on.
    model.reset();
    model = std::make_unique<SheetModel>(&route, std::move(detents), fits);
    return *model;
  }
  ScopedVirtualClock clock;
  // Declared before the model, which holds a pointer to it, so that the route is destroyed after
  // the model.
  FakePresentation route;
  std::unique_ptr<SheetModel> model;
};

TEST_F(SheetModelTest, StopsFollowDetentsKeyboardAndContent) {
  struct Case {
    double H, K;
    std::vector<double> detents;
    double content;  // +inf: taller than any stop
    double stop0, stop1;
  };
  // Stops are heights above the keyboard. With 800 and a keyboard of 300, the top stop would reach
  // 720 + 300 = 1020, is held to 800 - 10 = 790, and leaves 490. With content of 300 in a 450
  // sheet, a keyboard of 50 fits into the 150 left empty, giving 400.
  const Case cases[] = {
      {1000, 0, {0.5, 0.8}, kInf, 500, 800},
      // The keyboard raises the top stop until it bends toward H - 10.
      {1000, 100, {0.5, 0.8}, kInf, 500, 798.125},
      {800, 0, {0.5625, 0.9}, kInf, 450, 720},
      {800, 300, {0.5625, 0.9}, kInf, 450, 490},
      // Short content: both stops shrink to the first detent; a small
      // keyboard is taken by the sheet's empty part.
      {800, 0, {0.5625, 0.9}, 300, 450, 450},
      {800, 50, {0.5625, 0.9}, 300, 400, 400},
  };
  for (const auto& c : cases) {
    auto& m = make(c.detents, std::isfinite(c.content));
    // The limit of 10000 is far above the content, so the height counts as its real one and not as
    // content cut off by its room.
    if (std::isfinite(c.content)) m.measured(c.content, 10000);
    m.beginLayout(c.H, 400, c.K);
    const auto stops = m.stops();
    ASSERT_EQ(stops.size(), 2u);
    EXPECT_NEAR(stops[0], c.stop0, 1e-9) << c.H << " K " << c.K;
    EXPECT_NEAR(stops[1], c.stop1, 1e-9) << c.H << " K " << c.K;
  }
  auto& m = make();
  m.beginLayout(800, 400, 0);
  EXPECT_DOUBLE_EQ(m.top(), 720);
  EXPECT_DOUBLE_EQ(m.floatValue(), 1.0);
  m.beginLayout(800, 400, 300);
  EXPECT_DOUBLE_EQ(m.floatValue(), 0.0);
}

TEST_F(SheetModelTest, BadDetentsAreRefusedAtConstruction) {
  // A detent must lie above 0 and at most at 1, and the list must be non-empty and never descend;
  // equal neighbours pass, as checked below. NaN makes every ordered comparison false, so a plain
  // range test could let it through.
  const std::vector<std::vector<double>> bad = {{}, {0.0}, {0.9, 0.5}, {0.5, 1.2}, {-0.1}, {std::nan("")}};
  for (const auto& d : bad) EXPECT_THROW(SheetModel(&route, d, false), std::invalid_argument) << d.size();
  EXPECT_NO_THROW(SheetModel(&route, {1.0}, false));
  EXPECT_NO_THROW(SheetModel(&route, {0.5, 0.5}, false));
}

TEST_F(SheetModelTest, UnmeasurableInputsReadAsNeutral) {
  auto& m = make();
  m.beginLayout(800, 400, std::nan(""));
  EXPECT_DOUBLE_EQ(m.keyboard(), 0);
  EXPECT_DOUBLE_EQ(m.stops()[1], 720);
  m.beginLayout(800, 400, kInf);
  EXPECT_DOUBLE_EQ(m.keyboard(), 0);
  // A zero width gives a drag scale of 1 and no slack.
  m.beginLayout(800, 0, 0);
  EXPECT_DOUBLE_EQ(m.ratio(), 1.0);
  EXPECT_DOUBLE_EQ(m.slackFor(450), 0.0);
  m.beginLayout(800, 400, 0);
  EXPECT_NEAR(m.ratio(), 0.96, 1e-12);
  // At a ratio of 0.96 and a height of 450 the slack is (18 - 8) / 0.96, about 10.4.
  EXPECT_NEAR(m.slackFor(450), (450 * 0.04 - 8) / 0.96, 1e-9);
}

TEST_F(SheetModelTest, RubberBandAboveTheTopStopAndItsInverse) {
  auto& m = make({0.5, 0.8});
  m.beginLayout(1000, 0, 0);
  ASSERT_DOUBLE_EQ(m.stretchExtent(800), 100);
  m.fingerDown();
  EXPECT_DOUBLE_EQ(m.dragBy(300, true), 300);
  EXPECT_DOUBLE_EQ(m.height(), 800);
  m.dragBy(40, true);
  // A pull of 40 past the top stop adds only 100 * (1 - 1 / 1.22), about 18, which stays under the
  // stretch extent of 100.
  EXPECT_NEAR(m.height(), 800 + 100 * (1 - 1 / 1.22), 1e-9);
  // Without stretching (a content drag) nothing more is taken.
  EXPECT_DOUBLE_EQ(m.dragBy(25, false), 0);
  // A new hold from the stretched height gives the pull back.
  m.hold(false);
  EXPECT_NEAR(m.holdPull(), 40, 1e-9);
  EXPECT_NEAR(m.height(), 800 + 100 * (1 - 1 / 1.22), 1e-9);
}

TEST_F(SheetModelTest, LaunchCapsFastFlingsAndDropsFlingsAway) {
  const double d = 300;
  auto [ratio, v] = sheetLaunch(true, d, 1e6);
  EXPECT_DOUBLE_EQ(ratio, 0.8);
  EXPECT_DOUBLE_EQ(v, 0.75 * SheetSpring::kOmega * d);
  std::tie(ratio, v) = sheetLaunch(true, -d, 500);
  // The velocity points away from the target, so it is dropped, and the spring starts from rest
  // with critical damping.
  EXPECT_EQ(ratio, 1.0);
  EXPECT_EQ(v, 0.0);
  std::tie(ratio, v) = sheetLaunch(false, d, 1e6);
  EXPECT_DOUBLE_EQ(ratio, 1.0);
  EXPECT_DOUBLE_EQ(v, SheetSpring::kOmega * d);
  // A slow fling keeps its speed and nearly critical damping.
  std::tie(ratio, v) = sheetLaunch(true, d, 100);
  EXPECT_DOUBLE_EQ(v, 100);
  // The damping ratio falls in a line from 1 at rest and would reach 0.8 when the speed is 0.3 of
  // omega times the distance.
  EXPECT_NEAR(ratio, 1 - 0.2 * (100 / (SheetSpring::kOmega * d)) / 0.3, 1e-12);
}

TEST_F(SheetModelTest, FlingUpSettlesAtTheProjectedStopOnTheFrameClock) {
  auto& m = make({0.5, 0.8});
  m.beginLayout(1000, 0, 0);
  int settlingChanges = 0;
  m.settling().addListener([&] { ++settlingChanges; });
  m.fingerDown();
  // A drag of zero length leaves the height at 500, so the projection starts from the first stop
  // exactly.
  m.dragBy(0);
  m.dragEnd(5000);  // projects 500 + 495 = 995: nearest is the top stop
  ASSERT_EQ(m.phase(), SheetModel::Phase::settling);
  EXPECT_EQ(m.phaseStop(), 1);
  EXPECT_DOUBLE_EQ(m.settleRatio(), 0.8);
  EXPECT_DOUBLE_EQ(m.settleVelocity(), 0.75 * SheetSpring::kOmega * 300);
  EXPECT_TRUE(m.settling().value());
  EXPECT_TRUE(m.isOpen());  // open while still on the way
  clock->pumpUntilIdle(kFrame);
  EXPECT_EQ(m.phase(), SheetModel::Phase::resting);
  EXPECT_EQ(m.phaseStop(), 1);
  EXPECT_DOUBLE_EQ(m.height(), 800);
  EXPECT_FALSE(m.settling().value());
  // One change when settling starts and one when it ends, with none for the frames between.
  EXPECT_EQ(settlingChanges, 2);
  EXPECT_TRUE(m.open().value());
}

TEST_F(SheetModelTest, ReleaseAwayFromTheTargetSettlesFromRest) {
  auto& m = make({0.5, 0.8});
  m.beginLayout(1000, 0, 0);
  m.fingerDown();
  m.dragBy(200);  // 700: nearer the top stop
  m.dragEnd(-50);  // projects 695: still the top stop, but moving away
  ASSERT_EQ(m.phase(), SheetModel::Phase::settling);
  EXPECT_EQ(m.phaseStop(), 1);
  // A release speed of -50 against an upward target would first carry the sheet the wrong way, so
  // the settle starts at zero speed.
  EXPECT_EQ(m.settleVelocity(), 0.0);
  EXPECT_EQ(m.settleRatio(), 1.0);
}

TEST_F(SheetModelTest, ReleaseChoosesNearestWithTiesGoingLow) {
  struct Case {
    double drag;
    int stop;
  };
  // Halfway between 500 and 800 goes to the lower stop.
  for (const auto& c : {Case{150, 0}, Case{151, 1}, Case{149, 0}}) {
    auto& m = make({0.5, 0.8});
    m.beginLayout(1000, 0, 0);
    m.fingerDown();
    m.dragBy(c.drag);
    m.dragEnd(0);
    EXPECT_EQ(m.phaseStop(), c.stop) << c.drag;
  }
}

TEST_F(SheetModelTest, DraggedBelowTheFirstStopClosesOrRestores) {
  {
    auto& m = make({0.5, 0.8});
    m.beginLayout(1000, 0, 0);
    m.fingerDown();
    EXPECT_DOUBLE_EQ(m.dragBy(-300), -300);
    // The first stop is 500 high, so 300 downwards takes the presentation to 1 - 300 / 500 = 0.4
    // while the model's own height stays put.
    EXPECT_NEAR(route.value, 0.4, 1e-12);
    EXPECT_TRUE(m.loweredByDrag());
    m.endLayout({});
    EXPECT_NEAR(m.lift().value(), 0.6 * 500, 1e-9);
    m.dragEnd(0);  // extent 200: nearer closed than the first stop
    EXPECT_EQ(route.closes, 1);
    EXPECT_EQ(route.restores, 0);
    EXPECT_EQ(m.phase(), SheetModel::Phase::resting);
  }
  // The fake route outlives each model, so its counts and the value left at 0.4 must be cleared
  // before the next case.
  route.reset();
  {
    auto& m = make({0.5, 0.8});
    m.beginLayout(1000, 0, 0);
    m.fingerDown();
    m.dragBy(-200);
    EXPECT_NEAR(route.value, 0.6, 1e-12);
    m.dragEnd(-1000);  // 300 - 99 = 201 from closed, 299 from the stop
    EXPECT_EQ(route.closes, 1);
    // The route works in fractions of the first stop, so -1000 pixels a second over 500 becomes
    // -2.
    EXPECT_NEAR(route.closeVelocity, -1000.0 / 500, 1e-12);
  }
  route.reset();
  {
    auto& m = make({0.5, 0.8});
    m.beginLayout(1000, 0, 0);
    m.fingerDown();
    m.dragBy(-200);
    // 300 of the 500 are still showing: 200 from the stop and 300 from closed, so the sheet goes
    // back up.
    m.dragEnd(0);
    EXPECT_EQ(route.restores, 1);
    EXPECT_EQ(route.closes, 0);
    EXPECT_EQ(m.phaseStop(), 0);
  }
}

TEST_F(SheetModelTest, ClosingRouteSwallowsDragsAndFreezesSettles) {
  auto& m = make({0.5, 0.8});
  m.beginLayout(1000, 0, 0);
  m.settleTowards(1);
  ASSERT_EQ(m.phase(), SheetModel::Phase::settling);
  clock->pump(kFrame);
  clock->pump(kFrame);
  const double h = m.height();
  route.closing = true;
  // Stopping midway holds the sheet at its present height. The route is already closing, so no new
  // settle may begin.
  m.stop();
  EXPECT_EQ(m.phase(), SheetModel::Phase::holding);
  EXPECT_DOUBLE_EQ(m.height(), h);
  EXPECT_FALSE(m.settling().value());
  // The drag is reported as fully taken although nothing moves, so none of it is left over for a
  // caller to pass on.
  EXPECT_DOUBLE_EQ(m.dragBy(50), 50);
  EXPECT_DOUBLE_EQ(m.height(), h);
  m.dragEnd(3000);
  EXPECT_EQ(m.phase(), SheetModel::Phase::holding);
  EXPECT_EQ(route.closes + route.restores, 0);
}

TEST_F(SheetModelTest, SettleTowardsPicksTheNextStopInTheDirection) {
  auto& m = make({0.5, 0.8});
  m.beginLayout(1000, 0, 0);
  m.settleTowards(-1);  // already at the lowest stop
  EXPECT_EQ(m.phase(), SheetModel::Phase::resting);
  m.settleTowards(1);
  EXPECT_EQ(m.phaseStop(), 1);
  m.settleTowards(1);  // already heading there
  EXPECT_EQ(m.phase(), SheetModel::Phase::settling);
  clock->pumpUntilIdle(kFrame);
  m.settleTowards(-1);
  EXPECT_EQ(m.phaseStop(), 0);
  clock->pumpUntilIdle(kFrame);
  EXPECT_DOUBLE_EQ(m.height(), 500);
}

TEST_F(SheetModelTest, OpenSyncInsideLayoutIsDeferredOnce) {
  auto& m = make({0.5, 0.8});
  m.beginLayout(1000, 0, 0);
  int openChanges = 0;
  m.open().addListener([&] { ++openChanges; });
  bool openDuringLayout = true;
  // A persistent frame callback runs inside a frame, which lets it stand for layout. The open
  // notifier must not fire there, as its listeners could change what is being laid out.
  int id = FrameScheduler::instance().addPersistentFrameCallback([&](Duration) {
    m.fingerDown();
    m.dragBy(300);  // open now, inside layout
    m.endLayout({});
    m.endLayout({});
    openDuringLayout = m.open().value();
  });
  FrameScheduler::instance().scheduleFrame();
  clock->pump(kFrame);
  // Removed before the next frame, or the callback would drag the sheet again while the deferred
  // update is delivered.
  FrameScheduler::instance().removePersistentFrameCallback(id);
  clock->pump(kFrame);
  EXPECT_FALSE(openDuringLayout);
  EXPECT_TRUE(m.open().value());
  // endLayout ran twice in the frame, yet only one deferred update was delivered.
  EXPECT_EQ(openChanges, 1);
  // Outside layout the notifier follows at once.
  m.dragBy(-300);
  EXPECT_FALSE(m.open().value());
}

TEST_F(SheetModelTest, CornersFollowTheFloatAfterTheFrame) {
  auto& m = make({0.5, 0.8});
  m.beginLayout(1000, 400, 0);
  m.endLayout(AppRadius::all(20));
  EXPECT_TRUE(m.corners().value().isZero());
  clock->pump(kFrame);
  // The values are published on the next frame, not during layout. The top corners take the
  // display's 20 and the bottom ones 38, as the sheet floats fully here.
  EXPECT_EQ(m.corners().value(), (CornerRadii{20, 20, 38, 38}));
}

TEST_F(SheetModelTest, FloatingRadiusTable) {
  struct Case {
    double display, t, top, bottom;
  };
  // The bottom radius moves from the display's towards the floating one as t goes from 0 to 1: 20
  // + 0.5 * (38 - 20) = 29. A display radius of 50 is held to 38, and one of 0 floats with 28.
  const Case cases[] = {{0, 1, 28, 28}, {0, 0, 28, 0}, {20, 0, 20, 20}, {20, 1, 20, 38},
                        {20, 0.5, 20, 29}, {50, 0, 38, 38}, {50, 1, 38, 38}};
  for (const auto& c : cases) {
    const auto r = floatingSheetRadius(AppRadius::all(c.display), c.t);
    EXPECT_DOUBLE_EQ(r.topLeft, c.top) << c.display << " " << c.t;
    EXPECT_DOUBLE_EQ(r.topRight, c.top);
    EXPECT_DOUBLE_EQ(r.bottomLeft, c.bottom) << c.display << " " << c.t;
    EXPECT_DOUBLE_EQ(r.bottomRight, c.bottom);
  }
}

TEST_F(SheetModelTest, FittedSheetMeasuresBeforeMovingAndRefits) {
  auto& m = make({0.5625, 0.9}, true);
  EXPECT_DOUBLE_EQ(m.beginLayout(800, 400, 0), 450);
  // The content is as tall as the 0.5625 * 800 = 450 it was allowed, so its real height could be
  // larger and the fit stays unknown.
  m.setContentHeight(450);  // filled its limit: not measured yet
  m.fitContent();
  EXPECT_EQ(m.fitHeight(), kInf);
  m.fingerDown();
  m.dragBy(0);
  ASSERT_TRUE(m.pendingMeasure());
  // The first drag asks for a measure in the tallest room, 0.9 * 800 = 720, because the top stop
  // has to be known before the sheet moves.
  EXPECT_DOUBLE_EQ(*m.pendingMeasure(), 720);
  m.clearPendingMeasure();
  m.measured(600, 720);  // shorter than the tallest room
  EXPECT_DOUBLE_EQ(m.fitHeight(), 600);
  EXPECT_DOUBLE_EQ(m.stops()[1], 600);
  // Content filling the room is taller than any stop.
  m.measured(720, 720);
  EXPECT_EQ(m.fitHeight(), kInf);
}

TEST_F(SheetModelTest, ShortContentKeepsItsLimitUntilTheViewportHeightChanges) {
  auto& m = make({0.5625, 0.9}, true);
  // Laid out first in a window not yet at its size: the room is tiny.
  const double tiny = m.beginLayout(30, 100, 0);
  ASSERT_LT(tiny, 30);
  // Content shorter than its limit settles that limit. If this survived a change of viewport
  // height, the sheet would stay stuck at the tiny room.
  m.setContentHeight(0);
  // The same height again keeps the settled limit (no second measure)...
  EXPECT_DOUBLE_EQ(m.beginLayout(30, 100, 0), tiny);
  // ...but the window at its size gives the content its room.
  EXPECT_DOUBLE_EQ(m.beginLayout(800, 400, 0), 450);
  m.setContentHeight(300);
  // The content needs only 300, but its limit stays at 450 and does not shrink to fit.
  EXPECT_DOUBLE_EQ(m.beginLayout(800, 400, 0), 450);
}

TEST_F(SheetModelTest, RefitWhileSettlingKeepsTheOnScreenHeight) {
  auto& m = make({0.5625, 0.9}, true);
  m.beginLayout(800, 400, 0);
  m.settleTowards(1);
  clock->pump(kFrame);
  clock->pump(kFrame);
  const double h = m.height();
  // The measure moves the target from 720 to 600 in mid-flight. The height on screen must not
  // jump; the settle carries on from there to the new stop.
  m.measured(600, 720);
  EXPECT_DOUBLE_EQ(m.height(), h);
  EXPECT_EQ(m.phaseStop(), 1);
  clock->pumpUntilIdle(kFrame);
  EXPECT_DOUBLE_EQ(m.height(), 600);
}

TEST_F(SheetModelTest, ToContentConvertsByTheFingerDownRatio) {
  auto& m = make({0.5, 0.8});
  m.beginLayout(1000, 400, 0);
  const double down = m.fingerDown();  // floating: 0.96
  EXPECT_NEAR(down, 0.96, 1e-12);
  m.dragBy(400);  // 384 model pixels: expanded, ratio 1
  EXPECT_DOUBLE_EQ(m.ratio(), 1.0);
  // The ratio is 1 by now, but the conversion keeps the 0.96 from finger down, so one gesture
  // scales its movement the same way throughout.
  EXPECT_NEAR(m.toContent(100), 96, 1e-9);
}

TEST_F(SheetModelTest, DisposedModelIgnoresPendingUpdates) {
  auto& m = make({0.5, 0.8});
  m.beginLayout(1000, 400, 0);
  m.endLayout({});
  // endLayout has left an update waiting for the next frame. After dispose that frame must publish
  // nothing, so the corners stay at zero.
  m.dispose();
  clock->pump(kFrame);
  EXPECT_TRUE(m.corners().value().isZero());
  route.dragPresentation(0.5);  // no listener left to run
  EXPECT_DOUBLE_EQ(m.lift().value(), 0);
}

}  // namespace
}  // namespace quorvex::ui::testing
