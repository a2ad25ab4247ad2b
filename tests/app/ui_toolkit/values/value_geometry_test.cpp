/*
 * Feeds plain numbers to the functions that shape check marks, expand arrows, segmented controls,
 * sliders and switches, and compares the results with values worked out by hand. No test here
 * creates a widget or sends an event; the inputs go straight in as arguments. Most tests loop over
 * a table of cases and print the input on failure, so a broken row can be told from its
 * neighbours. The tests share only the two constants below and can run in any order. The colour
 * test also reads the fallback theme.
 */
#include "app/ui_toolkit/color_scheme.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/values/value_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace quorvex::ui {
namespace {

// NaN compares false with every number, so a plain clamp would let it through; the rows using it
// pin down the finite result expected instead.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(CheckMark, LeadingPathFollowsLength) {
  const double total = checkPathLength(18);
  EXPECT_NEAR(total, std::hypot(0.2 * 18, 0.2 * 18) + std::hypot(0.36 * 18, 0.42 * 18), 1e-9);
  struct Case {
    double t;
    double expectedLength;
  };
  // Progress above 1 stops at the whole path, and NaN gives an empty one.
  for (const Case& c : {Case{0, 0}, Case{0.25, 0.25 * total}, Case{0.5, 0.5 * total}, Case{1, total},
                        Case{2, total}, Case{kNaN, 0}}) {
    EXPECT_NEAR(leadingCheckPath(18, c.t).length(), c.expectedLength, 1e-6) << c.t;
  }
  // The short stroke is written first: a quarter stays on it.
  const QPainterPath quarter = leadingCheckPath(18, 0.25);
  // At size 18 the short stroke is about 5.09 of 15.05 long, and a quarter is about 3.76, so the
  // path is one move and one line.
  EXPECT_EQ(quarter.elementCount(), 2);
  EXPECT_EQ(leadingCheckPath(18, 1).currentPosition(), QPointF(0.78 * 18, 0.30 * 18));
}

TEST(CheckMark, LookByProgress) {
  struct Case {
    double t, ring, fill, tick;
  };
  // Ring and fill cross-fade, their opacities adding up to 1; -1 is held at 0.
  for (const Case& c : {Case{0, 1, 0, 0}, Case{0.5, 0.5, 0.5, 0.5}, Case{1, 0, 1, 1}, Case{-1, 1, 0, 0}}) {
    const CheckMarkLook l = checkMarkLook(c.t);
    EXPECT_DOUBLE_EQ(l.ringOpacity, c.ring) << c.t;
    EXPECT_DOUBLE_EQ(l.fillOpacity, c.fill) << c.t;
    EXPECT_DOUBLE_EQ(l.tickFraction, c.tick) << c.t;
  }
}

TEST(ExpandTurns, EasedOntoHalfATurn) {
  EXPECT_DOUBLE_EQ(expandTurns(0), 0);
  EXPECT_DOUBLE_EQ(expandTurns(1), 0.5);
  EXPECT_GT(expandTurns(0.5), 0.25);  // the standard easing is ahead at midway
}

TEST(SegmentedGeometry, AlignmentAndThumb) {
  struct Case {
    int index, count;
    double alignment;
  };
  // Alignment runs from -1 to 1 as 2 * index / (count - 1) - 1: index 2 of 4 gives 4/3 - 1 = 1/3.
  // A single segment would divide by zero and gets 0.
  for (const Case& c : {Case{0, 1, 0}, Case{2, 4, 1.0 / 3}, Case{3, 5, 0.5}, Case{0, 5, -1}, Case{4, 5, 1}}) {
    EXPECT_NEAR(segmentAlignment(c.index, c.count), c.alignment, 1e-12) << c.index << "/" << c.count;
  }
  const QRectF inner(4, 4, 200, 36);
  // Five segments share 200, so each is 40 wide; right to left the first starts at 4 + 200 - 40 =
  // 164.
  EXPECT_EQ(segmentThumbRect(inner, 5, -1, false), QRectF(4, 4, 40, 36));
  EXPECT_EQ(segmentThumbRect(inner, 5, -1, true), QRectF(164, 4, 40, 36));  // first at the right end
  EXPECT_EQ(segmentThumbRect(inner, 1, 0, false), inner);
}

