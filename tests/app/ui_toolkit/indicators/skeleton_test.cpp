/*
 * Checks the pulsing placeholders: the pulse functions, the pill that shows the pulse and the text
 * line that holds a pill. The phase comes from a wall clock shared by the pills and not from the
 * moment each was built, which is what keeps them in step. The tests replace that clock with one
 * that follows the virtual frame clock, so pumping frames moves both together.
 */
#include "app/ui_toolkit/indicators/skeleton.h"

#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/motion.h"
#include "app/ui_toolkit/scope.h"
#include "app/ui_toolkit/surface.h"
#include "app/ui_toolkit/text.h"
#include "app/ui_toolkit/theme.h"

#include <QAccessible>
#include <gtest/gtest.h>

#include <chrono>

namespace quorvex::ui {
namespace {

using namespace std::chrono_literals;

// The wall clock on the virtual frame clock, from a fixed moment.
struct VirtualWallClock {
  // Keeps a reference to the frame clock, so it has to be declared after the ScopedVirtualClock;
  // it is then destroyed first and takes the hook away while the clock still exists.
  explicit VirtualWallClock(VirtualFrameClock& clock) {
    setSkeletonWallClock([&clock] {
      // The start is 123 ms past a multiple of 1600, so a test begins at a phase of about 0.077
      // and not at the loop's start.
      return qint64{1'700'000'000'123} + std::chrono::duration_cast<std::chrono::milliseconds>(clock.now()).count();
    });
  }
  ~VirtualWallClock() { setSkeletonWallClock(nullptr); }
};

TEST(SkeletonPulse, OpacityOverTheLoopAndPhaseFromTheWallClock) {
  const struct {
    double t, opacity;
  } pulse[] = {{0, 1}, {0.25, 0.75}, {0.5, 0.5}, {0.75, 0.75}, {1, 1}};
  for (const auto& p : pulse) EXPECT_NEAR(skeletonPulse(p.t), p.opacity, 1e-12) << p.t;
  const struct {
    qint64 ms;
    double phase;
  } phases[] = {{0, 0}, {400, 0.25}, {800, 0.5}, {1600, 0}, {1'700'000'000'000, 0.0}, {-400, 0.75}};
  // A loop lasts 1600 ms, so 400 ms is a phase of 0.25. A time before zero wraps upwards: -400
  // gives 0.75, where a plain remainder would give -0.25.
  for (const auto& p : phases) EXPECT_DOUBLE_EQ(skeletonPhaseAt(p.ms), p.phase) << p.ms;
}

TEST(SkeletonPill, TwoBuiltAtDifferentMomentsPulseInStep) {
  ScopedVirtualClock clock;
  VirtualWallClock wall(*clock);
  QWidget window;
  window.resize(200, 100);
  auto* first = new SkeletonPill(80, 12, &window);
  window.show();
  clock->pumpFor(700ms);
  // Had each pill counted from its own start, these two would be 700 ms apart, about 0.44 of a
  // loop.
  auto* second = new SkeletonPill(40, 12, &window);
  second->show();
  EXPECT_NEAR(first->opacity(), second->opacity(), 1e-9);
  double lowest = 1;
  // 100 frames last about 1667 ms, more than one loop, so the lowest point is certain to be
  // passed.
  for (int frame = 0; frame < 100; ++frame) {
    clock->pump(16667us);
    EXPECT_NEAR(first->opacity(), second->opacity(), 1e-9) << frame;
    lowest = std::min(lowest, first->opacity());
  }
  EXPECT_LT(lowest, 0.52);  // the pulse reaches about half
  EXPECT_EQ(second->measure({}), QSizeF(40, 12));
  // Left out of accessibility.
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(second);
  ASSERT_NE(a, nullptr);
  EXPECT_TRUE(a->state().invisible);
  EXPECT_EQ(a->role(), QAccessible::NoRole);
  EXPECT_EQ(a->text(QAccessible::Name), "");
}

TEST(SkeletonPill, StandsStillAtFullOpacityWithAnimationsDisabled) {
  ScopedVirtualClock clock;
  VirtualWallClock wall(*clock);
  clock->pumpFor(300ms);  // a phase where the pulse is well below 1
  QWidget host;
  auto media = new Scope<MediaSettings>(&host, std::make_shared<const MediaSettings>(MediaSettings{.disableAnimations = true}));
  auto* pill = new SkeletonPill(60, 10, &host);
  host.show();
  EXPECT_EQ(pill->opacity(), 1);
  EXPECT_FALSE(pill->isPulsing());
  clock->pump(16ms);
  // A pill that stands still must not keep the frame clock running.
  EXPECT_FALSE(clock->frameRequested());
  EXPECT_EQ(pill->fill(), Theme::fallback()->colorScheme()->surfaceContainerHighest);
  // Motion back on: it pulses again.
  media->setValue(std::make_shared<const MediaSettings>(MediaSettings{}));
  EXPECT_TRUE(pill->isPulsing());
  // No frame has been pumped since the change, so the opacity must come straight from the wall
  // clock's phase, about 0.27 here, and not from a pulse that restarts at 1.
  EXPECT_LT(pill->opacity(), 1);
}

TEST(SkeletonText, ALineBoxOfTheStyleWithAPillAsHighAsTheScaledFont) {
  ScopedVirtualClock clock;
  QWidget host;
  new Scope<MediaSettings>(&host, std::make_shared<const MediaSettings>(MediaSettings{.textScale = 1.5}));
  TextStyle style;
  style.fontSize = 20;
  auto* text = new SkeletonText(120, style, &host);
  // The reference for the box height: one space in the same effective style, laid out at the same
  // scale of 1.5.
  TextPainter line({TextRun{" ", text->effectiveStyle()}}, 1, 1.5);
  line.layout();
  const QSizeF box = text->measure({});
  EXPECT_EQ(box.width(), 120);
  EXPECT_DOUBLE_EQ(box.height(), line.size().height());
  EXPECT_GT(box.height(), 30);
  // The pill takes the scaled font size, 20 * 1.5 = 30, and is lower than the line box around it.
  EXPECT_EQ(text->pillHeight(), 30);
  text->resize(box.toSize());
  host.show();
  EXPECT_EQ(text->pill()->height(), 30);
  EXPECT_EQ(text->pill()->width(), 120);
  // Centred in the line; the tolerance of one pixel allows for rounding the box and the position
  // to whole pixels.
  EXPECT_NEAR(text->pill()->y(), (text->height() - 30) / 2.0, 1);
  // Without a size in the style: 14 px, from the ambient default style.
  auto* plain = new QWidget(&host);
  TextStyle noSize;
  noSize.fontSize = std::nullopt;
  noSize.inherit = false;
  new DefaultTextStyle(plain, noSize);
  auto* fallback = new SkeletonText(50, std::nullopt, plain);
  EXPECT_EQ(fallback->pillHeight(), 14 * 1.5);
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(text);
  ASSERT_NE(a, nullptr);
  EXPECT_TRUE(a->state().invisible);
}

}  // namespace
}  // namespace quorvex::ui
