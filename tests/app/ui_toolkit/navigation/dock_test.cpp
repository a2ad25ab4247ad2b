/*
 * Checks the dock's arithmetic and its motion without creating a widget. The geometry tests call
 * pure functions with numbers that can be worked out by hand. DockMotionTest feeds pointer events
 * to a DockMotion and lets a virtual clock run its animations, then reads lens position, lift,
 * swell and picks. Selection has two halves here: the motion reports a pick on release, and the
 * host gives the new index back through configure.
 */
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/navigation/dock_geometry.h"
#include "app/ui_toolkit/navigation/dock_motion.h"

#include <gtest/gtest.h>

#include <vector>

namespace quorvex::ui {
namespace {

using namespace std::chrono_literals;

// The rows cover both limits. With room, a slot is 86 px and the pill 86n + 16: three give 274.
// Otherwise the window less 42 px decides: 400 gives 358, so 350 inside. The lens is the pitch
// plus 8, but not below 84; with six slots (350 - 8) / 6 = 57 would give 65, so it stays 84 and
// the pitch becomes (350 - 84) / 5 = 53.2.
TEST(DockGeometry, FrameAndSlotLayoutTable) {
  struct Row {
    double window;
    int count;
    double pill, lens, pitch, inset;
  };
  const Row rows[] = {
      {400, 6, 358, 84, 53.2, 15.4},
      {300, 3, 258, 88.6667, 80.6667, 4},
      {1280, 3, 274, 94, 86, 4},
      {320, 5, 278, 84, 46.5, 18.75},
      {400, 1, 102, 94, 86, 4},  // one destination: the lens spans the inner box
  };
  for (const Row& r : rows) {
    const double pill = dock::pillWidth(r.window, r.count);
    // The slots divide the inner box, which is the pill less 4 px on either side.
    const DockLayout l = dock::dockLayout(pill - 8, r.count);
    EXPECT_NEAR(pill, r.pill, 1e-3) << r.window << "/" << r.count;
    EXPECT_NEAR(l.lensWidth, r.lens, 1e-3) << r.window << "/" << r.count;
    EXPECT_NEAR(l.pitch, r.pitch, 1e-3) << r.window << "/" << r.count;
    EXPECT_NEAR(l.leadingInset, r.inset, 1e-3) << r.window << "/" << r.count;
  }
  // With no destinations just the padding is left, and the width neither goes negative nor divides
  // by the count.
  EXPECT_EQ(dock::pillWidth(400, 0), 16);
  // Crowded: the lens at either end touches the inner edge exactly.
  const DockLayout crowded = dock::dockLayout(350, 6);
  EXPECT_NEAR(dock::slotCentre(crowded, 0) - crowded.lensWidth / 2, 0, 1e-9);
  EXPECT_NEAR(dock::slotCentre(crowded, 5) + crowded.lensWidth / 2, 350, 1e-9);
}

TEST(DockGeometry, HeightsMarginsAndInsets) {
  EXPECT_EQ(dock::heightOf(1), 62);
  EXPECT_EQ(dock::heightOf(2), 72);
  EXPECT_EQ(dock::bottomMarginOf(0), 21);
  EXPECT_EQ(dock::bottomMarginOf(30), 30);
  EXPECT_EQ(dock::bottomMarginOf(34), 34);
  // The inset is the pill's height plus its bottom margin: 62 + 21 = 83. The margin is the larger
  // of 21 and the system's inset, so 30 and 34 replace it instead of adding to it.
  EXPECT_EQ(dock::insetOf(1, 0), 83);
  EXPECT_EQ(dock::insetOf(2, 0) - dock::insetOf(1, 0), 10);
}

// At 8 px or less inside, nothing is left for the slots and the pitch is zero. positionAt must
// then answer 0 for any x, because dividing by the pitch would give infinity or NaN.
TEST(DockGeometry, NoPitchPutsEveryPositionAtSlotZero) {
  for (double inner : {8.0, 4.0, 0.0}) {
    for (int n : {1, 3, 6}) {
      const DockLayout l = dock::dockLayout(inner, n);
      for (double x : {-20.0, 0.0, 3.0, 50.0}) {
        const double p = dock::positionAt(x, l, n);
        EXPECT_EQ(p, 0) << inner << " " << n << " " << x;
      }
    }
  }
}

// The scale is available over needed width, kept between 0.9 and 1. For 60 in 50 the ratio is
// 0.833, so 0.9 applies, and 60 × 0.9 = 54 is still too wide and gets cut. An empty label of width
// 0 gives 1 instead of a division by zero.
TEST(DockGeometry, LabelFitting) {
  // 20 % too wide: 90 % and still cut; 5 % too wide: A / W, not cut.
  EXPECT_DOUBLE_EQ(dock::labelScale(50, 60), 0.9);
  EXPECT_TRUE(dock::labelCut(60, 0.9, 50));
  EXPECT_NEAR(dock::labelScale(50, 52.5), 50 / 52.5, 1e-12);
  EXPECT_FALSE(dock::labelCut(52.5, 50 / 52.5, 50));
  EXPECT_EQ(dock::labelScale(50, 40), 1);
  EXPECT_EQ(dock::labelScale(50, 0), 1);
}

// A point inside the box comes back unchanged. One just outside is clamped to the middle line,
// half the shorter side from each edge: x between 30 and 170, y at 30. Points 7 px out are still
// taken and points 9 px out are not. An empty box takes nothing.
TEST(DockGeometry, HitSlopMapsNearPressesOntoTheSpine) {
  const QSizeF box(200, 60);
  EXPECT_EQ(dock::hitSlopTarget(box, {10, 10}), QPointF(10, 10));
  EXPECT_EQ(dock::hitSlopTarget(box, {-5, -7}), QPointF(30, 30));    // clamped to s / 2
  EXPECT_EQ(dock::hitSlopTarget(box, {150, 67}), QPointF(150, 30));
  EXPECT_EQ(dock::hitSlopTarget(box, {205, 30}), QPointF(170, 30));
  EXPECT_FALSE(dock::hitSlopTarget(box, {-9, 30}));
  EXPECT_FALSE(dock::hitSlopTarget(box, {100, 69}));
  EXPECT_FALSE(dock::hitSlopTarget(QSizeF(0, 60), {0, 30}));
}

TEST(DockGeometry, LensTintSplitsOnlyItemsTheLensTouches) {
  const QSizeF item(53.2, 54);
  // Far from the lens: painted once, plainly, shifted only by parallax.
  auto far = dock::lensTintPlan(item, 0, 4, 84, 0, 0, 0.05, false);
  EXPECT_FALSE(far.needsSplit);
  // The inside copy is transformed even though it goes unused here: needsSplit alone decides
  // whether it is painted.
  EXPECT_TRUE(far.inside.isIdentity() == false);
  EXPECT_NEAR(far.outside.map(QPointF(0, 0)).x(), 0.05 * 53.2, 1e-9);
  // Under the lens: split, and the inside copy is magnified by 1 + 0.16 × lift.
  auto under = dock::lensTintPlan(item, 2, 2, 84, 0, 1, 0, false);
  EXPECT_TRUE(under.needsSplit);
  EXPECT_NEAR(under.inside.m11(), 1.16, 1e-12);
  EXPECT_TRUE(under.outside.isIdentity());
  // Lift 0: no magnification at all.
  auto lowered = dock::lensTintPlan(item, 2, 2, 84, 0, 0, 0, false);
  EXPECT_TRUE(lowered.inside.isIdentity());
  // Right to left mirrors the lens bounds and the parallax.
  auto ltr = dock::lensTintPlan(item, 2.3, 2, 84, 0, 0, 0.04, false);
  auto rtl = dock::lensTintPlan(item, 2.3, 2, 84, 0, 0, 0.04, true);
  EXPECT_NEAR(rtl.lensBounds.left(), item.width() - ltr.lensBounds.right(), 1e-9);
  EXPECT_NEAR(rtl.outside.dx(), -ltr.outside.dx(), 1e-9);
}

// A pill of six destinations in a 400 px window, at rest on slot `selected`.
class DockMotionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    motion.setPillSize({358, 62});
    motion.configure(6, selected, false);
    motion.onSelected = [this](int i) { picks.push_back(i); };
  }
  // The centre of slot i in pill coordinates: 4 px padding, the 15.4 px inset, then half a slot
  // past i pitches. Slot 3 is at 205.6; 31 is half the pill's height.
  static QPointF slot(int i, double dy = 31) { return {4 + 15.4 + (i + 0.5) * 53.2, dy}; }
  PointerEvent ev(PointerEventType type, QPointF p, Duration t) {
    PointerEvent e;
    e.type = type;
    e.kind = PointerDeviceKind::touch;
    e.position = p;
    e.timeStamp = t;
    return e;
  }
  void down(QPointF p) { motion.pointerDown(ev(PointerEventType::down, p, now), p); }
  void move(QPointF p) {
    // Moves are 8 ms apart in event time, which is kept apart from the clock that drives the
    // animations. Speed follows from the distance per call: 6 px a move is 750 px/s.
    now += 8ms;
    motion.pointerMove(ev(PointerEventType::move, p, now), p);
  }
  void up(QPointF p) { motion.pointerUp(ev(PointerEventType::up, p, now), p); }
  void settle() { clock->pumpUntilIdle(); }

