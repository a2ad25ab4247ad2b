/*
 * Checks how collapsible groups become a flat list of rows, first through the plain row and block
 * calculations and then in a shown list driven by a virtual clock. Toggling a group starts a
 * controller and puts one unfolding block under its header; once the controller rests, the block
 * gives way to entry rows or disappears. Row indices therefore shift as groups open, and rows are
 * looked up again afterwards. The clock is declared before the widgets, so it is destroyed after
 * them. One more test places two kinds of list under a floating bar and reads where the first row
 * lands.
 */
#include "app/ui_toolkit/rows/collapsible_section.h"

#include "app/ui_toolkit/layout/context.h"
#include "app/ui_toolkit/rows/fade_box.h"
#include "app/ui_toolkit/rows/item_position.h"
#include "app/ui_toolkit/rows/reorderable_list.h"

#include "rows_test_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>

namespace quorvex::ui {
namespace {

using std::chrono::milliseconds;

TEST(CollapsibleRows, HeadersBlocksAndEntries) {
  const std::vector<CollapsibleGroup> groups{{"a", "A", 1, nullptr, {}}, {"b", "B", 3, nullptr, {}}};
  using K = CollapsibleRowKind;
  EXPECT_EQ(collapsibleRows(groups, {}, {}, true),
            (std::vector<CollapsibleRow>{{K::header, 0}, {K::header, 1}}));
  // Group a is moving but not in the open set: the moving set alone is enough for an unfolding
  // row. Entry rows carry the group's index, then the entry's index within that group.
  EXPECT_EQ(collapsibleRows(groups, {"b"}, {"a"}, true),
            (std::vector<CollapsibleRow>{{K::header, 0}, {K::unfolding, 0}, {K::header, 1}, {K::entry, 1, 0},
                                         {K::entry, 1, 1}, {K::entry, 1, 2}}));
  EXPECT_EQ(collapsibleRows(groups, {}, {}, false).size(), 6u);  // not collapsible: all open
  // total is the height on view over the height of a row, unrounded: 720 / 56 = 12.857 and 800 /
  // 64 = 12.5. entries is a whole number that stays within the group's own count, so a group of 3
  // gives 3.
  const UnfoldBlock b = unfoldBlockFor(40, 720, 56);
  EXPECT_EQ(b.entries, 16u);
  EXPECT_NEAR(b.total, 12.857, 1e-3);
  const UnfoldBlock c = unfoldBlockFor(100, 800, 64);
  EXPECT_EQ(c.entries, 17u);
  EXPECT_DOUBLE_EQ(c.total, 12.5);
  EXPECT_EQ(unfoldBlockFor(3, 800, 64).entries, 3u);
}

// A page with two closed groups, one of 40 entries and one of a single entry. The list is a child
// of page, which deletes it, so the pointer is good only as long as the fixture.
struct Groups {
  QWidget page;
  SliverCollapsibleGroups* list;
  Groups() {
    MediaData m;
    m.size = QSizeF(400, 720);
    // With rows of 56, this height of 720 gives the same block as unfoldBlockFor(40, 720, 56)
    // above.
    placeMediaData(&page, m);
    list = new SliverCollapsibleGroups({{"g", "Group", 40, nullptr, {}}, {"one", "One", 1, nullptr, {}}},
                                       [](std::size_t, std::size_t) { return new rows_test::FixedRow(56); }, true,
                                       56, &page);
    list->setGeometry(0, 0, 400, 720);
    page.show();
    // The tests ask for rows right after construction, so the layout runs here and is not left to
    // the event loop.
    list->relayout();
  }
};

TEST(SliverCollapsibleGroups, OpensThroughOneReversibleBlock) {
  ScopedVirtualClock clock;
  Groups g;
  EXPECT_EQ(g.list->rows().size(), 2u);  // closed: headers only
  g.list->toggle("g");
  ASSERT_EQ(g.list->rows().size(), 3u);
  EXPECT_EQ(g.list->rows()[1].kind, CollapsibleRowKind::unfolding);
  const auto block = g.list->unfoldingBlock("g");
  ASSERT_TRUE(block);
  EXPECT_EQ(block->entries, 16u);
  EXPECT_NEAR(block->total, 12.857, 1e-3);
  clock->pumpFor(milliseconds(100));
  // Kept before the second toggle: the way back must start from this value, with no jump to 0 or
  // 1.
  const double mid = g.list->controllerOf("g")->value();
  // Tapped again while opening: the same controller turns round.
  g.list->toggle("g");
  EXPECT_EQ(g.list->controllerCount(), 1u);
  EXPECT_EQ(g.list->controllerOf("g")->status(), AnimationStatus::reverse);
  EXPECT_NEAR(g.list->controllerOf("g")->value(), mid, 1e-9);
  // 300 ms covers the way back. Closed again, the group leaves neither a controller nor a block,
  // only the two headers.
  clock->pumpFor(milliseconds(300));
  QCoreApplication::processEvents();
  EXPECT_EQ(g.list->controllerCount(), 0u);
  EXPECT_EQ(g.list->rows().size(), 2u);

  g.list->toggle("one");
  clock->pumpFor(milliseconds(300));
  ASSERT_EQ(g.list->rows().size(), 3u);
  EXPECT_EQ(g.list->rows()[2].kind, CollapsibleRowKind::entry);
  // The index counts rows of every kind: 0 and 1 are the headers, 2 is the only entry of "one". It
  // is first and last at once, hence startAndEnd.
  QWidget* entry = g.list->sliver().rowFor(2);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(ItemPositionProvider::maybeOf(entry), ItemPosition::startAndEnd);
}

TEST(SliverCollapsibleGroups, SwitchingCollapsingOffUnfoldsEveryGroup) {
  ScopedVirtualClock clock;
  Groups g;
  g.list->setCollapsible(false);
  // Both groups were closed, so each gets a controller and unfolds; the entries do not appear at
  // once.
  EXPECT_EQ(g.list->controllerCount(), 2u);
  clock->pumpFor(milliseconds(300));
  QCoreApplication::processEvents();
  EXPECT_EQ(g.list->rows().size(), 2u + 40 + 1);
  // A header row is wrapped in a MemoBuilder, so the header itself is the wrapper's child.
  auto* memo = dynamic_cast<MemoBuilder*>(g.list->sliver().rowFor(0));
  ASSERT_NE(memo, nullptr);
  auto* header = dynamic_cast<CollapsibleHeader*>(memo->child());
  ASSERT_NE(header, nullptr);
  EXPECT_FALSE(header->enabled());  // inert headers
  EXPECT_EQ(header->focusPolicy(), Qt::NoFocus);
}

// The sheets' lists (a member picker's categories, a sort sheet's rows)
// start below a floating bar of 72 over their page, whatever padding they
// were given; a reorderable list with a header leaves the room to it.
TEST(ListsUnderABar, FirstRowsStartBelowTheBar) {
  ScopedVirtualClock clock;
  struct Case {
    const char* name;
    std::function<ScrollView*(QWidget* page)> make;
    int expectedTop;
  };
  // Returns a maker, not a list, because the page has to exist first. The header is captured as a
  // pointer and must still exist when the maker runs.
  auto sortable = [](double top, QWidget* header) {
    return [top, header](QWidget* page) -> ScrollView* {
      OrmellReorderableListView::Options o;
      o.itemCount = 4;
      o.padding = EdgeInsets{16, top, 16, 16};
      o.header = header ? header : nullptr;
      o.itemBuilder = [](std::size_t) -> QWidget* { return new rows_test::FixedRow(56); };
      return new OrmellReorderableListView(o, page);
    };
  };
  // The bar sets a lowest start and is not added to the padding: a padding of 8 is raised to 84,
  // while one of 120 stays 120.
  const std::vector<Case> cases{
      {"collapsible groups", [](QWidget* page) -> ScrollView* {
         return new SliverCollapsibleGroups({{"g", "Group", 3, nullptr, {}}},
                                            [](std::size_t, std::size_t) { return new rows_test::FixedRow(56); }, true,
                                            56, page);
       },
       84},
      {"sortable, padding 8", sortable(8, nullptr), 84},
      {"sortable, padding 120", sortable(120, nullptr), 120},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QWidget page;
    MediaData m;
    m.size = QSizeF(400, 720);
    placeMediaData(&page, m);
    new FloatingBarScope(&page, 72);
    ScrollView* list = c.make(&page);
    list->setGeometry(0, 0, 400, 720);
    page.show();
    list->relayout();
    QCoreApplication::sendPostedEvents();
    QWidget* first = nullptr;
    // The two kinds reach their rows differently, so the cast that succeeds decides. If neither
    // did, first would stay null and the assert would stop the test.
    if (auto* groups = dynamic_cast<SliverCollapsibleGroups*>(list)) first = groups->sliver().rowFor(0);
    if (auto* rows = dynamic_cast<OrmellReorderableListView*>(list)) first = rows->rowFor(0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->mapTo(list, QPoint(0, 0)).y(), c.expectedTop);
  }
  // With a header, the header is the first thing and it starts where its
  // list's padding puts it.
  QWidget page;
  MediaData m;
  m.size = QSizeF(400, 720);
  placeMediaData(&page, m);
  new FloatingBarScope(&page, 72);
  auto* header = new rows_test::FixedRow(90);
  // Without a header a padding of 8 became 84 under the same bar; here 0 stays 0, so the bar's
  // room is not added above the header.
  ScrollView* list = sortable(0, header)(&page);
  list->setGeometry(0, 0, 400, 720);
  page.show();
  list->relayout();
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(header->mapTo(list, QPoint(0, 0)).y(), 0);
}

// A header is built again only when its own group's state changes: opening
// one group leaves the other's header (and its keyboard focus) alone.
TEST(SliverCollapsibleGroups, AHeaderIsRebuiltOnlyWhenItsOwnGroupChanges) {
  ScopedVirtualClock clock;
  Groups g;
  // Four entries, not forty: once open they take rows 1 to 4, and the header of "one" moves to row
  // 5 but still has a live widget to compare.
  g.list->setGroups({{"g", "Group", 4, nullptr, {}}, {"one", "One", 1, nullptr, {}}});
  auto* other = dynamic_cast<MemoBuilder*>(g.list->sliver().rowFor(1));
  auto* opened = dynamic_cast<MemoBuilder*>(g.list->sliver().rowFor(0));
  ASSERT_TRUE(other && opened);
  QWidget* otherHeader = other->child();
  QWidget* before = opened->child();
  // A baseline, since the new entry count of "g" may already have rebuilt this header.
  const int builds = opened->builds();
  // Qt reports focus only for a widget in the active window, so hasFocus() depends on this.
  QApplication::setActiveWindow(&g.page);
  otherHeader->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(otherHeader->hasFocus());
  g.list->toggle("g");
  clock->pumpFor(milliseconds(300));
  QCoreApplication::processEvents();
  ASSERT_EQ(g.list->rows().size(), 2u + 4);
  // "g" moved through its animation and came to rest open: built for each.
  EXPECT_EQ(g.list->sliver().rowFor(0), opened);
  EXPECT_NE(opened->child(), before);
  EXPECT_EQ(opened->builds(), builds + 2);
  auto* header = dynamic_cast<CollapsibleHeader*>(opened->child());
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(header->animationValue(), 1.0);
  // "one" stayed as it was, in its new place.
  EXPECT_EQ(g.list->sliver().rowFor(5), other);
  EXPECT_EQ(other->child(), otherHeader);
  // A plain 1, not a baseline: neither setGroups() with equal data for "one" nor the toggle of "g"
  // built it again.
  EXPECT_EQ(other->builds(), 1);
  EXPECT_TRUE(otherHeader->hasFocus());
  // A new title is a change of its own.
  g.list->setGroups({{"g", "Group", 4, nullptr, {}}, {"one", "Only one", 1, nullptr, {}}});
  EXPECT_EQ(other->builds(), 2);
  EXPECT_EQ(opened->builds(), builds + 2);
}

}  // namespace
}  // namespace quorvex::ui
