/*
 * Checks how one finger or wheel movement is shared between a sheet and the content scrolled
 * inside it. The fixture ties a SheetScrollPosition to a SheetModel, and the tests feed it through
 * SheetContentDrag::update or pointerScroll. update returns the part of a movement left for the
 * content, while pointerScroll returns whether the sheet took the notch. Later tests cover the
 * activity reported during a settle and the offset kept when the viewport changes height.
 */
#include "app/ui_toolkit/sheets/sheet_scroll.h"

#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/lists/scroll_physics.h"
#include "app/ui_toolkit/sheets/sheet_model.h"
#include "tests/support/shown_sheet.h"

#include <gtest/gtest.h>

#include <limits>

namespace quorvex::ui::testing {
namespace {

using testing_support::ShownSheet;

// Members are built in the order declared, and the constructor hands &route to the model and
// &model to the position, so that order must stay.
class SheetScrollTest : public ::testing::Test {
 protected:
  SheetScrollTest() : model(&route, {0.5, 0.8}, false), position(&model, nullptr, 0) {
    model.beginLayout(1000, 0, 0);  // stops 500 and 800, drag scale 1
    position.applyViewportDimension(500);
    position.applyContentDimensions(0, 2000);
  }
  ScopedVirtualClock clock;
  ShownSheet route;
  SheetModel model;
  SheetScrollPosition position;
};

TEST_F(SheetScrollTest, UpwardDragGrowsTheSheetThenScrolls) {
  SheetContentDrag drag(position);
  EXPECT_EQ(drag.update(-200), 0);  // finger up 200: the sheet grows
  EXPECT_TRUE(drag.drivingSheet());
  EXPECT_DOUBLE_EQ(model.height(), 700);
  // 100 more opens it; the other 50 scroll the content.
  EXPECT_DOUBLE_EQ(drag.update(-150), -50);
  EXPECT_FALSE(drag.drivingSheet());
  EXPECT_TRUE(model.isOpen());
  // Through content the sheet does not stretch past its top.
  EXPECT_DOUBLE_EQ(drag.update(-30), -30);
  EXPECT_DOUBLE_EQ(model.height(), 800);
}

TEST_F(SheetScrollTest, DownwardDragPullsTheSheetOnlyFromTheTop) {
  {
    SheetContentDrag drag(position);
    EXPECT_EQ(drag.update(120), 0);
    EXPECT_TRUE(drag.drivingSheet());
    // Pulling down 120 from the lowest stop of 500 lowers the presentation: 1 - 0.24 = 0.76.
    EXPECT_NEAR(route.value, 1 - 120.0 / 500, 1e-12);
    drag.end(0);
  }
  route.value = 1;
  position.setPixels(300);
  // A drag that began on scrolled content stays with the content, so even the 50 after the top is
  // reached comes back whole.
  SheetContentDrag scrolled(position);
  EXPECT_DOUBLE_EQ(scrolled.update(200), 200);
  position.setPixels(0);  // reached the top during the drag
  EXPECT_DOUBLE_EQ(scrolled.update(50), 50);
  EXPECT_DOUBLE_EQ(route.value, 1.0);
}

TEST_F(SheetScrollTest, ScrubbingNeverMovesTheSheet) {
  position.setScrubbing(true);
  SheetContentDrag drag(position);
  EXPECT_DOUBLE_EQ(drag.update(-100), -100);
  EXPECT_DOUBLE_EQ(drag.update(100), 100);
  EXPECT_DOUBLE_EQ(model.height(), 500);
  // False leaves the wheel to the content; without scrubbing, this notch at offset 0 would raise
  // the sheet.
  EXPECT_FALSE(position.pointerScroll(100));
  EXPECT_EQ(model.phase(), SheetModel::Phase::resting);
}

TEST_F(SheetScrollTest, WheelOverUnscrolledContentMovesTheSheetAStop) {
  // True means the notch is used up, even when the sheet has nowhere to go.
  EXPECT_TRUE(position.pointerScroll(-40));  // up at the first stop: nothing to do
  EXPECT_EQ(model.phase(), SheetModel::Phase::resting);
  EXPECT_TRUE(position.pointerScroll(40));
  EXPECT_EQ(model.phaseStop(), 1);
  // Run the spring out, so that the next notch meets an open sheet instead of a settling one.
  clock->pumpUntilIdle();
  EXPECT_FALSE(position.pointerScroll(40));  // open: the content scrolls
  EXPECT_TRUE(position.pointerScroll(-40));  // at its top, up lowers the sheet
  EXPECT_EQ(model.phaseStop(), 0);
  EXPECT_TRUE(position.pointerScroll(40));  // settling down: ignored
  EXPECT_EQ(model.phaseStop(), 0);
}

TEST_F(SheetScrollTest, ContentRestingWhileTheSheetSettlesIsToldApartFromIdle) {
  EXPECT_EQ(position.activity(), ScrollActivityKind::idle);
  ASSERT_TRUE(position.pointerScroll(40));  // the sheet springs to its next stop
  ASSERT_TRUE(model.settling().value());
  EXPECT_EQ(position.activity(), ScrollActivityKind::settling);
  // Settling still counts as rest: isIdle and isScrolling answer as they do for idle.
  EXPECT_TRUE(position.isIdle());
  EXPECT_FALSE(position.isScrolling());
  // Other activities stay what they are; an idle begun mid-settle settles.
  position.setActivity(ScrollActivityKind::ballistic);
  EXPECT_EQ(position.activity(), ScrollActivityKind::ballistic);
  position.setActivity(ScrollActivityKind::idle);
  EXPECT_EQ(position.activity(), ScrollActivityKind::settling);
  clock->pumpUntilIdle();
  EXPECT_FALSE(model.settling().value());
  EXPECT_EQ(position.activity(), ScrollActivityKind::idle);
}

TEST_F(SheetScrollTest, AReversedListMovesWithItsGrowingViewportANormalOneIsLeftToThePhysics) {
  NextClampingScrollPhysics physics;
  for (const bool reversed : {true, false}) {
    SheetScrollPosition p(&model, &physics, 300);
    p.setAxisReversed(reversed);
    p.applyViewportDimension(400);
    p.applyContentDimensions(0, 1600);
    ASSERT_DOUBLE_EQ(p.pixels(), 300);
    // The sheet grew: the list's viewport is 100 taller.
    p.applyViewportDimension(500);
    // 400 + 1600 and 500 + 1500 are both 2000, so the content length is unchanged and just the
    // viewport grew. Reversed, the offset gives up the 100 gained: 300 - 100 = 200.
    p.applyContentDimensions(0, 1500);
    EXPECT_DOUBLE_EQ(p.pixels(), reversed ? 200 : 300) << reversed;
  }
}

TEST_F(SheetScrollTest, LargestDoubleOffsetLandsAtTheEnd) {
  SheetScrollPosition end(&model, nullptr, std::numeric_limits<double>::max());
  // Before the first layout there is no range to compare with, so the huge offset does not count
  // as scrolled yet.
  EXPECT_FALSE(end.contentScrolled());
  end.applyViewportDimension(500);
  end.applyContentDimensions(0, 1500);
  EXPECT_DOUBLE_EQ(end.pixels(), 1500);
  EXPECT_TRUE(end.contentScrolled());
  // Reversed content: the end is its start.
  SheetScrollPosition reversed(&model, nullptr, std::numeric_limits<double>::max(), true);
  reversed.applyContentDimensions(0, 1500);
  EXPECT_FALSE(reversed.contentScrolled());
}

TEST(SheetContentCorrectionTest, ReversedFollowsTheViewport) {
  EXPECT_DOUBLE_EQ(sheetContentCorrection(true, 400, 500, 300, 0, 1000), 200);
  // 50 - 100 would be -50, so the result is held at the lower bound of 0.
  EXPECT_DOUBLE_EQ(sheetContentCorrection(true, 400, 500, 50, 0, 1000), 0);
  EXPECT_DOUBLE_EQ(sheetContentCorrection(false, 400, 500, 300, 0, 1000), 300);
  // An infinite viewport gives no usable difference: 300 minus infinity would clamp to 0, so the
  // offset is left as it was.
  EXPECT_DOUBLE_EQ(
      sheetContentCorrection(true, 0, std::numeric_limits<double>::infinity(), 300, 0, 1000), 300);
}

}  // namespace
}  // namespace quorvex::ui::testing
