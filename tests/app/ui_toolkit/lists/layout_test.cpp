/*
 * Lays out lists and the slivers around them with no widgets, using a fake source that states how
 * tall each row is. The tests set the scroll position, run a layout and compare where rows land in
 * the viewport. Most rows measure differently from their estimate, so the checks are about the
 * corrections that keep what is on screen in place. The later tests cover padding, groups and
 * slivers that are destroyed before what holds them.
 */
#include "tests/app/ui_toolkit/lists/list_test_util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace quorvex::ui {
namespace {

using testing::FakeSource;
using testing::frame;
using testing::rowExtent;
using testing::rowY;
using testing::uniformEstimate;

constexpr double kHeight = 600, kWidth = 400;

// The members depend on those above them: the position takes the physics, the viewport the
// position and the list the source. They are destroyed in reverse, so the list goes while the
// viewport still exists. Rows are estimated at 50 whatever the source says, and a test that wants
// wrong estimates sets other extents.
struct ListFixture {
  NextClampingScrollPhysics physics;
  ScrollPosition position{&physics};
  ListViewport viewport{position};
  FakeSource source;
  SuperSliverList list{source, uniformEstimate(50)};

  explicit ListFixture(std::vector<double> extents) {
    source.extents = std::move(extents);
    viewport.setSlivers({&list});
  }
  void layout(double width = kWidth) { frame(viewport, kHeight, width); }
};

TEST(SuperSliverList, EmptyListReportsZeroGeometryAndUnderflow) {
  ListFixture f({});
  f.layout();
  const SliverGeometry& g = f.list.geometry();
  EXPECT_EQ(g, SliverGeometry{});
  EXPECT_TRUE(f.list.underflow());
  EXPECT_TRUE(f.list.children().empty());
}

TEST(SuperSliverList, BuildsOnlyTheVisibleWindowAndTheCache) {
  ListFixture f(std::vector<double>(10000, 50));
  f.layout();
  // 600 px visible + 250 px cache below, 50 px rows.
  EXPECT_EQ(f.list.children().size(), 17u);
  EXPECT_EQ(f.list.geometry().paintExtent, kHeight);
  EXPECT_DOUBLE_EQ(f.list.geometry().scrollExtent, 500000);
  // The range ends where the last row meets the bottom edge: 500000 - 600 = 499400.
  EXPECT_DOUBLE_EQ(f.position.maxScrollExtent(), 500000 - kHeight);
}

TEST(SuperSliverList, RowsBuiltAboveDoNotMoveWhatIsOnScreen) {
  // Estimated at 50, every row measures 70.
  ListFixture f(std::vector<double>(10000, 70));
  f.layout();
  f.position.setPixels(5000);  // far jump: every kept row is collected
  f.viewport.layout(kHeight, kWidth);
  const std::size_t first = f.list.children().front().index;
  // The second kept row is followed, by its index, so that it can be found again after rows have
  // been added before it.
  const std::optional<double> before = rowY(f.viewport, f.list, first + 1);
  ASSERT_TRUE(before);
  EXPECT_TRUE(f.viewport.endLayoutPass());  // the cache fills one frame late
  const double pixelsBefore = f.position.pixels();
  f.viewport.layout(kHeight, kWidth);
  f.viewport.endLayoutPass();
  EXPECT_LT(f.list.children().front().index, first) << "rows above were built";
  EXPECT_NEAR(*rowY(f.viewport, f.list, first + 1), *before, 1e-9);
  // Each row built above measures 70 where 50 was assumed, so what follows it moves down by 20;
  // the scroll position grows by the same amount and the row stays put on screen.
  EXPECT_GT(f.position.pixels(), pixelsBefore) << "the growth above went into a correction";

  // Scrolling back to row 0 shifts it to 0 without a visible jump.
  f.position.setPixels(f.list.offsetForIndex(first) - 10);
  // The cap of 200 rounds ends the loop even if corrections kept pushing the position back up.
  for (int i = 0; i < 200 && f.position.pixels() > 0; ++i) {
    f.position.setPixels(f.position.pixels() - 500);
    f.layout();
  }
  // The wrong estimates above must be used up exactly by the time the top is reached, with no gap
  // before row 0 and no row cut off.
  EXPECT_EQ(f.position.pixels(), 0);
  ASSERT_TRUE(rowY(f.viewport, f.list, 0));
  EXPECT_EQ(*rowY(f.viewport, f.list, 0), 0);
  EXPECT_EQ(*rowY(f.viewport, f.list, 1), 70);
}

TEST(SuperSliverList, AJumpToTheEndWithTallerLastRowsStaysAtTheEnd) {
  std::vector<double> extents(1000, 50);
  // The last 20 rows are 70 px taller than estimated, so the end found by the first layout lies up
  // to 1400 px short of the real one.
  for (std::size_t i = 980; i < 1000; ++i) extents[i] = 120;
  ListFixture f(extents);
  f.layout();
  f.position.setPixels(f.position.maxScrollExtent());
  f.layout();
  EXPECT_NEAR(f.position.pixels(), f.position.maxScrollExtent(), 1e-9);
  ASSERT_TRUE(rowY(f.viewport, f.list, 999));
  // The bottom of the last row, its top plus 120, must sit on the lower edge of the 600 px view.
  EXPECT_NEAR(*rowY(f.viewport, f.list, 999) + 120, kHeight, 1e-9);
}

TEST(SuperSliverList, AWidthChangeKeepsTheFirstWhollyVisibleRow) {
  ListFixture f(std::vector<double>(500, 0));
  // Rows wrap: a narrower list makes them taller.
  f.source.extentAt = [](std::size_t i, double width) { return (40.0 + static_cast<double>(i % 7) * 10) * 400 / width; };
  f.layout();
  f.position.setPixels(3000);
  f.layout();
  f.position.setPixels(f.position.pixels() + 37);  // a row straddles the top
  f.layout();
  // Looks for the first kept row that starts at or below the top edge. The row cut by that edge is
  // passed over, since its visible part changes with its height.
  std::size_t anchor = 0;
  for (const SliverChild& c : f.list.children())
    if (*c.layoutOffset >= f.list.constraints().scrollOffset) {
      anchor = c.index;
      break;
    }
  const double before = *rowY(f.viewport, f.list, anchor);
  f.layout(250);
  ASSERT_TRUE(rowY(f.viewport, f.list, anchor));
  EXPECT_NEAR(*rowY(f.viewport, f.list, anchor), before, 1e-9);
  // Going from 400 to 250 wide makes rows 400 / 250 = 1.6 times as tall, so a 40 px row becomes
  // 64.
  EXPECT_NEAR(*rowExtent(f.list, anchor), (40.0 + static_cast<double>(anchor % 7) * 10) * 1.6, 1e-9);
}

TEST(SuperSliverList, AJumpIsCorrectedOnceUnlessTheUserMovedAwayFromItsTarget) {
  struct Case {
    double drag;
    bool corrected;
  } cases[] = {{0, true}, {0.5, true}, {5, false}, {-30, false}};
  for (const Case& c : cases) {
    std::vector<double> extents(10000, 50);
    extents[5000] = 300;
    ListFixture f(extents);
    f.layout();
    const double target = f.list.getOffsetToReveal(5000);
    // With the row estimated at 50, its centre is at 250025, and half the view comes off: 250025 -
    // 300 = 249725.
    EXPECT_DOUBLE_EQ(target, 5000 * 50 + 25 - kHeight / 2) << c.drag;
    f.position.setPixels(target + c.drag);
    f.layout();
    EXPECT_FALSE(f.list.estimation()) << c.drag;
    ASSERT_TRUE(rowY(f.viewport, f.list, 5000)) << c.drag;
    const double centre = *rowY(f.viewport, f.list, 5000) + 150;
    if (c.corrected) {
      // The correction is the target's real centre against its estimate; a
      // drag within 1 px stays in.
      EXPECT_NEAR(f.position.pixels(), target + c.drag + 125, 1e-9) << c.drag;
      EXPECT_NEAR(centre, kHeight / 2 - c.drag, 1e-9) << c.drag;
    } else {
      // A drag of 5 or -30 shows that the user has taken over, so the position stays exactly where
      // it was put.
      EXPECT_NEAR(f.position.pixels(), target + c.drag, 1e-9) << c.drag;
    }
  }
}

TEST(SuperSliverList, ACorrectedJumpNeverLeavesTheScrollRange) {
  // Row 2 is huge: centring it would need a negative offset.
  std::vector<double> extents(200, 50);
  extents[2] = 900;
  ListFixture f(extents);
  f.layout();
  f.position.setPixels(4000);
  f.layout();
  // An offset below 0 would be replaced by 0 before the jump, so what the checks look at is where
  // the layout leaves the position.
  f.position.setPixels(f.list.getOffsetToReveal(2) < 0 ? 0 : f.list.getOffsetToReveal(2));
  f.layout();
  EXPECT_GE(f.position.pixels(), 0);
  EXPECT_LE(f.position.pixels(), f.position.maxScrollExtent());
}

TEST(SuperSliverList, ATargetInTheSecondListIsMeasuredNotEstimated) {
  NextClampingScrollPhysics physics;
  ScrollPosition position(&physics);
  ListViewport viewport(position);
  FakeSource a, b;
  a.extents.assign(100, 70);
  b.extents.assign(100, 70);
  // Both lists measure 70 against an estimate of 50. Going by estimates alone, the first list
  // would put the second up to 100 * 20 = 2000 px too high.
  SuperSliverList first(a, uniformEstimate(50)), second(b, uniformEstimate(50));
  BoxSliver header(40);
  viewport.setSlivers({&header, &first, &second});
  frame(viewport, kHeight, kWidth);
  for (std::size_t target : {3u, 60u}) {
    position.setPixels(position.pixels() + 1);  // not already there
    position.setPixels(second.getOffsetToReveal(target));
    frame(viewport, kHeight, kWidth);
    ASSERT_TRUE(rowY(viewport, second, target)) << target;
    // The row is 70 tall, so its top plus 35 is its centre, which must be the middle of the view.
    EXPECT_NEAR(*rowY(viewport, second, target) + 35, kHeight / 2, 1e-9) << target;
  }
}

TEST(SuperSliverList, InsertedRowsAreBuiltInPlaceAndMissingOnesCollected) {
  ListFixture f(std::vector<double>(100, 40));
  f.layout();
  // Two items inserted before row 3: kept rows 3.. move to 5..
  f.source.extents.insert(f.source.extents.begin() + 3, {90, 90});
  f.list.remapChildren([](std::size_t i) { return std::optional<std::size_t>(i < 3 ? i : i + 2); });
  f.layout();
  // Row 3 is now the first inserted one, below three rows of 40. Row 5 is the old row 3, pushed
  // down by two rows of 90 to 120 + 180 = 300.
  EXPECT_EQ(*rowY(f.viewport, f.list, 3), 120);
  EXPECT_EQ(*rowY(f.viewport, f.list, 5), 300);
  for (std::size_t i = 0; i + 1 < f.list.children().size(); ++i)
    EXPECT_EQ(f.list.children()[i + 1].index, f.list.children()[i].index + 1);

  // The list shrinks under its kept rows.
  f.source.extents.resize(6);
  f.layout();
  EXPECT_EQ(f.list.children().back().index, 5u);
  // Six rows are left, three of 40, two of 90 and one of 40, or 340 px, which does not fill the
  // 600 px view.
  EXPECT_DOUBLE_EQ(f.list.geometry().scrollExtent, 3 * 40 + 2 * 90 + 40);
  EXPECT_TRUE(f.list.underflow());
}

TEST(SuperSliverList, OscillatingCorrectionsEndWithinAFrame) {
  ListFixture f(std::vector<double>(10000, 0));
  // Counts the measurements, so that odd ones answer 30 and even ones 90, whichever row is asked
  // about.
  int flip = 0;
  // Every measure answers differently: corrections never settle by themselves.
  f.source.extentAt = [&](std::size_t, double) { return (++flip % 2) ? 30.0 : 90.0; };
  f.position.setPixels(0);
  f.layout();
  f.position.setPixels(200000);
  const int attempts = f.viewport.layout(kHeight, kWidth);
  // The first attempt is not a correction, hence the one added to the limit.
  EXPECT_LE(attempts, ListViewport::kMaxCorrectionsPerLayout + 1);
  EXPECT_TRUE(std::isfinite(f.position.pixels()));
}

}  // namespace
}  // namespace quorvex::ui