TEST(SliderValues, NormalizedSnappedAndPointer) {
  const SliderRange steps12{1.0, 0.8, 1.4, 12};
  // Twelve divisions of 0.8..1.4 are 0.05 apart; 0.37 * 12 = 4.44 rounds to 4, giving 0.8 + 0.2 =
  // 1.0.
  EXPECT_NEAR(sliderSnapped(steps12, 0.37), 1.0, 1e-12);
  struct Case {
    SliderRange r;
    double normalized;
  };
  // An infinite value gives 0, not 1. In the last row both ends are finite, but their difference
  // overflows to infinity, so it too gives 0.
  for (const Case& c : {Case{{50, 0, 100, {}}, 0.5}, Case{{-5, 0, 100, {}}, 0}, Case{{500, 0, 100, {}}, 1},
                        Case{{3, 3, 3, {}}, 0}, Case{{kNaN, 0, 100, {}}, 0}, Case{{kInf, 0, 100, {}}, 0},
                        Case{{50, kNaN, 100, {}}, 0}, Case{{50, 0, kInf, {}}, 0}, Case{{50, -1e308, 1e308, {}}, 0}}) {
    EXPECT_DOUBLE_EQ(sliderNormalized(c.r), c.normalized) << c.r.value << " in " << c.r.min << ".." << c.r.max;
  }
  // Divisions below 1 are continuous.
  for (int d : {0, -3}) {
    EXPECT_DOUBLE_EQ(sliderSnapped({0, 0, 100, d}, 0.37), 37) << d;
    EXPECT_FALSE(sliderDivisions(d).has_value());
  }
  // 0.6 * 4 = 2.4 rounds to 2, which is 50.
  EXPECT_DOUBLE_EQ(sliderSnapped({0, 0, 100, 4}, 0.6), 50);
  EXPECT_DOUBLE_EQ(sliderSnapped({0, 0, 100, 4}, 0.625), 75);  // halves away from zero
  EXPECT_DOUBLE_EQ(sliderSnapped({0, 7, 7, 4}, 0.9), 7);
  EXPECT_DOUBLE_EQ(sliderSnapped({0, kNaN, 7, {}}, 0.5), 0);  // nothing non-finite comes out
  EXPECT_DOUBLE_EQ(sliderSnapped({0, 2, kInf, {}}, 0.5), 2);

  // The usable track is 200 less an inset of 2 at each end, so 196 wide.
  EXPECT_DOUBLE_EQ(sliderNormalizedAt(2 + 0.6 * 196, 200, 2, false), 0.6);
  EXPECT_DOUBLE_EQ(sliderNormalizedAt(2 + 0.6 * 196, 200, 2, true), 1 - 0.6);
  EXPECT_DOUBLE_EQ(sliderNormalizedAt(0, 200, 2, false), -2.0 / 196);  // not clamped here
  EXPECT_DOUBLE_EQ(sliderNormalizedAt(10, 20, 14, false), 0);  // narrower than twice the inset
  EXPECT_DOUBLE_EQ(sliderNormalizedAt(kNaN, 200, 2, false), 0);
}

TEST(SliderValues, KeyStepsAndAccessibleTexts) {
  // A key step is one division, or a tenth of the range when there are none.
  EXPECT_DOUBLE_EQ(sliderAdjusted({0, 0, 100, 5}, +1), 20);
  EXPECT_DOUBLE_EQ(sliderAdjusted({0, 0, 100, {}}, +1), 10);
  EXPECT_DOUBLE_EQ(sliderAdjusted({0, 0, 100, {}}, -1), 0);
  // 150 is first brought back to 100, then one step of 25 is taken off.
  EXPECT_DOUBLE_EQ(sliderAdjusted({150, 0, 100, 4}, -1), 75);  // from the nearest end
  EXPECT_DOUBLE_EQ(sliderAdjusted({5, 5, 5, 4}, +1), 5);
  struct Case {
    SliderRange r;
    const char *value, *up, *down;
  };
  // Texts give the position in the range, not the raw value: 1.0 in 0.8..1.4 is a third, and one
  // step of twelve leads to 5/12 (42%) or 3/12 (25%).
  for (const Case& c : {Case{{25, 0, 100, {}}, "25%", "35%", "15%"}, Case{{0, 0, 100, 0}, "0%", "10%", "0%"},
                        Case{{100, 0, 100, 4}, "100%", "100%", "75%"}, Case{{kNaN, 0, 100, -3}, "0%", "10%", "0%"},
                        Case{{1.0, 0.8, 1.4, 12}, "33%", "42%", "25%"}}) {
    const SliderAccessibleTexts t = sliderAccessibleTexts(c.r);
    EXPECT_EQ(t.value, c.value);
    EXPECT_EQ(t.increased, c.up);
    EXPECT_EQ(t.decreased, c.down);
  }
}

