/*
 * Tests the loading indicators in two layers: the functions that turn a side and a loop phase into
 * arcs, jumps and frames, and the live widgets that draw them. The widget tests run on a virtual
 * clock, so time moves just when a test pumps it and phases can be checked against exact
 * milliseconds. Indicators take their phase from one shared elapsed time, which keeps them in step
 * however late they appear. The large one also has a rise of its own, which starts when it is
 * shown and combines with the ambient presence to scale and fade the frame.
 */
#include "app/ui_toolkit/indicators/activity_indicator.h"

#include "app/ui_toolkit/activity_presence.h"
#include "app/ui_toolkit/animation_controller.h"
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/motion.h"
#include "app/ui_toolkit/press_surface.h"
#include "app/ui_toolkit/scope.h"
#include "tests/app/ui_toolkit/indicators/indicator_test_util.h"
#include "tests/support/painting.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace quorvex::ui {
namespace {

using namespace std::chrono_literals;

constexpr double kPi = std::numbers::pi;

QImage spinnerImage(QWidget& w) { return testing_support::renderedOn(w, Qt::transparent); }

TEST(ActivityArc, StrokeAndRadiusBySide) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // The drawable rows fit a stroke of side / 9 held between 1.5 and 4, and a radius of (side -
  // stroke) / 2 - side / 12. For 18 that is 2 and 8 - 1.5 = 6.5. At 1.5 the radius falls to
  // -0.125, so nothing is drawn.
  const struct {
    double side, stroke, radius;
    bool draws;
  } cases[] = {
      {18, 2, 6.5, true},     {13.5, 1.5, 4.875, true}, {9, 1.5, 3, true},  {36, 4, 13, true},
      {54, 4, 20.5, true},    {1.5, 1.5, -0.125, false}, {0, 0, 0, false},  {-4, 0, 0, false},
      {nan, 0, 0, false},     {inf, 0, 0, false},
  };
  for (const auto& c : cases) {
    const ArcGeometry g = arcGeometry(c.side);
    EXPECT_EQ(g.draws, c.draws) << c.side;
    // Zero, negative and non-finite sides are checked for not drawing and no more; the 1.5 row
    // goes on, as its numbers are still defined.
    if (!c.draws && !(c.side > 0 && std::isfinite(c.side))) continue;
    EXPECT_DOUBLE_EQ(g.strokeWidth, c.stroke) << c.side;
    EXPECT_DOUBLE_EQ(g.radius, c.radius) << c.side;
  }
  // The arc grows from 10 % to 62 % and back twice a loop, turning three times.
  EXPECT_DOUBLE_EQ(arcSweep(0).start, 0);
  EXPECT_DOUBLE_EQ(arcSweep(0).sweep, 2 * kPi * 0.1);
  EXPECT_NEAR(arcSweep(0.25).sweep, 2 * kPi * 0.62, 1e-12);
  // Three turns a loop put the start at 0.75 of a turn after a quarter loop, and the growing arc
  // moves it on by 0.14.
  EXPECT_NEAR(arcSweep(0.25).start, 2 * kPi * (0.75 + 0.14), 1e-12);
  EXPECT_NEAR(arcSweep(0.5).sweep, 2 * kPi * 0.1, 1e-12);
  EXPECT_NEAR(arcPulse(0), 0.3, 1e-12);
  EXPECT_NEAR(arcPulse(0.25), 0.8, 1e-12);
}