namespace quorvex::ui {
namespace {

TEST(SuperSliverList, ResizesWithinOnePassStillFillTheVisibleWindow) {
  ListFixture f(std::vector<double>(10000, 70));
  f.viewport.layout(480, 640);
  f.position.setPixels(7714);
  // The view shrinks and grows again with no endLayoutPass in between, so the last layout starts
  // from the few rows that a 30 px window needed.
  f.viewport.layout(30, 100);
  f.viewport.layout(640, 500);
  const SliverChild& last = f.list.children().back();
  // The last kept row must reach the bottom of the 640 px view, and the first must start at or
  // above its top.
  EXPECT_GE(*rowY(f.viewport, f.list, last.index) + last.extent, 640) << f.list.children().size();
  EXPECT_LE(*rowY(f.viewport, f.list, f.list.children().front().index), 0);
}

}  // namespace
}  // namespace quorvex::ui

namespace quorvex::ui {
namespace {

TEST(SliverPadding, PaddingAroundABoxAtScrollOffsets) {
  // 20 before and 30 after a 100 px box; the child's constraints and place follow.
  struct Case {
    double s, R, paint, childS, childPaintOffset;
  } cases[] = {{0, 600, 150, 0, 20}, {50, 600, 100, 30, 0}, {130, 600, 20, 110, 0}, {0, 10, 10, 0, 10}, {10, 600, 140, 0, 10}};
  // At a scroll offset of 50, the 20 px before the box are gone and the box itself is scrolled by
  // 30, with 150 - 50 = 100 left to paint. With room for only 10 px, the box is placed at 10 and
  // not at 20.
  for (const Case& c : cases) {
    NextClampingScrollPhysics physics;
    ScrollPosition position(&physics);
    ListViewport viewport(position);
    BoxSliver box(100);
    SliverPadding padding(EdgeInsets{5, 20, 7, 30}, &box);
    SliverConstraints sc;
    sc.scrollOffset = c.s;
    sc.remainingPaintExtent = c.R;
    sc.remainingCacheExtent = c.R;
    sc.viewportMainAxisExtent = 600;
    sc.crossAxisExtent = 400;
    const SliverGeometry g = padding.layout(sc, viewport);
    EXPECT_DOUBLE_EQ(g.scrollExtent, 150) << c.s;
    EXPECT_DOUBLE_EQ(g.paintExtent, c.paint) << c.s << " " << c.R;
    EXPECT_DOUBLE_EQ(box.constraints().scrollOffset, c.childS) << c.s;
    // The sides take 5 + 7 = 12 from the width, and the box starts 5 in from the left.
    EXPECT_DOUBLE_EQ(box.constraints().crossAxisExtent, 400 - 12) << c.s;
    EXPECT_DOUBLE_EQ(box.constraints().precedingScrollExtent, 20) << c.s;
    EXPECT_DOUBLE_EQ(box.paintOffset(), c.childPaintOffset) << c.s;
    EXPECT_DOUBLE_EQ(box.crossAxisOffset(), 5) << c.s;
  }
}

TEST(SliverGroup, ChildrenFollowEachOtherAndListsInsideAreFound) {
  NextClampingScrollPhysics physics;
  ScrollPosition position(&physics);
  ListViewport viewport(position);
  testing::FakeSource source;
  source.extents.assign(50, 40);
  SuperSliverList list(source, uniformEstimate(40));
  BoxSliver header(60), lead(100);
  SliverPadding padded(EdgeInsets{0, 10, 0, 0}, &list);
  SliverGroup group({&header, &padded});
  viewport.setSlivers({&lead, &group});
  frame(viewport, 600, 400);
  ASSERT_EQ(viewport.getSuperSliverLists(), std::vector<SuperSliverList*>{&list});
  EXPECT_DOUBLE_EQ(group.geometry().scrollExtent, 60 + 10 + 50 * 40);
  EXPECT_DOUBLE_EQ(padded.paintOffset(), 100 + 60);
  EXPECT_DOUBLE_EQ(*rowY(viewport, list, 0), 100 + 60 + 10);
  EXPECT_DOUBLE_EQ(viewport.precedingScrollExtentOf(&list), 100 + 60 + 10);
  position.setPixels(150);
  frame(viewport, 600, 400);
  EXPECT_DOUBLE_EQ(*rowY(viewport, list, 0), 100 + 60 + 10 - 150);
  // Offsets on screen move with the scrolling, but the extent before the list is a property of the
  // content, so it is 170 at both positions.
  EXPECT_DOUBLE_EQ(viewport.precedingScrollExtentOf(&list), 100 + 60 + 10) << "the same wherever it is scrolled";
  // The slivers were declared after the viewport and go first: each leaves
  // what holds it, so the viewport's end walks nothing freed.
}

// Slivers are held by pointer: one that goes before its holders (a list
// inside a padding inside a group, a top-level box, a group whose children
// outlive it) leaves them, and the viewport lays out what is left.
TEST(SliverGroup, SliversThatGoFirstLeaveWhatHoldsThem) {
  NextClampingScrollPhysics physics;
  ScrollPosition position(&physics);
  ListViewport viewport(position);
  testing::FakeSource source;
  source.extents.assign(50, 40);
  auto list = std::make_unique<SuperSliverList>(source, uniformEstimate(40));
  auto lead = std::make_unique<BoxSliver>(100);
  BoxSliver header(60);
  SliverPadding padded(EdgeInsets{0, 10, 0, 0}, list.get());
  auto group = std::make_unique<SliverGroup>(std::vector<Sliver*>{&header, &padded});
  viewport.setSlivers({lead.get(), group.get()});
  frame(viewport, 600, 400);
  ASSERT_EQ(viewport.getSuperSliverLists().size(), 1u);

  // The padding stays in the group after its list has gone, and still counts for its own 10 px
  // below the 60 px header.
  list.reset();
  EXPECT_EQ(padded.child(), nullptr);
  EXPECT_TRUE(viewport.getSuperSliverLists().empty());
  frame(viewport, 600, 400);
  EXPECT_DOUBLE_EQ(group->geometry().scrollExtent, 60 + 10);

  lead.reset();
  ASSERT_EQ(viewport.slivers().size(), 1u);
  frame(viewport, 600, 400);
  EXPECT_DOUBLE_EQ(viewport.contentExtent(), 60 + 10);

  group.reset();  // its children stay, and no longer name it
  // A header that still named the destroyed group would reach into freed memory when it goes
  // itself at the end of the test.
  EXPECT_EQ(header.parent(), nullptr);
  EXPECT_TRUE(viewport.slivers().empty());
  frame(viewport, 600, 400);
  EXPECT_DOUBLE_EQ(viewport.contentExtent(), 0);

  // A sliver that a padding holds, then put at the viewport's top level
  // itself, still tells the padding when it goes.
  auto box = std::make_unique<BoxSliver>(30);
  auto holder = std::make_unique<SliverPadding>(EdgeInsets{}, box.get());
  // The box now has two holders, the padding and the viewport, and both must forget it when it is
  // destroyed.
  viewport.setSlivers({box.get()});
  box.reset();
  EXPECT_EQ(holder->child(), nullptr);
  EXPECT_TRUE(viewport.slivers().empty());
  holder.reset();
}

}  // namespace
}  // namespace quorvex::ui