TEST(GappedTrack, PiecesStopsAndThumb) {
  const QSizeF size(202, 44);  // L = 198
  const GappedTrack g = gappedTrack(size, 0.5, 0, 4, false);
  // c = 2 + 99 = 101, thumb 4 wide
  EXPECT_EQ(g.thumb, QRectF(99, 0, 4, 44));
  // Stops the test here if a piece is absent, since the next lines dereference both.
  ASSERT_TRUE(g.left && g.right);
  // The piece ends at 93, 6 short of the thumb's left edge at 99; 16 high in 44 puts its top at
  // 14.
  EXPECT_EQ(*g.left, QRectF(0, 14, 93, 16));
  EXPECT_EQ(*g.right, QRectF(109, 14, 93, 16));
  // Five stops at 2, 51.5, 101, 150.5, 200; the middle one is in the gap.
  ASSERT_EQ(g.stops.size(), 4u);
  EXPECT_EQ(g.stops[0].centre, QPointF(2, 22));
  EXPECT_EQ(g.stops[3].centre, QPointF(200, 22));
  EXPECT_TRUE(g.stops[1].active);
  EXPECT_FALSE(g.stops[2].active);
  // Pressed: the thumb narrows to 2; right-to-left swaps the active side.
  const GappedTrack rtl = gappedTrack(size, 0.25, 1, 4, true);
  EXPECT_DOUBLE_EQ(rtl.thumb.width(), 2);
  EXPECT_DOUBLE_EQ(rtl.thumb.center().x(), 2 + 0.75 * 198);
  EXPECT_FALSE(rtl.leftActive);
  for (const GappedTrackStop& s : rtl.stops) EXPECT_EQ(s.active, s.centre.x() >= rtl.thumb.center().x());
  // At the start the left piece has no width and no stops without divisions.
  const GappedTrack start = gappedTrack(size, 0, 0, std::nullopt, false);
  // The thumb centre is at 2, so a piece ending 8 before it would end at -6.
  EXPECT_FALSE(start.left.has_value());
  EXPECT_TRUE(start.stops.empty());
  EXPECT_TRUE(gappedTrack(size, 0.5, 0, 0, false).stops.empty());
  EXPECT_TRUE(gappedTrack(size, 0.5, 0, -3, false).stops.empty());
}

// Centred on x = 100 (72 + 28), with its bottom edge at -42 + 32 = -10.
TEST(SliderBubble, AboveTheThumb) { EXPECT_EQ(sliderBubbleRect(100, 40), QRectF(72, -42, 56, 32)); }

TEST(SwitchGeometry, ThumbSizeAndCentre) {
  struct Case {
    double toggle, press;
    QSizeF size;
  };
  // Press adds up to 16 to both sides, on top of the toggle's shape: halfway on both gives 34 + 8
  // by 22 + 8.
  for (const Case& c : {Case{0, 0, {24, 24}}, Case{1, 0, {24, 24}}, Case{0.5, 0, {34, 22}}, Case{0, 1, {40, 40}},
                        Case{0.5, 1, {50, 38}}, Case{0.5, 0.5, {42, 30}}, Case{kNaN, kNaN, {24, 24}}}) {
    const QSizeF s = switchThumbSize(c.toggle, c.press);
    EXPECT_NEAR(s.width(), c.size.width(), 1e-9) << c.toggle << "," << c.press;
    EXPECT_NEAR(s.height(), c.size.height(), 1e-9) << c.toggle << "," << c.press;
  }
  const QRectF track = switchTrackRect(QSizeF(60, 48));
  EXPECT_EQ(track, QRectF(4, 8, 52, 32));
  EXPECT_EQ(switchTrackRect(QSizeF(60, 40)), QRectF(4, 4, 52, 32));
  // The centre travels from 16 inside the left edge to 16 inside the right, 20 to 40, so 1.1 lands
  // on 42.
  EXPECT_EQ(switchThumbCentre(track, 0, false), QPointF(20, 24));
  EXPECT_EQ(switchThumbCentre(track, 1, false), QPointF(40, 24));
  EXPECT_EQ(switchThumbCentre(track, 1, true), QPointF(20, 24));
  EXPECT_EQ(switchThumbCentre(track, 1.1, false), QPointF(42, 24));  // the overshoot
  EXPECT_EQ(switchThumbCentre(track, kNaN, false), QPointF(20, 24));
}

TEST(SwitchGeometry, Colours) {
  const ColorSchemePtr s = Theme::fallback()->colorScheme();
  EXPECT_EQ(switchColors(*s, 0, true).track, s->surfaceContainerHighest);
  EXPECT_EQ(switchColors(*s, 1, true).thumb, s->onPrimary);
  EXPECT_EQ(switchColors(*s, 1, false).track, s->onSurface.withAlpha(0.12));
  EXPECT_EQ(switchColors(*s, 0, false).thumb, s->onSurface.withAlpha(0.38));
  // A full press takes the outline colour to opaque white; no press leaves it as it was.
  EXPECT_EQ(switchPressedThumb(s->outline, 1).toArgb(), 0xFFFFFFFFu);
  EXPECT_EQ(switchPressedThumb(s->outline, 0), s->outline);
}

}  // namespace
}  // namespace quorvex::ui
