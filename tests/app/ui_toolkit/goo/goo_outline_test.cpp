#include "app/ui_toolkit/goo/goo_outline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace quorvex::ui {
namespace {

int subpathCount(const QPainterPath& p) {
  int n = 0;
  for (int i = 0; i < p.elementCount(); ++i) n += p.elementAt(i).type == QPainterPath::MoveToElement;
  return n;
}

// Two 100×40 pills on one line, `gap` apart.
QRectF leftPill() { return {0, 0, 100, 40}; }
QRectF rightPill(double gap) { return {100 + gap, 0, 100, 40}; }

TEST(GooFields, DistancesAndSmoothMinimum) {
  const QRectF box(0, 0, 100, 40);
  struct Case {
    QPointF p;
    double radius, expected;
  } cases[] = {
      {{50, 20}, 10, -20},            // centre: half the shorter side inside
      {{50, -5}, 10, 5},              // above the top edge
      {{110, 20}, 10, 10},            // right of the right edge
      {{-3, -4}, 0, 5},               // beyond a sharp corner
      {{0, 0}, 10, std::sqrt(200.0) - 10},  // the rounded corner cuts off the box corner
      {{50, 20}, 500, -20},           // radius clamped to half the shorter side
  };
  for (const Case& c : cases)
    EXPECT_NEAR(goo::roundedDistance(box, c.p, c.radius), c.expected, 1e-12) << c.p.x() << "," << c.p.y();
  // A pill's cap is a half circle about (20, 20).
  EXPECT_NEAR(goo::pillDistance(box, {0, 0}), std::sqrt(800.0) - 20, 1e-12);

  EXPECT_EQ(goo::smoothMin(1, 9, 8), 1);
  EXPECT_EQ(goo::smoothMin(9, 1, 8), 1);
  EXPECT_EQ(goo::smoothMin(3, 3, 8), 1);  // k / 4 below where the fields meet
  EXPECT_LT(goo::smoothMin(3, 4, 8), 3);
}

TEST(GooNeck, WhenNeighboursGetOne) {
  struct Case {
    const char* name;
    QRectF a, b;
    double k;
    bool neck;
  } cases[] = {
      {"gap equal to k", leftPill(), rightPill(8), 8, false},
      {"gap beyond k", leftPill(), rightPill(12), 8, false},
      {"gap just under k", leftPill(), rightPill(7.99), 8, true},
      {"small gap", leftPill(), rightPill(3), 8, true},
      {"no smoothing", leftPill(), rightPill(3), 0, false},
      {"negative smoothing", leftPill(), rightPill(3), -4, false},
      {"overlapping, caps apart", leftPill(), rightPill(-10), 8, true},
      {"cap centres coincide", leftPill(), rightPill(-40), 8, false},
      {"cap centres crossed", leftPill(), rightPill(-60), 8, false},
      {"NaN rect", QRectF(std::nan(""), 0, 100, 40), rightPill(3), 8, false},
      {"infinite smoothing", leftPill(), rightPill(3), std::numeric_limits<double>::infinity(), false},
  };
  for (const Case& c : cases) EXPECT_EQ(goo::neck(c.a, c.b, c.k).has_value(), c.neck) << c.name;
}

TEST(GooNeck, RunsAtTheEndsHaveNoTips) {
  // Tiny overlapping pills under a wide smoothing: every column belongs to
  // the neck, so its one polygon is the columns' tops and bottoms alone.
  const QRectF a(0, 0, 10, 4), b(9, 0, 10, 4);  // cap centres at x 8 and 11
  const auto n = goo::neck(a, b, 8);
  ASSERT_TRUE(n.has_value());
  const int columns = 6 + 1;  // ceil(3 / 0.5) intervals
  EXPECT_EQ(subpathCount(*n), 1);
  EXPECT_EQ(n->elementCount(), 2 * columns + 1);
  EXPECT_EQ(n->elementAt(0).x, 8);
  EXPECT_EQ(n->elementAt(columns - 1).x, 11);
  EXPECT_LT(n->elementAt(0).y, 0);  // the bulge above the pills' tops
}

TEST(GooOutline, RowOfPills) {
  // A small gap closes across the middle; the neck joins both pills.
  const QPainterPath joined = gooOutline({leftPill(), rightPill(3)}, {8});
  EXPECT_TRUE(joined.contains(QPointF(101.5, 20)));
  EXPECT_FALSE(joined.contains(QPointF(101.5, 2)));
  EXPECT_TRUE(joined.contains(QPointF(50, 20)));
  EXPECT_TRUE(joined.contains(QPointF(150, 20)));
  // Wider smoothing closes a wider gap.
  EXPECT_FALSE(gooOutline({leftPill(), rightPill(6)}, {8}).contains(QPointF(103, 20)));
  EXPECT_TRUE(gooOutline({leftPill(), rightPill(6)}, {16}).contains(QPointF(103, 20)));

  // Without smoothing: the plain union of the pills, overlaps filled.
  const QPainterPath plain = gooOutline({leftPill(), rightPill(-30), QRectF(300, 0, 60, 40)}, {0, 0});
  // The crevice where the two caps cross stays open; their overlap is filled.
  EXPECT_FALSE(plain.contains(QPointF(85, 0.3)));
  EXPECT_TRUE(plain.contains(QPointF(85, 20)));
  EXPECT_TRUE(plain.contains(QPointF(330, 20)));
  EXPECT_FALSE(plain.contains(QPointF(250, 20)));
  // A missing smoothing entry counts as none.
  EXPECT_FALSE(gooOutline({leftPill(), rightPill(3)}, {}).contains(QPointF(101.5, 20)));
}

TEST(GooOutline, NonFiniteAndHugeInputStayBounded) {
  const double nan = std::nan("");
  const double inf = std::numeric_limits<double>::infinity();
  const QPainterPath withNan = gooOutline({leftPill(), QRectF(nan, nan, 10, 10), rightPill(3)}, {8, nan});
  EXPECT_TRUE(withNan.contains(QPointF(50, 20)));
  EXPECT_TRUE(withNan.contains(QPointF(150, 20)));
  EXPECT_TRUE(gooOutline({QRectF(0, 0, inf, 40), rightPill(3)}, {8}).contains(QPointF(150, 20)));
  // Caps a million pixels apart under a matching smoothing: columns are capped.
  const QRectF huge(0, 0, 1e6, 1e6);
  EXPECT_TRUE(goo::neck(huge, QRectF(1e6 + 1, 0, 1e6, 1e6), 1e6).has_value());

  EXPECT_FALSE(goo::bridge(QRectF(nan, 0, 10, 10), QRectF(0, 0, 10, 10), 64, 4, 8, 0.15).has_value());
  const QPainterPath pair = gooPairOutline(QRectF(nan, 0, 100, 100), QRectF(20, 20, 40, 20), true, 12, 16);
  EXPECT_TRUE(pair.contains(QPointF(40, 30)));
  EXPECT_FALSE(pair.contains(QPointF(80, 80)));
  // A huge card still marches in a bounded number of steps.
  const QPainterPath big = gooPairOutline(QRectF(0, 0, 1e7, 1e7), QRectF(-40, 1e7 + 2, 80, 40), true, 24, 16);
  EXPECT_FALSE(big.isEmpty());
}

TEST(GooPair, SwallowedShapesComeBackAlone) {
  const QRectF card(0, 0, 200, 120);
  // B well inside A (every corner at least k in): A's rounded box alone.
  const QRectF inner(60, 40, 60, 30);
  EXPECT_GE(gooPairDepth(card, inner, 16, 8), 0);
  const QPainterPath a = gooPairOutline(card, inner, false, 16, 8);
  QPainterPath expectedA;
  expectedA.addRoundedRect(card, 16, 16);
  EXPECT_EQ(a.boundingRect(), expectedA.boundingRect());
  EXPECT_EQ(a.elementCount(), expectedA.elementCount());
  // A corner within k of A's edge: not swallowed.
  EXPECT_LT(gooPairDepth(card, QRectF(60, 40, 60, 75), 16, 8), 0);
  // The reverse: a small card inside a big pill gives the pill alone.
  const QRectF pill(0, 0, 400, 200);
  const QRectF small(150, 70, 40, 40);
  EXPECT_LT(gooPairDepth(small, pill, 8, 8), 0);
  EXPECT_GE(gooPairDepth(pill, small, 100, 8), 0);
  const QPainterPath b = gooPairOutline(small, pill, false, 8, 8);
  EXPECT_EQ(b.boundingRect(), pill);
  EXPECT_EQ(subpathCount(b), 1);
}

TEST(GooPair, BridgeFans) {
  const QRectF card(0, 0, 100, 100);
  // B astride A's bottom edge with a wide smoothing: every ray touches A, one
  // fan polygon closes on direction 0.
  const QRectF astride(40, 80, 40, 40);
  const auto whole = goo::bridge(card, astride, 64, 10, 30, 0.15);
  ASSERT_TRUE(whole.has_value());
  EXPECT_EQ(subpathCount(*whole), 1);
  EXPECT_EQ(whole->elementAt(0).x, 60);
  EXPECT_EQ(whole->elementAt(0).y, 100);
  // B just below A: only the rays toward A touch; the fan bridges the gap.
  const QRectF below(30, 104, 40, 20);
  const auto fan = goo::bridge(card, below, 128, 10, 16, 0.05);
  ASSERT_TRUE(fan.has_value());
  const QPainterPath melted = gooPairOutline(card, below, false, 10, 16);
  EXPECT_TRUE(melted.contains(QPointF(50, 102)));
  EXPECT_TRUE(melted.contains(QPointF(50, 50)));
  EXPECT_TRUE(melted.contains(QPointF(50, 114)));
  // Far away: no ray touches, no bridge, the plain union.
  EXPECT_FALSE(goo::bridge(card, QRectF(300, 40, 40, 20), 64, 10, 8, 0.15).has_value());
  // An empty B: no bridge, and the outline is the union of the two shapes.
  EXPECT_FALSE(goo::bridge(card, QRectF(50, 104, 0, 20), 64, 10, 16, 0.15).has_value());
  EXPECT_FALSE(gooPairOutline(card, QRectF(50, 104, 0, 20), true, 10, 16).contains(QPointF(50, 102)));
}

TEST(GooSimplify, DouglasPeuckerAndChord) {
  using Pts = std::vector<QPointF>;
  EXPECT_EQ(goo::douglasPeucker(Pts{{0, 0}, {5, 5}}, 0.1), (Pts{{0, 0}, {5, 5}}));
  // Points on the chord never qualify.
  EXPECT_EQ(goo::douglasPeucker(Pts{{0, 0}, {1, 0}, {2, 0}, {3, 0}}, 0), (Pts{{0, 0}, {3, 0}}));
  // Kept above the tolerance, dropped at or under it.
  EXPECT_EQ(goo::douglasPeucker(Pts{{0, 0}, {1, 0.2}, {2, 0}}, 0.1), (Pts{{0, 0}, {1, 0.2}, {2, 0}}));
  EXPECT_EQ(goo::douglasPeucker(Pts{{0, 0}, {1, 0.2}, {2, 0}}, 0.2), (Pts{{0, 0}, {2, 0}}));
  // Of equal maxima the earliest splits first; the rest stay in input order.
  EXPECT_EQ(goo::douglasPeucker(Pts{{0, 0}, {1, 1}, {2, 0}, {3, -1}, {4, 0}}, 0.5),
            (Pts{{0, 0}, {1, 1}, {3, -1}, {4, 0}}));

  EXPECT_NEAR(goo::offChord({0, 0}, {10, 0}, {3, 4}), 4, 1e-12);
  EXPECT_NEAR(goo::offChord({0, 0}, {10, 0}, {30, -4}), 4, 1e-12);  // the infinite line
  EXPECT_NEAR(goo::offChord({1, 1}, {1, 1}, {4, 5}), 5, 1e-12);
}

}  // namespace
}  // namespace quorvex::ui