  // Comes before motion so that it is destroyed after it.
  ScopedVirtualClock clock;
  int selected = 0;
  DockMotion motion;
  std::vector<int> picks;
  Duration now{1000ms};
};

// A tap on the slot that is already selected lifts the lens and sets it down again without
// reporting a pick.
TEST_F(DockMotionTest, TapOnTheSelectedSlotLowersTheLensInPlace) {
  down(slot(0));
  clock->pumpFor(300ms);
  EXPECT_GE(motion.lift().value(), 0.975);
  up(slot(0));
  settle();
  EXPECT_TRUE(picks.empty());
  EXPECT_EQ(motion.lens().value(), 0);
  EXPECT_EQ(motion.lift().value(), 0);
  EXPECT_FALSE(motion.lifted());
}

TEST_F(DockMotionTest, TapOnAnotherSlotPicksItOnRelease) {
  down(slot(3));
  EXPECT_TRUE(picks.empty());
  up(slot(3));
  EXPECT_EQ(picks, std::vector<int>{3});
  motion.configure(6, 3, false);  // the host rebuilds with the new index
  settle();
  EXPECT_EQ(motion.lens().value(), 3);
  EXPECT_EQ(motion.lift().value(), 0);
}

// Twelve px of travel is too little to start a slide, so the speed at release does not carry the
// choice on to slot 2.
TEST_F(DockMotionTest, ShortSlideStaysOnItsSlot) {
  down(slot(1));
  for (double dx : {4.0, 8.0, 12.0}) move(slot(1) + QPointF(dx, 0));
  EXPECT_FALSE(motion.sliding());
  EXPECT_EQ(motion.activeIndex(), 1);
  up(slot(1) + QPointF(12, 0));  // fast, but the slide never started
  EXPECT_EQ(picks, std::vector<int>{1});
}

