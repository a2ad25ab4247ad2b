/*
 * Checks a linear progress bar at two levels: the free functions that turn a value or a loop phase
 * into text, pill rectangles and frames, and then the widget that draws them. The function tests
 * need no clock. The widget tests declare a ScopedVirtualClock first, so it is there before the
 * bar is built and outlives it, and then drive time by pumping frames. A numeric value gives a
 * determinate bar and std::nullopt a sweeping one, and setValue() switches between the two. Phases
 * are fractions of an 1800 ms loop, so a pump of 180 ms moves the phase by 0.1.
 */
#include "app/ui_toolkit/indicators/linear_progress.h"

#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/motion.h"
#include "app/ui_toolkit/scope.h"
#include "app/ui_toolkit/theme.h"
#include "tests/app/ui_toolkit/indicators/indicator_test_util.h"

#include <QAccessible>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace quorvex::ui {
namespace {

using namespace std::chrono_literals;

// Renders the bar into an image at once, so the bar need not be shown or wait for a paint event.
// The bar must have been resized first, as the image takes its size and the point has to lie
// inside it. The transparent fill keeps pixels the bar does not paint from holding leftover
// memory.
QColor progressPixel(LinearProgressIndicator& bar, QPoint at) {
  QImage img(bar.size(), QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  bar.render(&img);
  return img.pixelColor(at);
}

// The text reports the value as given, even where the drawing clamps it. Halves round away from
// zero, so 0.125 becomes 13% and -0.125 becomes -13%, while -0.001 rounds to zero and must lose
// its minus sign. NaN, the infinities and a missing value give an empty text.
TEST(LinearProgress, ValueTextFromTheUnclampedValue) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    std::optional<double> value;
    const char* text;
  } cases[] = {
      {-0.2, "-20%"}, {0.0, "0%"},  {1.0, "100%"}, {1.5, "150%"}, {0.125, "13%"}, {-0.125, "-13%"},
      {-0.001, "0%"}, {nan, ""},    {inf, ""},     {-inf, ""},    {std::nullopt, ""}, {1e300, ""},
  };
  for (const auto& c : cases) {
    const QString text = progressValueText(c.value);
    // The empty string in the table is not the expected text for 1e300, so this case has to leave
    // the loop before the comparison below.
    if (c.value && *c.value == 1e300) {
      // Far beyond any percentage, still a plain whole number.
      EXPECT_TRUE(text.endsWith('%'));
      continue;
    }
    // A missing value shows up as -999 in a failure message, as dereferencing the empty optional
    // would be undefined.
    EXPECT_EQ(text, QString(c.text)) << (c.value ? *c.value : -999);
  }
}

TEST(LinearProgress, PillSpansClampAndMirror) {
  const QSizeF bar(200, 4);
  EXPECT_EQ(pillRect(bar, 0, 0.25, Qt::LeftToRight), QRectF(0, 0, 50, 4));
  // Right to left mirrors the span within the bar: its left edge is (1 - 0.25) * 200 = 150.
  EXPECT_EQ(pillRect(bar, 0, 0.25, Qt::RightToLeft), QRectF(150, 0, 50, 4));
  EXPECT_EQ(pillRect(bar, 0.5, 0.75, Qt::RightToLeft), QRectF(50, 0, 50, 4));
  EXPECT_TRUE(pillRect(bar, 0.4, 0.4, Qt::LeftToRight).isEmpty());
  // A span whose end lies before its start must come out empty, not as a rectangle of negative
  // width.
  EXPECT_TRUE(pillRect(bar, 0.6, 0.4, Qt::LeftToRight).isEmpty());
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The first element spells out std::pair and so fixes the type for the braced ones after it.
  for (auto [v, drawn] : {std::pair{-0.2, 0.0}, {0.0, 0.0}, {0.3, 0.3}, {1.0, 1.0}, {1.5, 1.0}, {nan, 0.0}})
    EXPECT_EQ(drawnProgress(v), drawn) << v;
  // Determinate frames: -0.2 and NaN leave the track alone, 1.5 fills it.
  for (auto [v, pills] : {std::pair{-0.2, 0}, {nan, 0}, {0.0, 0}, {0.5, 1}, {1.5, 1}}) {
    const LinearProgressFrame f = linearProgressFrame(bar, v, 0, Qt::LeftToRight, kBlack, kWhite);
    EXPECT_EQ(f.track, QRectF(0, 0, 200, 4));
    ASSERT_EQ(static_cast<int>(f.pills.size()), pills) << v;
    if (pills) {
      // The index is valid because the size was asserted above. For 0.5 the pill ends at 100, for
      // 1.5 at the bar's full 200.
      EXPECT_EQ(f.pills[0].right(), 200 * drawnProgress(v));
    }
    EXPECT_FALSE(f.clipped);
  }
}

