/*
 * Checks the strip that shows loading: first the free functions that compute its segments and
 * frame, then the life of the widget. setActive() starts a height animation in or out, while a
 * separate 1800 ms loop moves the segments. The loop keeps running during the exit and stops once
 * the strip is gone, at which point it measures as zero and asks for no more frames. With
 * animations disabled a pulse of the colour's alpha takes the place of the moving segments. Each
 * widget test declares its ScopedVirtualClock before the bar, so that it is destroyed after it.
 */
#include "app/ui_toolkit/indicators/loading_bar.h"

#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/motion.h"
#include "app/ui_toolkit/scope.h"
#include "tests/app/ui_toolkit/indicators/indicator_test_util.h"

#include <gtest/gtest.h>

#include <cmath>

namespace quorvex::ui {
namespace {

using namespace std::chrono_literals;

// Counts segments by their rectangle on a 300 by 3 strip, so one that is clamped away or has no
// length does not count.
int shownSegments(double v) {
  int n = 0;
  for (const LoadingSegment& s : loadingSegments(v)) n += !loadingSegmentRect(s, 300, 3).isEmpty();
  return n;
}

TEST(LoadingBarSegments, WhichSegmentsShowOverTheLoop) {
  EXPECT_EQ(shownSegments(0), 0);  // the very start of the loop
  // Steps through the 1800 ms loop without its two ends. The conditions leave gaps on purpose-free
  // ground: nothing is asserted about the first segment from 810 up to 1080 ms, nor about the
  // second between 810 and 1080 ms or from 1500 ms on.
  for (int ms = 20; ms < 1800; ms += 20) {
    const double v = ms / 1800.0;
    const auto segs = loadingSegments(v);
    const bool first = !loadingSegmentRect(segs[0], 300, 3).isEmpty();
    const bool second = !loadingSegmentRect(segs[1], 300, 3).isEmpty();
    if (ms <= 810) {
      EXPECT_FALSE(second) << ms;
    }
    if (ms >= 1080) {
      EXPECT_FALSE(first) << ms;
    }
    if (ms < 810) {
      EXPECT_TRUE(first) << ms;
    }
    if (ms > 1080 && ms < 1500) {
      EXPECT_TRUE(second) << ms;
    }
  }
  // 0.5 is 900 ms, inside the stretch where the first segment is leaving and the second has
  // already entered.
  EXPECT_EQ(shownSegments(0.5), 2);
  // Ends are clamped to the strip.
  EXPECT_EQ(loadingSegmentRect({-0.5, 1.5}, 300, 3), QRectF(0, 0, 300, 3));
  EXPECT_TRUE(loadingSegmentRect({0.7, 0.7}, 300, 3).isEmpty());
}

TEST(LoadingBarSegments, FrameHeightFadeAndPulse) {
  const Color c = Color::fromArgb(0xFF336699);
  // Either a height factor of 0 or a width of 0 is enough for nothing to be drawn.
  EXPECT_FALSE(loadingBarFrame(0, 0.3, 300, c, false).draws);
  EXPECT_FALSE(loadingBarFrame(1, 0.3, 0, c, false).draws);
  const LoadingBarFrame half = loadingBarFrame(0.5, 0.3, 300, c, false);
  // The factor 0.5 scales the full height of 3.
  EXPECT_DOUBLE_EQ(half.height, 1.5);  // grows downwards from the top edge
  EXPECT_EQ(half.track, QRectF(0, 0, 300, 1.5));
  EXPECT_FLOAT_EQ(half.trackColor.alpha, 0.2f);
  EXPECT_FLOAT_EQ(half.segmentColor.alpha, 1.0f);
  const LoadingBarFrame low = loadingBarFrame(0.1, 0.3, 300, c, false);
  // The segments fade with the height: alpha is 0.4 at a factor of 0.1 and already full at 0.5.
  EXPECT_FLOAT_EQ(low.segmentColor.alpha, 0.4f);
  const LoadingBarFrame pulse = loadingBarFrame(1, 0.5, 300, c, true);
  EXPECT_TRUE(pulse.pulse);
  EXPECT_TRUE(pulse.segments.empty());
  // The pulse is strongest, 0.8, in the middle of the loop and weakest, 0.3, at its start.
  EXPECT_FLOAT_EQ(pulse.segmentColor.alpha, 0.8f);
  EXPECT_FLOAT_EQ(loadingBarFrame(1, 0, 300, c, true).segmentColor.alpha, 0.3f);
}

TEST(LoadingBarLife, ShowsInAndGoesAwayAndTakesNoSpaceWhenSettled) {
  ScopedVirtualClock clock;
  LoadingBar bar(false);
  EXPECT_TRUE(bar.testAttribute(Qt::WA_TransparentForMouseEvents));
  EXPECT_TRUE(bar.isGone());
  EXPECT_EQ(bar.measure(BoxConstraints{0, 400, 0, 100}), QSizeF(0, 0));
  EXPECT_FALSE(bar.isLooping());
  EXPECT_FALSE(clock->frameRequested());
  bar.setActive(true);
  // The space is claimed in full as soon as the strip turns active, before any frame has run; the
  // drawn height is what grows.
  EXPECT_EQ(bar.measure(BoxConstraints{0, 400, 0, 100}), QSizeF(400, 3));
  clock->pumpFor(120ms);
  EXPECT_GT(bar.heightValue(), 0.5);
  EXPECT_LT(bar.heightValue(), 1);
  // Animations start on the frame after the change.
  clock->pumpFor(137ms);
  EXPECT_EQ(bar.presence(), 1);
  EXPECT_EQ(bar.heightValue(), 1);
  bar.setActive(false);
  clock->pumpFor(100ms);
  EXPECT_FALSE(bar.isGone());
  EXPECT_TRUE(bar.isLooping());
  // 217 ms after the change the exit is over, and the loop has to stop with it.
  clock->pumpFor(117ms);
  EXPECT_TRUE(bar.isGone());
  EXPECT_FALSE(bar.isLooping());
  EXPECT_EQ(bar.measure(BoxConstraints{0, 400, 0, 100}), QSizeF(0, 0));
  // Lets a frame requested by the last tick pass before checking that no further one is asked for.
  clock->pump(16ms);
  EXPECT_FALSE(clock->frameRequested());
  // Created active: shown at once, already running.
  LoadingBar busy(true);
  EXPECT_EQ(busy.presence(), 1);
  EXPECT_TRUE(busy.isLooping());
}

TEST(LoadingBarLife, TurningBackBeforeItIsGoneHasNoGapAndKeepsThePhase) {
  ScopedVirtualClock clock;
  LoadingBar bar(true);
  bar.resize(300, 3);
  clock->pumpFor(500ms);
  bar.setActive(false);
  clock->pumpFor(100ms);
  // Taken in the middle of the exit, so that the checks after setActive(true) can demand the very
  // same height and phase.
  const double g = bar.heightValue();
  const double loop = bar.loopPhase();
  EXPECT_GT(g, 0.2);
  EXPECT_LT(g, 0.9);
  bar.setActive(true);
  EXPECT_EQ(bar.heightValue(), g);
  EXPECT_EQ(bar.loopPhase(), loop);
  clock->pump(16667us);
  // The loop ran on from where it was; the height climbs back in small steps.
  EXPECT_NEAR(bar.loopPhase(), loop + 16.667 / 1800, 1e-3);
  double last = bar.heightValue();
  for (int i = 0; i < 20; ++i) {
    clock->pump(16667us);
    // A restart from zero would make the height fall, and a jump to full would break the 0.12
    // limit per frame. Twenty frames are about 333 ms, enough to reach exactly 1 again.
    EXPECT_GE(bar.heightValue(), last);
    EXPECT_LT(bar.heightValue() - last, 0.12);
    last = bar.heightValue();
  }
  EXPECT_EQ(bar.heightValue(), 1);
  EXPECT_FALSE(bar.isGone());
}

TEST(LoadingBarLife, ATickRepaintsOnlyTheStrip) {
  ScopedVirtualClock clock;
  testing::RepaintProbe probe;
  QWidget window;
  window.resize(300, 100);
  auto* bar = new LoadingBar(true, &window);
  bar->setGeometry(0, 0, 300, 3);
  auto* sibling = new testing::SolidWidget(&window);
  sibling->setGeometry(0, 20, 300, 60);
  probe.watch(&window);
  probe.watch(bar);
  probe.watch(sibling);
  window.show();
  testing::flushPaints();
  clock->pump(16ms);
  testing::flushPaints();
  probe.reset();
  for (int i = 0; i < 4; ++i) {
    clock->pump(16667us);
    // Each tick is painted before the next one, as Qt would otherwise merge their updates.
    testing::flushPaints();
  }
  EXPECT_GE(probe.paints(bar), 4);
  EXPECT_EQ(probe.paints(sibling), 0);
  EXPECT_EQ(probe.region(&window).boundingRect(), bar->geometry());
  // Off the screen it asks for no frames.
  bar->hide();
  clock->pump(16ms);
  EXPECT_FALSE(clock->frameRequested());
}

TEST(LoadingBarLife, AGoneStripInAParentIsHiddenAndGetsNoPaints) {
  ScopedVirtualClock clock;
  testing::RepaintProbe probe;
  QWidget window;
  window.resize(300, 100);
  auto* bar = new LoadingBar(false, &window);
  bar->setGeometry(0, 0, 300, 3);
  probe.watch(bar);
  window.show();
  testing::flushPaints();
  EXPECT_FALSE(bar->isVisible());
  // Repainting the whole window must still not reach the strip, which has hidden itself.
  window.update();
  testing::flushPaints();
  EXPECT_EQ(probe.paints(bar), 0);
  bar->setActive(true);
  EXPECT_TRUE(bar->isVisible());
  clock->pumpFor(300ms);
  testing::flushPaints();
  EXPECT_GE(probe.paints(bar), 1);
  bar->setActive(false);
  clock->pumpFor(150ms);
  EXPECT_TRUE(bar->isVisible());  // still shrinking away
  clock->pumpFor(100ms);
  EXPECT_TRUE(bar->isGone());
  EXPECT_FALSE(bar->isVisible());
  EXPECT_FALSE(clock->frameRequested());
  // One its owner hid is not shown by a change of state.
  bar->setActive(true);
  // This hide() comes from the owner while the strip is active, so neither the exit that follows
  // nor the next setActive(true) may undo it.
  bar->hide();
  bar->setActive(false);
  clock->pumpFor(300ms);
  bar->setActive(true);
  // isHidden() tells that the strip itself is hidden, where isVisible() would also be false
  // because of a hidden parent.
  EXPECT_TRUE(bar->isHidden());
}

TEST(LoadingBarLife, PulsesWithAnimationsDisabled) {
  ScopedVirtualClock clock;
  QWidget host;
  new Scope<MediaSettings>(&host, std::make_shared<const MediaSettings>(MediaSettings{.disableAnimations = true}));
  auto* bar = new LoadingBar(true, &host);
  bar->resize(300, 3);
  EXPECT_TRUE(bar->reducedMotion());
  clock->pumpFor(450ms);
  const LoadingBarFrame f = bar->frame();
  EXPECT_TRUE(f.pulse);
  EXPECT_EQ(f.track, QRectF(0, 0, 300, 3));
  EXPECT_TRUE(f.segments.empty());
  // Computed from the phase the bar really has, so frame timing does not matter. At 450 ms the
  // phase is near 0.25, which gives k = 0.5 and an alpha of about 0.55.
  const double k = 0.5 - 0.5 * std::cos(2 * 3.141592653589793 * bar->loopPhase());
  EXPECT_NEAR(f.segmentColor.alpha, 0.3 + 0.5 * k, 1e-5);
}

}  // namespace
}  // namespace quorvex::ui
