/*
 * Tests reordering from the arithmetic up to whole lists driven by synthetic input. The pure
 * functions for targets, shifts, keys and motion are checked with tables and single values.
 * SortList then joins a page in sort mode, a list of five rows and a callback that changes the
 * data, so a key press or drag travels from the handle or row through the list into the items
 * vector. Time in the tests with a ScopedVirtualClock moves when they pump it, which makes hold
 * delays and animations repeatable. The keyed test uses its own list to follow row widgets across
 * data changes.
 */
#include "app/ui_toolkit/rows/reorderable_list.h"
#include "app/ui_toolkit/rows/decoration_list_item.h"
#include "app/ui_toolkit/rows/row_text.h"
#include "app/ui_toolkit/rows/sortable.h"

#include "rows_test_support.h"

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QApplication>

namespace quorvex::ui {
namespace {

using rows_test::FixedRow;
using rows_test::sendPointer;
using std::chrono::milliseconds;
using Pair = std::pair<std::size_t, std::size_t>;

// The target is the number of other middles that lie strictly before the given position: 184
// passes 28, 84 and 140, giving 3, while 84 does not pass the middle at 84 and gives 1. The result
// is an index in the list without the dragged item, which is also the item's final index.
TEST(ReorderMaths, TargetsShiftsAndPairs) {
  const std::vector<double> e{56, 56, 56, 56, 56};
  // Item 1 dragged: the others' middles (without it) are 28, 84, 140, 196.
  EXPECT_EQ(reorderTarget(e, 1, 20), 0u);
  EXPECT_EQ(reorderTarget(e, 1, 84), 1u);
  EXPECT_EQ(reorderTarget(e, 1, 184), 3u);
  EXPECT_EQ(reorderTarget(e, 1, 1000), 4u);
  // Landing at 3: items 2 and 3 move up into the old place, 4 stays.
  EXPECT_EQ(reorderShift(e, 1, 3, 0), 0);
  EXPECT_EQ(reorderShift(e, 1, 3, 2), -56);
  EXPECT_EQ(reorderShift(e, 1, 3, 3), -56);
  EXPECT_EQ(reorderShift(e, 1, 3, 4), 0);
  // Landing at 0 from 2: 0 and 1 move down.
  EXPECT_EQ(reorderShift(e, 2, 0, 0), 56);
  EXPECT_EQ(reorderShift(e, 2, 0, 1), 56);
  EXPECT_EQ(reorderShift(e, 2, 0, 3), 0);
  EXPECT_EQ(reorderPair(1, 3, 5), std::make_optional(std::make_pair<std::size_t, std::size_t>(1, 3)));
  // Both indices must be below the count, so 5 is refused on either side rather than taken as the
  // end.
  EXPECT_EQ(reorderPair(5, 3, 5), std::nullopt);
  EXPECT_EQ(reorderPair(1, 5, 5), std::nullopt);
  EXPECT_DOUBLE_EQ(autoScrollDelta(10, 0.1), 50);
  EXPECT_EQ(dragStartDelay(PointerDeviceKind::mouse), milliseconds(0));
  EXPECT_EQ(dragStartDelay(PointerDeviceKind::trackpad), milliseconds(0));
  // Touch needs a hold because the same finger movement also scrolls; the touch test below pumps
  // 520 ms to get past it.
  EXPECT_EQ(dragStartDelay(PointerDeviceKind::touch), milliseconds(500));
}

// Five sortable rows of 56 in sort mode, with the reorder the app applies.
struct SortList {
  // The callbacks read items and calls through this, so the struct must not be copied or moved.
  // Both are declared before page and so are destroyed after it.
  std::vector<int> items{0, 1, 2, 3, 4};
  std::vector<std::pair<std::size_t, std::size_t>> calls;
  QWidget page;
  OrmellReorderableListView* list;
  // Five rows take 280, so the default height shows them all, while a height of 150 leaves 130 to
  // scroll.
  explicit SortList(int height = 400, bool sorting = true) {
    SortModeScope::place(&page, sorting);
    OrmellReorderableListView::Options o;
    o.itemCount = items.size();
    o.itemBuilder = [this](std::size_t i) -> QWidget* {
      DecorationListItem::Args a;
      a.title = new RowText(QString::number(items[i]));
      return new SortableItem(i, new DecorationListItem(a));
    };
    // The second index counts after the removal. For 1 to 3, erasing leaves 0, 2, 3, 4 and
    // inserting at 3 gives 0, 2, 3, 1, 4. With 4 as the second index, the insert happens at the
    // end of the shortened vector, which is valid.
    o.onReorder = [this](std::size_t from, std::size_t to) {
      calls.emplace_back(from, to);
      const int v = items[from];
      items.erase(items.begin() + long(from));
      items.insert(items.begin() + long(to), v);
    };
    list = new OrmellReorderableListView(o, &page);
    page.resize(300, height);
    list->setGeometry(0, 0, 300, height);
    page.show();
    list->relayout();
  }
  SortHandle* handleOf(std::size_t i) { return rows_test::descendant<SortHandle>(list->rowFor(i)); }
};

// Each case gives the key event and the state before it, then whether the key is consumed, the
// grab afterwards and the move to make. At index 4 of 5, down would lead to 5, so the key is
// consumed without a move; letting it pass could shift focus away from a grabbed row. An empty
// count stands for a handle outside a list.
TEST(SortHandleKeys, Table) {
  struct Case {
    SortKey key;
    bool down, grabbed;
    std::size_t index;
    std::optional<std::size_t> count;
    bool handled, grabbedAfter;
    std::optional<std::pair<std::size_t, std::size_t>> reorder;
  } cases[] = {
      {SortKey::select, true, false, 2, 5, true, true, std::nullopt},
      {SortKey::select, false, true, 2, 5, true, true, std::nullopt},  // key-up swallowed
      {SortKey::down, true, false, 2, 5, false, false, std::nullopt},  // not grabbed: passes
      {SortKey::down, false, true, 2, 5, false, true, std::nullopt},   // key-up passes
      {SortKey::escape, true, true, 2, 5, true, false, std::nullopt},
      {SortKey::down, true, true, 2, 5, true, true, std::make_pair<std::size_t, std::size_t>(2, 3)},
      {SortKey::up, true, true, 2, 5, true, true, std::make_pair<std::size_t, std::size_t>(2, 1)},
      {SortKey::down, true, true, 4, 5, true, true, std::nullopt},  // last row only consumes
      {SortKey::up, true, true, 0, 5, true, true, std::nullopt},
      {SortKey::left, true, true, 2, 5, true, true, std::nullopt},
      {SortKey::down, true, true, 2, std::nullopt, true, true, std::nullopt},  // no list
      {SortKey::other, true, true, 2, 5, false, true, std::nullopt},
  };
  for (const Case& c : cases) {
    const SortKeyResult r = sortHandleKey(c.key, c.down, c.grabbed, c.index, c.count);
    EXPECT_EQ(r.handled, c.handled) << int(c.key) << " " << c.index;
    EXPECT_EQ(r.grabbed, c.grabbedAfter) << int(c.key) << " " << c.index;
    EXPECT_EQ(r.reorder, c.reorder) << int(c.key) << " " << c.index;
  }
}

TEST(SortHandleKeys, GrabbedHandleMovesItsRowThroughTheList) {
  // Declared before the list so that the clock outlives the widgets whose animations it drives.
  ScopedVirtualClock clock;
  SortList s;
  SortHandle* h = s.handleOf(2);
  ASSERT_NE(h, nullptr);
  h->setFocus(Qt::TabFocusReason);
  auto key = [&](SortHandle* target, int k, QEvent::Type t = QEvent::KeyPress) {
    QKeyEvent e(t, k, Qt::NoModifier);
    QApplication::sendEvent(target, &e);
    // The accepted flag tells whether the handle consumed the key or let it pass.
    return e.isAccepted();
  };
  key(h, Qt::Key_Space);
  // The release must leave the grab alone; if it toggled too, one tap of the key would grab and
  // drop at once.
  key(h, Qt::Key_Space, QEvent::KeyRelease);
  EXPECT_TRUE(h->grabbed());
  key(h, Qt::Key_Down);
  // The clock has not been pumped, so a move by key reports at once, unlike a mouse drop, which
  // animates first.
  ASSERT_EQ(s.calls.size(), 1u);
  EXPECT_EQ(s.calls[0], Pair(2, 3));
  EXPECT_EQ(s.items, (std::vector<int>{0, 1, 3, 2, 4}));
  // The row kept its widget: the same grabbed handle moves on.
  EXPECT_EQ(s.handleOf(3), h);
  EXPECT_EQ(h->index(), 3u);
  EXPECT_TRUE(h->grabbed());
  key(h, Qt::Key_Up);
  ASSERT_EQ(s.calls.size(), 2u);
  EXPECT_EQ(s.calls[1], Pair(3, 2));
  // The last row: the key is taken, nothing moves.
  SortHandle* last = s.handleOf(4);
  last->setFocus(Qt::TabFocusReason);
  key(last, Qt::Key_Return);
  EXPECT_TRUE(last->grabbed());
  EXPECT_TRUE(key(last, Qt::Key_Down));
  EXPECT_EQ(s.calls.size(), 2u);
  // Tabbing away drops the grab.
  QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
  // Sent straight to the handle, so the check does not depend on the window system moving focus.
  QApplication::sendEvent(last, &out);
  EXPECT_FALSE(last->grabbed());
}

TEST(SortHandleKeys, AMovedHandleScrollsBackIntoView) {
  ScopedVirtualClock clock;
  SortList s(150);
  SortHandle* h = s.handleOf(1);
  ASSERT_NE(h, nullptr);
  QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
  QApplication::sendEvent(h, &in);
  // Space grabs row 1, then two presses of down take it to 2 and 3. At index 3 the row spans 168
  // to 224, wholly below a view of 150 unless the list scrolls.
  for (int k : {int(Qt::Key_Space), int(Qt::Key_Down), int(Qt::Key_Down)}) {
    QKeyEvent e(QEvent::KeyPress, k, Qt::NoModifier);
    QApplication::sendEvent(h, &e);
    clock->pumpFor(milliseconds(250));
  }
  ASSERT_EQ(s.calls.size(), 2u);
  EXPECT_EQ(h->index(), 3u);
  const QRect r(h->mapTo(s.list, QPoint(0, 0)), h->size());
  EXPECT_GT(s.list->position().pixels(), 0);
  // QRect::bottom() is top + height - 1, hence the added 1 to get the true lower edge.
  EXPECT_LE(r.bottom() + 1, s.list->height());
}

TEST(ReorderableList, MouseDragBelowRowThreeReportsOneThree) {
  ScopedVirtualClock clock;
  SortList s;
  QWidget* row1 = s.list->rowFor(1);
  ASSERT_NE(row1, nullptr);
  ASSERT_EQ(row1->height(), 56);
  // Pressed left of the handle, on the row itself.
  const QPointF start(100, row1->y() + 28);
  sendPointer(s.list, start, PointerEventType::down, PointerDeviceKind::mouse);
  // Small steps with a pump after each let the drag start and the gap animate as under a real
  // pointer, instead of in one jump.
  for (int dy = 5; dy <= 100; dy += 5) {
    sendPointer(s.list, start + QPointF(0, dy), PointerEventType::move, PointerDeviceKind::mouse);
    clock->pump(milliseconds(16));
  }
  ASSERT_TRUE(s.list->isDragging());
  EXPECT_EQ(s.list->dropTarget(), 3u);
  ASSERT_NE(s.list->proxy(), nullptr);
  // The lifted copy is a second live row under the decorator.
  EXPECT_NE(rows_test::descendant<SortableItem>(s.list->proxy()), nullptr);
  // Row 2 rests at 112 and its shift of -56 leads to 56, so a value in between means that the gap
  // is still moving.
  const int opening = s.list->rowFor(2)->y();
  EXPECT_GT(opening, 56);  // the gap eases open
  clock->pumpFor(milliseconds(300));
  EXPECT_EQ(s.list->rowFor(2)->y(), 56);  // open behind the copy
  sendPointer(s.list, start + QPointF(0, 100), PointerEventType::up, PointerDeviceKind::mouse);
  EXPECT_TRUE(s.calls.empty());  // the drop animates first
  clock->pumpFor(milliseconds(400));
  ASSERT_EQ(s.calls.size(), 1u);
  EXPECT_EQ(s.calls[0], Pair(1, 3));
  EXPECT_EQ(s.items, (std::vector<int>{0, 2, 3, 1, 4}));
  EXPECT_FALSE(s.list->isDragging());
}

TEST(ReorderableList, TouchMovingBeforeTheHoldScrollsAndAHoldDrags) {
  ScopedVirtualClock clock;
  SortList s(150);
  const QPointF start(150, 80);
  sendPointer(s.list, start, PointerEventType::down, PointerDeviceKind::touch);
  clock->pump(milliseconds(100));
  // Movement begins at 100 ms, before the 500 ms hold is over, so the gesture becomes a scroll.
  // Waiting another 600 ms afterwards must not turn it into a drag.
  for (int dy = 5; dy <= 60; dy += 5) {
    sendPointer(s.list, start - QPointF(0, dy), PointerEventType::move, PointerDeviceKind::touch);
    clock->pump(milliseconds(16));
  }
  clock->pump(milliseconds(600));
  EXPECT_FALSE(s.list->isDragging());
  EXPECT_GT(s.list->position().pixels(), 0);
  sendPointer(s.list, start - QPointF(0, 60), PointerEventType::up, PointerDeviceKind::touch);
  // Lets any motion left from the scroll run out, so it cannot disturb the second gesture.
  clock->pumpFor(milliseconds(1000));

  // Back at offset 0, the point at y 80 lies in row 1 again, which spans 56 to 112.
  s.list->jumpTo(0);
  sendPointer(s.list, start, PointerEventType::down, PointerDeviceKind::touch);
  clock->pump(milliseconds(520));
  EXPECT_TRUE(s.list->isDragging());
  EXPECT_EQ(s.list->draggedIndex(), 1u);
  sendPointer(s.list, start, PointerEventType::up, PointerDeviceKind::touch);
  clock->pumpFor(milliseconds(400));
  EXPECT_TRUE(s.calls.empty());  // dropped where it was
}

TEST(ReorderableList, OutsideSortModeRowsDoNotDrag) {
  ScopedVirtualClock clock;
  SortList s(400, false);
  const QPointF start(150, 84);
  sendPointer(s.list, start, PointerEventType::down, PointerDeviceKind::mouse);
  // A mouse has no hold delay, so the missing drag comes from sort mode being off and not from a
  // wait cut short.
  sendPointer(s.list, start + QPointF(0, 80), PointerEventType::move, PointerDeviceKind::mouse);
  EXPECT_FALSE(s.list->isDragging());
  sendPointer(s.list, start + QPointF(0, 80), PointerEventType::up, PointerDeviceKind::mouse);
  // Out-of-range moves never reach the callback.
  s.list->reorder(4, 5);
  s.list->reorder(9, 0);
  EXPECT_TRUE(s.calls.empty());
}

TEST(SortableMotion, RestValuesAndTheHandleWithoutATrailingView) {
  for (bool sorting : {true, false}) {
    // The first argument runs from 0 at rest to 1 in sort mode, and the flag picks the entering or
    // leaving curves. Leaving runs backwards, so 45 % of the way out is 1 - 0.45 = 0.55.
    const SortMotion m = sortMotionAt(sorting ? 1.0 : 0.0, sorting);
    EXPECT_NEAR(m.trailingScale, sorting ? 0 : 1, 1e-9);
    EXPECT_NEAR(m.width, sorting ? 1 : 0, 1e-9);
    EXPECT_NEAR(m.handle, sorting ? 1 : 0, 1e-6);
  }
  // Entering: the trailing view is gone after the first fifth.
  EXPECT_NEAR(sortMotionAt(0.2, true).trailingScale, 0, 1e-9);
  // Leaving: the handle is gone after the first 45 % of the leave.
  EXPECT_NEAR(sortMotionAt(0.55, false).handle, 0, 1e-9);

  ScopedVirtualClock clock;
  SortableTrailing slot(SortableRecord{0, false}, nullptr);
  EXPECT_EQ(slot.handle(), nullptr);
  EXPECT_EQ(slot.measure(BoxConstraints{}).width(), 0);
  // The handle exists as soon as the record changes, while the width has to grow to 48 with the
  // motion.
  slot.setRecord({0, true});
  ASSERT_NE(slot.handle(), nullptr);
  clock->pumpFor(milliseconds(700));
  EXPECT_EQ(slot.measure(BoxConstraints{}).width(), 48);
  slot.setRecord({0, false});
  EXPECT_NE(slot.handle(), nullptr);  // kept through the leave motion
  clock->pumpFor(milliseconds(500));
  EXPECT_EQ(slot.handle(), nullptr);
  EXPECT_EQ(slot.measure(BoxConstraints{}).width(), 0);
}

// built logs each call of the builder, so clearing it before a change shows exactly which rows
// that change created.
TEST(ReorderableList, KeyedRowsFollowTheirItemsAndOnlyANewKeyIsBuilt) {
  std::vector<QString> items{"a", "b", "c", "d", "e"};
  std::vector<QString> built;
  QWidget page;
  OrmellReorderableListView::Options o;
  o.itemCount = items.size();
  o.itemExtent = 56;
  o.itemBuilder = [&](std::size_t i) -> QWidget* {
    built.push_back(items[i]);
    return new ReorderDragStartListener(i, true, new FixedRow(56));
  };
  // Reads the current vector, which the test overwrites before calling itemsChanged, so the list
  // can match old rows just by keys it kept itself.
  o.keyOf = [&](std::size_t i) { return items[i]; };
  auto* list = new OrmellReorderableListView(o, &page);
  page.resize(300, 400);
  list->setGeometry(0, 0, 300, 400);
  list->relayout();
  ASSERT_EQ(built.size(), 5u);
  QWidget* rowB = list->rowFor(1);
  QWidget* rowD = list->rowFor(3);

  // One item changed: only its row is built again.
  built.clear();
  // A changed key counts as one item gone and one new, which is why this row is built again and
  // the others stay.
  items[2] = "c2";
  list->itemsChanged(items.size());
  EXPECT_EQ(built, std::vector<QString>{"c2"});
  EXPECT_EQ(list->rowFor(1), rowB);

  // A move takes the row widget along, and its drag index with it.
  built.clear();
  items = {"d", "a", "b", "c2", "e"};
  list->itemsChanged(items.size());
  EXPECT_TRUE(built.empty());
  EXPECT_EQ(list->rowFor(0), rowD);
  EXPECT_EQ(list->rowFor(2), rowB);
  // The listener was built with index 3, and no builder call followed, so the list itself must
  // have updated the index. The cast is unchecked and relies on rowFor returning the widget the
  // builder made.
  EXPECT_EQ(static_cast<ReorderDragStartListener*>(rowD)->index(), 0u);
  EXPECT_EQ(static_cast<ReorderDragStartListener*>(rowB)->index(), 2u);

  // A removed item's row goes; a repeated key is built for its second item.
  built.clear();
  items = {"d", "b", "b", "e"};
  list->itemsChanged(items.size());
  // The first "b" claims the existing row, which moves from 2 to 1. The second finds that row
  // taken and gets a new widget, as one widget cannot stand in two places.
  EXPECT_EQ(built, std::vector<QString>{"b"});
  EXPECT_EQ(list->rowFor(1), rowB);
  EXPECT_NE(list->rowFor(2), rowB);
}

}  // namespace
}  // namespace quorvex::ui