// The release is 18 px past slot 1, about a third of a slot, so position alone says 1. The speed
// may add one slot and no more.
TEST_F(DockMotionTest, FlingMovesTheChoiceByOneSlotAtMost) {
  down(slot(0));
  for (int k = 1; k <= 8; ++k) move(slot(0) + QPointF(k * 53.2 / 8, 0));  // slide to slot 1
  EXPECT_TRUE(motion.sliding());
  EXPECT_EQ(motion.activeIndex(), 1);
  for (int k = 1; k <= 3; ++k) move(slot(1) + QPointF(k * 6.0, 0));  // very fast at the end
  up(slot(1) + QPointF(18, 0));
  ASSERT_EQ(picks.size(), 1u);
  EXPECT_LE(picks[0], 2);
  EXPECT_GE(picks[0], 1);
}

// The drag covers 160 px, about three slots, so another slot is active when the cancel comes.
// Unlike a release it reports nothing, and the lens goes back to slot 0.
TEST_F(DockMotionTest, CancelReturnsToTheSelectedSlot) {
  down(slot(0));
  for (int k = 1; k <= 10; ++k) move(slot(0) + QPointF(k * 16.0, 0));
  EXPECT_GT(motion.activeIndex().value(), 0);
  PointerEvent c = ev(PointerEventType::cancel, slot(3), now);
  motion.pointerCancel(c, slot(3));
  settle();
  EXPECT_TRUE(picks.empty());
  EXPECT_EQ(motion.lens().value(), 0);
  EXPECT_EQ(motion.lift().value(), 0);
}

TEST_F(DockMotionTest, LensStaysWithinARubberBandPastTheEnds) {
  down(slot(5));
  for (int k = 1; k <= 40; ++k) move(slot(5) + QPointF(k * 20.0, 0));
  clock->pumpFor(500ms);
  EXPECT_GT(motion.lens().value(), 5);
  EXPECT_LT(motion.lens().value(), 5.35);
  EXPECT_LT(motion.stretch().value(), 0.21875 * 62);
  EXPECT_GT(motion.stretch().value(), 0);
  for (int k = 1; k <= 60; ++k) move(QPointF(-k * 20.0, 31));
  clock->pumpFor(500ms);
  EXPECT_LT(motion.lens().value(), 0);
  EXPECT_GT(motion.lens().value(), -0.35);
}

TEST_F(DockMotionTest, SecondPointerIsIgnoredAndHoverLeansTheLens) {
  down(slot(2));
  PointerEvent second = ev(PointerEventType::up, slot(4), now);
  second.pointer = 2;
  // The up belongs to another pointer, so it must not end the press that the first one holds or
  // pick slot 4.
  motion.pointerUp(second, slot(4));
  EXPECT_TRUE(motion.pressActive());
  up(slot(2));
  motion.configure(6, 2, false);
  settle();
  // Hovering the selected slot leans the lens a fifth of the way.
  motion.hover(PointerDeviceKind::mouse, slot(2) + QPointF(20, 0));
  settle();
  // The mouse is 20 / 53.2 = 0.376 slots off centre; a fifth of that puts the lens at about 2.075.
  EXPECT_NEAR(motion.lens().value(), 2 + 20 / 53.2 * 0.2, 1e-3);
  EXPECT_NEAR(motion.swell().value(), 0.4, 1e-3);
  motion.exit();
  settle();
  EXPECT_EQ(motion.lens().value(), 2);
  EXPECT_EQ(motion.swell().value(), 0);
}

// With zero destinations there is no slot to activate and no lens to lift, but the pill still
// answers the touch. The release must not report an index.
TEST_F(DockMotionTest, EmptyDockSwellsAndGlowsWithoutALens) {
  motion.configure(0, 0, false);
  down(QPointF(8, 31));
  clock->pumpFor(200ms);
  EXPECT_GT(motion.swell().value(), 0.5);
  EXPECT_GT(motion.glowRecord().strength, 0.05);
  EXPECT_FALSE(motion.activeIndex());
  EXPECT_EQ(motion.lift().value(), 0);
  up(QPointF(8, 31));
  EXPECT_TRUE(picks.empty());
}

}  // namespace
}  // namespace quorvex::ui