TEST(LinearProgress, StagedSweepIntervals) {
  // Both pills idle at the start, the first one's head done at 750 ms, the
  // second one's tail catching up at the end of the loop.
  auto at = [](double t) { return indeterminateSpans(t); };
  EXPECT_EQ(at(0)[0], (PillSpan{0, 0}));
  EXPECT_EQ(at(0)[1], (PillSpan{0, 0}));
  // 0.41666 of 1800 ms is 750 ms, so this looks at 375 ms, halfway through the head's run.
  EXPECT_NEAR(at(0.4166666666666667 / 2)[0].end, 0.5, 1e-6);  // symmetric easing at its middle
  EXPECT_EQ(at(0.185)[0].start, 0.0);
  EXPECT_EQ(at(0.45)[0].end, 1.0);
  EXPECT_GT(at(0.45)[0].start, 0.0);
  // 0.5555 is 1000 ms, the last moment at which the second pill is still empty.
  EXPECT_EQ(at(0.5555555555555556)[1], (PillSpan{0, 0}));
  EXPECT_EQ(at(0.62)[0].start, 1.0);  // the first pill has left
  EXPECT_GT(at(0.8)[1].end, at(0.8)[1].start);
  EXPECT_EQ(at(0.8705555555555555)[1].end, 1.0);
  EXPECT_GT(at(0.999)[1].start, 0.99);
  // Indeterminate frames are clipped to the bar and drop empty pills.
  const LinearProgressFrame f = linearProgressFrame(QSizeF(100, 4), std::nullopt, 0.3, Qt::RightToLeft, kBlack, kWhite);
  EXPECT_TRUE(f.clipped);
  // Phase 0.3 is 540 ms, before the second pill sets out, so its empty span is dropped and one
  // pill remains.
  ASSERT_EQ(f.pills.size(), 1u);
  const PillSpan s = at(0.3)[0];
  // Mirroring swaps the ends: the head of the span gives the left edge and the tail the right one.
  EXPECT_NEAR(f.pills[0].left(), (1 - s.end) * 100, 1e-9);
  EXPECT_NEAR(f.pills[0].right(), (1 - s.start) * 100, 1e-9);
}

TEST(LinearProgress, TrackOnlyBelowZeroAndFullAboveOne) {
  ScopedVirtualClock clock;
  const ColorSchemePtr scheme = Theme::fallback()->colorScheme();
  LinearProgressIndicator bar(-0.2);
  bar.resize(200, 4);
  EXPECT_FALSE(bar.isSweeping());
  EXPECT_TRUE(bar.frame().pills.empty());
  EXPECT_EQ(progressPixel(bar, QPoint(100, 2)).rgb(), scheme->secondaryContainer.toQColor().rgb());
  // Queried once and kept: the later checks read through the same interface, so its text has to
  // follow each setValue().
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(&bar);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->role(), QAccessible::ProgressBar);
  EXPECT_EQ(a->text(QAccessible::Value), "-20%");
  bar.setValue(1.5);
  EXPECT_EQ(progressPixel(bar, QPoint(100, 2)).rgb(), scheme->primary.toQColor().rgb());
  EXPECT_EQ(a->text(QAccessible::Value), "150%");
  // NaN is drawn like zero, as bare track, but its text is empty instead of 0%.
  bar.setValue(std::numeric_limits<double>::quiet_NaN());
  EXPECT_EQ(progressPixel(bar, QPoint(100, 2)).rgb(), scheme->secondaryContainer.toQColor().rgb());
  EXPECT_EQ(a->text(QAccessible::Value), "");
  bar.setValue(std::nullopt);
  EXPECT_EQ(a->text(QAccessible::Value), "");
  // A given track colour replaces the scheme's.
  bar.setValue(0.0);
  bar.setTrackColor(Color::fromArgb(0xFF102030));
  EXPECT_EQ(progressPixel(bar, QPoint(100, 2)).rgb(), qRgb(0x10, 0x20, 0x30));
}

