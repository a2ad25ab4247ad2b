/*
 * Covers menu rows in two stages: the layout, width and scroll maths on plain data, then real
 * menus measured and shown in a window under a virtual clock. The fixture gives a menu the size it
 * measured for itself, so heights, row rectangles and scroll offsets can be read back as laid out.
 * Keys and accessibility actions are then delivered to the menu, and focus, opened levels and
 * ticks are checked afterwards. Expected sizes are mostly written in multiples of the menu's own
 * row extent, so they do not depend on the font.
 */
#include "app/ui_toolkit/popups/menu_rows.h"
#include "app/ui_toolkit/popups/popup_menu.h"

#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/theme.h"

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>

#include <gtest/gtest.h>

namespace quorvex::ui {
namespace {

TEST(MenuRows, SectionsDividersTitlesAndTheHeader) {
  std::vector<PopupMenuItem> items = {
      {.label = "A", .section = PopupMenuSection{"First"}},
      {.label = "B"},
      {.label = "C", .section = PopupMenuSection{}},
      {.label = "D", .section = PopupMenuSection{"Last"}}};
  // One taller row shows that tops add up from real heights: B starts at 26 + 44 = 70 and ends at
  // 70 + 60 = 130.
  auto height = [](const PopupMenuItem& i) { return i.label == "B" ? 60.0 : 44.0; };
  const MenuLevelRows r = layoutMenuRows(items, false, 0, height, 16);
  // A title at the top has no divider: 8 + 16 + 2 above A.
  ASSERT_EQ(r.rows.size(), 4u);
  EXPECT_EQ(r.rows[0].top, 26);
  EXPECT_EQ(r.rows[1].top, 70);
  // C: a divider (17) and no title.
  EXPECT_EQ(r.rows[2].top, 130 + 17);
  // D: a divider and a title.
  EXPECT_EQ(r.rows[3].top, 147 + 44 + 17 + 26);
  // The height ends with the last row; no bottom padding is included here.
  EXPECT_EQ(r.height, r.rows[3].top + 44);
  // B carries no section and adds no entry. C's section without a title still does, since its
  // divider has to be drawn.
  ASSERT_EQ(r.sections.size(), 3u);
  EXPECT_FALSE(r.sections[0].divider);
  EXPECT_EQ(r.sections[0].titleTop, 8);
  EXPECT_EQ(r.sections[1].divider, 130);
  EXPECT_FALSE(r.sections[1].title);
  EXPECT_EQ(r.sections[2].title, QString("Last"));
  // A nested level: header row, divider, then its rows.
  const MenuLevelRows sub = layoutMenuRows({{.label = "x"}}, true, 44, height, 16);
  ASSERT_EQ(sub.rows.size(), 2u);
  // The header counts as a row but has no item behind it, so code that looks up an item by row
  // index must handle -1 first.
  EXPECT_EQ(sub.rows[0].index, -1);
  EXPECT_EQ(sub.headerDivider, 44);
  EXPECT_EQ(sub.rows[1].top, 61);
  // Position 50 falls in the divider's band from 44 to 61 and belongs to no row; a row's top edge
  // at 61 does belong to it.
  EXPECT_EQ(menuRowAt(sub, 50), std::nullopt);
  EXPECT_EQ(menuRowAt(sub, 61)->index, 0);
}

TEST(MenuRows, LazyListWidthOffsetAndReveal) {
  std::vector<PopupMenuItem> items(20);
  for (int i = 0; i < 20; ++i) items[static_cast<std::size_t>(i)].label = QString("Row %1").arg(i);
  // Plain rows share one height, which lets a position be computed from an index. A subtitle, a
  // section or a sub-menu on a single entry is enough to rule that out.
  EXPECT_TRUE(menuBuildsLazily(items));
  EXPECT_FALSE(menuBuildsLazily({{.label = "a", .subtitle = QString("b")}}));
  EXPECT_FALSE(menuBuildsLazily({{.label = "a", .section = PopupMenuSection{}}}));
  EXPECT_FALSE(menuBuildsLazily({{.label = "a", .subItems = {{.label = "b"}}}}));
  // Widths: 24 + label, or 20 + label + 24 when ticked; the scan stops at
  // the widest row.
  int asked = 0;
  auto width = [&](const QString& l) {
    ++asked;
    return l == "Row 2" ? 300.0 : 50.0;
  };
  // The tick matters for the second scan: 20 + 50 + 24 = 94 beats the 24 + 50 = 74 of a plain row.
  items[1].checked = true;
  EXPECT_EQ(menuLazyWidth(items, width), 324);
  // Rows 0, 1 and 2 were measured; 324 ended the scan, so the 17 rows after it cost nothing.
  EXPECT_EQ(asked, 3);
  asked = 0;
  // With no wide row left nothing ends the scan early, and all 20 labels are measured.
  items[2].label = "short";
  EXPECT_EQ(menuLazyWidth(items, width), 94);
  EXPECT_EQ(asked, 20);
  // The ticked row lands fourth from the top, clamped to the list.
  EXPECT_EQ(menuInitialOffset(items, 40), 0);
  items[1].checked.reset();
  items[10].checked = true;
  EXPECT_EQ(menuInitialOffset(items, 40), 7 * 40);
  items[10].checked.reset();
  items[19].checked = true;
  // Row 19 would want (19 - 3) x 40 = 640, but the list is 800 long and the window shows 7.5 x 40
  // = 300, so the offset stops at 500.
  EXPECT_EQ(menuInitialOffset(items, 40), 20 * 40 - 7.5 * 40);
  items[19].checked.reset();
  EXPECT_EQ(menuInitialOffset(items, 40), 0);
  // Reveal at 6/13 of the window.
  EXPECT_DOUBLE_EQ(menuRevealOffset(400, 40, 300, 800), 400 - 6.0 / 13 * 260);
  EXPECT_EQ(menuRevealOffset(10, 40, 300, 800), 0);
  EXPECT_EQ(menuRevealOffset(780, 40, 300, 800), 500);
}

TEST(MenuRows, LabelWidthsAreCachedAndTheCacheIsBounded) {
  TextStyle style;
  style.fontSize = 15;
  const double w = menuLabelWidth("Cached label", style, 1.0, false);
  EXPECT_GT(w, 0);
  // The size is taken after the first measurement and compared with itself, so labels cached
  // earlier in the same process do not disturb the check.
  const std::size_t size = menuLabelCacheSize();
  EXPECT_EQ(menuLabelWidth("Cached label", style, 1.0, false), w);
  EXPECT_EQ(menuLabelCacheSize(), size);
  EXPECT_GT(menuLabelWidth("Cached label", style, 2.0, false), w);
  EXPECT_GE(menuLabelWidth("Cached label", style, 1.0, true), w);
  // 1100 different labels are more than the 1024 entries allowed, so the bound is really reached.
  for (int i = 0; i < 1100; ++i) menuLabelWidth(QString::number(i), style, 1.0, false);
  EXPECT_LE(menuLabelCacheSize(), 1024u);
}

// The clock is declared before the window and is therefore destroyed after it, so the window and
// its child menus go while the clock still exists.
struct MenuFixture : ::testing::Test {
  ScopedVirtualClock clock;
  QWidget window;
  MenuFixture() {
    new Theme(&window, ThemeData::make());
    window.resize(600, 800);
  }
  PopupMenu* place(std::vector<PopupMenuItem> items, std::optional<int> limit = std::nullopt) {
    auto* menu = new PopupMenu(std::move(items), &window);
    // The limit has to be set before measuring, because the measured size becomes the menu's
    // geometry.
    menu->setMaxVisibleItems(limit);
    const QSizeF s = menu->measure(BoxConstraints::loose(QSizeF(600, 800)));
    // Rounding to whole pixels can shift the height by a fraction, which is why heights are
    // compared with a tolerance of 1.
    menu->setGeometry(QRectF(QPointF(10, 10), s).toRect());
    window.show();
    menu->show();
    return menu;
  }
  void key(QWidget* w, int k) {
    QKeyEvent e(QEvent::KeyPress, k, Qt::NoModifier);
    // The event is delivered before this call returns, so its effect can be checked at once and
    // the event may live on the stack.
    QApplication::sendEvent(w, &e);
  }
};

TEST_F(MenuFixture, LongRootListShowsSevenAndAHalfRowsAroundTheTickedOne) {
  std::vector<PopupMenuItem> items(30);
  for (int i = 0; i < 30; ++i) items[static_cast<std::size_t>(i)] = {.label = QString("Item %1").arg(i), .action = [] {}};
  items[12].checked = true;
  PopupMenu* lazy = place(items, 7);
  EXPECT_TRUE(lazy->buildsLazily());
  const double extent = lazy->rowExtent();
  EXPECT_NEAR(lazy->height(), 7.5 * extent + 16, 1);
  // Three rows stay above the ticked one: 12 - 3 = 9.
  EXPECT_DOUBLE_EQ(lazy->scrollOffset(), 9 * extent);
  EXPECT_NEAR(lazy->rowRect(12).top(), 8 + 10 + 3 * extent - 10, 1e-9);
  // The same list built eagerly keeps the window and reveals it at 6/13.
  PopupMenu* eager = place(items);
  EXPECT_FALSE(eager->buildsLazily());
  EXPECT_NEAR(eager->height(), 7.5 * extent + 16, 1);
  // The free space is 6.5 rows and 6/13 of that is 3, so this formula also gives 9 rows, the
  // offset of the lazy menu.
  EXPECT_NEAR(eager->scrollOffset(), 12 * extent - 6.0 / 13 * (7.5 * extent - extent), 1e-6);
}

// A menu of actions (a note, a section, sub-menus) shows every entry when
// the window has room, and scrolls only within the room it is given; its
// note is never cut to two lines.
TEST_F(MenuFixture, AMenuOfActionsIsAsTallAsItsEntriesUpToTheRoom) {
  auto items = [](int noteRepeats) {
    const QString note = QStringLiteral("For a POSIX shell; quotes and escapes follow its rules. ").repeated(noteRepeats);
    std::vector<PopupMenuItem> out;
    for (const char* label : {"Copy link", "Copy as cURL", "Copy request", "Copy response", "Copy response body",
                              "Export HAR", "Add a reject rule", "Add a map local rule"})
      out.push_back({.label = QString::fromLatin1(label), .action = [] {}});
    out[1].subtitle = note;
    out[6].section = PopupMenuSection{};
    // The entry keeps no action, so it is its sub-menu alone that makes it usable.
    out[6].action = nullptr;
    out[6].subItems = {{.label = "New module", .action = [] {}}};
    out[7].action = nullptr;
    out[7].subItems = {{.label = "New module", .action = [] {}}};
    return out;
  };
  PopupMenu* menu = place(items(6));
  const double extent = menu->rowExtent();
  ASSERT_GT(menu->height(), 7.5 * extent + 16) << "taller than a pick list's window";
  EXPECT_NEAR(menu->rowRect(7).bottom(), menu->height() - 8, 1) << "no space after the last entry";
  // Two menus that differ just in the length of the note: if it were cut at a fixed number of
  // lines, both rows could come out equally high.
  EXPECT_GT(menu->rowRect(1).height(), place(items(2))->rowRect(1).height()) << "the whole note";

  const double room = 370;
  auto* tight = new PopupMenu(items(6), &window);
  // The menu is measured here rather than through the fixture's helper, which offers 800 of
  // height.
  const QSizeF s = tight->measure(BoxConstraints::loose(QSizeF(600, room)));
  EXPECT_DOUBLE_EQ(s.height(), room);
  tight->setGeometry(QRectF(QPointF(10, 10), s).toRect());
  tight->show();
  // The huge offset is limited to the end of the list, which puts the last row 8 above the menu's
  // bottom edge.
  tight->setScrollOffset(1e9);
  EXPECT_NEAR(tight->rowRect(7).bottom(), room - 8, 1) << "the last entry ends the scroll";
}

TEST_F(MenuFixture, KeyboardMovesFocusOverEnabledRowsAndActivates) {
  int ran = -1;
  PopupMenu* menu = place({{.label = "One", .action = [&] { ran = 0; }},
                           {.label = "Off"},
                           {.label = "Three", .action = [&] { ran = 2; }, .toggle = true}});
  menu->setFocus();
  key(menu, Qt::Key_Down);
  EXPECT_EQ(menu->focusedRow(), 0);
  // The disabled row is skipped.
  key(menu, Qt::Key_Down);
  EXPECT_EQ(menu->focusedRow(), 2);
  key(menu, Qt::Key_Down);
  EXPECT_EQ(menu->focusedRow(), 0);
  // Focus stands on row 0, so Up wraps round to row 2, as Down wrapped from 2 to 0; Return then
  // runs that row's action and flips its tick.
  key(menu, Qt::Key_Up);
  key(menu, Qt::Key_Return);
  EXPECT_EQ(ran, 2);
  EXPECT_TRUE(menu->isChecked(2));
}

// Right on an entry with a level of its own opens it, as Return does; on
// a plain entry it does nothing; Left folds the level back.
TEST_F(MenuFixture, RightOpensAnEntrysLevelAndLeftFoldsIt) {
  int ran = 0;
  PopupMenu* menu = place({{.label = "One", .action = [&] { ++ran; }},
                           {.label = "More", .subItems = {{.label = "Inner", .action = [] {}}}}});
  menu->setFocus();
  key(menu, Qt::Key_Down);
  ASSERT_EQ(menu->focusedRow(), 0);
  key(menu, Qt::Key_Right);
  // Both checks are needed: Right must neither open a level nor run the plain entry's action.
  EXPECT_TRUE(menu->steps().empty());
  EXPECT_EQ(ran, 0);
  key(menu, Qt::Key_Down);
  ASSERT_EQ(menu->focusedRow(), 1);
  key(menu, Qt::Key_Right);
  ASSERT_EQ(menu->steps().size(), 1u);
  key(menu, Qt::Key_Left);
  // The fold may take several frames, so the steps are read once the clock has nothing left to
  // run.
  clock->pumpUntilIdle();
  EXPECT_TRUE(menu->steps().empty());
}

TEST_F(MenuFixture, RowsAreButtonsWithTheirStateForAssistiveTechnology) {
  int ran = 0;
  PopupMenu* menu = place({{.label = "One", .action = [&] { ++ran; }},
                           {.label = "Off", .subtitle = QString("Nothing to do")},
                           {.label = "Tick", .action = [&] { ++ran; }, .checked = false, .toggle = true},
                           {.label = "More", .subItems = {{.label = "Inner", .action = [] {}}}}});
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(menu);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->role(), QAccessible::PopupMenu);
  ASSERT_EQ(a->childCount(), 4);
  QAccessibleInterface* one = a->child(0);
  EXPECT_EQ(one->role(), QAccessible::Button);
  EXPECT_EQ(one->text(QAccessible::Name), "One");
  EXPECT_FALSE(one->state().disabled);
  EXPECT_FALSE(one->state().checkable);
  QAccessibleInterface* off = a->child(1);
  EXPECT_TRUE(off->state().disabled);
  EXPECT_EQ(off->text(QAccessible::Description), "Nothing to do");
  // A disabled row still has an action interface, but with an empty list, so assistive technology
  // is offered nothing to press.
  EXPECT_TRUE(off->actionInterface()->actionNames().isEmpty());
  QAccessibleInterface* tick = a->child(2);
  EXPECT_TRUE(tick->state().checkable);
  EXPECT_FALSE(tick->state().checked);
  tick->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_EQ(ran, 1);
  // The interface fetched before the press reports the new tick, so it need not be fetched again.
  EXPECT_TRUE(tick->state().checked);
  // An opener is enabled without an action of its own; opened, the rows
  // are those of the new level (its header first).
  EXPECT_FALSE(a->child(3)->state().disabled);
  a->child(3)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  // The children are replaced as soon as the level opens, with no frame pumped, so the rows are
  // fetched anew below. The count is asserted first because those calls use the results directly.
  ASSERT_EQ(a->childCount(), 2);
  EXPECT_EQ(a->child(0)->text(QAccessible::Name), "More");
  EXPECT_EQ(a->child(1)->text(QAccessible::Name), "Inner");
}

}  // namespace
}  // namespace quorvex::ui
