/*
 * Checks scroll physics, scroll position, platform scroll behaviour and scrollbar geometry as
 * plain arithmetic, with no list laid out. Physics tests pass metrics as {pixels, min, max,
 * viewport} and get back either a simulation to sample over time or null, which means the position
 * stays where it is. Position tests hand a physics object to a `ScrollPosition` by raw pointer, so
 * the physics is declared first and outlives it. There, `applyContentDimensions` returns false
 * when it had to move the position, and true once pixels and range agree. Scrollbar tests call
 * free functions and `ThumbScrub`, which carries state from one update to the next.
 */
#include "app/ui_toolkit/lists/scroll_behavior.h"
#include "app/ui_toolkit/lists/scroll_physics.h"
#include "app/ui_toolkit/lists/scroll_position.h"
#include "app/ui_toolkit/lists/scrollbar_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace quorvex::ui {
namespace {

TEST(FollowEndScrollPhysics, AFollowedListStaysAtItsEndWhileRowsAreAppended) {
  bool following = true;
  NextClampingScrollPhysics clamping;
  // The callback captures `following` by reference, so flipping the variable later switches the
  // behaviour without rebuilding the physics or the position.
  FollowEndScrollPhysics physics([&] { return following; }, &clamping);
  ScrollPosition position(&physics);
  ASSERT_TRUE(position.applyContentDimensions(0, 1000));
  position.setPixels(1000 - 1e-11);  // counts as at the end
  EXPECT_TRUE(FollowEndScrollPhysics::isAtEnd({position.pixels(), 0, 1000, 600}));
  // The tolerance for being at the end lies between 1e-11 and 1e-9. Doubles near 1000 are about
  // 1e-13 apart, so both offsets survive the subtraction.
  EXPECT_FALSE(FollowEndScrollPhysics::isAtEnd({1000 - 1e-9, 0, 1000, 600}));
  for (double max : {1050.0, 1200.0, 5000.0}) {
    EXPECT_FALSE(position.applyContentDimensions(0, max));  // moved: lay out again
    EXPECT_EQ(position.pixels(), max);
    // Repeating the same range must settle: nothing is left to correct, so a caller that lays out
    // again after false can stop.
    EXPECT_TRUE(position.applyContentDimensions(0, max));
  }
  following = false;
  // With following off, 5000 is still inside 0 to 6000, so the growth is accepted and the position
  // keeps its place.
  EXPECT_TRUE(position.applyContentDimensions(0, 6000));
  EXPECT_EQ(position.pixels(), 5000);
  // Not at the end: following alone does not move it.
  following = true;
  position.setPixels(100);
  EXPECT_TRUE(position.applyContentDimensions(0, 7000));
  EXPECT_EQ(position.pixels(), 100);
}

TEST(FollowEndScrollPhysics, AppliedToAnAncestorKeepsItsCallbackOverTheAncestorsRules) {
  bool following = true;
  const FollowEndScrollPhysics follow([&] { return following; });
  // `applyTo` returns a new object and leaves `follow` without a parent, which is why `follow`
  // still has no fling of its own further down.
  const auto composed = follow.applyTo(std::make_shared<const NextClampingScrollPhysics>());
  ASSERT_TRUE(dynamic_cast<const FollowEndScrollPhysics*>(composed.get()));
  ASSERT_TRUE(dynamic_cast<const NextClampingScrollPhysics*>(composed->parent()));
  EXPECT_TRUE(composed->createBallisticSimulation({500, 0, 1000, 600}, 2000)) << "flings by the ancestor's rules";
  EXPECT_FALSE(follow.createBallisticSimulation({500, 0, 1000, 600}, 2000)) << "alone it has none";
  // The old metrics sit at their end, 1000 of 1000, so the new maximum of 1400 becomes the
  // position.
  EXPECT_EQ(composed->adjustPositionForNewDimensions({1000, 0, 1000, 600}, {1000, 0, 1400, 600}, false, 0), 1400);
  following = false;
  EXPECT_EQ(composed->adjustPositionForNewDimensions({1000, 0, 1000, 600}, {1000, 0, 1400, 600}, false, 0), 1000);
  // A chain keeps its order and ends in the ancestor.
  const auto chain = FollowEndScrollPhysics([] { return true; }, composed).applyTo(std::make_shared<const ScrollPhysics>());
  // The ancestor goes below the deepest parent, not directly under the outermost object: follow,
  // follow, clamping, then the plain physics.
  ASSERT_TRUE(dynamic_cast<const FollowEndScrollPhysics*>(chain->parent()));
  ASSERT_TRUE(dynamic_cast<const NextClampingScrollPhysics*>(chain->parent()->parent()));
  EXPECT_TRUE(chain->parent()->parent()->parent());
}

TEST(NextClampingScrollPhysics, OutOfRangeGoesToTheEdgeWithAVelocityThatNeverPointsOut) {
  NextClampingScrollPhysics physics;
  struct Case {
    double pixels, velocity, edge, maxInitialOutward;
  } cases[] = {{1200, 800, 1000, 0}, {1200, -800, 1000, 0}, {-50, -800, 0, 0}, {-50, 300, 0, 0}};
  for (const Case& c : cases) {
    auto sim = physics.createBallisticSimulation({c.pixels, 0, 1000, 600}, c.velocity);
    ASSERT_TRUE(sim) << c.pixels << " " << c.velocity;
    // The run starts on the edge itself: from 1200 it is at 1000 at time zero, with no travel back
    // through the overshoot.
    EXPECT_DOUBLE_EQ(sim->x(0), c.edge);
    // The sign is flipped at the lower edge so that positive means out of range at both ends.
    // Keeping the -800 from -50 would give 800 here and fail.
    const double outward = c.edge == 1000 ? sim->dx(0) : -sim->dx(0);
    EXPECT_LE(outward, c.maxInitialOutward) << c.pixels << " " << c.velocity;
  }
  // No run starts when the speed is negligible, or when the position is already on an edge and the
  // velocity points out of the range.
  EXPECT_FALSE(physics.createBallisticSimulation({500, 0, 1000, 600}, 0.1));
  EXPECT_FALSE(physics.createBallisticSimulation({1000, 0, 1000, 600}, 500));
  EXPECT_FALSE(physics.createBallisticSimulation({0, 0, 1000, 600}, -500));

  auto fling = physics.createBallisticSimulation({500, 0, 1000, 600}, 2000);
  ASSERT_TRUE(fling);
  const auto* clamping = dynamic_cast<const ClampingScrollSimulation*>(fling.get());
  ASSERT_TRUE(clamping);
  double last = 500;
  for (double t = 0.05; t <= clamping->duration(); t += 0.05) {
    EXPECT_GE(fling->x(t), last);  // decelerates, never turns back
    last = fling->x(t);
  }
  EXPECT_NEAR(fling->x(0), 500, 1e-9);
  EXPECT_NEAR(fling->dx(0), 2000, 1e-9);
  EXPECT_NEAR(fling->dx(clamping->duration()), 0, 1e-9);
  EXPECT_TRUE(fling->isDone(clamping->duration()));
  EXPECT_NEAR(fling->x(clamping->duration()), 500 + clamping->distance(), 1e-6);
}

TEST(ScrollPosition, ClampsAtTheEdgesAndWhenContentShrinks) {
  NextClampingScrollPhysics physics;
  ScrollPosition position(&physics, 900.0);  // restored beyond what the content allows
  EXPECT_FALSE(position.applyContentDimensions(0, 600));
  EXPECT_EQ(position.pixels(), 600);
  EXPECT_TRUE(position.applyContentDimensions(0, 600));
  position.setPixels(700);  // a drag past the end stops there
  EXPECT_EQ(position.pixels(), 600);
  position.setPixels(-40);
  EXPECT_EQ(position.pixels(), 0);
  // NaN compares false with both bounds, so a clamp made of plain comparisons would let it
  // through; the position must remain a real number.
  position.setPixels(std::nan(""));
  EXPECT_EQ(position.pixels(), 0);
  position.setPixels(500);
  EXPECT_FALSE(position.applyContentDimensions(0, 200));  // content shrank: at the edge at once
  EXPECT_EQ(position.pixels(), 200);

  // An unusable starting offset becomes the maximum, not zero.
  EXPECT_EQ(initialPixelsInRange(std::nan(""), 0, 600), 600);
  EXPECT_EQ(initialPixelsInRange(-5, 0, 600), 0);
  EXPECT_EQ(initialPixelsInRange(300, 0, 600), 300);
}

TEST(ScrollBehavior, MouseDragsEverywhereAndTheBarFollowsThePlatform) {
  BaseScrollBehavior base;
  ShowBarScrollBehavior show;
  HiddenBarScrollBehavior hidden;
  EXPECT_TRUE(base.dragDevices().count(PointerDeviceKind::mouse));
  EXPECT_EQ(base.dragDevices().size(), 6u);
  EXPECT_TRUE(base.addsScrollbar(ScrollAxis::vertical, TargetPlatform::windows));
  EXPECT_FALSE(base.addsScrollbar(ScrollAxis::vertical, TargetPlatform::android));
  EXPECT_TRUE(show.addsScrollbar(ScrollAxis::vertical, TargetPlatform::android));
  EXPECT_FALSE(show.addsScrollbar(ScrollAxis::horizontal, TargetPlatform::windows));
  EXPECT_FALSE(hidden.addsScrollbar(ScrollAxis::vertical, TargetPlatform::windows));
  EXPECT_EQ(base.overscrollIndicator(TargetPlatform::windows), OverscrollIndicator::none);
  EXPECT_EQ(base.overscrollIndicator(TargetPlatform::android), OverscrollIndicator::stretch);
  EXPECT_EQ(base.overscrollIndicator(TargetPlatform::fuchsia), OverscrollIndicator::glow);
  EXPECT_TRUE(base.shouldNotify(BaseScrollBehavior({0, 8, 0, 8})));
  // Two separate default-built behaviours count as equal, so notifying depends on their settings
  // and not on object identity.
  EXPECT_FALSE(base.shouldNotify(BaseScrollBehavior()));
}

TEST(Scrollbar, ScrubRatesSlowWithSidewaysDistanceOnlyOnTouch) {
  struct Case {
    double sideways, touchRate;
  } cases[] = {{0, 1}, {47.9, 1}, {60, 0.5}, {-60, 0.5}, {100, 0.25}, {170, 0.125}, {5000, 0.125}};
  for (const Case& c : cases) {
    // Exact comparison works because every rate is a power of two. The sign of the distance is
    // ignored, and the rate stops falling at 0.125.
    EXPECT_EQ(scrubRateFor(c.sideways, true), c.touchRate) << c.sideways;
    EXPECT_EQ(scrubRateFor(c.sideways, false), 1) << c.sideways;
  }
  EXPECT_EQ(scrubRateText(0.25), "0.25\u00d7");
  EXPECT_EQ(scrubRateText(1), "");
}

TEST(Scrollbar, AFineScrubMovesSlowerAndNeverFlings) {
  ThumbScrub touch(true);
  touch.begin(300, 100);
  EXPECT_EQ(touch.update(300, 140), 140);  // on the bar: full speed
  // The rate applies to the movement since the last update, not to the whole drag: 140 + (180 -
  // 140) * 0.5 = 160. Scaling from the start would give 140 and make the thumb jump when the rate
  // changes.
  EXPECT_EQ(touch.update(240, 180), 160);  // 60 px away: half speed
  EXPECT_EQ(touch.rate(), 0.5);
  EXPECT_EQ(touch.end(1500), 0);
  touch.begin(300, 100);
  // Ten pixels sideways is still within the full-speed band, and the half rate of the previous
  // scrub has not carried over.
  touch.update(310, 200);
  EXPECT_EQ(touch.end(1500), 1500);  // a full-speed scrub flings
  ThumbScrub desktop(false);
  desktop.begin(300, 100);
  EXPECT_EQ(desktop.update(100, 150), 150);
  EXPECT_EQ(desktop.end(900), 900);
}

TEST(Scrollbar, ThumbGeometryColourAndPillPlacement) {
  // Viewport 600 over content 6000: thumb 60 on a 600 track.
  EXPECT_DOUBLE_EQ(thumbLength(600, 5400, 0, 600), 60);
  // The proportional length would be 600 * 600 / 600600, about 0.6 px, so the minimum applies.
  EXPECT_DOUBLE_EQ(thumbLength(600, 600000, 0, 600), 48);  // never below 48
  // The track limit wins over the 48 px minimum, otherwise the thumb would be longer than its
  // track.
  EXPECT_DOUBLE_EQ(thumbLength(600, 0, 0, 30), 30);         // at most the track
  EXPECT_DOUBLE_EQ(thumbCenter(0, 0, 5400, 600, {}, 600), 30);
  EXPECT_DOUBLE_EQ(thumbCenter(5400, 0, 5400, 600, {}, 600), 570);
  // A 60 px thumb leaves its centre 540 px of travel, from 30 to 570, so half the range lands at
  // 30 + 270.
  EXPECT_DOUBLE_EQ(thumbCenter(2700, 0, 5400, 600, {}, 600), 300);
  EXPECT_DOUBLE_EQ(thumbCenter(0, 0, 5400, 600, {}, 600, true), 570);
  EXPECT_DOUBLE_EQ(thumbCenter(0, 0, 0, 600, {}, 600), 300);  // no range: one full-length thumb
  // The inverse mapping takes the thumb's top, not its centre: 270 of 540 px of travel is half of
  // 5400.
  EXPECT_DOUBLE_EQ(pixelsForThumbTop(270, 0, 5400, 600, {}, 600), 2700);
  EXPECT_DOUBLE_EQ(pixelsForThumbTop(-100, 0, 5400, 600, {}, 600), 0);

  EXPECT_DOUBLE_EQ(scrollbarThickness(0), 6);
  EXPECT_DOUBLE_EQ(scrollbarThickness(1), 10);
  EXPECT_DOUBLE_EQ(scrollbarThumbAlpha(0, false, 1), 0.25);
  EXPECT_DOUBLE_EQ(scrollbarThumbAlpha(1, false, 1), 0.5);
  EXPECT_DOUBLE_EQ(scrollbarThumbAlpha(0, true, 1), 0.35);
  EXPECT_DOUBLE_EQ(scrollbarThumbAlpha(1, true, 0.5), 0.325);

  // A 30 px pill in a 600 px list with a 40 px bottom inset: between 15 and 537.
  EXPECT_DOUBLE_EQ(hintPillCenter(3, 30, 600, 40), 15);
  EXPECT_DOUBLE_EQ(hintPillCenter(590, 30, 600, 40), 537);
  EXPECT_DOUBLE_EQ(hintPillCenter(300, 30, 600, 40), 300);
  // The bottom limit falls above the top one in a list this short, and the top limit of half the
  // pill wins.
  EXPECT_DOUBLE_EQ(hintPillCenter(300, 30, 20, 40), 15);
}

TEST(PageScrollPhysics, AReleaseSettlesOnAWholePageNeverPastTheEnds) {
  // Five pages of 300 px over the clamping physics.
  const auto physics = PageScrollPhysics().applyTo(std::make_shared<const NextClampingScrollPhysics>());
  // A fling picks the next page in its direction even when another is nearer: 310 at 900 goes to
  // 600, not 300. At 1200 a forward fling has no further page, so there is no run.
  struct Case {
    double pixels, velocity;
    std::optional<double> settles;  // none: no run, the pager stays
  } cases[] = {
      {440, 0, 300},     {450, 0, 600},  {460, 0, 600},     // the nearest page
      {310, 900, 600},   {590, -900, 300},                  // a fling goes on in its direction
      {600, 0, {}},      {600, 900, 900}, {600, -900, 300},  // from a page at rest
      {1100, 6000, 1200}, {1200, 6000, {}}, {1200, -900, 900},  // the last page
      {100, -6000, 0},    {0, -6000, {}},                       // the first
  };
  for (const Case& c : cases) {
    const auto sim = physics->createBallisticSimulation({c.pixels, 0, 1200, 300}, c.velocity);
    ASSERT_EQ(sim != nullptr, c.settles.has_value()) << c.pixels << " at " << c.velocity;
    // Rows without a target end here, before the empty optional would be read.
    if (!sim) continue;
    EXPECT_DOUBLE_EQ(sim->x(0), c.pixels);
    ASSERT_TRUE(sim->isDone(10));
    // The comparison is exact because a leftover fraction would leave the pager slightly off its
    // page after the run.
    EXPECT_EQ(sim->x(10), *c.settles) << c.pixels << " at " << c.velocity << ": exactly on the page";
  }
  // Drags stop at the ends: no overscroll to bounce back from.
  ScrollPosition position(physics.get());
  ASSERT_TRUE(position.applyContentDimensions(0, 1200));
  position.setPixels(1250);
  EXPECT_EQ(position.pixels(), 1200);
  position.setPixels(-30);
  EXPECT_EQ(position.pixels(), 0);
}

}  // namespace
}  // namespace quorvex::ui
