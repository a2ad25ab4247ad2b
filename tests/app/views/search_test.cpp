// The page search: the motion's frames on fixed times and across a
// reversal, the bar geometry (mirrored in right-to-left text, and with
// rectangles that cannot be measured), and the scaffold's search on the
// virtual frame clock: opening and closing, the field's pane (glass frost
// or the raised fill), the grouped search button leaving its group, Ctrl+F,
// the docked field.
#include "app/views/app_glyphs.h"
#include "app/views/app_services.h"
#include "app/views/bar_search.h"
#include "app/views/debug_samples.h"
#include "app/views/route_table.h"
#include "app/views/scaffold.h"
#include "app/views/search_geometry.h"
#include "app/views/search_motion.h"

#include "app/ui_toolkit/forms/focus_node.h"
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/glass/liquid_glass_views.h"
#include "app/ui_toolkit/goo/goo_surface.h"
#include "app/ui_toolkit/layer.h"
#include "app/ui_toolkit/tonal/tonal_button.h"
#include "tests/app/editor_paint/recording_painter.h"
#include "app/ui_toolkit/layout/context.h"
#include "app/ui_toolkit/layout/elastic_press.h"
#include "app/ui_toolkit/navigation/navigation_dock.h"
#include "app/ui_toolkit/seeded_color_scheme.h"
#include "app/ui_toolkit/surface_level.h"
#include "app/ui_toolkit/navigator/deferred_push.h"
#include "app/ui_toolkit/scope.h"
#include "app/ui_toolkit/text_input/text_editing.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/ui_localizations.h"
#include "app/ui_toolkit/navigator/page_transition.h"
#include "app/ui_toolkit/scaffold/app_bar.h"
#include "app/ui_toolkit/scaffold/bar_item_presence.h"
#include "app/ui_toolkit/scaffold/scaffold.h"
#include "tests/support/find_view.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace quorvex::views {
namespace {

using namespace std::chrono_literals;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kFrame = 1.0 / 60;

const char* const kChannelNames[] = {"growth", "originMorph", "overBar", "title", "actions", "sideItems",
                                     "field", "searchButton", "actionSwell", "leading", "dropletPull", "lift",
                                     "lead", "fieldGlyph", "fieldLift", "shift", "buttonScale", "sideScale"};

SearchMove openingFromRest() { return nextSearchMove(searchJump(false), 0, true, SearchReturn::group); }
SearchMove closingFromOpen(SearchReturn kind) { return nextSearchMove(searchJump(true), 0, false, kind); }

// The first time at which the move is done, on a 1 ms grid.
double doneAt(const SearchMove& m) {
  for (int ms = 0; ms <= 3000; ++ms)
    if (searchMoveDone(m, ms / 1000.0)) return ms / 1000.0;
  return -1;
}

// --- motion --------------------------------------------------------------------------

TEST(search, OpeningFramesAtFixedTimes) {
  const SearchMove m = openingFromRest();
  EXPECT_EQ(searchFrameAt(m, 0), SearchFrame::closed());

  struct At {
    double t;
    double SearchFrame::*channel;
    double value;
    const char* what;
  };
  const At table[] = {
      {0.025, &SearchFrame::overBar, 0.5, "over bar: linear over [0, 0.05]"},
      {0.04, &SearchFrame::title, 0.5, "title: to 0 over [0, 0.08]"},
      {0.05, &SearchFrame::actions, 0.5, "actions: to 0 over [0.02, 0.08]"},
      {0.05, &SearchFrame::lead, 0.5, "lead follows the actions' window"},
      {0.14, &SearchFrame::sideItems, 0.5, "side items over [0.08, 0.20]"},
      {0.145, &SearchFrame::field, 0.5, "field over [0.07, 0.22]"},
      {0.015, &SearchFrame::searchButton, 0.5, "search button over [0, 0.03]"},
      {0.01, &SearchFrame::leading, 0.5, "leading over [0, 0.02]"},
      {0.12, &SearchFrame::lift, 1.0, "lift peaks at 0.12"},
      {0.16, &SearchFrame::lift, 1.0, "lift holds until 0.16"},
      {0.225, &SearchFrame::lift, 0.5, "lift half down at the middle of [0.16, 0.29]"},
      {0.29, &SearchFrame::lift, 0.0, "lift gone at 0.29"},
      {0.08, &SearchFrame::originMorph, 1.0, "origin morph done at 0.08"},
      {0.05, &SearchFrame::growth, 0.0, "the field waits 0.05 s after a settled move"},
  };
  for (const At& a : table) EXPECT_NEAR(searchFrameAt(m, a.t).*(a.channel), a.value, 1e-9) << a.what;

  // The ease-out ramp leads the linear one; half-way along [0, 0.08] it is
  // past 0.5.
  EXPECT_GT(searchFrameAt(m, 0.04).originMorph, 0.6);
  // The spring has started after its delay, and overshoots on its way.
  EXPECT_GT(searchFrameAt(m, 0.1).growth, 0.1);
  double peak = 0;
  for (double t = 0.05; t < 0.6; t += 0.001) peak = std::max(peak, searchFrameAt(m, t).growth);
  EXPECT_GT(peak, 1.0);
  // Done once past 0.29 and the spring has settled, then at the open frame.
  const double done = doneAt(m);
  EXPECT_GE(done, 0.29);
  const auto end = searchFrameAt(m, done).channels();
  const auto open = SearchFrame::open().channels();
  for (std::size_t i = 0; i < end.size(); ++i) EXPECT_NEAR(end[i], open[i], 0.01) << kChannelNames[i];
}

TEST(search, ClosingKindsFollowTheirOwnTables) {
  struct At {
    SearchReturn kind;
    double t;
    double SearchFrame::*channel;
    double value;
    const char* what;
  };
  const At table[] = {
      {SearchReturn::morph, 0.61, &SearchFrame::overBar, 1.0, "morph keeps the layer until 0.62"},
      {SearchReturn::morph, 0.66, &SearchFrame::overBar, 0.5, "morph fades it over [0.62, 0.70]"},
      {SearchReturn::morph, 0.70, &SearchFrame::overBar, 0.0, "morph: gone by 0.70"},
      {SearchReturn::morph, 0.02, &SearchFrame::searchButton, 1.0, "morph: the glyph is back after 0.02"},
      {SearchReturn::morph, 0.39, &SearchFrame::fieldGlyph, 0.5, "morph: the field's glyph over [0.33, 0.45]"},
      {SearchReturn::group, 0.24, &SearchFrame::overBar, 0.5, "group fades the layer over [0.19, 0.29]"},
      {SearchReturn::group, 0.38, &SearchFrame::searchButton, 0.5, "group: the button over [0.30, 0.46]"},
      {SearchReturn::group, 0.36, &SearchFrame::actionSwell, 1.0, "group: the swell peaks at 0.36"},
      {SearchReturn::group, 0.55, &SearchFrame::actionSwell, 0.0, "group: and is gone at 0.55"},
      {SearchReturn::droplet, 0.07, &SearchFrame::overBar, 0.5, "droplet fades early, over [0.02, 0.12]"},
      {SearchReturn::droplet, 0.0, &SearchFrame::buttonScale, 0.25, "droplet: back at a quarter of its size"},
      {SearchReturn::droplet, 0.31, &SearchFrame::buttonScale, 0.25, "droplet: springs up only from 0.31"},
      {SearchReturn::droplet, 0.0, &SearchFrame::shift, 0.25, "droplet: a quarter of the way to the field"},
      {SearchReturn::pinch, 0.0, &SearchFrame::buttonScale, 0.0, "pinch: from nothing"},
      {SearchReturn::pinch, 0.0, &SearchFrame::shift, 0.46, "pinch: 0.46 of the way"},
      {SearchReturn::pinch, 0.22, &SearchFrame::searchButton, 0.5, "pinch: the button over [0.14, 0.30]"},
      {SearchReturn::pinch, 0.03, &SearchFrame::sideScale, 0.4, "lone kinds shrink the side items"},
      {SearchReturn::group, 0.405, &SearchFrame::dropletPull, 0.5, "the pull lets go over [0.40, 0.41]"},
  };
  for (const At& a : table)
    EXPECT_NEAR(searchFrameAt(closingFromOpen(a.kind), a.t).*(a.channel), a.value, 1e-9) << a.what;

  // The droplet's growth follows the toolkit's droplet spring, springing up
  // from 0.31 s.
  const ui::SpringSimulation drop(ui::dropletSpring(), 0, 1, 0);
  EXPECT_NEAR(searchFrameAt(closingFromOpen(SearchReturn::droplet), 0.5).buttonScale, 0.25 + 0.75 * drop.x(0.19),
              1e-9);

  struct Done {
    SearchReturn kind;
    double end;
  };
  for (const Done& d : {Done{SearchReturn::group, 0.55}, Done{SearchReturn::morph, 0.75},
                        Done{SearchReturn::droplet, 0.80}, Done{SearchReturn::pinch, 0.70}}) {
    const SearchMove m = closingFromOpen(d.kind);
    EXPECT_DOUBLE_EQ(searchMoveEnd(m), d.end);
    EXPECT_GE(doneAt(m), d.end);
    EXPECT_FALSE(searchMoveDone(m, d.end - 0.001));
  }
}

TEST(search, DelayOnlyAfterASettledMoveAndTheRightSpringPerKind) {
  struct Case {
    bool opening;
    SearchReturn kind;
    double delay;
    double stiffness;
  };
  const Case cases[] = {
      {true, SearchReturn::group, 0.05, 390},   {false, SearchReturn::group, 0.04, 600},
      {false, SearchReturn::pinch, 0.04, 600},  {false, SearchReturn::morph, 0.0, 241},
      {false, SearchReturn::droplet, 0.0, 165},
  };
  for (const Case& c : cases) {
    const SearchMove settled = searchJump(!c.opening);
    const SearchMove m = nextSearchMove(settled, 0, c.opening, c.kind);
    EXPECT_DOUBLE_EQ(m.delay, c.delay) << static_cast<int>(c.kind);
    // The spring's own pace tells which one it is: compare with a fresh one.
    ASSERT_TRUE(m.growthSpring);
    const ui::SpringDescription* springs[] = {&searchSpring(), &searchCloseSpring(), &searchMorphSpring(),
                                              &ui::dropletSpring()};
    const ui::SpringDescription* expected = nullptr;
    for (const auto* s : springs)
      if (s->stiffness == c.stiffness) expected = s;
    ASSERT_TRUE(expected);
    const ui::SpringSimulation ref(*expected, c.opening ? 0 : 1, c.opening ? 1 : 0, 0);
    EXPECT_NEAR(m.growthSpring->x(0.1), ref.x(0.1), 1e-9) << static_cast<int>(c.kind);
  }
  // The dampings are the stiffness at the given ratio.
  EXPECT_NEAR(searchSpring().damping, 29.622626487197245, 1e-9);
  EXPECT_NEAR(searchCloseSpring().damping, 36.742346141747674, 1e-9);
  EXPECT_NEAR(searchMorphSpring().damping, 23.907229032240437, 1e-9);
  // A move that reverses one still growing does not wait.
  const SearchMove opening = openingFromRest();
  EXPECT_DOUBLE_EQ(nextSearchMove(opening, 0.1, false, SearchReturn::group).delay, 0.0);
}

TEST(search, ACloseReversedHalfWayStartsFromTheFrameOnScreen) {
  // Open, close, and open again half-way through the close: sampled frame
  // by frame, no channel jumps at either reversal.
  const SearchMove closing = closingFromOpen(SearchReturn::group);
  const double t0 = 0.2;
  const SearchMove reopening = nextSearchMove(closing, t0, true, SearchReturn::group);
  const auto before = searchFrameAt(closing, t0).channels();
  const auto after = searchFrameAt(reopening, 0).channels();
  for (std::size_t i = 0; i < before.size(); ++i) EXPECT_NEAR(after[i], before[i], 1e-12) << kChannelNames[i];
  EXPECT_DOUBLE_EQ(reopening.delay, 0.0);
  EXPECT_NEAR(searchGrowthVelocityAt(reopening, 0), searchGrowthVelocityAt(closing, t0), 1e-9);
  EXPECT_LT(searchGrowthVelocityAt(closing, t0), 0);  // it was still shrinking

  // Growth is continuous frame to frame through the reversal: no step is
  // larger than the largest step of a plain opening or closing (a restart
  // from either end frame would step by more than half the way).
  double plainStep = 0;
  for (const SearchMove& plain : {openingFromRest(), closingFromOpen(SearchReturn::group)})
    for (double t = kFrame; t < 0.6; t += kFrame)
      plainStep =
          std::max(plainStep, std::abs(searchFrameAt(plain, t).growth - searchFrameAt(plain, t - kFrame).growth));
  EXPECT_LT(plainStep, 0.5);
  std::vector<double> growth;
  for (double t = 0; t < t0; t += kFrame) growth.push_back(searchFrameAt(closing, t).growth);
  for (double t = 0; t < 0.6; t += kFrame) growth.push_back(searchFrameAt(reopening, t).growth);
  for (std::size_t i = 1; i < growth.size(); ++i) EXPECT_LE(std::abs(growth[i] - growth[i - 1]), plainStep) << i;
}

TEST(search, TheMotionComputesAFramePerTickAndJumpsWhenAsked) {
  ui::ScopedVirtualClock clock;
  QObject owner;
  SearchMotion motion(&owner);
  EXPECT_EQ(motion.frame(), SearchFrame::closed());
  motion.moveTo(true, SearchReturn::group);
  EXPECT_TRUE(motion.isAnimating());
  clock->pumpFor(100ms);
  const int computed = motion.frameComputations();
  const SearchFrame f = motion.frame();
  EXPECT_EQ(motion.frame(), f);
  EXPECT_EQ(motion.frameComputations(), computed + 1);
  EXPECT_NEAR(f.growth, searchFrameAt(motion.move(), motion.time()).growth, 1e-12);

  // Reversed mid-way: the frame on screen stays where it was.
  motion.moveTo(false, SearchReturn::group);
  const auto before = f.channels();
  const auto after = motion.frame().channels();
  for (std::size_t i = 0; i < before.size(); ++i) EXPECT_NEAR(after[i], before[i], 1e-12) << kChannelNames[i];
  bool rested = false;
  motion.addStatusListener([&](ui::AnimationStatus s) { rested = rested || s == ui::AnimationStatus::completed; },
                           &owner);
  clock->pumpUntilIdle();
  EXPECT_TRUE(rested);
  EXPECT_FALSE(motion.isAnimating());
  EXPECT_NEAR(motion.frame().growth, 0, 1e-3);

  // A jump is at its end frame at once, and stays there.
  motion.jumpTo(true);
  EXPECT_FALSE(motion.isAnimating());
  EXPECT_EQ(motion.frame(), SearchFrame::open());
  EXPECT_EQ(searchFrameAt(motion.move(), 5.0), SearchFrame::open());
}

TEST(search, AppearanceBlursOnlyWhileNotFullyIn) {
  EXPECT_DOUBLE_EQ(blurredIn(1).blurSigma, 0);
  EXPECT_DOUBLE_EQ(blurredIn(1.05).blurSigma, 0);  // a spring past 1 never blurs
  EXPECT_DOUBLE_EQ(blurredIn(1.05).opacity, 1);
  EXPECT_DOUBLE_EQ(blurredIn(0.5).blurSigma, 3);
  EXPECT_DOUBLE_EQ(blurredIn(0).blurSigma, 6);
  EXPECT_DOUBLE_EQ(blurredIn(-0.2).opacity, 0);
  // A 40 px button swells by at most 16 px; a wide field by 16 px on its long side.
  EXPECT_DOUBLE_EQ(liftedRect(QRectF(0, 0, 40, 40), 1).width(), 50);  // min(0.25, 16/40) = 0.25
  EXPECT_DOUBLE_EQ(liftedRect(QRectF(0, 0, 320, 40), 1).width(), 336);
  EXPECT_EQ(liftedRect(QRectF(10, 10, 40, 40), 1).center(), QPointF(30, 30));
}

// --- geometry ------------------------------------------------------------------------

QRectF mirror(const QRectF& r, double w) { return QRectF(w - r.right(), r.y(), r.width(), r.height()); }

TEST(search, BarGeometryPlacesTheFieldAgainstTheEnd) {
  struct Case {
    const char* what;
    double width;
    bool cancel;
    double trailing;
    QMarginsF padding;
    QRectF field;
    QRectF trailingRow;
  };
  // B = 40, H = 72: top = 72 - (72 + 40) / 2 = 16.
  const Case cases[] = {
      {"window bar: at most 280, 20 from the end", 800, false, 0, {}, {500, 16, 280, 40}, {500, 16, 0, 40}},
      {"narrow window: from the start inset", 250, false, 0, {}, {20, 16, 210, 40}, {20, 16, 0, 40}},
      {"compact: cancel at the end, field to 12 before it", 400, true, 0, {}, {16, 16, 316, 40}, {16, 16, 0, 40}},
      {"compact with two trailing views", 400, true, 88, {}, {116, 16, 216, 40}, {16, 16, 88, 40}},
      {"view padding on both sides", 400, true, 0, {30, 0, 10, 0}, {46, 16, 276, 40}, {46, 16, 0, 40}},
      {"too narrow: the field keeps a zero width", 60, true, 88, {}, {116, 16, 0, 40}, {16, 16, 88, 40}},
  };
  for (const Case& c : cases) {
    BarSearchInput in;
    in.width = c.width;
    in.height = 72;
    in.padding = c.padding;
    in.cancelButton = c.cancel;
    in.trailingWidth = c.trailing;
    const BarSearchGeometry g = barSearchGeometry(in);
    EXPECT_EQ(g.field, c.field) << c.what;
    EXPECT_EQ(g.trailing, c.trailingRow) << c.what;
    EXPECT_EQ(g.cancel.has_value(), c.cancel) << c.what;
    if (c.cancel) {
      EXPECT_EQ(*g.cancel, QRectF(c.width - c.padding.right() - 16 - 40, 16, 40, 40)) << c.what;
    }
    // Without an origin the field grows from a button square at its end.
    EXPECT_EQ(g.fallback, QRectF(c.field.right() - 40, 16, 40, 40)) << c.what;

    // Right-to-left: the same layout with the paddings' sides exchanged,
    // mirrored about the bar.
    in.rightToLeft = true;
    in.padding = QMarginsF(c.padding.right(), 0, c.padding.left(), 0);
    const BarSearchGeometry r = barSearchGeometry(in);
    EXPECT_EQ(r.field, mirror(c.field, c.width)) << c.what;
    EXPECT_EQ(r.trailing, mirror(c.trailingRow, c.width)) << c.what;
    EXPECT_EQ(r.fallback, mirror(g.fallback, c.width)) << c.what;
    if (c.cancel) {
      EXPECT_EQ(*r.cancel, mirror(*g.cancel, c.width)) << c.what;
    }
  }
  EXPECT_DOUBLE_EQ(trailingWidthOf(0, 40), 0);
  EXPECT_DOUBLE_EQ(trailingWidthOf(1, 40), 40);
  EXPECT_DOUBLE_EQ(trailingWidthOf(3, 40), 136);
}

// At rest the layer takes presses on its boxes and their reach only: a
// window bar's title, left of the field, is outside.
TEST(search, ThePressAreaIsTheBoxesGrownByTheReach) {
  struct Case {
    const char* what;
    BarSearchBoxes boxes;
    std::vector<QPoint> in, out;
  };
  const Case cases[] = {
      {"field alone", {QRectF(500, 16, 280, 40), std::nullopt, std::nullopt},
       {{500, 36}, {484, 0}, {795, 71}}, {{483, 36}, {300, 36}, {24, 36}, {796, 36}}},
      {"field, trailing row and cancel", {QRectF(116, 16, 216, 40), QRectF(16, 16, 88, 40), QRectF(344, 16, 40, 40)},
       {{10, 36}, {110, 36}, {338, 36}, {399, 36}}, {{-1, 36}, {400, 36}, {200, 72}}},
  };
  for (const Case& c : cases) {
    const QRegion area = barSearchPressArea(c.boxes);
    for (const QPoint& p : c.in) EXPECT_TRUE(area.contains(p)) << c.what << " " << p.x() << "," << p.y();
    for (const QPoint& p : c.out) EXPECT_FALSE(area.contains(p)) << c.what << " " << p.x() << "," << p.y();
  }
  EXPECT_EQ(barSearchPressArea({QRectF(10, 10, 20, 20), std::nullopt, std::nullopt}, 0), QRegion(10, 10, 20, 20));
}

TEST(search, TheOriginIsThePillWithAndWithoutTheSearchButton) {
  const double b = 40;
  // A group [600, 688] with the search button on its left half.
  auto o = searchOriginOf(QRectF(600, 16, 88, 40), QRectF(600, 16, 40, 40), QRectF(16, 16, 40, 40), b);
  ASSERT_TRUE(o);
  EXPECT_FALSE(o->standalone);
  EXPECT_EQ(o->from, QRectF(QPointF(600, 16), QPointF(688, 56)));
  EXPECT_EQ(o->to, QRectF(QPointF(640, 16), QPointF(688, 56)));
  EXPECT_EQ(*o->droplet, QRectF(16, 16, 40, 40));
  EXPECT_EQ(o->at(0.5), QRectF(QPointF(620, 16), QPointF(688, 56)));
  // On the right half (right-to-left bars).
  o = searchOriginOf(QRectF(600, 16, 88, 40), QRectF(648, 16, 40, 40), std::nullopt, b);
  ASSERT_TRUE(o);
  EXPECT_EQ(o->from, QRectF(QPointF(600, 16), QPointF(688, 56)));
  EXPECT_EQ(o->to, QRectF(QPointF(600, 16), QPointF(648, 56)));
  EXPECT_FALSE(o->droplet);
  // Alone: from and to are the button.
  o = searchOriginOf(QRectF(700, 16, 40, 40), std::nullopt, std::nullopt, b);
  ASSERT_TRUE(o);
  EXPECT_TRUE(o->standalone);
  EXPECT_EQ(o->from, o->to);
  EXPECT_DOUBLE_EQ(o->toField(), 0);
  EXPECT_DOUBLE_EQ(o->withField(QRectF(500, 16, 280, 40)).toField(), 640 - 720);

  EXPECT_EQ(searchReturnOf(std::nullopt, true), SearchReturn::group);
  EXPECT_EQ(searchReturnOf(o, false), SearchReturn::morph);
  EXPECT_EQ(searchReturnOf(o, true), SearchReturn::droplet);
  o->droplet = QRectF(16, 16, 40, 40);
  EXPECT_EQ(searchReturnOf(o, true), SearchReturn::pinch);
}

TEST(search, UnmeasurableRectanglesGiveNoOriginAndTheFieldGrowsFromItsEnd) {
  const QRectF good(700, 16, 40, 40);
  const QRectF bad[] = {QRectF(kNaN, 16, 40, 40), QRectF(700, kInf, 40, 40), QRectF(700, 16, -40, 40),
                        QRectF(700, 16, 40, kNaN), QRectF(-kInf, 16, 40, 40)};
  for (const QRectF& r : bad) {
    EXPECT_FALSE(searchOriginOf(r, std::nullopt, std::nullopt, 40)) << "lead";
    EXPECT_FALSE(searchOriginOf(good, r, std::nullopt, 40)) << "group button";
    EXPECT_FALSE(searchOriginOf(good, std::nullopt, r, 40)) << "leading";
  }
  EXPECT_FALSE(searchOriginOf(good, std::nullopt, std::nullopt, kNaN));

  BarSearchInput in;
  in.width = 800;
  in.height = 72;
  const BarSearchGeometry g = barSearchGeometry(in);
  SearchFrame start = SearchFrame::closed();
  const BarSearchBoxes at0 = barSearchBoxes(start, g, std::nullopt, false, 40, false);
  EXPECT_EQ(at0.field, g.fallback);
  start.growth = 1;
  EXPECT_EQ(barSearchBoxes(start, g, std::nullopt, false, 40, false).field, g.field);
  // A field rectangle that could not be measured on closing adds no shift.
  SearchOrigin o = *searchOriginOf(good, std::nullopt, std::nullopt, 40);
  o = o.withField(QRectF(kNaN, 16, 280, 40));
  EXPECT_DOUBLE_EQ(o.toField(), 0);
}

TEST(search, RightToLeftMirrorsEveryBoxOfAFrame) {
  const double w = 420;
  BarSearchInput in;
  in.width = w;
  in.height = 72;
  in.cancelButton = true;
  in.trailingWidth = trailingWidthOf(2, 40);
  const BarSearchGeometry ltr = barSearchGeometry(in);
  in.rightToLeft = true;
  const BarSearchGeometry rtl = barSearchGeometry(in);

  SearchOrigin o = *searchOriginOf(QRectF(300, 16, 88, 40), QRectF(300, 16, 40, 40), QRectF(16, 16, 40, 40), 40);
  SearchOrigin m = o;
  m.from = mirror(o.from, w);
  m.to = mirror(o.to, w);
  m.droplet = mirror(*o.droplet, w);

  const SearchMove opening = openingFromRest();
  for (double t : {0.0, 0.06, 0.12, 0.2, 0.4}) {
    const SearchFrame f = searchFrameAt(opening, t);
    const BarSearchBoxes a = barSearchBoxes(f, ltr, o, true, 40, false);
    const BarSearchBoxes b = barSearchBoxes(f, rtl, m, true, 40, true);
    auto near = [&](const QRectF& x, const QRectF& y) {
      return std::abs(x.left() - y.left()) < 1e-9 && std::abs(x.top() - y.top()) < 1e-9 &&
             std::abs(x.width() - y.width()) < 1e-9 && std::abs(x.height() - y.height()) < 1e-9;
    };
    EXPECT_TRUE(near(b.field, mirror(a.field, w))) << t;
    EXPECT_TRUE(near(*b.trailing, mirror(*a.trailing, w))) << t;
    EXPECT_TRUE(near(*b.cancel, mirror(*a.cancel, w))) << t;
  }
  // Fully open, the side items sit 12 px outside the field on their sides.
  const BarSearchBoxes open = barSearchBoxes(SearchFrame::open(), ltr, o, true, 40, false);
  EXPECT_EQ(open.field, ltr.field);
  EXPECT_DOUBLE_EQ(open.trailing->right(), ltr.field.left() - 12);
  EXPECT_DOUBLE_EQ(open.cancel->left(), ltr.field.right() + 12);
}

TEST(search, KeywordGapsAndWidths) {
  EXPECT_EQ(keywordGaps({}), std::vector<double>{});
  EXPECT_EQ(keywordGaps({true}), std::vector<double>{0});  // never a leading gap
  EXPECT_EQ(keywordGaps({false, false, true, false}), (std::vector<double>{0, 8, 20, 8}));
  EXPECT_DOUBLE_EQ(keywordMaxWidth(300), 268);
  EXPECT_DOUBLE_EQ(keywordMaxWidth(20), 0);
}

// --- the scaffold's search -----------------------------------------------------------

struct PageHost {
  explicit PageHost(QSize size = {800, 600}, bool mobile = false, bool noMotion = false, bool glass = false) {
    new ui::Theme(&window, ui::Theme::fallback());
    new ui::LiquidGlassScope(&window, glass, ui::LiquidGlassQuality::standard);
    new ui::ViewScope(&window, ui::ViewData{QSizeF(size), mobile, {}});
    new ui::Scope<ui::UiLocalizations>(
        &window, std::shared_ptr<const ui::UiLocalizations>(&ui::UiLocalizations::english(),
                                                            [](const ui::UiLocalizations*) {}));
    ui::MediaData media;
    media.size = QSizeF(size);
    media.settings.disableAnimations = noMotion;
    ui::placeMediaData(&window, media);
    window.resize(size);
  }
  Scaffold* show(ScaffoldArgs args) {
    auto* s = new Scaffold(std::move(args), &window);
    s->setGeometry(window.rect());
    window.show();
    QApplication::setActiveWindow(&window);
    clock->pumpUntilIdle();
    return s;
  }
  ui::ScopedVirtualClock clock;
  QWidget window;
};

struct Calls {
  std::vector<QString> texts;
  AppBarSearchState state() {
    return AppBarSearchState{[this](const QString& t) { texts.push_back(t); }, std::nullopt};
  }
};

ScaffoldArgs searchable(Calls& calls, QWidget* body = new QWidget()) {
  ScaffoldArgs a;
  a.title = QStringLiteral("Rules");
  a.body = body;
  a.searchState = calls.state();
  return a;
}

using testing_support::findViewFrom;

bool ctrlF(Scaffold* s) {
  QKeyEvent key(QEvent::KeyPress, Qt::Key_F, Qt::ControlModifier);
  return s->handleSearchShortcut(&key);
}

TEST(search, OpeningCallsNoOneAndClosingCallsOnceWithTheEmptyText) {
  for (bool mobile : {false, true}) {
    PageHost h(mobile ? QSize(420, 800) : QSize(800, 600), mobile);
    Calls calls;
    Scaffold* s = h.show(searchable(calls));
    ASSERT_FALSE(s->sheetForm().dockedSearch);
    s->openSearch();
    h.clock->pumpUntilIdle();
    ASSERT_TRUE(s->appBarState()->searching()) << mobile;
    EXPECT_EQ(s->appBarState()->query, QString());
    EXPECT_TRUE(s->searchShown());
    EXPECT_TRUE(calls.texts.empty());
    EXPECT_TRUE(s->searchOrigin()) << "measured from the laid-out bar";
    EXPECT_TRUE(s->barActions().empty()) << "the actions are gone once the search is shown";
    ASSERT_TRUE(s->barSearchLayer());
    EXPECT_EQ(s->barSearchLayer()->cancel() != nullptr, mobile);

    s->queryController().setText(QStringLiteral("tok"));
    s->handleExitSearching();
    EXPECT_EQ(calls.texts, std::vector<QString>{QString()});
    EXPECT_TRUE(s->queryController().text().isEmpty());
    EXPECT_FALSE(s->appBarState()->searching());
    h.clock->pumpUntilIdle();
    EXPECT_FALSE(s->searchShown());
    EXPECT_FALSE(s->barActions().empty());
    s->handleExitSearching();  // not searching: nothing
    EXPECT_EQ(calls.texts.size(), 1u);
  }
}

TEST(search, ReversingAnOpeningHalfWayKeepsTheFieldWhereItWas) {
  PageHost h;
  Calls calls;
  Scaffold* s = h.show(searchable(calls));
  s->openSearch();
  h.clock->pumpFor(120ms);
  ASSERT_TRUE(s->searchMotion().isAnimating());
  ASSERT_TRUE(s->barSearchLayer());
  const QRectF before = s->barSearchLayer()->boxes().field;
  s->handleExitSearching();
  h.clock->pump(1ms);
  ASSERT_TRUE(s->barSearchLayer());
  const QRectF after = s->barSearchLayer()->boxes().field;
  EXPECT_NEAR(after.left(), before.left(), 2.0);
  EXPECT_NEAR(after.width(), before.width(), 4.0);
  h.clock->pumpUntilIdle();
  EXPECT_FALSE(s->searchShown());
  EXPECT_FALSE(s->barSearchLayer() && s->barSearchLayer()->drawing());
}

TEST(search, WithAnimationsOffTheSearchJumps) {
  PageHost h({800, 600}, false, /*noMotion=*/true);
  Calls calls;
  Scaffold* s = h.show(searchable(calls));
  s->openSearch();
  h.clock->pump(1ms);
  h.clock->pump(1ms);
  EXPECT_TRUE(s->searchShown());
  EXPECT_FALSE(s->searchMotion().isAnimating());
  EXPECT_EQ(s->searchMotion().frame(), SearchFrame::open());
  s->handleExitSearching();
  EXPECT_FALSE(s->searchShown());
  EXPECT_EQ(s->searchMotion().frame(), SearchFrame::closed());
}

TEST(search, TheFieldSitsOnOneGooPaneFrostedUnderGlassAndRaisedWithout) {
  for (bool glass : {false, true}) {
    PageHost h({800, 600}, false, false, glass);
    Calls calls;
    Scaffold* s = h.show(searchable(calls));
    s->openSearch();
    h.clock->pumpUntilIdle();
    BarSearchLayer* layer = s->barSearchLayer();
    ASSERT_TRUE(layer);
    ui::GooSurface* goo = layer->surface();
    ASSERT_TRUE(goo);
    ASSERT_EQ(goo->panes().size(), 1u) << "the field is the surface's one pane";
    EXPECT_EQ(goo->glass().has_value(), glass);

    editor_test::RecordingDevice device(goo->size());
    {
      QPainter p(&device);
      goo->render(&p, QPoint(), QRegion(), QWidget::DrawChildren);
    }
    const editor_test::Recording& r = device.engine().kept;
    const QRectF field = layer->boxes().field;
    const ui::ColorScheme& scheme = *ui::colorScheme(layer);
    const QColor raised = ui::raisedFillOf(layer).toQColor();
    // Recorded fills over the whole field box (its pill), by colour.
    const auto pillsOf = [&](QColor c) {
      int n = 0;
      for (const QRectF& f : r.filledWith(c))
        if (std::abs(f.left() - field.left()) < 2 && std::abs(f.width() - field.width()) < 3) ++n;
      return n;
    };
    if (!glass) {
      EXPECT_EQ(goo->glassPane(), nullptr);
      EXPECT_EQ(pillsOf(raised), 1) << "the raised fill under the field";
      continue;
    }
    // No OpenGL here: the pane is drawn by its frost path, never the glass
    // program, and the plain fill is gone.
    ASSERT_TRUE(goo->glassPane());
    const ui::LiquidGlassLayer* pane = goo->glassPane()->layer();
    ASSERT_TRUE(pane);
    EXPECT_FALSE(pane->program);
    EXPECT_TRUE(pane->isGoo);
    EXPECT_FALSE(pane->frostPicture().isNull());
    const ui::LiquidGlassStyle style = ui::LiquidGlassStyle::regular(scheme);
    EXPECT_EQ(pane->style, style);
    const ui::Color tint = style.tint.withAlpha(std::min(1.0, double(style.tint.alpha) + 0.2));
    EXPECT_EQ(pillsOf(tint.toQColor()), 1) << "the frost's tint over the field";
    EXPECT_EQ(pillsOf(raised), 0);
  }
}

TEST(search, TheGroupedSearchButtonNarrowsAsItFadesAndComesBack) {
  PageHost h;
  Calls calls;
  ScaffoldArgs a = searchable(calls);
  ui::IconButtonData other;
  other.glyph = AppGlyphs::more();
  other.tooltip = QStringLiteral("Other");
  other.onPressed = [] {};
  a.actions = {other};
  Scaffold* s = h.show(std::move(a));
  const double side = ui::sideOf(ui::TonalButtonSize::bar);
  auto* lead = dynamic_cast<SearchLead*>(s->searchLeadView());
  ASSERT_TRUE(lead) << "search and one action share a group";
  auto* group = findViewFrom<ui::TonalButtonGroup>(s);
  ASSERT_TRUE(group);
  const double groupWidth = group->width();
  EXPECT_NEAR(lead->width(), side, 0.5);

  // At each time since the move began the button is as wide as
  // 1 - originMorph of the frame on screen (its group with it), and shows
  // the searchButton channel's appearance.
  struct Step {
    bool opening;
    int ms;
    const char* expect;  // "narrower", "wider" or "" than the step before
  };
  const Step steps[] = {
      {true, 1, ""},        {true, 17, "narrower"}, {true, 34, "narrower"}, {true, 51, "narrower"},
      {true, 85, ""},       {false, 1, ""},         {false, 150, ""},       {false, 250, "wider"},
      {false, 350, "wider"}, {false, 600, ""},
  };
  double before = side;
  int at = 0;
  for (const Step& step : steps) {
    if (step.ms == 1) {
      if (!step.opening) h.clock->pumpUntilIdle();
      if (step.opening) s->openSearch();
      else s->handleExitSearching();
      at = 0;
    }
    h.clock->pumpFor(std::chrono::milliseconds(step.ms - at));
    at = step.ms;
    // A narrower button asks its way up to the bar, one hop per turn.
    for (int turn = 0; turn < 10; ++turn) QCoreApplication::processEvents();
    const SearchFrame& f = s->searchMotion().frame();
    SCOPED_TRACE(::testing::Message() << (step.opening ? "opening" : "closing") << " +" << step.ms
                                      << " ms, originMorph " << f.originMorph);
    lead = dynamic_cast<SearchLead*>(s->searchLeadView());
    ASSERT_TRUE(lead);
    const double factor = std::clamp(1 - f.originMorph, 0.0, 1.0);
    EXPECT_DOUBLE_EQ(lead->widthFactor(), factor);
    EXPECT_NEAR(lead->width(), side * factor, 1.0);
    ui::TonalButtonGroup* pill = nullptr;
    for (QWidget* w = lead; w && !pill; w = w->parentWidget()) pill = dynamic_cast<ui::TonalButtonGroup*>(w);
    ASSERT_TRUE(pill);
    EXPECT_NEAR(pill->width(), groupWidth - side + side * factor, 1.0) << "the group's pill with it";
    const ui::LayerInfo look = ui::layerOf(lead->button());
    EXPECT_NEAR(look.opacity, std::clamp(f.searchButton, 0.0, 1.0), 1e-9);
    const double sigma = f.searchButton > 0 && f.searchButton < 1 ? 6 * (1 - f.searchButton) : 0;
    EXPECT_NEAR(look.blurSigma, sigma, 1e-9);
    if (std::string(step.expect) == "narrower") {
      EXPECT_LT(lead->width(), before);
    }
    if (std::string(step.expect) == "wider") {
      EXPECT_GT(lead->width(), before);
    }
    before = lead->width();
  }
  EXPECT_FALSE(s->searchMotion().isAnimating());
  lead = dynamic_cast<SearchLead*>(s->searchLeadView());
  ASSERT_TRUE(lead);
  EXPECT_DOUBLE_EQ(lead->widthFactor(), 1);
  EXPECT_TRUE(ui::layerOf(lead->button()).isTrivial()) << "back whole and unblurred";
  group = nullptr;
  for (QWidget* w = lead; w && !group; w = w->parentWidget()) group = dynamic_cast<ui::TonalButtonGroup*>(w);
  ASSERT_TRUE(group);
  EXPECT_NEAR(group->width(), groupWidth, 0.5);
}

TEST(search, ALoneSearchButtonsGlyphFadesAndBlursWithItsChannel) {
  PageHost h;
  Calls calls;
  Scaffold* s = h.show(searchable(calls));
  EXPECT_FALSE(s->searchLeadView()) << "alone, not in a group";
  const auto glyphNow = [&] { return findViewFrom<SearchGlyph>(s); };
  ASSERT_TRUE(glyphNow());
  EXPECT_TRUE(ui::layerOf(glyphNow()->glyph()).isTrivial());
  // Opening, then a window bar's close (the morph back into the button).
  for (bool opening : {true, false}) {
    if (opening) s->openSearch();
    else s->handleExitSearching();
    h.clock->pumpFor(17ms);
    ASSERT_TRUE(glyphNow()) << opening;
    const double x = s->searchMotion().frame().searchButton;
    ASSERT_GT(x, 0);
    ASSERT_LT(x, 1);
    const ui::LayerInfo look = ui::layerOf(glyphNow()->glyph());
    EXPECT_NEAR(look.opacity, x, 1e-9) << opening;
    EXPECT_NEAR(look.blurSigma, 6 * (1 - x), 1e-9) << opening;
    h.clock->pumpUntilIdle();
  }
  ASSERT_TRUE(glyphNow());
  EXPECT_TRUE(ui::layerOf(glyphNow()->glyph()).isTrivial());
}

TEST(search, CtrlFOpensFocusesOrLeavesTheKeyToOthers) {
  PageHost h;
  Calls calls;
  ScaffoldArgs a = searchable(calls);
  a.sortable = true;
  Scaffold* s = h.show(std::move(a));

  // While sorting the key goes on.
  s->setSorting(true);
  EXPECT_FALSE(ctrlF(s));
  EXPECT_FALSE(s->appBarState()->searching());
  s->setSorting(false);

  // Another key, or F alone, is not the shortcut.
  QKeyEvent plainF(QEvent::KeyPress, Qt::Key_F, Qt::NoModifier);
  EXPECT_FALSE(s->handleSearchShortcut(&plainF));

  // Closed: it opens.
  EXPECT_TRUE(ctrlF(s));
  h.clock->pumpUntilIdle();
  ASSERT_TRUE(s->appBarState()->searching());
  EXPECT_TRUE(calls.texts.empty());

  // Searching: the field takes the focus and all its text is selected.
  s->queryController().setText(QStringLiteral("proxy"));
  s->searchFocus()->unfocus();
  EXPECT_TRUE(ctrlF(s));
  h.clock->pump(1ms);
  EXPECT_TRUE(s->searchFocus()->hasFocus());
  EXPECT_EQ(s->queryController().selection().start(), 0);
  EXPECT_EQ(s->queryController().selection().end(), 5);
  EXPECT_TRUE(s->appBarState()->searching());

  // A page that is not active leaves the key to others.
  auto* activity = new ui::PageActivityScope(&h.window, false);
  EXPECT_FALSE(ctrlF(s));
  activity->setActive(true);
  EXPECT_TRUE(ctrlF(s));

  // A page without a search never takes it.
  ScaffoldArgs plain;
  plain.title = QStringLiteral("Plain");
  plain.body = new QWidget();
  s->setArgs(std::move(plain));
  EXPECT_FALSE(ctrlF(s));
}

TEST(search, OnAWindowBarAnEmptyFieldThatLosesFocusCloses) {
  PageHost h;
  Calls calls;
  auto* other = new QWidget(&h.window);
  other->setFocusPolicy(Qt::StrongFocus);
  Scaffold* s = h.show(searchable(calls));
  s->openSearch();
  h.clock->pumpUntilIdle();
  ASSERT_TRUE(s->searchFocus()->hasFocus());

  // With text it stays open.
  s->queryController().setText(QStringLiteral("x"));
  other->setFocus();
  h.clock->pumpUntilIdle();
  EXPECT_TRUE(s->appBarState()->searching());

  // Empty, it closes.
  s->searchFocus()->requestFocus();
  h.clock->pump(1ms);
  s->queryController().setText(QString());
  other->setFocus();
  h.clock->pumpUntilIdle();
  EXPECT_FALSE(s->appBarState()->searching());
}

// A tab out of sight and inactive (the logs page while the phone form has
// no tab for it) takes new bar items once it is shown, in the frame it had;
// one made the shown tab while still hidden builds them then.
TEST(search, ATabOutOfSightTakesNewBarItemsOnceShown) {
  PageHost h;
  auto args = [](int actions) {
    ScaffoldArgs a;
    a.title = QStringLiteral("Logs");
    for (int i = 0; i < actions; ++i) {
      ui::IconButtonData d;
      d.glyph = AppGlyphs::search();
      d.tooltip = QStringLiteral("Action %1").arg(i);
      d.onPressed = [] {};
      a.actions.push_back(d);
    }
    return a;
  };
  auto* body = new QWidget();
  ScaffoldArgs first = args(1);
  first.body = body;
  Scaffold* s = h.show(std::move(first));
  ui::OrmellScaffold* frame = s->frame();
  ASSERT_TRUE(frame);
  ASSERT_EQ(s->barActions().size(), 1u);

  auto* activity = new ui::PageActivityScope(&h.window, false);
  s->hide();
  ScaffoldArgs second = args(2);
  second.body = body;
  s->setArgs(std::move(second));
  h.clock->pumpUntilIdle();
  EXPECT_EQ(s->frame(), frame);
  EXPECT_EQ(s->barActions().size(), 1u) << "nothing is built while out of sight";

  s->show();
  h.clock->pumpUntilIdle();
  EXPECT_EQ(s->frame(), frame);
  EXPECT_EQ(s->barActions().size(), 2u);
  EXPECT_TRUE(frame->isAncestorOf(body));
  EXPECT_TRUE(body->isVisible());

  s->hide();
  ScaffoldArgs third = args(3);
  third.body = body;
  s->setArgs(std::move(third));
  activity->setActive(true);
  h.clock->pumpUntilIdle();
  EXPECT_EQ(s->barActions().size(), 3u);
  s->show();
  h.clock->pumpUntilIdle();
  EXPECT_EQ(s->barActions().size(), 3u);
  EXPECT_TRUE(s->frame()->isAncestorOf(body));
  EXPECT_TRUE(body->isVisible());
}

// A page pushed on a mobile layout: the search docks at the bottom.
struct DockedPage {
  explicit DockedPage(Calls& calls, bool glass = false) : h({420, 800}, true, false, glass) {
    ScaffoldArgs a = searchable(calls);
    a.keepSearchInBar = false;
    // Placed in a bottom sheet: the search docks whatever the layout.
    ui::SheetProviderData sheet;
    sheet.type = ui::SheetType::bottomSheet;
    new ui::SheetProvider(&h.window, std::make_shared<const ui::SheetProviderData>(sheet));
    s = h.show(std::move(a));
  }
  PageHost h;
  Scaffold* s = nullptr;
};

TEST(search, TheDockedCancelButtonShowsOnlyWhileTheFieldIsInUse) {
  Calls calls;
  DockedPage page(calls);
  Scaffold* s = page.s;
  ASSERT_TRUE(s->sheetForm().dockedSearch);
  auto* docked = s->dockedSearch() ? findViewFrom<DockedSearch>(s->dockedSearch()) : nullptr;
  ASSERT_TRUE(docked);
  EXPECT_FALSE(docked->inUse());
  EXPECT_DOUBLE_EQ(docked->tween(), 0);
  // 16 from both sides and the bottom of the page.
  const QRect at(docked->mapTo(s, QPoint(0, 0)), docked->size());
  EXPECT_EQ(at.left(), 16);
  EXPECT_EQ(at.right() + 1, s->width() - 16);
  EXPECT_EQ(at.bottom() + 1, s->height() - 16);
  EXPECT_EQ(at.height(), 48);
  EXPECT_TRUE(docked->cancel()->testAttribute(Qt::WA_TransparentForMouseEvents));

  // Ctrl+F on a docked search focuses the field.
  EXPECT_TRUE(ctrlF(s));
  page.h.clock->pump(1ms);
  EXPECT_TRUE(s->searchFocus()->hasFocus());
  EXPECT_TRUE(docked->inUse());
  page.h.clock->pumpFor(450ms);
  EXPECT_NEAR(docked->tween(), 1, 0.02);
  EXPECT_FALSE(docked->cancel()->testAttribute(Qt::WA_TransparentForMouseEvents));

  // The cancel button empties the field, tells the page, and takes the
  // focus away.
  s->queryController().setText(QStringLiteral("tok"));
  auto* press = findViewFrom<ui::AppBarActionButton>(docked->cancel());
  ASSERT_TRUE(press && press->data().onPressed);
  press->data().onPressed();
  EXPECT_EQ(calls.texts, std::vector<QString>{QString()});
  EXPECT_TRUE(s->queryController().text().isEmpty());
  EXPECT_FALSE(s->searchFocus()->hasFocus());
  page.h.clock->pumpUntilIdle();
  EXPECT_FALSE(docked->inUse());
  EXPECT_NEAR(docked->tween(), 0, 0.02);

  // Hidden in sort mode.
  ScaffoldArgs a = searchable(calls);
  a.sortable = true;
  s->setArgs(std::move(a));
  s->setSorting(true);
  EXPECT_TRUE(s->frame()->footPresence() == nullptr || !s->frame()->footPresence()->isVisible());
}

// The docked pill's shadow is painted under its foot, so it fades into the
// page above the pill and out to the sides instead of stopping at its box.
TEST(search, TheDockedPillsShadowFadesIntoThePageAroundIt) {
  Calls calls;
  DockedPage page(calls);
  auto* docked = page.s->dockedSearch() ? findViewFrom<DockedSearch>(page.s->dockedSearch()) : nullptr;
  ASSERT_TRUE(docked);
  QImage image(page.h.window.size(), QImage::Format_RGB32);
  image.fill(Qt::white);
  page.h.window.render(&image);
  const QRect pill(docked->mapTo(&page.h.window, QPoint(0, 0)), docked->size());
  const auto grey = [&](QPoint at) { return qGreen(image.pixel(at)); };
  const int pageGrey = grey(QPoint(pill.center().x(), pill.top() - 60));
  struct Side {
    const char* name;
    QPoint start, step;
    int from, to;
  };
  // Up from the top edge; left from the start edge at the shadow's centre.
  const Side sides[] = {{"above", QPoint(pill.center().x(), pill.top() - 1), QPoint(0, -1), 10, 30},
                        {"beside", QPoint(pill.left() - 1, pill.center().y() + 8), QPoint(-1, 0), 4, 14}};
  for (const Side& side : sides) {
    SCOPED_TRACE(side.name);
    int last = grey(side.start + side.step * side.from);
    EXPECT_LT(last, pageGrey - 1) << "shade " << side.from << " px out";
    for (int d = side.from + 1; d <= side.to; ++d) {
      const int g = grey(side.start + side.step * d);
      EXPECT_GE(g, last) << d << " px out: it only lightens";
      EXPECT_LE(g - last, 3) << d << " px out: no step";
      last = g;
    }
  }
  // It stacks under the foot and never takes a press.
  EXPECT_TRUE(docked->shadow()->parentWidget()->isAncestorOf(page.s->dockedSearch()));
  EXPECT_NE(page.h.window.childAt(QPoint(pill.center().x(), pill.top() - 10)), docked->shadow());
}

// The docked field sits on a goo surface with its cancel button: glass in
// the pill style with glass on, else the dock's shadows; the block colour in
// the dark, the card colour in the light. A press swells the field's pane.
TEST(search, TheDockedSearchSitsOnAGooPaneThatSwellsUnderAPress) {
  struct Case {
    bool glass, dark;
  };
  for (const Case c : {Case{false, false}, Case{false, true}, Case{true, false}}) {
    SCOPED_TRACE(testing::Message() << "glass " << c.glass << " dark " << c.dark);
    Calls calls;
    DockedPage page(calls, c.glass);
    if (c.dark) {
      ui::Theme::nearestTheme(&page.h.window)
          ->setData(ui::ThemeData::make({.brightness = ui::Brightness::dark,
                                         .colorScheme = ui::seededColorScheme(ui::Brightness::dark, 0xFF007AFF)}));
      page.h.clock->pumpUntilIdle();
    }
    auto* docked = page.s->dockedSearch() ? findViewFrom<DockedSearch>(page.s->dockedSearch()) : nullptr;
    ASSERT_TRUE(docked);
    ui::GooSurface* goo = docked->surface();
    ASSERT_TRUE(goo);
    const ui::ColorScheme& scheme = *ui::colorScheme(docked);
    EXPECT_EQ(scheme.brightness == ui::Brightness::dark, c.dark);
    const QColor fill = ui::colorOf(c.dark ? ui::SurfaceLevel::block : ui::SurfaceLevel::card, scheme).toQColor();
    EXPECT_EQ(goo->color().toQColor(), fill);
    ASSERT_GE(goo->panes().size(), 1u) << "the field's pane";
    if (c.glass) {
      ASSERT_TRUE(goo->glass());
      EXPECT_EQ(*goo->glass(), ui::LiquidGlassStyle::pill(scheme));
      EXPECT_TRUE(docked->shadow()->shadows().empty());
      EXPECT_FALSE(docked->shadow()->isVisible());
    } else {
      EXPECT_FALSE(goo->glass());
      EXPECT_EQ(docked->shadow()->shadows(), ui::dockShadows(scheme));
    }
    // The surface itself paints none: they would stop at its box.
    EXPECT_TRUE(goo->shadows().empty());
    const auto recorded = [&] {
      editor_test::RecordingDevice device(goo->size());
      {
        QPainter p(&device);
        goo->render(&p, QPoint(), QRegion(), QWidget::DrawChildren);
      }
      return device.engine().kept;
    };
    const QRectF row(0, 0, docked->width(), 48);
    if (!c.glass) {
      int pills = 0;
      for (const QRectF& f : recorded().filledWith(fill))
        if (std::abs(f.left() - row.left()) < 2 && std::abs(f.width() - row.width()) < 3) ++pills;
      EXPECT_EQ(pills, 1) << "the surface's colour under the whole row";
    }

    // A press on the field lifts its pane past the press's own box.
    QWidget* field = docked->field();
    const QPoint at = field->rect().center();
    QTest::mouseMove(field, at);
    QTest::mousePress(field, Qt::LeftButton, {}, at);
    page.h.clock->pumpFor(120ms);
    const QRectF box(docked->press()->mapTo(goo, QPoint(0, 0)), docked->press()->size());
    double lift = 0;
    QRectF shown;
    for (const ui::GooSurface::PaneRecord& r : goo->gatherPanes())
      if (r.lift > lift) {
        lift = r.lift;
        shown = r.rect;
      }
    EXPECT_GT(lift, 0.3);
    EXPECT_GT(shown.width(), box.width() + 1);
    QTest::mouseRelease(field, Qt::LeftButton, {}, at);
    page.h.clock->pumpUntilIdle();
    for (const ui::GooSurface::PaneRecord& r : goo->gatherPanes()) EXPECT_NEAR(r.lift, 0, 1e-3);
  }
}

TEST(search, DockedCancelSlidesAndScalesInFromTheEnd) {
  // v = 0: pushed 24 toward the end, scaled to nothing, transparent.
  DockedCancelLook l = dockedCancelLookAt(0, 300, false);
  EXPECT_EQ(l.box, QRectF(276, 0, 48, 48));
  EXPECT_DOUBLE_EQ(l.scale, 0);
  EXPECT_DOUBLE_EQ(l.opacity, 0);
  EXPECT_DOUBLE_EQ(l.fieldEndInset, 0);
  l = dockedCancelLookAt(1, 300, false);
  EXPECT_EQ(l.box, QRectF(252, 0, 48, 48));
  EXPECT_DOUBLE_EQ(l.opacity, 1);
  EXPECT_DOUBLE_EQ(l.fieldEndInset, 60);
  l = dockedCancelLookAt(0.7, 300, false);
  EXPECT_NEAR(l.opacity, 0.5, 1e-12);
  // The spring curve may pass 1: the button goes a little past its place.
  l = dockedCancelLookAt(1.05, 300, false);
  EXPECT_LT(l.box.left(), 252);
  EXPECT_DOUBLE_EQ(l.opacity, 1);
  // Right to left: from the start side.
  l = dockedCancelLookAt(0, 300, true);
  EXPECT_EQ(l.box, QRectF(-24, 0, 48, 48));
  l = dockedCancelLookAt(1, 300, true);
  EXPECT_EQ(l.box, QRectF(0, 0, 48, 48));
}

TEST(search, TheSearchRouteOpensItsSearchWhenAsked) {
  registerDebugRoutes();
  state::Container cells;
  const AppServices services{cells};
  PageHost h;
  const auto route = routeTable().resolve("tools/debug/search?open=1");
  ASSERT_TRUE(route);
  // Built without a place, as the route facility builds it, then placed.
  QWidget* page = route->entry->builder(services, route->args);
  page->setParent(&h.window);
  page->setGeometry(h.window.rect());
  page->show();
  h.window.show();
  QCoreApplication::processEvents();  // the sample asks once the page is placed
  h.clock->pumpUntilIdle();
  auto* s = findViewFrom<Scaffold>(page);
  ASSERT_TRUE(s);
  ASSERT_TRUE(s->appBarState());
  EXPECT_TRUE(s->appBarState()->searching());
  EXPECT_TRUE(s->searchShown());
  ASSERT_TRUE(s->barSearchLayer());
  EXPECT_TRUE(s->barSearchLayer()->fieldBox()->isVisible());
}


// Tab reads a page as it is drawn: the bar's controls, the keyword strip
// under it, then the body, although the body was made first and the bar is
// built again later; Shift+Tab from the body's first control goes back up.
TEST(search, TabReadsTheBarThenTheStripThenTheBody) {
  PageHost h({900, 600});
  auto* body = new QWidget();
  for (const char* name : {"body 1", "body 2"}) {
    auto* w = new QWidget(body);
    w->setObjectName(name);
    w->setFocusPolicy(Qt::StrongFocus);
    w->setGeometry(0, 0, 20, 20);
  }
  Calls calls;
  ScaffoldKeywords keywords;
  keywords.setValue({ScaffoldKeyword{"a", "TCP", nullptr, [] {}}, ScaffoldKeyword{"b", "UDP", nullptr, [] {}}});
  ScaffoldArgs a = searchable(calls, body);
  a.keywords = &keywords;
  ui::PopupMenuItem item;
  item.label = "Option";
  item.action = [] {};
  a.menuItems = {item};
  Scaffold* s = h.show(a);
  QCoreApplication::processEvents();
  auto kinds = [&] {
    std::vector<std::string> out;
    for (QWidget* w = s->nextInFocusChain(); w && w != &h.window; w = w->nextInFocusChain()) {
      if (!s->isAncestorOf(w) || !(w->focusPolicy() & Qt::TabFocus) || !w->isVisible()) continue;
      const char* kind = body->isAncestorOf(w) ? "body" : s->keywordStrip() && s->keywordStrip()->isAncestorOf(w) ? "chip" : "bar";
      if (out.empty() || out.back() != kind) out.push_back(kind);
    }
    return out;
  };
  const std::vector<std::string> expected{"bar", "chip", "body"};
  EXPECT_EQ(kinds(), expected);
  // The bar built again (a new action) and the strip with new chips.
  ui::IconButtonData action;
  action.glyph = AppGlyphs::close();
  action.tooltip = "Close";
  action.onPressed = [] {};
  a = searchable(calls, body);
  a.keywords = &keywords;
  a.menuItems = {item};
  a.actions = {action};
  s->setArgs(a);
  keywords.setValue({ScaffoldKeyword{"c", "Direct", nullptr, [] {}}});
  QCoreApplication::processEvents();
  h.clock->pumpUntilIdle();
  EXPECT_EQ(kinds(), expected);
  QWidget* first = body->findChild<QWidget*>("body 1");
  first->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(first->hasFocus());
  QTest::keyClick(first, Qt::Key_Backtab, Qt::ShiftModifier);
  QWidget* now = QApplication::focusWidget();
  ASSERT_NE(now, nullptr);
  EXPECT_TRUE(s->keywordStrip() && s->keywordStrip()->isAncestorOf(now)) << now->metaObject()->className();
}
}  // namespace
}  // namespace quorvex::views
