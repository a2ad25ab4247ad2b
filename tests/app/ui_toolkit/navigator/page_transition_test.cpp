#include "app/ui_toolkit/navigator/page_transition.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

namespace quorvex::ui {
namespace {

using namespace std::chrono_literals;

TEST(PageTransition, CardRoutesLastTheSettlingTimeOfThePushSpring) {
  EXPECT_NEAR(pushSpring().stiffness, 438.649, 1e-3);
  EXPECT_NEAR(pushSpring().damping, 41.888, 1e-3);
  EXPECT_EQ(cardRouteDuration(), Duration(449ms));
  EXPECT_EQ(kFadeRouteDuration, Duration(200ms));
}

TEST(PageTransition, FrameIntervalIsTwoFramePeriods) {
  EXPECT_EQ(frameIntervalOf(144.0).count(), 13888);
  EXPECT_EQ(frameIntervalOf(60.0).count(), 33333);
  EXPECT_EQ(frameIntervalOf(120.0).count(), 16666);
  EXPECT_EQ(frameIntervalOf(0.0).count(), 0);
  EXPECT_EQ(frameIntervalOf(-5.0).count(), 0);
  EXPECT_EQ(frameIntervalOf(std::nan("")).count(), 0);
}

TEST(PageTransition, RecedingIsUndoneByUnreceding) {
  const QSizeF page(400, 800);
  const QRectF r(30, 50, 120, 60);
  for (double t : {0.0, 0.3, 1.0}) {
    const QRectF back = unrecededRect(recededRect(r, page, t), page, t);
    EXPECT_NEAR(back.left(), r.left(), 1e-9);
    EXPECT_NEAR(back.top(), r.top(), 1e-9);
    EXPECT_NEAR(back.width(), r.width(), 1e-9);
    EXPECT_NEAR(back.height(), r.height(), 1e-9);
  }
  // Below 173.335 px the shrink is capped: 80 % at full cover.
  const QSizeF narrow(150, 300);
  EXPECT_NEAR(recededRect(QRectF(QPointF(), narrow), narrow, 1.0).width(), 120.0, 1e-9);
  EXPECT_NEAR(recededRect(QRectF(QPointF(), page), page, 1.0).width(), 400 - 34.667, 1e-9);
}

TEST(PageTransition, MeasureAtRestRestoresTheFlagWhenTheFunctionThrows) {
  EXPECT_FALSE(isMeasuringAtRest());
  EXPECT_TRUE(measureAtRest([] { return isMeasuringAtRest(); }));
  EXPECT_THROW(measureAtRest([]() -> int { throw std::runtime_error("x"); }), std::runtime_error);
  EXPECT_FALSE(isMeasuringAtRest());
}

struct CardCase {
  const char* name;
  CardTransitionInput in;
  double left, width, dim;
  UncoveredFill uncovered;
  bool shadow, moving;
};

TEST(CardTransitionFrame, GeometryForTheRoutesMotion) {
  const auto input = [](double a, AnimationStatus as, double s, AnimationStatus ss, double width) {
    CardTransitionInput in;
    in.animation = a;
    in.animationStatus = as;
    in.secondary = s;
    in.secondaryStatus = ss;
    in.size = QSizeF(width, 600);
    in.shadow = true;
    return in;
  };
  using S = AnimationStatus;
  CardCase cases[] = {
      {"at rest", input(1, S::completed, 0, S::dismissed, 500), 0, 500, 0, UncoveredFill::none, false, false},
      {"arriving at 0", input(0, S::forward, 0, S::dismissed, 400), 400, 400, 0, UncoveredFill::none, true, true},
      {"arriving at 0.5", input(0.5, S::forward, 0, S::dismissed, 400), 200, 400, 0, UncoveredFill::none, true, true},
      {"covered at 0.5", input(1, S::completed, 0.5, S::forward, 500), -75, 500, 0.05, UncoveredFill::backdrop, false,
       true},
      {"covered fully", input(1, S::completed, 1, S::completed, 400), -120, 400, 0.1, UncoveredFill::backdrop, false,
       true},
  };
  for (const CardCase& c : cases) {
    const CardTransitionFrame f = cardTransitionFrame(c.in);
    EXPECT_EQ(f.moving, c.moving) << c.name;
    EXPECT_DOUBLE_EQ(f.card.left(), c.left) << c.name;
    EXPECT_DOUBLE_EQ(f.card.width(), c.width) << c.name;
    EXPECT_NEAR(f.dimAlpha, c.dim, 1e-12) << c.name;
    EXPECT_EQ(f.uncovered, c.uncovered) << c.name;
    EXPECT_EQ(f.shadowStrip.has_value(), c.shadow) << c.name;
    EXPECT_FALSE(f.clipped) << c.name;  // zero radii never clip
  }
  // The strip lies left of an arriving card, right of it in right-to-left text.
  CardTransitionInput in = input(0.5, S::forward, 0, S::dismissed, 400);
  EXPECT_DOUBLE_EQ(cardTransitionFrame(in).shadowStrip->left(), 200 - kCardShadowWidth);
  in.rightToLeft = true;
  const CardTransitionFrame rtl = cardTransitionFrame(in);
  EXPECT_DOUBLE_EQ(rtl.card.left(), -200);
  EXPECT_DOUBLE_EQ(rtl.shadowStrip->left(), 200);
  // Receding at full cover on 400: scaled, surface behind, no clip, 0.15 dim;
  // an overdrag past full cover dims no more.
  CardTransitionInput rec = input(1, S::completed, 1, S::forward, 400);
  rec.recedes = true;
  rec.coveringOverdrag = 0.2;
  rec.radius = AppRadius::all(30);
  const CardTransitionFrame r = cardTransitionFrame(rec);
  EXPECT_NEAR(r.card.width(), 400 * (1 - 34.667 / 400), 1e-9);
  EXPECT_TRUE(r.scaled);
  EXPECT_EQ(r.uncovered, UncoveredFill::surface);
  EXPECT_FALSE(r.clipped);
  EXPECT_DOUBLE_EQ(r.dimAlpha, 0.15);
  // Whole device pixels, halves away from zero: 0.3 × 400 × 0.3125 = 37.5.
  CardTransitionInput px = input(1, S::completed, 0.3125, S::forward, 400);
  EXPECT_DOUBLE_EQ(cardTransitionFrame(px).dx, -38);
  px.devicePixelRatio = 2;
  EXPECT_DOUBLE_EQ(cardTransitionFrame(px).dx, -37.5);
}

TEST(CardTransitionFrame, TheBackdropCoversTheSidesAndTheCornersBesideTheCard) {
  const QRectF a(0, 0, 500, 600), b(-75, 0, 500, 600);
  const auto rects = besideCardRects(a, b, AppRadius::all(20));
  // The left strip and the left corners lie outside the node.
  ASSERT_EQ(rects.size(), 3u);
  EXPECT_EQ(rects[0], QRectF(QPointF(424, 0), QPointF(500, 600)));
  EXPECT_EQ(rects[1], QRectF(QPointF(404, 0), QPointF(425, 21)));
  EXPECT_EQ(rects[2], QRectF(QPointF(404, 579), QPointF(425, 600)));
}

TEST(DragBackRules, ReleaseAndTargets) {
  // W = 300: 100 + 0.35 × 120 = 142 ≥ 139.95 pops; 130 at rest returns.
  EXPECT_TRUE(dragBackPops({100, 0}, {120, 0}, 300));
  EXPECT_FALSE(dragBackPops({130, 0}, {0, 0}, 300));
  // The other examples of the rule: 40 % stays, 47 % pops, 20 % with a fling pops.
  EXPECT_FALSE(dragBackPops({160, 0}, {}, 400));
  EXPECT_TRUE(dragBackPops({188, 0}, {}, 400));
  EXPECT_TRUE(dragBackPops({80, 0}, {800, 0}, 400));
  // Two widths per second leave at 8.5 widths per second.
  EXPECT_DOUBLE_EQ(releaseSpeedOf(800, 400), 8.5);
  EXPECT_DOUBLE_EQ(releaseSpeedOf(200, 400), 0.5);
  EXPECT_DOUBLE_EQ(releaseSpeedOf(200, 0), 0.0);
  // Past rest the page resists and never passes half its width.
  EXPECT_DOUBLE_EQ(dragBackTargetOf({500, 40}, 300).x(), 300);
  EXPECT_DOUBLE_EQ(dragBackTargetOf({500, 40}, 300).y(), 0);
  const double pulled = dragBackTargetOf({-10000, 0}, 300).x();
  EXPECT_LT(pulled, 0);
  EXPECT_GT(pulled, -150);
  // The follower's position maps into (0, 1) and the rest into overdrag;
  // a zero width moves nothing.
  const auto follow = dragBackFollowOf(-30, 300);
  ASSERT_TRUE(follow);
  EXPECT_DOUBLE_EQ(follow->value, 0.999999);
  EXPECT_NEAR(follow->overdrag, 0.100001, 1e-9);
  EXPECT_FALSE(dragBackFollowOf(10, 0).has_value());
  EXPECT_DOUBLE_EQ(dragBackFollowOf(150, 300)->value, 0.5);
}

TEST(DragBackRules, DismissDragLocksOneAxisOrNone) {
  struct Case {
    QPointF delta;
    double towardEnd;
    DragLock lock;
  };
  const Case cases[] = {
      {{-20, 7}, -1, DragLock::horizontal}, {{-20, 9}, -1, DragLock::none}, {{4, -2}, -1, DragLock::none},
      {{6, 20}, -1, DragLock::vertical},    {{20, 0}, 1, DragLock::horizontal}, {{-20, 0}, 1, DragLock::none},
      {{0, 10}, 1, DragLock::vertical},     {{5, 10}, 1, DragLock::none},
  };
  for (const Case& c : cases)
    EXPECT_EQ(dismissLockOf(c.delta, c.towardEnd), c.lock) << c.delta.x() << "," << c.delta.y() << " " << c.towardEnd;
}

TEST(Simulations, ArrivingEndsAtTheFirstArrivalAndSpringCurvesEndAtOne) {
  // A bouncy spring: done when it first reaches the target, before its rest.
  auto spring = std::make_shared<SpringSimulation>(dragReleaseSpring(), 0.0, 1.0, 0.0);
  const ArrivingSimulation arriving(spring, 1.0);
  double first = -1;
  for (int ms = 0; ms < 2000; ++ms) {
    if (arriving.isDone(ms / 1000.0)) {
      first = ms / 1000.0;
      break;
    }
  }
  ASSERT_GT(first, 0);
  EXPECT_GE(spring->x(first), 1.0);
  EXPECT_FALSE(spring->isDone(first));
  // Start equal to target: only the spring's own test ends it.
  auto still = std::make_shared<SpringSimulation>(pushSpring(), 1.0, 1.0, 2.0);
  EXPECT_FALSE(ArrivingSimulation(still, 1.0).isDone(0.01));
  // A curve shorter than the spring's settling still ends at exactly 1.
  const SpringCurve curve(pushSpring(), 0.1);
  EXPECT_DOUBLE_EQ(curve.transform(1.0), 1.0);
  EXPECT_DOUBLE_EQ(curve.transform(0.0), 0.0);
  EXPECT_GT(curve.transform(0.5), 0.0);
  EXPECT_NEAR(dropletSpring().damping, 20.55237212586421, 1e-12);
}

}  // namespace
}  // namespace quorvex::ui
