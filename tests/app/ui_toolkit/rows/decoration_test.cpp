/*
 * Checks how decorated rows take their look from what surrounds them (place in a group, sort mode,
 * selection mode, theme) and how sections put headers, groups and footers together. Rows are often
 * built without a parent and put under a column, a sortable or a page later, so much of this is
 * about picking up the surroundings after construction. The card's arguments carry many of the
 * results, such as corners and the press callback, and are read directly, with no mouse events
 * sent. Widgets with a parent go with it; sections without one are deleted by hand.
 */
#include "app/ui_toolkit/rows/decoration_list_item.h"
#include "app/ui_toolkit/rows/item_position.h"
#include "app/ui_toolkit/rows/list_row.h"
#include "app/ui_toolkit/rows/list_row_separator.h"
#include "app/ui_toolkit/rows/list_sections.h"
#include "app/ui_toolkit/rows/row_text.h"
#include "app/ui_toolkit/rows/sortable.h"

#include "app/ui_toolkit/layout/card.h"
#include "app/ui_toolkit/layout/elastic_press.h"
#include "app/ui_toolkit/scaffold/app_bar.h"
#include "app/ui_toolkit/tonal/tonal_button.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/values/selection_marks.h"

#include "rows_test_support.h"

#include <gtest/gtest.h>

