/*
 * Checks a lazily built list end to end: which rows exist after a jump, where they sit, and how
 * wheel, mouse drag, scrollbar and changed item counts move the position. ListViewFixture supplies
 * the common start, 10000 rows of uneven height in a 400 × 600 view, and counts rows built and
 * recycled. Input goes in as synthetic Qt events or direct scroll calls; the virtual clock is then
 * pumped, so late cache fills, flings and fades run without real waiting. Cases that need other
 * item counts, physics or slivers set up their own view.
 */
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/layout/width_builder.h"
#include "app/ui_toolkit/lists/ormell_list.h"
#include "tests/support/send_mouse.h"

#include <QApplication>
#include <QPointer>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

namespace quorvex::ui {
namespace {

using namespace std::chrono_literals;

// The builders write h and item straight into the row, so a recycled row reports its new height
// through sizeHint() and a test can tell which item it now shows.
class Row : public QWidget {
 public:
  int h = 0;
  std::size_t item = 0;
  QSize sizeHint() const override { return {100, h}; }
};

// Heights repeat every five rows as 30, 70, 110, 50, 90: for i = 2, 74 % 5 = 4 gives 30 + 80 =
// 110. They average 70, not the fixture's estimate of 50, so positions taken from the estimate
// alone would be off.
double mixedHeight(std::size_t i) { return 30.0 + static_cast<double>((i * 37) % 5) * 20.0; }

// The item builder captures `this`, so a fixture must stay where it was constructed. Members are
// destroyed in reverse order: the view goes first, while the controllers it points to, the
// counters its builder writes and the clock still exist.
struct ListViewFixture {
  ScopedVirtualClock clock;
  ListController controller;
  ScrollController scroll;
  int built = 0, recycled = 0;
  std::unique_ptr<OrmellListView> view;