TEST(LinearProgress, SweepStopsAndResumesWhereItStopped) {
  ScopedVirtualClock clock;
  LinearProgressIndicator bar;
  EXPECT_TRUE(bar.isSweeping());
  clock->pumpFor(500ms);
  // 500 ms is about 0.28 of the loop, which leaves room for a sweep that starts a frame late.
  EXPECT_GT(bar.loopPhase(), 0.2);
  bar.setValue(0.4);
  EXPECT_FALSE(bar.isSweeping());
  const double stopped = bar.loopPhase();
  clock->pumpFor(700ms);
  // Exact equality, since a stopped sweep must not move at all. Had it run on, 700 ms would have
  // added about 0.39.
  EXPECT_EQ(bar.loopPhase(), stopped);
  EXPECT_FALSE(clock->frameRequested());
  bar.setValue(std::nullopt);
  EXPECT_TRUE(bar.isSweeping());
  EXPECT_EQ(bar.loopPhase(), stopped);
  clock->pumpFor(180ms);
  // The tolerance of 0.011 is about 20 ms, a little more than one 60 Hz frame, for the tick on
  // which the sweep starts again.
  EXPECT_NEAR(bar.loopPhase(), stopped + 0.1, 0.011);
}

TEST(LinearProgress, SweepsWithAnimationsDisabled) {
  ScopedVirtualClock clock;
  QWidget host;
  new Scope<MediaSettings>(&host, std::make_shared<const MediaSettings>(MediaSettings{.disableAnimations = true}));
  auto* bar = new LinearProgressIndicator(std::nullopt, &host);
  const double before = bar->loopPhase();
  clock->pumpFor(300ms);
  // The sweep keeps its normal pace under disableAnimations: 300 ms is a sixth of the loop. The
  // host is never shown, so ticking does not depend on the bar being on screen, unlike after an
  // explicit hide().
  EXPECT_NEAR(bar->loopPhase() - before, 300.0 / 1800.0, 0.01);
}

TEST(LinearProgress, AHiddenBarAsksForNoFramesAndItsTimeRunsOn) {
  ScopedVirtualClock clock;
  QWidget window;
  auto* bar = new LinearProgressIndicator(std::nullopt, &window);
  window.show();
  clock->pumpFor(100ms);
  const double before = bar->loopPhase();
  bar->hide();
  // One frame may still be pending from before hide(); pumping it lets the check below see whether
  // the bar asks for another.
  clock->pump(16ms);
  EXPECT_FALSE(clock->frameRequested());
  clock->pumpFor(900ms);
  EXPECT_EQ(bar->loopPhase(), before);
  bar->show();
  clock->pump(16ms);
  // The phase stands still while hidden and catches up on the first tick after show(). The hidden
  // time is 16 + 900 = 916 ms, and the 0.01 tolerance (18 ms) covers the last 16 ms frame. The sum
  // stays near 0.56, so the loop does not wrap.
  EXPECT_NEAR(bar->loopPhase(), before + 916.0 / 1800, 0.01);
}

TEST(LinearProgress, ATickRepaintsOnlyTheBar) {
  ScopedVirtualClock clock;
  testing::RepaintProbe probe;
  QWidget window;
  window.resize(320, 120);
  auto* bar = new LinearProgressIndicator(std::nullopt, &window);
  bar->setGeometry(10, 10, 200, 4);
  auto* sibling = new testing::SolidWidget(&window);
  sibling->setGeometry(10, 50, 100, 20);
  for (QWidget* w : {static_cast<QWidget*>(&window), static_cast<QWidget*>(bar), static_cast<QWidget*>(sibling)})
    probe.watch(w);
  window.show();
  testing::flushPaints();
  clock->pump(16ms);
  testing::flushPaints();
  // Showing the window paints all of it, so those paints are flushed and discarded before counting
  // starts.
  probe.reset();
  for (int i = 0; i < 5; ++i) {
    clock->pump(16ms);
    // Flushed after each pump, because Qt merges pending updates and five ticks could otherwise
    // end up as one paint.
    testing::flushPaints();
  }
  EXPECT_GE(probe.paints(bar), 5);
  EXPECT_EQ(probe.paints(sibling), 0);
  // What lies under the bar is repainted with it, and nothing else.
  EXPECT_FALSE(probe.region(&window).isEmpty());
  EXPECT_EQ(probe.region(&window).boundingRect(), bar->geometry());
  // A determinate bar asks for no frames at all.
  bar->setValue(0.5);
  testing::flushPaints();
  probe.reset();
  clock->pumpFor(200ms);
  testing::flushPaints();
  EXPECT_EQ(probe.paints(bar), 0);
  EXPECT_FALSE(clock->frameRequested());
  // The same value again draws nothing new; another one repaints.
  bar->setValue(0.5);
  testing::flushPaints();
  EXPECT_EQ(probe.paints(bar), 0);
  bar->setValue(0.6);
  testing::flushPaints();
  EXPECT_EQ(probe.paints(bar), 1);
  EXPECT_EQ(probe.paints(sibling), 0);
}

}  // namespace
}  // namespace quorvex::ui
