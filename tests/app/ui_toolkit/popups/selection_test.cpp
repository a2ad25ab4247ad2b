/*
 * Checks how a press inside a menu picks a row, without any widgets: the selection asks a hit-test
 * function which row lies under a point. Rows stands in for the menu and counts what ran. A press
 * starts, slides and ends, while the virtual clock drives the 400 ms hold that opens a level.
 */
#include "app/ui_toolkit/popups/menu_selection.h"

#include "app/ui_toolkit/frame_scheduler.h"

#include <gtest/gtest.h>

#include <memory>

namespace quorvex::ui {
namespace {

using std::chrono::milliseconds;

// Three rows 40 high: a disabled one, an entry, an opener (holdable).
struct Rows {
  int ran = 0;
  int opened = 0;
  std::optional<MenuRowHit> at(QPointF p) const {
    if (p.y() < 0 || p.y() >= 120) return std::nullopt;
    // Each row is 40 high: y 55 gives 55 / 40 = 1, the entry, and y 90 gives 2, the opener.
    const int row = static_cast<int>(p.y() / 40);
    if (row == 0) return MenuRowHit{0, nullptr, false};
    // The method is const, so the captured this is too; the cast is valid because the fixture's
    // Rows object is not const.
    if (row == 1) return MenuRowHit{1, [this] { const_cast<Rows*>(this)->ran++; }, false};
    return MenuRowHit{2, [this] { const_cast<Rows*>(this)->opened++; }, true};
  }
};

struct SelectionFixture : ::testing::Test {
  ScopedVirtualClock clock;
  Rows rows;
  int clicks = 0;
  // Declared after rows, so it is destroyed first and its hit test cannot reach a dead Rows.
  std::unique_ptr<MenuPressSelection> sel = std::make_unique<MenuPressSelection>(
      [this](QPointF p) { return rows.at(p); });
  void SetUp() override { sel->onClick = [this] { ++clicks; }; }
};

TEST_F(SelectionFixture, PressDisabledSlideToEnabledReleaseRunsOnce) {
  EXPECT_TRUE(sel->start({10, 10}));
  EXPECT_FALSE(sel->pressed());
  sel->slide({10, 50});
  EXPECT_EQ(sel->pressed(), 1);
  EXPECT_EQ(clicks, 1);
  sel->slide({10, 55});
  EXPECT_EQ(clicks, 1);
  sel->end({10, 55});
  EXPECT_EQ(rows.ran, 1);
  EXPECT_FALSE(sel->pressed());
}

TEST_F(SelectionFixture, ReleaseRunsTheRowUnderIt) {
  EXPECT_FALSE(sel->start({10, 200}));
  EXPECT_TRUE(sel->start({10, 50}));
  sel->end({10, 200});
  EXPECT_EQ(rows.ran, 0);
  EXPECT_TRUE(sel->start({10, 10}));
  // No slide came before this, so the release must look up the row under its own point.
  sel->end({10, 50});
  EXPECT_EQ(rows.ran, 1);
}

TEST_F(SelectionFixture, HoldOpensTheLevelAndTheReleaseRunsNothing) {
  EXPECT_TRUE(sel->start({10, 90}));
  clock->pump(milliseconds(399));
  EXPECT_EQ(rows.opened, 0);
  clock->pump(milliseconds(1));
  EXPECT_EQ(rows.opened, 1);
  EXPECT_TRUE(sel->held());
  EXPECT_EQ(sel->pressed(), -1);
  EXPECT_EQ(clicks, 1);
  sel->end({10, 90});
  EXPECT_EQ(rows.opened, 1);
  EXPECT_FALSE(sel->held());
}

TEST_F(SelectionFixture, SlidingOffOrGoingAwayStopsTheHold) {
  EXPECT_TRUE(sel->start({10, 90}));
  clock->pump(milliseconds(300));
  sel->slide({10, 50});
  clock->pump(milliseconds(500));
  EXPECT_EQ(rows.opened, 0);
  // Coming back starts the hold from zero. Added to the earlier 300 ms, these 200 ms would pass
  // the 400 ms limit and open the level.
  sel->slide({10, 90});
  clock->pump(milliseconds(200));
  sel->cancel();
  clock->pump(milliseconds(500));
  EXPECT_EQ(rows.opened, 0);
  EXPECT_TRUE(sel->start({10, 90}));
  sel.reset();
  clock->pump(milliseconds(500));
  EXPECT_EQ(rows.opened, 0);
}

}  // namespace
}  // namespace quorvex::ui