TEST(ActivityArc, SmallSpinnerPaintsItsRingOrNothing) {
  // Declared first so that it is destroyed last, after the widgets that run on it.
  ScopedVirtualClock clock;
  ActivityIndicator spinner;
  spinner.setSize(18);
  spinner.setColor(Color::fromArgb(0xFF0000FF));
  spinner.resize(18, 18);
  EXPECT_EQ(spinner.measure({}), QSizeF(18, 18));
  const QImage img = spinnerImage(spinner);
  // On the ring (radius 6.5 about the centre) at least the faint track shows;
  // inside and outside it nothing does.
  int onRing = 0;
  for (int deg = 0; deg < 360; deg += 30) {
    const double a = deg * kPi / 180;
    // The cast picks the pixel that holds the point: at 0 degrees 9 + 6.5 = 15.5 gives column 15.
    // Twelve angles are sampled, so a full ring counts 12.
    onRing += qAlpha(img.pixel(static_cast<int>(9 + 6.5 * std::cos(a)), static_cast<int>(9 + 6.5 * std::sin(a)))) > 30;
  }
  EXPECT_EQ(onRing, 12);
  EXPECT_EQ(qAlpha(img.pixel(9, 9)), 0);
  EXPECT_EQ(qAlpha(img.pixel(0, 0)), 0);
  // No side, no drawing, no space.
  for (double side : {0.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
    spinner.setSize(side);
    EXPECT_EQ(spinner.measure({}), QSizeF(0, 0));
    const QImage none = spinnerImage(spinner);
    bool any = false;
    for (int y = 0; y < none.height(); ++y)
      for (int x = 0; x < none.width(); ++x) any |= qAlpha(none.pixel(x, y)) != 0;
    EXPECT_FALSE(any) << side;
  }
  // Centred at a fractional offset, the widget draws what painting the
  // frame directly draws (spinners in step share one drawing).
  spinner.setSize(18);
  spinner.resize(19, 19);
  QImage direct(19, 19, QImage::Format_ARGB32_Premultiplied);
  direct.fill(Qt::transparent);
  {
    QPainter p(&direct);
    // The spare pixel is split evenly, (19 - 18) / 2 = 0.5 on each side.
    paintArc(p, QRectF(0.5, 0.5, 18, 18), spinner.progress(), spinner.color(), false);
  }
  // QImage equality also compares size and format, so both must be premultiplied ARGB.
  EXPECT_EQ(spinnerImage(spinner), direct);
  // Without a size: the ambient icon size, else 24.
  spinner.setSize(std::nullopt);
  EXPECT_EQ(spinner.side(), 24);
  QWidget iconHost;
  // The spinner below finds this style through its parent, so its side becomes 20 instead of 24.
  new Scope<IconStyle>(&iconHost, std::make_shared<const IconStyle>(IconStyle{std::nullopt, 20.0}));
  auto* inButton = new ActivityIndicator(false, &iconHost);
  EXPECT_EQ(inButton->side(), 20);
  EXPECT_EQ(inButton->measure({}), QSizeF(20, 20));
}

TEST(ActivityRelay, OutlinesPhasesAndJumps) {
  const auto& outlines = relayOutlines();
  EXPECT_EQ(&outlines, &relayOutlines());  // made once
  for (const QPolygonF& p : outlines) EXPECT_EQ(p.size(), 96);
  EXPECT_NEAR(QLineF(QPointF(0, 0), outlines[0][7]).length(), 1.0, 1e-12);
  EXPECT_NEAR(outlines[1][0].x(), 1.055, 1e-12);  // a lobe on the x axis
  EXPECT_NEAR(outlines[2][0].x(), 0.92, 1e-12);
  // Point 12 of 96 lies at 45 degrees. The superellipse with exponent 4.5 reaches about 1.115
  // there, against 0.92 on the axis.
  EXPECT_NEAR(QLineF(QPointF(0, 0), outlines[2][12]).length(),
              0.92 / std::pow(2 * std::pow(std::sqrt(0.5), 4.5), 1 / 4.5), 1e-12);  // the squircle's corner
  // Each shape runs 200 ms after the previous one.
  EXPECT_NEAR(relayPhase(0.5, 0), 0.5, 1e-12);
  EXPECT_NEAR(relayPhase(0.5, 1), 0.5 - 1.0 / 6, 1e-12);
  // 0.1 - 0.333 is negative, so a whole loop is added and the phase stays within 0 to 1.
  EXPECT_NEAR(relayPhase(0.1, 2), 0.1 - 2.0 / 6 + 1, 1e-12);
  const struct {
    double phi, height;
  } jumps[] = {{0, 0}, {0.25, 30}, {0.5, 0}, {0.75, 0}, {0.999, 0}};
  for (const auto& j : jumps) EXPECT_NEAR(relayJumpHeight(j.phi), j.height, 1e-9) << j.phi;
  EXPECT_GT(relayJumpHeight(0.2), relayJumpHeight(0.1));
  EXPECT_GT(relayJumpHeight(0.3), relayJumpHeight(0.4));
  EXPECT_NEAR(relayPulse(0), 0.4, 1e-12);
  EXPECT_NEAR(relayPulse(0.5), 1.0, 1e-12);
  // A frame: bars and shapes in the 160-unit box, grown in with v.
  const RelayFrame f = relayFrame(128, 0.25, 0.5, false);
  ASSERT_TRUE(f.draws);
  EXPECT_DOUBLE_EQ(f.scale, 128.0 / 160 * 0.5);
  EXPECT_DOUBLE_EQ(f.fade, 1.0);
  EXPECT_EQ(f.shapes[0].bar, QRectF(QPointF(-74, 38), QPointF(-30, 44)));
  // The shape rests at y = 6, and y grows downwards, so the full jump of 30 at phase 0.25 is
  // subtracted.
  EXPECT_NEAR(f.shapes[0].centre.y(), 6 - 30, 1e-9);
  // The fade fits three times the appearance, capped at 1: 0.5 is already opaque, 0.2 gives 0.6.
  // The odd last digit is what 3 × 0.2 yields in doubles.
  EXPECT_DOUBLE_EQ(relayFrame(128, 0.25, 0.2, false).fade, 0.6000000000000001);
  const RelayFrame reduced = relayFrame(128, 0.25, 1, true);
  for (const RelayShape& s : reduced.shapes) {
    EXPECT_EQ(s.height, 0);
    EXPECT_NEAR(s.opacity, relayPulse(s.phase), 1e-12);
  }
  EXPECT_FALSE(relayFrame(128, 0.25, 0, false).draws);
  EXPECT_FALSE(relayFrame(0, 0.25, 1, false).draws);
  EXPECT_FALSE(relayFrame(std::numeric_limits<double>::quiet_NaN(), 0.25, 1, false).draws);
}

TEST(ActivityRelay, RiseEasesOutOverItsFirst240ms) {
  bool done = false;
  EXPECT_EQ(riseValue(0.5, 0.5, kLargeActivityLoop, done), 0);
  // A tenth of the 1200 ms loop is 120 ms, half of the rise.
  EXPECT_NEAR(riseValue(0.6, 0.5, kLargeActivityLoop, done), Curves::easeOutCubic()->transform(120.0 / 240), 1e-9);
  EXPECT_FALSE(done);
  // Across the loop's wrap too.
  EXPECT_GT(riseValue(0.05, 0.95, kLargeActivityLoop, done), 0.5);
  // 0.21 × 1200 = 252 ms, just past the 240 ms.
  EXPECT_EQ(riseValue(0.71, 0.5, kLargeActivityLoop, done), 1);
  EXPECT_TRUE(done);
  // The phase returns to its starting value on each loop and would read as 0 ms elapsed. The
  // caller's flag has to persist between calls, or the rise would replay every 1200 ms.
  EXPECT_EQ(riseValue(0.5, 0.5, kLargeActivityLoop, done), 1);  // stays done
}

TEST(ActivityIndicatorClock, LargeIndicatorsJumpInStepAndEachGrowsIn) {
  ScopedVirtualClock clock;
  QWidget window;
  window.resize(400, 600);
  auto* first = new ActivityIndicator(true, &window);
  window.show();
  clock->pumpFor(300ms);
  EXPECT_EQ(first->rise(), 1);
  auto* second = new ActivityIndicator(true, &window);
  clock->pumpFor(500ms);  // built now, shown later: it grows in when it appears
  second->show();
  EXPECT_EQ(second->rise(), 0);
  EXPECT_EQ(second->side(), 128);  // 0.8 × 160 for a window 560 high or more
  double seenRise = 0;
  // Forty frames last about 667 ms, well beyond the rise. They take the clock from 800 to about
  // 1467 ms, so the large loop wraps once and ends near phase 0.222.
  for (int frame = 0; frame < 40; ++frame) {
    clock->pump(16667us);
    EXPECT_EQ(first->progress(), second->progress()) << frame;
    if (frame == 6) seenRise = second->rise();  // about 117 ms in
  }
  EXPECT_GT(seenRise, 0.5);
  EXPECT_LT(seenRise, 1.0);
  EXPECT_EQ(second->rise(), 1);
  // The phase is the clock's: 800 ms + 40 frames into 1200 ms loops.
  EXPECT_NEAR(first->progress(), std::fmod((800 + 40 * 16.667) / 1200.0, 1.0), 1e-3);
  // Small spinners share the stopwatch on their own 3200 ms loop.
  auto* small = new ActivityIndicator(false, &window);
  small->show();
  clock->pump(16667us);
  EXPECT_DOUBLE_EQ(small->progress(), alignedPhase(activityClockElapsed(), kSmallActivityLoop));
  EXPECT_DOUBLE_EQ(first->progress(), alignedPhase(activityClockElapsed(), kLargeActivityLoop));
  // A window under 560 high gives the smaller illustration.
  window.resize(400, 500);
  // The side follows the window's height without a frame being pumped; 96 is 0.6 × 160.
  EXPECT_EQ(first->side(), 96);
  EXPECT_EQ(first->measure({}), QSizeF(96, 96));
}

TEST(ActivityIndicatorClock, ReducedMotionPulsesAndSkipsTheGrowIn) {
  ScopedVirtualClock clock;
  QWidget host;
  new Scope<MediaSettings>(&host, std::make_shared<const MediaSettings>(MediaSettings{.disableAnimations = true}));
  auto* large = new ActivityIndicator(true, &host);
  auto* small = new ActivityIndicator(false, &host);
  EXPECT_TRUE(large->reducedMotion());
  host.show();
  EXPECT_EQ(large->rise(), 1);  // no grow-in when motion is off as it first shows
  const double before = small->progress();
  clock->pumpFor(400ms);
  // Adding 1 keeps the difference positive when the loop wraps in between: from 0.95 to 0.075 is
  // -0.875, which becomes 0.125, the same as 400 / 3200.
  EXPECT_NEAR(std::fmod(small->progress() - before + 1, 1.0), 400.0 / 3200, 1e-3);  // the pulse runs on the loop
  const RelayFrame f = relayFrame(large->side(), large->progress(), large->appearance(), true);
  for (const RelayShape& s : f.shapes) EXPECT_EQ(s.height, 0);
}

TEST(ActivityIndicatorClock, PresenceBelowTheRiseScalesAndFades) {
  ScopedVirtualClock clock;
  QWidget window;
  window.resize(300, 700);
  // The controller is never started, so the presence stays at 0.2 while the clock runs.
  AnimationController presence(&window, {.value = 0.2, .duration = 300ms});
  ActivityPresence::place(&window, &presence);
  auto* large = new ActivityIndicator(true, &window);
  window.show();
  clock->pumpFor(300ms);
  EXPECT_EQ(large->rise(), 1);
  // The rise has finished at 1, so the presence alone sets the appearance.
  EXPECT_DOUBLE_EQ(large->appearance(), 0.2);
  const RelayFrame f = relayFrame(large->side(), large->progress(), large->appearance(), false);
  EXPECT_DOUBLE_EQ(f.scale, 128.0 / 160 * 0.2);
  EXPECT_NEAR(f.fade, 0.6, 1e-12);
}

TEST(ActivityIndicatorClock, ATickRepaintsOnlyTheSpinnerAndHiddenOnesAskNoFrames) {
  ScopedVirtualClock clock;
  testing::RepaintProbe probe;
  QWidget window;
  window.resize(200, 100);
  auto* spinner = new ActivityIndicator(false, &window);
  spinner->setSize(18);
  spinner->setGeometry(10, 10, 18, 18);
  auto* sibling = new testing::SolidWidget(&window);
  sibling->setGeometry(60, 10, 100, 40);
  probe.watch(&window);
  probe.watch(spinner);
  probe.watch(sibling);
  window.show();
  testing::flushPaints();
  // Showing the window paints everything once. Those paints are flushed and cleared so that the
  // counts below come from the ticks.
  probe.reset();
  for (int i = 0; i < 4; ++i) {
    clock->pump(16667us);
    // Qt merges pending updates of a widget, so without a flush after each tick four ticks could
    // end up as one paint.
    testing::flushPaints();
  }
  EXPECT_GE(probe.paints(spinner), 4);
  EXPECT_EQ(probe.paints(sibling), 0);
  // Both sides are in the window's coordinates: the window repaints just the patch behind the
  // spinner.
  EXPECT_EQ(probe.region(&window).boundingRect(), spinner->geometry());
  spinner->hide();
  // Runs a frame that may have been requested before the hide; after it none may be pending.
  clock->pump(16667us);
  EXPECT_FALSE(clock->frameRequested());
  // Shown again, it is back in step with the stopwatch.
  clock->pumpFor(1000ms);
  spinner->show();
  // The hidden second still counts, since the phase is read from the shared elapsed time and not
  // resumed.
  clock->pump(16667us);
  EXPECT_NEAR(spinner->progress(), alignedPhase(activityClockElapsed(), kSmallActivityLoop), 1e-12);
}

}  // namespace
}  // namespace quorvex::ui
