/*
 * Checks the pure geometry behind a card that grows into a page and can be dragged back into its
 * place. The frame tests feed a progress from 0 (the card) to 1 (the whole node) into one shared
 * pair of ends and compare the result with rectangles worked out by hand. The drag tests follow a
 * gesture from axis lock through rubber band and pop rule to DragDismiss, which runs a progress
 * spring beside a chase after a target. No widget or clock takes part; time is passed in as a
 * number.
 */
#include "app/ui_toolkit/expand/expand_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace quorvex::ui {
namespace {

const QSizeF kNode(400, 800);
const QRectF kCard(40, 100, 200, 80);

ExpandEnds ends() { return expandEndsOf(kCard, kNode, 16, kCard.width()); }

// The tolerance absorbs rounding in the lerps. A failure is reported at these lines and not at the
// caller's, so add a SCOPED_TRACE when it is unclear which call failed.
void expectRect(const QRectF& r, double x, double y, double w, double h) {
  EXPECT_NEAR(r.x(), x, 1e-9);
  EXPECT_NEAR(r.y(), y, 1e-9);
  EXPECT_NEAR(r.width(), w, 1e-9);
  EXPECT_NEAR(r.height(), h, 1e-9);
}

TEST(ExpandFrames, OpeningRunsFromTheCardToTheNode) {
  const ZoomFrame start = openingFrameAt(ends(), 0);
  expectRect(start.rect, 40, 100, 200, 80);
  EXPECT_NEAR(start.radius, 16, 1e-9);
  // Halfway, the height is the width times a lerped aspect, 300 * (0.4 + 2) / 2 = 360, and y = 90
  // puts the centre at 270, midway between 140 and 400. The radius 12 lies above the 8 that a
  // straight run from 16 to 0 would give.
  const ZoomFrame mid = openingFrameAt(ends(), 0.5);
  expectRect(mid.rect, 20, 90, 300, 360);
  EXPECT_NEAR(mid.radius, 12, 1e-9);
  const ZoomFrame end = openingFrameAt(ends(), 1);
  expectRect(end.rect, 0, 0, 400, 800);
  EXPECT_EQ(end.radius, 0);
  EXPECT_NEAR(end.blur, 40, 1e-9);
  EXPECT_NEAR(end.shadowOffset, 10, 1e-9);
  // Closing is a plain lerp of the rectangles.
  expectRect(closingFrameAt(ends(), 0.5).rect, 20, 50, 300, 440);
}

TEST(ExpandFrames, AReversalClosesFromWhereTheOpeningWas) {
  // The cut records where the opening was turned round. Without it the close would jump, since the
  // two paths differ between the ends: at 0.5 their tops are 90 and 50.
  const auto cut = expandCutOf(ends(), 0.6, true, false);
  ASSERT_TRUE(cut);
  const ZoomFrame atCut = reversedFrameAt(ends(), 0.6, cut);
  const ZoomFrame opening = openingFrameAt(ends(), 0.6);
  expectRect(atCut.rect, opening.rect.x(), opening.rect.y(), opening.rect.width(), opening.rect.height());
  EXPECT_NEAR(atCut.radius, opening.radius, 1e-9);
  const ZoomFrame end = reversedFrameAt(ends(), 0, cut);
  expectRect(end.rect, 40, 100, 200, 80);
  EXPECT_NEAR(end.radius, 16, 1e-9);
  // No cut at the ends, without a size or while flying back.
  EXPECT_FALSE(expandCutOf(ends(), 0, true, false));
  EXPECT_FALSE(expandCutOf(ends(), 1, true, false));
  EXPECT_FALSE(expandCutOf(ends(), 0.5, false, false));
  EXPECT_FALSE(expandCutOf(ends(), 0.5, true, true));
}

TEST(ExpandFrames, UnmeasuredOrEmptyCardsNeverDivide) {
  const ExpandEnds whole = expandEndsOf(std::nullopt, kNode, 16, 0);
  for (double t : {0.0, 0.3, 1.0}) expectRect(openingFrameAt(whole, t).rect, 0, 0, 400, 800);
  // Zero width with a real height would make an aspect of 50 / 0, so these frames must stay
  // finite.
  const ExpandEnds flat = expandEndsOf(QRectF(10, 10, 0, 50), kNode, 16, 0);
  const ZoomFrame f = openingFrameAt(flat, 0.5);  // falls back to the closing frame
  EXPECT_TRUE(std::isfinite(f.rect.width()) && std::isfinite(f.radius));
  const ZoomFrame d = dismissFrameAt(flat, kNode, 0.5, 0.5, QPointF(100, 100));
  EXPECT_TRUE(std::isfinite(d.rect.height()) && std::isfinite(d.blur));
  EXPECT_EQ(expandDragProgress(QPointF(0, 50), DragLock::vertical, QSizeF(0, 0)), 0.0);
  EXPECT_EQ(expandDragTargetOf(QPointF(30, 50), DragLock::vertical, QSizeF(0, 0)), QPointF());
}

TEST(ExpandFrames, MovedByAddsTheDifference) {
  ZoomFrame a{QRectF(0, 0, 10, 10), 1, 2, 3};
  ZoomFrame from{QRectF(0, 0, 10, 10), 0, 0, 0};
  ZoomFrame to{QRectF(10, 20, 20, 20), 4, 4, 4};
  // Half of the way from one frame to the other is added to a: width 10 + 5, radius 1 + 2, blur 2
  // + 2, shadow offset 3 + 2.
  const ZoomFrame m = a.movedBy(from, to, 0.5);
  expectRect(m.rect, 5, 10, 15, 15);
  EXPECT_EQ(m.radius, 3);
  EXPECT_EQ(m.blur, 4);
  EXPECT_EQ(m.shadowOffset, 5);
}

TEST(ExpandFrames, CrossFade) {
  EXPECT_EQ(expandCardOpacity(0.2, false), 1.0);
  // Each fade spans 0.65 of the progress: the page has 0.2 / 0.65 = 0.3077 here, the card (1 -
  // 0.8) / 0.65 near the end. Between 0.35 and 0.65 both are translucent.
  EXPECT_NEAR(expandPageOpacity(0.2, false), 0.3077, 1e-4);
  EXPECT_NEAR(expandCardOpacity(0.8, false), 0.3077, 1e-4);
  EXPECT_EQ(expandPageOpacity(0.8, false), 1.0);
  EXPECT_NEAR(expandPageOpacity(0.5, false), 0.5 / 0.65, 1e-12);
  EXPECT_EQ(expandPageOpacity(0.5, true), 1.0);
  EXPECT_EQ(expandCardOpacity(0.5, true), 0.0);
}

TEST(ExpandDrag, AxisLock) {
  // towardEnd flips which horizontal direction counts. A null lock means the move is too short to
  // judge, while none is a decision against the drag. The sideways share decides: 24 / 60 still
  // locks horizontally and 25 / 60 does not; 20 / 60 locks vertically and 30 / 60 does not.
  struct Case {
    QPointF moved;
    double towardEnd;
    std::optional<DragLock> lock;
  } cases[] = {
      {{20, 60}, 1, DragLock::vertical},    {{60, 24}, 1, DragLock::horizontal}, {{30, 60}, 1, DragLock::none},
      {{60, 25}, 1, DragLock::none},        {{40, -1}, 1, DragLock::none},       {{0, -30}, 1, DragLock::none},
      {{6, 6}, 1, std::nullopt},            {{-60, 24}, -1, DragLock::horizontal}, {{60, 24}, -1, DragLock::none},
      {{-20, 60}, -1, DragLock::vertical},
  };
  for (const auto& c : cases) EXPECT_EQ(expandDragLockOf(c.moved, c.towardEnd), c.lock) << c.moved.x() << "," << c.moved.y();
}

TEST(ExpandDrag, PopsAt150WithATenthOfASecondOfVelocity) {
  // Distance plus a tenth of the velocity is held against 150: 120 + 31 = 151 pops, 120 + 29 = 149
  // does not.
  EXPECT_TRUE(expandDragPops(QPointF(0, 120), QPointF(0, 310), DragLock::vertical));
  EXPECT_FALSE(expandDragPops(QPointF(0, 120), QPointF(0, 290), DragLock::vertical));
  EXPECT_FALSE(expandDragPops(QPointF(0, 100), QPointF(0, 0), DragLock::vertical));
  EXPECT_TRUE(expandDragPops(QPointF(100, 0), QPointF(600, 0), DragLock::horizontal));
  EXPECT_FALSE(expandDragPops(QPointF(100, 400), QPointF(0, 900), DragLock::horizontal));  // across does not count
}

TEST(ExpandDrag, RubberBandAndGeometry) {
  const QSizeF page(400, 800);
  // Free along the axis up to 60 % of the extent, resisted beyond and across.
  EXPECT_EQ(expandDragTargetOf(QPointF(0, 300), DragLock::vertical, page), QPointF(0, 300));
  // The last 100 px lie beyond 60 % of 800 = 480 and shrink to about 48, giving 528. The 40 px
  // across shrink to about 21.
  const QPointF far = expandDragTargetOf(QPointF(0, 580), DragLock::vertical, page);
  EXPECT_NEAR(far.y(), 480 + (1 - 1 / (100 * 0.55 / 400 + 1)) * 400, 1e-9);
  const QPointF side = expandDragTargetOf(QPointF(-40, 100), DragLock::vertical, page);
  EXPECT_NEAR(side.x(), -(1 - 1 / (40 * 0.55 / 400 + 1)) * 400, 1e-9);
  EXPECT_LT(expandDragTargetOf(QPointF(0, -100), DragLock::vertical, page).y(), 0);
  EXPECT_GT(expandDragTargetOf(QPointF(0, -100), DragLock::vertical, page).y(), -100);
  // Shrinks toward where the drag began; right to left mirrors x.
  const auto t = expandDraggedTransform(QPointF(0, 240), QPointF(100, 200), DragLock::vertical, page, false);
  // The grabbed point stays under the pointer: (100, 200) moves with the drag to (100, 440), and
  // the centre lies 0.8 * (100, 200) from there, at (180, 600).
  EXPECT_NEAR(t.scale, 0.8, 1e-12);
  EXPECT_NEAR(t.centre.x(), 200 + (100 - 200) * 0.2, 1e-9);
  EXPECT_NEAR(t.centre.y(), 400 + 240 + (200 - 400) * 0.2, 1e-9);
  // Starting at the page's centre removes the shift toward the start, which leaves the mirrored x
  // movement to compare.
  const auto ltr = expandDraggedTransform(QPointF(120, 0), QPointF(200, 400), DragLock::horizontal, page, false);
  const auto rtl = expandDraggedTransform(QPointF(120, 0), QPointF(200, 400), DragLock::horizontal, page, true);
  EXPECT_NEAR(ltr.centre.x() - 200, -(rtl.centre.x() - 200), 1e-9);
  // Bar items: uncovered from 40 % of the drag progress on.
  EXPECT_EQ(expandBarItemsUncovering(0.4), 0.0);
  EXPECT_NEAR(expandBarItemsUncovering(0.7), 0.5, 1e-12);
  EXPECT_EQ(expandBarItemsUncovering(1.2), 1.0);
  EXPECT_NEAR(expandBarItemsTracking(0.3), 0.5, 1e-12);
}

TEST(ExpandDrag, Springs) {
  struct Case {
    const SpringDescription& s;
    double stiffness, damping;
  } cases[] = {
      {expandOpenSpring(), 341.509, 36.960},       {expandCloseSpring(), 341.509, 34.003},
      {expandMorphSpring(), 246.740, 31.416},      {expandFirstFollowSpring(), 986.960, 62.832},
      {expandReturnSpring(), 631.655, 50.265},     {expandChasePlaceSpring(), 194.955, 22.899},
      {expandChaseScaleSpring(), 223.801, 23.936},
  };
  // At unit mass a stiffness of (2π / T)² makes 986.960 a 0.2 s spring and 246.740 one of 0.4 s.
  // Damping of 2 * sqrt(stiffness) is critical, as for the open spring; close has 0.92 of that and
  // the two chase springs about 0.8, so these overshoot a little.
  for (const auto& c : cases) {
    EXPECT_NEAR(c.s.stiffness, c.stiffness, 1e-3);
    EXPECT_NEAR(c.s.damping, c.damping, 1e-3);
  }
  EXPECT_NEAR(expandOpenSpeed(), 5.464, 1e-3);
}

std::shared_ptr<const Simulation> progressSpring(double from) {
  return std::make_shared<SpringSimulation>(expandMorphSpring(), from, 0.0, 0.0, Tolerance{0.001, 0.001, 0.001}, true);
}

TEST(ExpandDrag, DismissIsDoneOnlyWhenTheChaseHasSettled) {
  const auto target = [](double) { return DragDismiss::Target{0.5, QPointF(140, 140)}; };
  // Started far off with a fast scale: the progress spring ends first.
  DragDismiss d(progressSpring(0.999999), target, 1.4, 6.0, QPointF(200, 500), QPointF(0, 800));
  // Finds in 10 ms steps when the progress spring alone would finish. If it did not, the 0 kept
  // here fails the assertion after the loop.
  double springDone = 0;
  for (double t = 0; t < 5; t += 0.01)
    if (progressSpring(0.999999)->isDone(t)) {
      springDone = t;
      break;
    }
  ASSERT_GT(springDone, 0);
  // isDone() itself steps the chase up to the time it is given: no other call moves d before its
  // scale is read.
  EXPECT_FALSE(d.isDone(springDone));
  EXPECT_GT(std::abs(d.scale() - 0.5), 0.0001);
  double t = springDone;
  while (!d.isDone(t) && t < 10) t += 0.05;
  EXPECT_LT(t, 10);
  EXPECT_NEAR(d.scale(), 0.5, 1e-4);
  EXPECT_NEAR(d.centre().x(), 140, 0.05);
  EXPECT_EQ(d.x(t), 0.0);  // the progress spring snaps to its end
}

TEST(ExpandDrag, DismissStepsForwardOnlyAndSafely) {
  const auto target = [](double) { return DragDismiss::Target{0.5, QPointF(0, 0)}; };
  DragDismiss d(progressSpring(0.8), target, 1.0, 0.0, QPointF(10, 10), QPointF());
  d.x(0.1);
  const double s = d.scale();
  d.x(0.05);  // earlier: nothing
  EXPECT_EQ(d.scale(), s);
  EXPECT_DOUBLE_EQ(d.integratedTime(), 0.1);
  // Times that are not finite must be dropped, since one such step would spoil the scale and
  // centre for the rest of the flight.
  d.x(std::numeric_limits<double>::quiet_NaN());
  d.x(std::numeric_limits<double>::infinity());
  EXPECT_DOUBLE_EQ(d.integratedTime(), 0.1);
  EXPECT_TRUE(std::isfinite(d.scale()));
  // A huge jump integrates at most the capped steps, then catches up.
  d.x(1e6);
  EXPECT_EQ(d.integratedTime(), 1e6);
  EXPECT_TRUE(std::isfinite(d.scale()));
}

}  // namespace
}  // namespace quorvex::ui
