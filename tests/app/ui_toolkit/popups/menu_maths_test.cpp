/*
 * Checks the arithmetic behind popup menus with plain calls on literal sizes, points and keys; no
 * widget or window is created. A path of steps is resolved into nested menu levels, and widths,
 * card rectangles and corner radii are then followed over a progress value that may overshoot 1.
 * The edit bar is covered from the cells that fit to the frame placed around a selection, and the
 * input rules for context menus come last. The tests share no changing state, so their order does
 * not matter.
 */
#include "app/ui_toolkit/popups/context_menu_triggers.h"
#include "app/ui_toolkit/popups/edit_menu_layout.h"
#include "app/ui_toolkit/popups/menu_levels.h"

#include <gtest/gtest.h>

namespace quorvex::ui {
namespace {

// Index 1 opens a level at both depths: "Sort" in the root, then "Latency" inside it. Index 0 is a
// plain entry each time, so a path can be made valid, out of range, or in range but without a
// level to open.
std::vector<PopupMenuItem> nestedItems() {
  PopupMenuItem sort{.label = "Sort"};
  sort.subItems = {PopupMenuItem{.label = "Name", .action = [] {}},
                   PopupMenuItem{.label = "Latency", .action = [] {}, .subItems = {PopupMenuItem{.label = "Up"}}}};
  return {PopupMenuItem{.label = "Open", .action = [] {}}, sort};
}

TEST(PopupMenuLevels, StepsResolveToNestedWidths) {
  const auto items = nestedItems();
  struct Case {
    double cardWidth;
    double from, min, max;
  };
  // The start width is the card's own, raised to at least 160; the minimum is 1.12 times that, and
  // the maximum is 280 unless the minimum is larger. So 150 gives 160 and 160 x 1.12 = 179.2,
  // while 260 gives 291.2 for both limits.
  for (const Case& c : {Case{150, 160, 179.2, 280}, Case{200, 200, 224, 280}, Case{260, 260, 291.2, 291.2}}) {
    const auto levels = resolveMenuLevels(items, {PopupMenuStep{1, 50, 42, c.cardWidth}});
    ASSERT_EQ(levels.size(), 2u);
    // The parent is a pointer into the caller's list, so that list must outlive the levels and
    // must not reallocate meanwhile.
    EXPECT_EQ(levels[1].parent, &items[1]);
    // This 42 is the row top of 50 less 8, not the 42 passed as the third number: the deep list
    // below passes the same third number and gets 0.
    EXPECT_EQ(levels[1].top, 42);
    EXPECT_DOUBLE_EQ(levels[1].fromWidth, c.from);
    EXPECT_DOUBLE_EQ(levels[1].minWidth, c.min);
    EXPECT_DOUBLE_EQ(levels[1].maxWidth, c.max);
    EXPECT_EQ(menuLevelWidths(levels[1], 0), (WidthRange{c.from, c.from}));
    EXPECT_DOUBLE_EQ(menuLevelWidths(levels[1], 0.3).min, c.min);
    // Progress beyond 1 does not widen the limit, so an overshooting animation cannot push the
    // level past its maximum.
    EXPECT_DOUBLE_EQ(menuLevelWidths(levels[1], 1.2).max, c.max);
  }
  const auto root = resolveMenuLevels(items, {});
  ASSERT_EQ(root.size(), 1u);
  EXPECT_EQ(menuLevelWidths(root[0], 0), (WidthRange{160, 280}));
  // A third level's start is the second's minimum; the row top floors at 0.
  const auto deep = resolveMenuLevels(items, {PopupMenuStep{1, 50, 42, 150}, PopupMenuStep{1, 4, 42, 100}});
  ASSERT_EQ(deep.size(), 3u);
  // The 100 passed as card width loses to the 179.2 that the second level got from its 150.
  EXPECT_DOUBLE_EQ(deep[2].fromWidth, 179.2);
  EXPECT_EQ(deep[2].top, 0);
  // Stale steps end the list.
  EXPECT_EQ(resolveMenuLevels(items, {PopupMenuStep{5, 0, 0, 160}}).size(), 1u);
  // Index 0 is in range, but "Open" has no level of its own, so it ends the path just as a missing
  // index does.
  EXPECT_EQ(resolveMenuLevels(items, {PopupMenuStep{0, 0, 0, 160}}).size(), 1u);
  EXPECT_EQ(resolveMenuLevels(items, {PopupMenuStep{1, 0, 0, 160}, PopupMenuStep{7, 0, 0, 160}}).size(), 2u);
}

TEST(PopupMenuCard, GrowsOutOfItsRow) {
  const QSizeF box(200, 300);
  const MenuCardOrigin row{42, 100};
  EXPECT_EQ(menuCardRect(box, std::nullopt, 0.3), QRectF(0, 0, 200, 300));
  EXPECT_EQ(menuCardRadius(std::nullopt, 0.3), 24);
  // At 0 the card covers its row, 8 in from each side: 200 - 2 x 8 = 184 wide, and 42 high at 100.
  EXPECT_EQ(menuCardRect(box, row, 0), QRectF(8, 100, 184, 42));
  EXPECT_EQ(menuCardRadius(row, 0), 16);
  EXPECT_EQ(menuCardRadius(row, 0.5), 20);
  EXPECT_DOUBLE_EQ(menuCardRadius(row, 1.1), 24.8);
  // The edges run on in a straight line past 1: left 8 - 8 x 1.1 = -0.8, top 100 - 100 x 1.1 =
  // -10, bottom 142 + 158 x 1.1 = 315.8.
  const QRectF over = menuCardRect(box, row, 1.1);
  EXPECT_NEAR(over.left(), -0.8, 1e-9);
  EXPECT_NEAR(over.top(), -10, 1e-9);
  EXPECT_NEAR(over.bottom(), 315.8, 1e-9);
  // Half grown: hits inside its rectangle only.
  EXPECT_TRUE(menuCardHits(box, row, 0.5, {100, 120}));
  // At 0.5 the card spans x 4 to 196 and y 50 to 221, so y = 20 and x = 2 both miss, though the
  // full card would take them.
  EXPECT_FALSE(menuCardHits(box, row, 0.5, {100, 20}));
  EXPECT_FALSE(menuCardHits(box, row, 0.5, {2, 120}));
  EXPECT_TRUE(menuCardHits(box, row, 1, {2, 20}));
  // The radius is 16 + 8 x progress, here -8, and is kept from going negative.
  EXPECT_EQ(menuCardRadius(row, -3), 0);
}

TEST(PopupMenuCard, PressStretchMapsBackToLayout) {
  EXPECT_EQ(mapThroughPress({110, 60}, QRectF(10, 10, 220, 110), QSizeF(200, 100)), QPointF(100 * 200.0 / 220, 50 * 100.0 / 110));
  EXPECT_EQ(mapThroughPress({5, 5}, QRectF(0, 0, 100, 100), QSizeF(100, 100)), QPointF(5, 5));
  // A layout without width has no scale to map back through, so there is no point to return.
  EXPECT_FALSE(mapThroughPress({5, 5}, QRectF(0, 0, 100, 100), QSizeF(0, 100)));
}

TEST(EditMenuLayout, CellsFitOrLeaveRoomForMore) {
  EXPECT_EQ(editMenuCellWidth(27.2), 60);
  struct Case {
    std::vector<double> widths;
    double available;
    int fit;
  };
  // The bar adds 8 to its cells, and 36 more when some are left out: 130 + 130 + 8 = 268 just
  // fits, 131 does not. Of four cells, two take 80 + 70 + 44 = 194 and a third would need 284. The
  // first cell counts even when it is too wide.
  const Case cases[] = {{{60, 60}, 268, 2}, {{80, 70, 90, 100}, 268, 2}, {{300, 40}, 268, 1}, {{}, 268, 0},
                        {{130, 130}, 268, 2}, {{130, 131}, 268, 1}};
  for (const Case& c : cases) EXPECT_EQ(editMenuFittingCells(c.widths, c.available), c.fit) << c.widths.size();
}

TEST(EditMenuLayout, FrameAroundTheSelection) {
  const QSizeF screen(300, 700);
  const EditMenuFrame two = editMenuFrame({60, 60}, screen, {}, {}, QRectF(100, 400, 100, 20));
  EXPECT_TRUE(two.allFit);
  EXPECT_EQ(two.cells, 2);
  EXPECT_EQ(two.bar.width(), 128);
  EXPECT_FALSE(two.below);
  // The bar ends 15 above the selection's top at 400.
  EXPECT_EQ(two.bar.bottom(), 385);
  EXPECT_EQ(two.bounds, two.bar.adjusted(-4, -4, 4, 4));

  const EditMenuFrame four = editMenuFrame({80, 70, 90, 100}, screen, {}, {}, QRectF(100, 400, 100, 20));
  EXPECT_EQ(four.cells, 2);
  EXPECT_EQ(four.bar.width(), 194);
  EXPECT_EQ(four.card, QRectF(25, 341, 250, 4 * 42 + 16));
  EXPECT_EQ(four.bounds, four.bar.united(four.card).adjusted(-4, -4, 4, 4));
  EXPECT_EQ(editMenuUnfoldRect(four, 0), four.bar);
  EXPECT_EQ(editMenuUnfoldRect(four, 1), four.card);
  // One cell wider than the room: it shows, the bar limited to the room.
  EXPECT_EQ(editMenuFrame({300, 40}, screen, {}, {}, QRectF(100, 400, 100, 20)).bar.width(), 268);

  // The upper half prefers below.
  EXPECT_TRUE(editMenuFrame({60}, screen, {}, {}, QRectF(100, 100, 100, 20)).below);
  // Room for neither: above, clamped to the top of the safe area.
  const EditMenuFrame tight = editMenuFrame({60}, QSizeF(300, 100), {0, 10, 0, 0}, {}, QRectF(0, 20, 300, 70));
  EXPECT_FALSE(tight.below);
  // Ending 15 above the selection would put the bar's bottom at 5, already over the top inset of
  // 10.
  EXPECT_EQ(tight.bar.top(), 10);
}

TEST(ContextMenuTriggers, WhichInputOpens) {
  EXPECT_TRUE(opensOnSecondaryRelease(Qt::RightButton, Qt::NoButton));
  EXPECT_FALSE(opensOnSecondaryRelease(Qt::LeftButton, Qt::NoButton));
  // A right button released while another is still held does not open the menu.
  EXPECT_FALSE(opensOnSecondaryRelease(Qt::RightButton, Qt::LeftButton));
  EXPECT_FALSE(opensOnLongPress(ContextPointerKind::mouse, Qt::LeftButton));
  EXPECT_TRUE(opensOnLongPress(ContextPointerKind::touch, Qt::LeftButton));
  EXPECT_TRUE(opensOnLongPress(ContextPointerKind::stylus, Qt::LeftButton));
  EXPECT_TRUE(opensOnLongPress(ContextPointerKind::invertedStylus, Qt::LeftButton));
  EXPECT_FALSE(opensOnLongPress(ContextPointerKind::touch, Qt::RightButton));
  EXPECT_EQ(contextMenuKey(Qt::Key_Menu, Qt::NoModifier, true, false), ContextKeyResult::open);
  // Handled still claims the key without opening a menu; ignored leaves it to others. The two
  // flags choose between open and handled once the key itself matches.
  EXPECT_EQ(contextMenuKey(Qt::Key_Menu, Qt::NoModifier, true, true), ContextKeyResult::handled);
  EXPECT_EQ(contextMenuKey(Qt::Key_F10, Qt::ShiftModifier, true, false), ContextKeyResult::open);
  EXPECT_EQ(contextMenuKey(Qt::Key_F10, Qt::ShiftModifier, false, false), ContextKeyResult::handled);
  EXPECT_EQ(contextMenuKey(Qt::Key_F10, Qt::NoModifier, true, false), ContextKeyResult::ignored);
  EXPECT_EQ(contextMenuKey(Qt::Key_A, Qt::NoModifier, true, false), ContextKeyResult::ignored);
}

}  // namespace
}  // namespace quorvex::ui