  explicit ListViewFixture(double spacing = 0) {
    OrmellListView::Options o;
    o.itemCount = 10000;
    o.spacing = spacing;
    o.estimatedExtent = 50;
    o.controller = &controller;
    o.itemBuilder = [this](std::size_t index, QWidget* reuse) {
      Row* row = reuse ? static_cast<Row*>(reuse) : new Row();
      // A row handed back for reuse counts as recycled and a fresh one as built; the tests read
      // recycled to prove that widgets are passed on.
      reuse ? ++recycled : ++built;
      row->h = static_cast<int>(mixedHeight(index));
      row->item = index;
      return row;
    };
    view = std::make_unique<OrmellListView>(o);
    view->setController(&scroll);
    view->resize(400, 600);
    view->relayout();
    clock->pump();
  }
  // Works only for a live row: rowFor() returns null for an item that has been scrolled away, and
  // the result is dereferenced unchecked.
  double rowTop(std::size_t item) const { return view->rowFor(item)->geometry().top(); }
};

TEST(OrmellListView, JumpsToAnUnbuiltRowAndKeepsOnlyVisibleAndCacheRowsLive) {
  ListViewFixture f;
  f.controller.jumpToItem(5000, f.scroll);
  f.clock->pump();  // the pass ends; the cache fills a frame late
  EXPECT_EQ(f.view->centreIndex(), 5000u);
  QWidget* row = f.view->rowFor(5000);
  ASSERT_TRUE(row);
  // The row's centre lands at 300, the middle of the 600 px viewport, so the jump centres the item
  // instead of aligning its top.
  EXPECT_NEAR(row->geometry().center().y(), 300, 1.0);
  // 600 px visible + 2 × 250 px cache over rows of at least 30 px.
  EXPECT_LE(f.view->liveRowCount(), static_cast<int>(std::ceil((600 + 500) / 30.0)) + 2);
  EXPECT_GT(f.recycled, 0) << "rows collected by the jump were re-used";
}

// Negative wheel deltas move the position forward. The second event carries both a pixel delta of
// -7 and a full notch of -120, and only the 7 px count.
TEST(OrmellListView, WheelScrollsByPixelDeltaElseByNotchesAndRowsFollow) {
  ListViewFixture f;
  const double before = f.rowTop(3);
  QWheelEvent notch(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(f.view.get(), &notch);
  EXPECT_DOUBLE_EQ(f.view->position().pixels(), ScrollView::kWheelStep);
  QWheelEvent precise(QPointF(10, 10), QPointF(10, 10), QPoint(0, -7), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(f.view.get(), &precise);
  EXPECT_DOUBLE_EQ(f.view->position().pixels(), ScrollView::kWheelStep + 7);
  // Row geometry is in whole pixels while the position is a double, so the expected shift is
  // rounded first.
  EXPECT_EQ(f.rowTop(3), before - std::lround(ScrollView::kWheelStep + 7));
  // Scrolling up past the start stops at 0.
  f.view->scrollBy(-10000);
  EXPECT_EQ(f.view->position().pixels(), 0);
  EXPECT_EQ(f.rowTop(0), 0);
}

TEST(OrmellListView, GapsAreOddChildrenAndTheControllerIgnoresBadCalls) {
  ListViewFixture f(8);
  EXPECT_EQ(f.rowTop(0), 0);
  // With 8 px gaps the tops are 0, then 30 + 8 = 38, then 30 + 70 + 16 = 116.
  EXPECT_EQ(f.rowTop(1), mixedHeight(0) + 8);
  EXPECT_EQ(f.rowTop(2), mixedHeight(0) + mixedHeight(1) + 16);

  // This controller was given to no list, so its jump must leave the position at 0.
  ListController unattached;
  unattached.jumpToItem(400, f.scroll);
  EXPECT_EQ(f.view->position().pixels(), 0);
  ScrollView second;
  // While two views share the scroll controller a jump has no single position to act on and is
  // ignored. Once the second view lets go, the same call works.
  second.setController(&f.scroll);  // two positions
  f.controller.jumpToItem(400, f.scroll);
  EXPECT_EQ(f.view->position().pixels(), 0);
  second.setController(nullptr);
  f.controller.jumpToItem(400, f.scroll);
  f.clock->pump();
  EXPECT_EQ(f.view->centreIndex(), 400u);
}

TEST(Scrollbar, ShowsOnScrollAndFadesAfterAPause) {
  ListViewFixture f;
  ScrollbarOverlay* bar = f.view->scrollbar();
  EXPECT_EQ(bar->presence(), 0);
  f.view->scrollBy(500);
  // The bar is fully present at once, before any frame is pumped.
  EXPECT_EQ(bar->presence(), 1);
  EXPECT_NEAR(bar->thumbRect().width(), 6, 1e-9);
  EXPECT_GE(bar->thumbRect().height(), ScrollbarStyle::kMinThumbLength);
  // The pause ends between 1190 and 1210 ms after the scroll, and the fade is over by 1510 ms.
  f.clock->pumpFor(1190ms);
  EXPECT_EQ(bar->presence(), 1);
  f.clock->pumpFor(20ms);
  EXPECT_LT(bar->presence(), 1);
  f.clock->pumpFor(300ms);
  EXPECT_EQ(bar->presence(), 0);
}

}  // namespace
}  // namespace quorvex::ui

#include "app/ui_toolkit/lists/scroll_notifications.h"

#include <QMouseEvent>

namespace quorvex::ui {
namespace {

// One press, one move and one release, with no clock pump between them. The release reports
// NoButton as the held buttons because Qt gives the state after the event. A negative dy pulls the
// content up, which scrolls towards the end.
void dragBy(QWidget* w, double dy) {
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(50, 300), QPointF(50, 300), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w, &press);
  QMouseEvent move(QEvent::MouseMove, QPointF(50, 300 + dy), QPointF(50, 300 + dy), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w, &move);
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(50, 300 + dy), QPointF(50, 300 + dy), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(w, &release);
}

TEST(ScrollToEndBox, FollowsAppendedRowsLeavesOnScrollBackAndResumesAtTheEnd) {
  ScopedVirtualClock clock;
  QWidget host;
  bool following = false;
  int left = 0, reached = 0;
  OrmellListView::Options o;
  o.itemCount = 100;
  // The estimate equals the real row height, so the end of the list is exact even for rows not yet
  // built.
  o.estimatedExtent = 40;
  o.itemBuilder = [](std::size_t, QWidget* reuse) {
    Row* row = reuse ? static_cast<Row*>(reuse) : new Row();
    row->h = 40;
    return row;
  };
  auto* view = new OrmellListView(o, &host);
  // The physics reads `following` through the lambda whenever it needs it, while the box has its
  // own flag. The test therefore changes both together each time.
  view->setPhysics(FollowEndScrollPhysics([&] { return following; }).applyTo(std::make_shared<NextClampingScrollPhysics>()));
  view->resize(400, 600);
  ScrollToEndBox box(&host, {view, false, [&] { ++left; }, [&] { ++reached; }});
  view->relayout();
  clock->pump();

  // Mouse drags scroll; reaching the end by hand reports it.
  dragBy(view, -100000);
  // The huge drag is clamped to the last valid position: 100 rows × 40 px less the 600 px viewport
  // is 3400. With 150 rows it becomes 5400.
  EXPECT_EQ(view->position().pixels(), 100 * 40 - 600);
  EXPECT_EQ(reached, 1);
  following = true;
  box.setFollowing(true);
  view->setItemCount(150);
  EXPECT_EQ(view->position().pixels(), 150 * 40 - 600) << "stayed at the new end in the same layout";
  // Scrolling back up leaves at once.
  dragBy(view, 50);
  EXPECT_GE(left, 1);
  following = false;
  box.setFollowing(false);
  // With following off, fifty more rows must leave the position untouched.
  const double stood = view->position().pixels();
  view->setItemCount(200);
  EXPECT_EQ(view->position().pixels(), stood);
}

}  // namespace
}  // namespace quorvex::ui

namespace quorvex::ui {
namespace {

TEST(OrmellListView, KeptRowsSurviveScrollingAwayOthersAreRecycled) {
  ListViewFixture f;
  QWidget* kept = f.view->rowFor(2);
  QWidget* plain = f.view->rowFor(3);
  ASSERT_TRUE(kept && plain);
  new KeepScope(nullptr, kept);  // a row holding a KeepScope is kept
  // 10000 rows of at least 30 px make 300000 px or more, so this lands inside the list but far
  // from item 2.
  f.view->jumpTo(100000);
  f.clock->pump();
  // A kept row is no longer live while it is out of range; rowFor() returns the same widget only
  // after the scroll back.
  EXPECT_FALSE(f.view->rowFor(2));
  EXPECT_GT(f.recycled, 0);
  f.view->jumpTo(0);
  f.clock->pump();
  EXPECT_EQ(f.view->rowFor(2), kept);
  EXPECT_EQ(static_cast<Row*>(kept)->item, 2u) << "kept, not rebuilt";
  EXPECT_TRUE(kept->isVisibleTo(f.view.get()));
}

}  // namespace
}  // namespace quorvex::ui

namespace quorvex::ui {
namespace {

// Takes just a y, with x fixed at 50. The press and moves report the left button as held, the
// release reports none.
void sendMouse(QWidget* w, QEvent::Type type, double y) {
  QMouseEvent e(type, QPointF(50, y), QPointF(50, y), Qt::LeftButton,
                type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}

// Both runs drag from 500 to 300, so both stand at 200 on release. The fast one covers 50 px every
// 10 ms, about 5000 px/s, and flings on; the other differs only in 100 ms of virtual time before
// the release.
TEST(ScrollView, AFastDragFlingsAndComesToRestAStillOneDoesNot) {
  for (bool fast : {true, false}) {
    ListViewFixture f;
    QWidget* w = f.view.get();
    sendMouse(w, QEvent::MouseButtonPress, 500);
    for (int i = 1; i <= 4; ++i) {
      f.clock->pump(10ms);
      sendMouse(w, QEvent::MouseMove, 500 - 50 * i);
    }
    if (!fast) f.clock->pump(100ms);  // held still before letting go
    sendMouse(w, QEvent::MouseButtonRelease, 300);
    EXPECT_DOUBLE_EQ(f.view->position().pixels(), 200) << fast;
    f.clock->pumpFor(3s);
    if (fast) {
      EXPECT_GT(f.view->position().pixels(), 400);
    } else {
      EXPECT_DOUBLE_EQ(f.view->position().pixels(), 200);
    }
    EXPECT_EQ(f.view->position().activity(), ScrollActivityKind::idle) << fast;
  }
}

}  // namespace
}  // namespace quorvex::ui

namespace quorvex::ui {
namespace {

using testing_support::sendMouse;

TEST(Scrollbar, ThumbDragScrubsAndTheHintPillFadesInAndOut) {
  ListViewFixture f;
  f.view->setScrubHint([](double fraction) { return QStringLiteral("%1 %").arg(std::lround(fraction * 100)); });
  ScrollbarOverlay* bar = f.view->scrollbar();
  ScrollbarHintPill* pill = f.view->hintPill();
  f.view->scrollBy(1);
  const QRectF thumb = bar->thumbRect();
  const double x = thumb.center().x();
  // The QPointF argument picks the testing_support helper, as the local sendMouse takes a double.
  // Pressing the thumb's centre means the thumb centre follows the pointer, so y = 300 in a 600 px
  // view is half way.
  sendMouse(bar, QEvent::MouseButtonPress, QPointF(x, thumb.center().y()));
  EXPECT_TRUE(pill->scrubbing());
  EXPECT_EQ(pill->opacity(), 0) << "measured invisibly first";
  sendMouse(bar, QEvent::MouseMove, QPointF(x, 300));
  EXPECT_NEAR(f.view->position().pixels() / f.view->position().maxScrollExtent(), 0.5, 0.01);
  EXPECT_EQ(pill->text(), QStringLiteral("50 %"));
  EXPECT_TRUE(pill->rateText().isEmpty()) << "desktop scrubs at full speed";
  f.clock->pumpFor(200ms);
  EXPECT_EQ(pill->opacity(), 1);
  EXPECT_LE(pill->pillGeometry().bottom(), f.view->height() - 8);
  // QRect::right() is left + width - 1, hence the + 1; the pill's true edge is at 400 - 20 = 380.
  EXPECT_EQ(pill->pillGeometry().right() + 1, f.view->width() - 20) << "20 px from the edge on desktop";
  sendMouse(bar, QEvent::MouseButtonRelease, QPointF(x, 300));
  // The pill holds for at least 490 ms after the release and is gone, and hidden, by 690 ms.
  f.clock->pumpFor(490ms);
  EXPECT_EQ(pill->opacity(), 1);
  f.clock->pumpFor(200ms);
  EXPECT_EQ(pill->opacity(), 0);
  EXPECT_FALSE(pill->scrubbing());
  EXPECT_FALSE(pill->isVisibleTo(f.view.get()));
}

}  // namespace
}  // namespace quorvex::ui

namespace quorvex::ui {
namespace {

// A header that grows once its data arrives asks for layout: the scroll view
// measures it again and the rows after it move down (the section used to
// keep its first height, hiding what came after).
TEST(ScrollView, APlacedWidgetThatAsksForLayoutIsMeasuredAgain) {
  ScopedVirtualClock clock;
  ScrollView view;
  view.resize(400, 600);
  // Qt posts a LayoutRequest to a parent without a layout only while that parent is visible, so
  // the view is shown first.
  view.show();
  auto* header = new Row();
  header->h = 40;
  auto* after = new Row();
  after->h = 30;
  WidgetSliver first(header, &view), second(after, &view);
  view.setSlivers({&first, &second});
  clock->pump();
  EXPECT_EQ(after->geometry().top(), 40);
  header->h = 120;
  header->updateGeometry();
  // Delivers just the request posted by updateGeometry(), without running an event loop.
  QCoreApplication::sendPostedEvents(&view, QEvent::LayoutRequest);
  EXPECT_EQ(header->geometry().height(), 120);
  EXPECT_EQ(after->geometry().top(), 120);
  // The slivers are declared after the view and die before it, so the view must drop its pointers
  // to them first.
  view.setSlivers({});
}

}  // namespace
}  // namespace quorvex::ui

namespace quorvex::ui {
namespace {

// A builder whose read makes the owner change the items (a cell read that
// republishes, and its listener refreshes the list): the rows being built
// stay whole, and the change follows once the layout is done.
TEST(OrmellListView, ItemsChangedFromInsideABuilderWaitsForTheLayout) {
  ScopedVirtualClock clock;
  std::size_t count = 0;
  std::unique_ptr<OrmellListView> view;
  int generation = 0;
  bool insideBuilder = false;
  OrmellListView::Options o;
  o.itemCount = count;
  o.itemBuilder = [&](std::size_t index, QWidget*) -> QWidget* {
    EXPECT_FALSE(insideBuilder) << "a builder ran inside another";
    // Stays set across itemsChanged() below: if that call laid out at once, the nested build would
    // find it true and fail the expectation above.
    insideBuilder = true;
    auto* row = new Row();
    row->h = 40;
    row->item = index;
    // The first build of item 2 changes the items under the list.
    if (view && index == 2 && generation == 0) {
      generation = 1;
      count = 4;
      view->itemsChanged(count);
    }
    insideBuilder = false;
    return row;
  };
  view = std::make_unique<OrmellListView>(o);
  view->resize(400, 600);
  view->setItemCount(5);
  clock->pump();
  ASSERT_EQ(generation, 1);
  EXPECT_EQ(view->sliver().itemCount(), 4u);
  const auto rows = view->sliver().liveRows();
  // Five rows of 40 px fit easily in 600 px, so after the change to four items precisely those
  // four must be live, each showing its own item.
  ASSERT_EQ(rows.size(), 4u);
  for (const auto& [item, row] : rows) {
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(static_cast<Row*>(row)->item, item);
    EXPECT_FALSE(row->isHidden()) << item;
  }
}

}  // namespace
}  // namespace quorvex::ui