namespace quorvex::ui {
namespace {

// The row is returned without a parent, so the caller has to give it one or delete it. The tap
// callback is set only when taps is given and keeps the pointer, so the counter must outlive the
// row.
DecorationListItem* item(const char* title, int* taps = nullptr) {
  DecorationListItem::Args a;
  a.title = new RowText(title);
  if (taps) a.onTap = [taps] { ++*taps; };
  return new DecorationListItem(a);
}

TEST(DecorationListItem, CornersAndLinesFollowTheGroup) {
  QWidget page;
  // No position above: square corners and a line.
  auto* lone = item("Lone");
  lone->setParent(&page);
  lone->setGeometry(0, 0, 300, 56);
  EXPECT_TRUE(lone->card()->args().shape->radii.isZero());
  EXPECT_TRUE(lone->separator()->separated());

  GroupColumn* group = generateGroup({item("A"), item("B"), item("C")});
  group->setParent(&page);
  // 168 leaves 56 for each of the three rows.
  group->setGeometry(0, 100, 300, 168);
  group->place();
  std::vector<DecorationListItem*> rows;
  for (const auto& w : group->items()) rows.push_back(dynamic_cast<DecorationListItem*>(w.data()));
  ASSERT_EQ(rows.size(), 3u);
  // The first row rounds its top corners and the last its bottom ones, with square corners
  // between, so the three cards read as one.
  EXPECT_EQ(rows[0]->card()->args().shape->radii, (CornerRadii{24, 24, 0, 0}));
  EXPECT_TRUE(rows[1]->card()->args().shape->radii.isZero());
  EXPECT_EQ(rows[2]->card()->args().shape->radii, (CornerRadii{0, 0, 24, 24}));
  EXPECT_TRUE(rows[0]->separator()->separated());
  EXPECT_TRUE(rows[1]->separator()->separated());
  EXPECT_FALSE(rows[2]->separator()->separated());  // the last row has no line
  // The separators find their neighbours through the column's order.
  page.show();
  // true asks for the separator of the row below. Through this link a line can depend on the state
  // of the rows on both its sides.
  EXPECT_EQ(rows[0]->separator()->neighbour(true), rows[1]->separator());
  // Pressing the middle row hides its line and the one above.
  rows[1]->states().update(InteractionState::pressed, true);
  EXPECT_FALSE(rows[0]->separator()->drawsLine());
  EXPECT_FALSE(rows[1]->separator()->drawsLine());
  // The line above comes back on release, so hiding follows the current state and does not stick.
  rows[1]->states().update(InteractionState::pressed, false);
  EXPECT_TRUE(rows[0]->separator()->drawsLine());
  // The line starts at the title.
  const std::optional<QRectF> line = rows[0]->separator()->lineRect();
  ASSERT_TRUE(line);
  EXPECT_EQ(line->left(), rows[0]->row()->child(ListRowSlot::title)->x());
  // The line stops 14 short of the row's width of 300, at 286.
  EXPECT_EQ(line->right(), 300 - 14);
}

TEST(DecorationListItem, ErrorRowsHideLinesAndSortModeTakesTheTap) {
  QWidget page;
  int taps = 0;
  DecorationListItem::Args a;
  a.title = new RowText("Broken");
  a.error = true;
  // On the stack, yet with a parent: declared after page, it is destroyed first and takes itself
  // off the page's children before the page deletes those.
  DecorationListItem err(a, &page);
  EXPECT_TRUE(err.separator()->highlighted());
  EXPECT_TRUE(err.card()->args().error);

  SortModeScope::place(&page, true);
  auto* sortable = new SortableItem(0, item("Sorted", &taps), &page);
  auto* row = dynamic_cast<DecorationListItem*>(sortable->child());
  ASSERT_NE(row, nullptr);
  // The row was built with no scope above it; this makes it read the sort mode now that it sits
  // under the page.
  notifyDependenciesChanged(row);
  EXPECT_TRUE(row->sorting());
  EXPECT_TRUE(row->card()->args().inert);  // no press handling, no disabled look
  ASSERT_NE(row->sortableTrailing(), nullptr);  // a handle even without a trailing view
  EXPECT_NE(row->sortableTrailing()->handle(), nullptr);
}

// A row made before it is wrapped for sorting keeps its trailing view
// inside the sortable slot once the wrap arrives.
TEST(DecorationListItem, TrailingStaysInTheRowWhenSortingArrivesLater) {
  QWidget page;
  // Sort mode is off, so the slot expected below comes from the wrap in a SortableItem and not
  // from the mode.
  SortModeScope::place(&page, false);
  DecorationListItem::Args a;
  a.title = new RowText("Late");
  auto* trailing = new RowText("3m");
  a.trailing = trailing;
  auto* row = new DecorationListItem(a);
  auto* sortable = new SortableItem(0, row, &page);
  notifyDependenciesChanged(row);
  ASSERT_NE(row->sortableTrailing(), nullptr);
  // The same view is moved into the slot, not replaced, and the slot itself lies inside the row.
  EXPECT_EQ(trailing->parentWidget(), row->sortableTrailing());
  EXPECT_TRUE(row->isAncestorOf(trailing));
  // Deleting a child takes it off its parent's list, so the page does not delete it a second time.
  delete sortable;
}

TEST(SelectedDecorationListItem, TapToggleFollowsSelectionMode) {
  int toggles = 0, taps = 0;
  SelectedDecorationListItem::Args a;
  a.title = new RowText("Pick");
  a.onToggle = [&] { ++toggles; };
  a.onTap = [&] { ++taps; };
  SelectedDecorationListItem row(a);
  ASSERT_TRUE(row.card()->args().onPressed);
  row.card()->args().onPressed();
  EXPECT_EQ(taps, 1);
  row.setSelecting(true);
  // Read from the card again after the switch, since a copy taken before could still be the tap
  // callback. The press now counts as a toggle and taps stays at 1.
  row.card()->args().onPressed();
  EXPECT_EQ(toggles, 1);
  EXPECT_EQ(taps, 1);
}

TEST(Sections, AFooterMadeBeforeItsPageTakesThePagesColours) {
  QWidget page;
  auto dark = ThemeData::make({.brightness = Brightness::dark});
  new Theme(&page, dark);
  auto* footer = new ListFooter("Rows of one group share one card.");
  // The theme is already on the page, but the footer was built with none above it. Its text has to
  // resolve the colour after this move and not keep one from construction.
  footer->setParent(&page);
  auto* text = dynamic_cast<RowText*>(footer->children().front());
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->resolvedStyle().color, dark->colorScheme()->onSurfaceVariant);
}

TEST(Sections, EmptySectionsShowNeitherHeaderNorFooter) {
  // Without rows the title and foot are dropped and the group is the only item. With one row the
  // items are header, group and footer, in that order.
  GroupColumn* empty = generateSection({}, QString("Title"), QString("Foot"));
  ASSERT_EQ(empty->items().size(), 1u);  // only the empty group
  delete empty;
  GroupColumn* full = generateSection({item("A")}, QString("Title"), QString("Foot"));
  ASSERT_EQ(full->items().size(), 3u);
  EXPECT_NE(dynamic_cast<ListHeader*>(full->items()[0].data()), nullptr);
  EXPECT_NE(dynamic_cast<ListFooter*>(full->items()[2].data()), nullptr);
  delete full;
  // Without a title, a gap of 24 stands where the header would be, so the items are gap and group.
  GroupColumn* gap = generateSection({item("A")});
  EXPECT_NE(dynamic_cast<ListSectionGap*>(gap->items()[0].data()), nullptr);
  EXPECT_EQ(gap->items().size(), 2u);
  EXPECT_EQ(gap->items()[0]->sizeHint().height(), 24);
  delete gap;
  QWidget host;
  // The sliver form goes further: a count of 0 gives no slivers at all, not even an empty group,
  // though a title is set.
  SliverSection none(0, [](std::size_t) { return new QWidget; }, &host, QString("T"));
  EXPECT_TRUE(none.slivers().empty());
}

TEST(Sections, HeaderPaddingCentresOnTheSectionButton) {
  ListHeader header("Rules");
  const QMarginsF p = header.headerPadding();
  EXPECT_EQ(p.left(), 16);
  EXPECT_LE(p.top(), 24);
  EXPECT_GE(p.bottom(), 6);
  // The height is unbounded and loosen() drops the minimums, so measure() gives the height the
  // header wants. It has to hold both paddings and the content.
  EXPECT_GE(header.measure(BoxConstraints::tightFor(300, BoxConstraints::kInfinity).loosen()).height(),
            p.top() + p.bottom() + header.minContentHeight());
}

TEST(Sections, HeaderActionsShareAPillThenPressAlone) {
  int pressed = 0;
  std::vector<IconButtonData> actions(3);
  for (auto& a : actions) a.onPressed = [&] { ++pressed; };
  // Two idle actions and a loading one: the idle pair shares a group, while the loading one stands
  // alone in an ElasticPress that takes no press.
  actions[2].isLoading = true;
  ListHeader header("Rules", actions);
  ASSERT_NE(header.actionBlock(), nullptr);
  int groups = 0, presses = 0, buttons = 0;
  for (QObject* o : header.actionBlock()->children()) {
    if (dynamic_cast<TonalButtonGroup*>(o)) ++groups;
    if (auto* p = dynamic_cast<ElasticPress*>(o)) {
      ++presses;
      EXPECT_FALSE(p->pressEnabled());  // loading
    }
  }
  // children() above sees direct children only, while findChildren() searches every depth. It
  // therefore also finds the buttons nested in the group: 2 there and 1 in the press make 3.
  for (QObject* o : header.actionBlock()->findChildren<QObject*>())
    if (dynamic_cast<AppBarActionButton*>(o)) ++buttons;
  EXPECT_EQ(groups, 1);
  EXPECT_EQ(presses, 1);
  EXPECT_EQ(buttons, 3);
}

}  // namespace
}  // namespace quorvex::ui
