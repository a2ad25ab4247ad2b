// The list view's forms (padding, reverse, horizontal, shrink-wrap, fixed
// extent, sections), keyed rows, accessibility, and input through the
// gesture binding: touch and stylus drags, the live scrollbar's scrub rates,
// own-bar marking and the sheet hooks.
#include "app/ui_toolkit/color_scheme.h"
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/layout/context.h"
#include "app/ui_toolkit/lists/ormell_list.h"
#include "app/ui_toolkit/lists/scrollbar.h"
#include "app/ui_toolkit/theme.h"
#include "tests/support/send_mouse.h"

#include <QAccessible>
#include <QApplication>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QTabletEvent>
#include <QTouchEvent>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <map>
#include <random>
#include <set>

namespace quorvex::ui {
namespace {

using namespace std::chrono_literals;

// A row whose size is known only through its size hint, which is what the list reads when it
// measures. The item and the build count are written by the builder in itemsOptions, so a test can
// tell a moved row from one that was built again.
class FormRow : public QWidget {
 public:
  FormRow(int w, int h) : w_(w), h_(h) {}
  QSize sizeHint() const override { return {w_, h_}; }
  std::size_t item = 0;
  int builds = 0;

 private:
  int w_, h_;
};

// Extents run 40, 50, 60 and repeat, so a row placed or measured under a neighbour's index shows
// up as a wrong position.
int rowExtent(std::size_t i) { return 40 + static_cast<int>(i % 3) * 10; }

// Puts a list in a host widget and brings it to its first complete layout on a virtual clock. The
// theme and scroll behaviour are set on the host before the list is made, so they are in force
// when it first looks for them.
struct FormFixture {
  // Declared first, so it is destroyed last and the widgets below still have their clock while
  // they go.
  ScopedVirtualClock clock;
  ListController controller;
  ScrollController scroll;
  QWidget host;  // after the controllers: the list lets go of them as it goes
  OrmellListView* view = nullptr;
  int built = 0;

  // A theme for the platform and a behaviour in force, then the list.
  FormFixture(OrmellListView::Options o, QSize size = {400, 600}, std::optional<TargetPlatform> platform = std::nullopt,
              std::shared_ptr<const BaseScrollBehavior> behavior = nullptr) {
    if (platform) new Theme(&host, ThemeData::make({.platform = platform}));
    if (behavior) new ScrollConfiguration(&host, std::move(behavior));
    // The given builder is copied into the wrapper before the wrapper replaces it, so the call
    // inside reaches the original and not itself.
    o.itemBuilder = [this, inner = o.itemBuilder](std::size_t i, QWidget* reuse) {
      ++built;
      return inner(i, reuse);
    };
    // A test that brings its own list controller keeps it; otherwise the fixture's is used, and
    // tests can ask it whether a list attached.
    if (!o.controller) o.controller = &controller;
    host.resize(size);
    view = new OrmellListView(o, &host);
    view->setController(&scroll);
    view->resize(size);
    view->relayout();
    clock->pump();
  }
  QRect row(std::size_t item) const {
    // An item with no live row gives an empty rectangle, so a comparison fails cleanly where a
    // null pointer would have crashed.
    QWidget* w = view->rowFor(item);
    return w ? w->geometry() : QRect();
  }
};

// Rows as wide and as tall as rowExtent(i), counting their builds.
OrmellListView::Options itemsOptions(std::size_t count) {
  OrmellListView::Options o;
  o.itemCount = count;
  o.estimatedExtent = 45;
  o.itemBuilder = [](std::size_t i, QWidget* reuse) {
    auto* row = reuse ? static_cast<FormRow*>(reuse) : new FormRow(rowExtent(i), rowExtent(i));
    row->item = i;
    ++row->builds;
    return row;
  };
  return o;
}

// Sends one wheel step and tells whether it was taken. The event starts out not accepted, so true
// means that a handler claimed it, while false means that the list left it for others.
bool sendWheel(QWidget* w, QPoint angle, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QWheelEvent e(QPointF(10, 10), w->mapToGlobal(QPointF(10, 10)), QPoint(), angle, Qt::NoButton, modifiers,
                Qt::NoScrollPhase, false);
  e.setAccepted(false);
  QApplication::sendEvent(w, &e);
  return e.isAccepted();
}

TEST(OrmellListView, PaddingReverseAndHorizontalPlaceRowsAlongTheirAxis) {
  {
    OrmellListView::Options o = itemsOptions(100);
    o.padding = {10, 20, 30, 40};
    FormFixture f(o);
    // The left and right padding, 10 and 30, come off the width, and the first row starts below
    // the top padding of 20.
    EXPECT_EQ(f.row(0), QRect(10, 20, 400 - 40, rowExtent(0)));
    EXPECT_EQ(f.row(1).top(), 20 + rowExtent(0));
    // The target lies far past the end, so the position that results is the end of the range.
    f.view->jumpTo(1e9);
    f.clock->pump();
    EXPECT_EQ(f.row(99).bottom() + 1, 600 - 40) << "the end padding stays below the last row";
  }
  {
    OrmellListView::Options o = itemsOptions(100);
    o.reverse = true;
    FormFixture f(o);
    EXPECT_EQ(f.row(0), QRect(0, 600 - rowExtent(0), 400, rowExtent(0))) << "item 0 at the bottom";
    // QRect::bottom() is the last pixel inside the rectangle, so one is added to get the edge that
    // the next row touches.
    EXPECT_EQ(f.row(1).bottom() + 1, f.row(0).top());
    // In a reversed list, wheeling down leads towards item 0, and the list is already there.
    EXPECT_FALSE(sendWheel(f.view, QPoint(0, -120))) << "at its start: the wheel goes on to the parent";
    EXPECT_TRUE(sendWheel(f.view, QPoint(0, 120)));
    EXPECT_EQ(f.view->position().pixels(), ScrollView::kWheelStep);
    // Row 0 starts at 600 - 40 = 560 and moves by one wheel step to 660, below the lower edge of
    // the view.
    EXPECT_EQ(f.row(0).top(), 600 - rowExtent(0) + 100) << "wheel up moves a reversed list's rows down";
  }
  for (bool reverse : {false, true}) {
    OrmellListView::Options o = itemsOptions(100);
    o.scrollDirection = ScrollAxis::horizontal;
    o.reverse = reverse;
    FormFixture f(o, {600, 120});
    const QRect first = f.row(0);
    EXPECT_EQ(first.height(), 120) << reverse;
    EXPECT_EQ(first.width(), rowExtent(0)) << "measured along the width";
    EXPECT_EQ(reverse ? first.right() + 1 : first.left(), reverse ? 600 : 0);
    EXPECT_EQ(f.row(1).left(), reverse ? first.left() - rowExtent(1) : first.right() + 1);
    EXPECT_TRUE(f.view->scrollbar()->isHidden()) << "horizontal lists get no bar";
    EXPECT_FALSE(sendWheel(f.view, QPoint(0, -120))) << "a vertical wheel is not this list's";
    // The same turn of the wheel moves a forward list away from its start, but a reversed one
    // towards it, where there is no room left, so only the forward list takes it.
    EXPECT_EQ(sendWheel(f.view, QPoint(0, -120), Qt::ShiftModifier), !reverse) << "shift turns the wheel sideways";
    EXPECT_EQ(f.view->position().pixels(), reverse ? 0 : ScrollView::kWheelStep) << reverse;
    if (reverse) {
      // The opposite turn takes the reversed list away from its start, so both directions end one
      // step in.
      EXPECT_TRUE(sendWheel(f.view, QPoint(0, 120), Qt::ShiftModifier));
    }
    EXPECT_EQ(f.view->position().pixels(), ScrollView::kWheelStep) << reverse;
  }
}

TEST(OrmellListView, ShrinkWrapMeasuresToItsRowsUpToItsRoom) {
  OrmellListView::Options o = itemsOptions(3);
  o.padding = {0, 8, 0, 8};
  o.shrinkWrap = true;
  FormFixture f(o);
  const double rows = rowExtent(0) + rowExtent(1) + rowExtent(2);
  // With no limit on the height, the view asks for its rows and padding: 40 + 50 + 60 + 16 = 166.
  EXPECT_EQ(f.view->measure(BoxConstraints{0, 300, 0, BoxConstraints::kInfinity}), QSizeF(300, rows + 16));
  EXPECT_EQ(f.view->measure(BoxConstraints{0, 300, 0, 100}), QSizeF(300, 100));
  f.view->setItemCount(1000);
  // A thousand rows would need far more, so the answer stops at the 500 px on offer.
  EXPECT_EQ(f.view->measure(BoxConstraints{0, 300, 0, 500}).height(), 500);
  // What is on screen was laid out again for the view's own size.
  EXPECT_EQ(f.view->viewport().mainAxisExtent(), 600);
  OrmellListView::Options plain = itemsOptions(3);
  FormFixture g(plain);
  EXPECT_EQ(g.view->measure(BoxConstraints{0, 300, 0, 500}), QSizeF(300, 500)) << "a plain view takes its room";
}

TEST(OrmellListView, AFixedItemExtentSkipsMeasuringAndTheController) {
  struct Case {
    double spacing;
    bool fixed;
  } cases[] = {{0, true}, {8, false}};
  // Spacing puts gaps between the items, so the children no longer share one extent and the list
  // falls back to measuring, in spite of the item extent it was given.
  for (const Case& c : cases) {
    OrmellListView::Options o = itemsOptions(1000);
    o.itemExtent = 40;
    o.spacing = c.spacing;
    FormFixture f(o);
    EXPECT_EQ(f.view->sliver().isFixedExtent(), c.fixed) << c.spacing;
    EXPECT_EQ(f.controller.isAttached(), !c.fixed) << c.spacing;
    if (c.fixed) {
      EXPECT_EQ(f.row(3), QRect(0, 120, 400, 40)) << "not measured: the rows' own sizes are ignored";
      f.view->jumpTo(40 * 500 + 15);
      f.clock->pump();
      // The middle of the view is at 20015 + 300 = 20315, and 20315 / 40 = 507.9 falls inside item
      // 507.
      EXPECT_EQ(f.view->centreIndex(), 507u);
      EXPECT_EQ(f.row(500).top(), -15);
    } else {
      // Items are measured (their hints), gaps are 8.
      EXPECT_EQ(f.row(1).top(), rowExtent(0) + 8);
      SuperSliverList* list = f.view->sliver().superList();
      ASSERT_TRUE(list);
      // Gaps are children of their own, at the odd indices, so child 1 is the first gap.
      EXPECT_EQ(list->extentManager().extents()[1], 8);
    }
  }
  OrmellListView::Options none = itemsOptions(0);
  none.spacing = 8;
  FormFixture f(none);
  EXPECT_TRUE(f.view->list().children().empty()) << "no items: no children, not -1 of them";
  EXPECT_EQ(f.view->liveRowCount(), 0);
}

TEST(OrmellListView, MovedRowsFollowTheirKeysAndGapsAreNotNumbered) {
  std::vector<QString> data;
  for (int i = 0; i < 50; ++i) data.push_back(QStringLiteral("k%1").arg(i));
  OrmellListView::Options o = itemsOptions(data.size());
  o.spacing = 8;
  o.keyOf = [&](std::size_t i) { return data[i]; };
  o.findChildIndexCallback = [&](const QString& key) -> std::optional<std::size_t> {
    const auto it = std::find(data.begin(), data.end(), key);
    if (it == data.end()) return std::nullopt;
    return static_cast<std::size_t>(it - data.begin());
  };
  FormFixture f(o);
  const SliverOrmellList& sliver = f.view->sliver();
  EXPECT_EQ(sliver.semanticChildCount(), 50u);
  const std::optional<std::size_t> expected[] = {0, std::nullopt, 1, std::nullopt, 2};
  // Items sit at even child indices with gaps between them: child 4 is item 2, while children 1
  // and 3 are gaps and have no number.
  for (std::size_t k = 0; k < 5; ++k) EXPECT_EQ(sliver.semanticIndexForChild(k), expected[k]) << k;
  EXPECT_EQ(sliver.childIndexForItem(*o.findChildIndexCallback(QStringLiteral("k2"))), 4u);

  QWidget* first = f.view->rowFor(0);
  QWidget* third = f.view->rowFor(2);
  const int builtBefore = f.built;
  // Two items inserted at the front, one removed: rows follow their keys.
  data.erase(data.begin() + 1);
  // The data now runs new0, new1, k0, k2, k3: k0 moves from item 0 to 2, k2 from 2 to 3, and k1 is
  // gone.
  data.insert(data.begin(), {QStringLiteral("new0"), QStringLiteral("new1")});
  f.view->itemsChanged(data.size());
  EXPECT_EQ(f.view->rowFor(2), first) << "k0 moved to item 2 with its row";
  EXPECT_EQ(f.view->rowFor(3), third) << "k2 moved to item 3";
  EXPECT_EQ(static_cast<FormRow*>(first)->builds, 1) << "a moved row is not built again";
  EXPECT_GT(f.built, builtBefore) << "the new items were built";
  EXPECT_EQ(f.row(2).top(), 0) << "k0 stays where it was on screen";
  ASSERT_TRUE(f.view->rowFor(0)) << "the items put before it can be scrolled to";
  EXPECT_EQ(f.row(2).top(), f.row(1).bottom() + 1 + 8);
  // The position had to grow from 0 to make room for the two new items above while k0 stayed in
  // place.
  EXPECT_GT(f.view->position().pixels(), 0);

  // The accessible list holds the live item rows in item order, no gaps.
  QAccessibleInterface* list = QAccessible::queryAccessibleInterface(f.view);
  ASSERT_TRUE(list);
  EXPECT_EQ(list->role(), QAccessible::List);
  EXPECT_EQ(list->childCount(), f.view->liveRowCount()) << "gaps have no rows";
  ASSERT_GE(list->childCount(), 3);
  EXPECT_EQ(list->child(0)->object(), f.view->rowFor(0));
  EXPECT_EQ(list->child(2)->object(), first);
  EXPECT_EQ(list->indexOfChild(list->child(1)), 1);
}

// Counts the hides a row goes through.
class HideCounter : public QObject {
 public:
  int hides = 0;
  // Returns false so that the event still reaches the row; the filter counts and holds nothing
  // back.
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Hide) ++hides;
    return false;
  }
};

// Every row of the list is shown while it is live and hidden otherwise.
void expectOnlyLiveRowsShown(const OrmellListView& view) {
  std::set<const QWidget*> live;
  for (const auto& [item, row] : view.sliver().liveRows()) live.insert(row);
  // Rows are told from other child widgets by their type, and isHidden() gives a row's own state,
  // whether or not its parents are on screen.
  for (const QWidget* w : view.findChildren<QWidget*>())
    if (const auto* row = dynamic_cast<const FormRow*>(w)) {
      EXPECT_EQ(!row->isHidden(), live.count(row) == 1) << "item " << row->item;
    }
  // The lookup takes a non-const object, though nothing is changed through it here.
  QAccessibleInterface* list = QAccessible::queryAccessibleInterface(const_cast<OrmellListView*>(&view));
  ASSERT_TRUE(list);
  // The accessible list must agree with the live rows, so rows kept hidden for later use are not
  // counted.
  EXPECT_EQ(list->childCount(), static_cast<int>(live.size()));
}

// A row let go and placed again in the same pass (rebound for a new key,
// moved) is never hidden: only the rows that leave hide.
TEST(OrmellListView, RowsPlacedAgainInOnePassAreNotHiddenTheOthersAre) {
  // The change alters the data and then tells the list about it, or only scrolls. A number in
  // hides must be met exactly; without one, the count must at least cover the drop in live rows.
  struct Case {
    const char* name;
    std::function<void(std::vector<QString>&, OrmellListView&)> change;
    std::optional<int> hides;  // none: as many as rows left
  };
  const Case cases[] = {
      {"a shown key replaced", [](auto& d, auto& v) { d[3] = "x3"; v.itemsChanged(d.size()); }, 0},
      {"two shown keys swapped", [](auto& d, auto& v) { std::swap(d[1], d[2]); v.itemsChanged(d.size()); }, 0},
      {"the first ten replaced",
       [](auto& d, auto& v) {
         for (int i = 0; i < 10; ++i) d[std::size_t(i)] = QStringLiteral("x%1").arg(i);
         v.itemsChanged(d.size());
       },
       0},
      {"scrolled far", [](auto&, auto& v) { v.jumpTo(1500); }, std::nullopt},
      {"three items left", [](auto& d, auto& v) { d.resize(3); v.itemsChanged(d.size()); }, std::nullopt},
      // Laid out with nothing placed after: what left hides after the event.
      {"three left, not laid out", [](auto& d, auto& v) { d.resize(3); v.sliver().itemsChanged(d.size()); }, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<QString> data;
    for (int i = 0; i < 50; ++i) data.push_back(QStringLiteral("k%1").arg(i));
    OrmellListView::Options o = itemsOptions(data.size());
    o.keyOf = [&](std::size_t i) { return data[i]; };
    o.findChildIndexCallback = [&](const QString& key) -> std::optional<std::size_t> {
      const auto it = std::find(data.begin(), data.end(), key);
      if (it == data.end()) return std::nullopt;
      return static_cast<std::size_t>(it - data.begin());
    };
    FormFixture f(o);
    // The host is shown and its posted events are delivered before the filters go on, so nothing
    // from the first showing is counted.
    f.host.show();
    QApplication::sendPostedEvents();
    HideCounter counter;
    for (QWidget* w : f.view->findChildren<QWidget*>())
      if (dynamic_cast<FormRow*>(w)) w->installEventFilter(&counter);
    const int liveBefore = f.view->liveRowCount();
    c.change(data, *f.view);
    f.clock->pump();
    expectOnlyLiveRowsShown(*f.view);
    if (c.hides) {
      EXPECT_EQ(counter.hides, *c.hides);
    } else {
      // If 18 rows were live and 3 are left, at least 15 must have been hidden.
      EXPECT_GE(counter.hides, liveBefore - static_cast<int>(f.view->sliver().liveRows().size()));
    }
  }
}

// A row under the pointer hides at once when it is let go: it is told the
// pointer left before it shows another item.
TEST(OrmellListView, ARowUnderThePointerIsHiddenAtOnceWhenLetGo) {
  std::vector<QString> data;
  for (int i = 0; i < 20; ++i) data.push_back(QStringLiteral("k%1").arg(i));
  OrmellListView::Options o = itemsOptions(data.size());
  o.keyOf = [&](std::size_t i) { return data[i]; };
  o.findChildIndexCallback = [&](const QString& key) -> std::optional<std::size_t> {
    const auto it = std::find(data.begin(), data.end(), key);
    if (it == data.end()) return std::nullopt;
    return static_cast<std::size_t>(it - data.begin());
  };
  FormFixture f(o);
  f.host.show();
  QApplication::sendPostedEvents();
  QWidget* hovered = f.view->rowFor(3);
  QWidget* other = f.view->rowFor(5);
  ASSERT_TRUE(hovered && other);
  // Marks the row as being under the pointer with no real pointer involved; this attribute is what
  // sets it apart from the other row.
  hovered->setAttribute(Qt::WA_UnderMouse);
  HideCounter hoveredHides, otherHides;
  hovered->installEventFilter(&hoveredHides);
  other->installEventFilter(&otherHides);
  // Both keys are replaced in one change, so the two rows are let go and placed again alike, and
  // the difference in hides comes from the pointer alone.
  data[3] = "x3";
  data[5] = "x5";
  f.view->itemsChanged(data.size());
  f.clock->pump();
  EXPECT_EQ(hoveredHides.hides, 1);
  // The row away from the pointer is rebound in the same pass without being hidden in between.
  EXPECT_EQ(otherHides.hides, 0);
  expectOnlyLiveRowsShown(*f.view);
}

// Keys in a new order: the rows stay at their places on screen, each
// rebound for the key now there, and none is made or destroyed. Keys that
// moved together (items arrived before them) take their rows along, so
// the reader's rows stay where they were on screen.
TEST(OrmellListView, ANewOrderRebindsTheRowsInPlaceAndABlockThatMovedIsFollowed) {
  struct Case {
    const char* name;
    double scrolledTo;
    std::function<void(std::vector<QString>&)> change;
    bool followed;  // the rows on screen keep their keys (else their places)
  };
  // The random generators have fixed seeds, so a failing order comes back on the next run. In the
  // swapped case half the keys move down by one and half up by one, so there is no common shift to
  // follow, unlike a hundred arrivals, which move the old keys by 100 together.
  const Case cases[] = {
      {"shuffled at the top", 0, [](auto& d) { std::shuffle(d.begin(), d.end(), std::mt19937(5)); }, false},
      {"shuffled, scrolled", 6000, [](auto& d) { std::shuffle(d.begin(), d.end(), std::mt19937(7)); }, false},
      {"reversed, scrolled", 30000, [](auto& d) { std::reverse(d.begin(), d.end()); }, false},
      {"neighbours swapped, scrolled", 6000,
       [](auto& d) {
         for (std::size_t i = 0; i + 1 < d.size(); i += 2) std::swap(d[i], d[i + 1]);
       },
       false},
      {"a hundred arrived first, scrolled", 6000,
       [](auto& d) {
         for (int i = 0; i < 100; ++i) d.insert(d.begin(), QStringLiteral("new%1").arg(i));
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<QString> data;
    for (int i = 0; i < 1000; ++i) data.push_back(QStringLiteral("k%1").arg(i));
    OrmellListView::Options o = itemsOptions(data.size());
    // Table rows: one height; what each shows.
    std::map<const QWidget*, QString> shows;
    o.itemBuilder = [&](std::size_t i, QWidget* reuse) {
      // The rows are all 40 tall, so a new order cannot change where a place in the list is; what
      // moves on screen then comes from how rows are matched.
      auto* row = reuse ? static_cast<FormRow*>(reuse) : new FormRow(400, 40);
      // Noted at each build, so the test can later ask what a reused row really shows and not what
      // it was first made for.
      shows[row] = data[i];
      return row;
    };
    o.estimatedExtent = 40;
    o.keyOf = [&](std::size_t i) { return data[i]; };
    o.findChildIndexCallback = [&](const QString& key) -> std::optional<std::size_t> {
      const auto it = std::find(data.begin(), data.end(), key);
      if (it == data.end()) return std::nullopt;
      return static_cast<std::size_t>(it - data.begin());
    };
    FormFixture f(o);
    f.host.show();
    f.view->jumpTo(c.scrolledTo);
    f.clock->pump();
    QApplication::sendPostedEvents();
    std::map<QString, std::pair<QWidget*, int>> before;  // key -> row, top on screen
    std::map<std::size_t, int> topAt;
    // The same rows are noted twice, by key for the case where they travel with their items and by
    // index for the cases where they stay at their places.
    for (const auto& [item, row] : f.view->sliver().liveRows()) {
      before[data[item]] = {row, row->y()};
      topAt[item] = row->y();
    }
    ASSERT_FALSE(topAt.empty());
    const std::size_t firstBefore = topAt.begin()->first;
    // The connections use a context object declared after the fixture. It is destroyed first,
    // which cuts them before the rows go with the fixture, so that teardown is not counted.
    auto destroyed = std::make_shared<int>(0);
    QObject counter;
    for (QWidget* w : f.view->findChildren<QWidget*>())
      QObject::connect(w, &QObject::destroyed, &counter, [destroyed] { ++*destroyed; });
    const auto rowsBefore = f.view->findChildren<FormRow*>().size();
    const double pixels = f.view->position().pixels();

    c.change(data);
    f.view->itemsChanged(data.size());
    f.clock->pump();
    QApplication::sendPostedEvents();

    EXPECT_EQ(*destroyed, 0);
    EXPECT_EQ(f.view->findChildren<FormRow*>().size(), rowsBefore) << "no row made";
    expectOnlyLiveRowsShown(*f.view);
    const auto live = f.view->sliver().liveRows();
    ASSERT_FALSE(live.empty());
    for (const auto& [item, row] : live) {
      EXPECT_EQ(shows[row], data[item]) << "each row shows the item at its place";
      EXPECT_EQ(row->height(), 40);
    }
    if (c.followed) {
      for (const auto& [key, was] : before) {
        const auto at = std::find(data.begin(), data.end(), key);
        ASSERT_NE(at, data.end());
        // After a hundred arrivals, the item that was number 150 is number 250 and must still have
        // the same widget at the same height on screen.
        QWidget* now = f.view->rowFor(std::size_t(at - data.begin()));
        ASSERT_EQ(now, was.first) << key.toStdString() << " kept its row";
        EXPECT_EQ(now->y(), was.second) << key.toStdString() << " stayed where it was on screen";
      }
    } else {
      // When the keys have no common shift, the first live index and the scroll position stay as
      // they were, and only the contents of the rows change.
      EXPECT_EQ(live.front().first, firstBefore) << "the rows stay at their places";
      EXPECT_EQ(f.view->position().pixels(), pixels);
      for (const auto& [item, row] : live)
        if (topAt.count(item)) {
          EXPECT_EQ(row->y(), topAt[item]) << "item " << item;
        }
    }
  }
}

// A builder that makes a new row for every item (as a reorderable list's
// does) is handed the old row and leaves it: that row goes, and no row of
// the host is left showing an item as it was, whether the keys are named
// afresh at each change (a list without keys of its own) or kept.
TEST(OrmellListView, ARowTheBuilderDoesNotTakeAgainGoesWithWhatItShowed) {
  // The two flags are independent. Renaming leaves no old key to be found again, while reordering
  // keeps the keys but gives them new places.
  struct Case {
    const char* name;
    double scrolledTo;
    bool renamed;  // every key named afresh, its value changed
    bool reordered;
  };
  const Case cases[] = {
      {"named afresh", 0, true, false},
      {"named afresh, reversed", 0, true, true},
      {"named afresh, scrolled", 6000, true, false},
      {"same keys, shuffled, scrolled", 6000, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    struct Item {
      QString key, value;
    };
    std::vector<Item> data;
    for (int i = 0; i < 300; ++i) data.push_back({QStringLiteral("k%1").arg(i), QStringLiteral("v%1").arg(i)});
    std::map<const QWidget*, QString> shows;
    OrmellListView::Options o;
    o.itemCount = data.size();
    o.estimatedExtent = 40;
    // The offered row is ignored on purpose: each call makes a new widget, and the list has to
    // deal with the old one.
    o.itemBuilder = [&](std::size_t i, QWidget*) {
      auto* row = new FormRow(400, 40);
      shows[row] = data[i].value;
      return row;
    };
    o.keyOf = [&](std::size_t i) { return data[i].key; };
    o.findChildIndexCallback = [&](const QString& key) -> std::optional<std::size_t> {
      for (std::size_t i = 0; i < data.size(); ++i)
        if (data[i].key == key) return i;
      return std::nullopt;
    };
    FormFixture f(o);
    f.host.show();
    f.view->jumpTo(c.scrolledTo);
    f.clock->pump();
    QApplication::sendPostedEvents();
    // FormRow has no meta-object of its own: found by its type.
    auto formRows = [&f] {
      std::vector<const FormRow*> rows;
      for (const QWidget* w : f.view->findChildren<QWidget*>())
        if (const auto* row = dynamic_cast<const FormRow*>(w)) rows.push_back(row);
      return rows;
    };
    const std::size_t rowsBefore = formRows().size();
    // The change is made three times, because a row left behind each time would show as a growing
    // count.
    for (int change = 1; change <= 3; ++change) {
      SCOPED_TRACE(change);
      if (c.reordered) std::shuffle(data.begin(), data.end(), std::mt19937(change));
      // The suffixes add up, so k0 becomes k0/1, then k0/1/2, and no key from an earlier round
      // comes back.
      if (c.renamed)
        for (Item& d : data) {
          d.key += QStringLiteral("/%1").arg(change);
          d.value += QStringLiteral("/%1").arg(change);
        }
      f.view->itemsChanged(data.size());
      f.clock->pump();
      QApplication::sendPostedEvents();

      const auto live = f.view->sliver().liveRows();
      ASSERT_FALSE(live.empty());
      std::set<const QWidget*> liveSet;
      for (const auto& [item, row] : live) {
        liveSet.insert(row);
        // A row that kept its text from before the change would show here as a value lacking the
        // newest suffix.
        EXPECT_EQ(shows[row], data[item].value) << "item " << item;
      }
      const std::vector<const FormRow*> rows = formRows();
      EXPECT_EQ(rows.size(), rowsBefore) << "rows left behind pile up";
      // After scrolling, the host may also hold rows that went out of view, so the stricter check
      // is made at the top only.
      if (c.scrolledTo == 0) {
        // Nothing was scrolled away: every row the host has is one on show.
        std::vector<std::string> behind;
        for (const FormRow* row : rows)
          if (!liveSet.count(row)) behind.push_back(shows[row].toStdString());
        // Comparing the texts with an empty list makes a failure print which rows were left
        // behind.
        EXPECT_EQ(behind, std::vector<std::string>{});
      }
    }
  }
}

TEST(OrmellListView, WithoutKeysChangedItemsAreBuiltAgainInTheirRows) {
  OrmellListView::Options o = itemsOptions(30);
  FormFixture f(o);
  QWidget* row = f.view->rowFor(4);
  f.view->itemsChanged(30);
  EXPECT_EQ(f.view->rowFor(4), row);
  // With no keys the list cannot tell what changed, so the row is kept for its index but built a
  // second time.
  EXPECT_EQ(static_cast<FormRow*>(row)->builds, 2);
  f.view->itemsChanged(3);
  EXPECT_EQ(f.view->liveRowCount(), 3);
  EXPECT_FALSE(f.view->rowFor(4));
}

TEST(ScrollView, SectionsInOneViewMeasureATargetInTheSecondList) {
  ScopedVirtualClock clock;
  ScrollView view;
  ScrollController scroll;
  ListController second;
  auto rows = [](std::size_t, QWidget* reuse) { return reuse ? reuse : new FormRow(100, 70); };
  SliverOrmellList a({.itemCount = 100, .itemBuilder = rows, .estimatedExtent = 70}, &view);
  // The second list guesses 50 for rows of 70, so a jump into it that relied on estimates alone
  // would land too high.
  SliverOrmellList b({.itemCount = 100, .itemBuilder = rows, .estimatedExtent = 50, .controller = &second}, &view);
  auto* header = new FormRow(100, 30);
  WidgetSliver title(header, &view);
  SliverPadding padded(EdgeInsets{0, 12, 0, 12}, &b);
  SliverGroup group({&title, &padded});
  view.setController(&scroll);
  view.resize(400, 600);
  view.setSlivers({&a, &group});
  clock->pump();
  EXPECT_EQ(view.viewport().getSuperSliverLists().size(), 2u) << "lists inside other slivers are found";
  second.jumpToItem(60, scroll);
  clock->pump();
  QWidget* target = b.rowFor(60);
  ASSERT_TRUE(target);
  EXPECT_NEAR(target->geometry().center().y(), 300, 1) << "centred: the first list was measured on the way";
  // What comes before the second list is 7000 + 30 + 12 = 7042 px.
  EXPECT_DOUBLE_EQ(view.viewport().precedingScrollExtentOf(b.superList()), 100 * 70 + 30 + 12)
      << "the lists before it, the header and the padding";
  // Stops 10 px short of the end of the first list, so the header must start at y = 10 and the
  // second list at 10 + 30 + 12 = 52.
  view.jumpTo(100 * 70 - 10);
  clock->pump();
  EXPECT_EQ(header->geometry(), QRect(0, 10, 400, 30)) << "the header sits between the lists";
  EXPECT_EQ(b.rowFor(0)->geometry().top(), 10 + 30 + 12);
  // The slivers were declared after the view and are destroyed before it, so the view is made to
  // give them up first.
  view.setSlivers({});
}

// Touch and stylus input as Qt delivers it, in the view's coordinates.
struct Pointers {
  QPointingDevice touch{"lists touch", 5151, QInputDevice::DeviceType::TouchScreen, QPointingDevice::PointerType::Finger,
                        QInputDevice::Capability::Position, 5, 0};
  QPointingDevice pen{"lists pen", 5152, QInputDevice::DeviceType::Stylus, QPointingDevice::PointerType::Pen,
                      QInputDevice::Capability::Position | QInputDevice::Capability::Pressure, 1, 2};

  // Sends a single touch point with the fixed id 1, so successive calls are read as the same
  // finger moving.
  void touchAt(QWidget* w, QEvent::Type type, QEventPoint::State state, QPointF at) {
    QTouchEvent e(type, &touch, Qt::NoModifier, {QEventPoint(1, state, at, w->mapToGlobal(at))});
    e.setTimestamp(++stamp);  // events told apart as Qt's own are
    QApplication::sendEvent(w, &e);
  }
  void penAt(QWidget* w, QEvent::Type type, QPointF at) {
    // On release, the left button is named as the one that changed, while the set of buttons still
    // held is empty.
    QTabletEvent e(type, &pen, at, w->mapToGlobal(at), 0.5, 0, 0, 0, 0, 0, Qt::NoModifier, Qt::LeftButton,
                   type == QEvent::TabletRelease ? Qt::NoButton : Qt::LeftButton);
    e.setTimestamp(++stamp);
    QApplication::sendEvent(w, &e);
  }
  quint64 stamp = 0;
};

Pointers& pointers() {
  // Made on first use and kept until the process ends, so the devices outlast each fixture and the
  // time stamps keep rising from one test to the next.
  static Pointers* p = new Pointers();
  return *p;
}

class MouseOnlyBehavior : public BaseScrollBehavior {
 public:
  std::set<PointerDeviceKind> dragDevices() const override { return {PointerDeviceKind::mouse}; }
};

TEST(ScrollView, TouchAndStylusDragThroughTheBindingWhereTheBehaviourAllows) {
  // Both rounds send the same input; under a behaviour that names only the mouse as a drag device,
  // the position must not move at all.
  for (bool allowTouch : {true, false}) {
    FormFixture f(itemsOptions(1000), {400, 600}, std::nullopt,
                  allowTouch ? nullptr : std::make_shared<const MouseOnlyBehavior>());
    Pointers& p = pointers();
    QWidget* row = f.view->rowFor(3);  // touches land on a row, inside the view
    const QPointF at = row->geometry().center();
    p.touchAt(row, QEvent::TouchBegin, QEventPoint::Pressed, row->mapFromParent(at));
    // The rest of the touch goes to the widget that took its beginning.
    for (int i = 1; i <= 3; ++i) {
      f.clock->pump(10ms);
      p.touchAt(f.view, QEvent::TouchUpdate, QEventPoint::Updated, at - QPointF(0, 40 * i));
    }
    // The finger rests for 100 ms before it lifts, so the drag ends at 3 * 40 = 120 px with no
    // fling added.
    f.clock->pump(100ms);
    p.touchAt(f.view, QEvent::TouchEnd, QEventPoint::Released, at - QPointF(0, 120));
    EXPECT_DOUBLE_EQ(f.view->position().pixels(), allowTouch ? 120 : 0) << allowTouch;

    p.penAt(f.view, QEvent::TabletPress, QPointF(50, 400));
    p.penAt(f.view, QEvent::TabletMove, QPointF(50, 350));
    p.penAt(f.view, QEvent::TabletRelease, QPointF(50, 350));
    // The pen moves up by 50, which adds to the 120 px from the finger.
    EXPECT_DOUBLE_EQ(f.view->position().pixels(), allowTouch ? 170 : 0) << "a stylus drags like a finger";
  }
}

// A thumb drag on the live bar: the pointer moves `down` along it, then
// `sideways` away from it, then on.
void sendBar(QWidget* bar, QEvent::Type type, QPointF local) { testing_support::sendMouse(bar, type, local); }

TEST(Scrollbar, TouchPlatformsScrubSlowerFartherFromTheBarAndAFineScrubNeverFlings) {
  // The rate depends on how far the pointer is sideways from the bar, in steps from 1 down to
  // 0.125, and on the platform: windows and the default keep the full rate.
  struct Case {
    std::optional<TargetPlatform> platform;
    double sideways, rate;
  } cases[] = {{TargetPlatform::android, 0, 1},      {TargetPlatform::android, 60, 0.5},
               {TargetPlatform::android, 110, 0.25}, {TargetPlatform::android, 170, 0.125},
               {TargetPlatform::windows, 170, 1},    {std::nullopt, 60, 1}};
  for (const Case& c : cases) {
    // Rows as tall as estimated: the range stays put while scrubbing.
    OrmellListView::Options o = itemsOptions(10000);
    o.estimatedExtent = 50;
    o.itemBuilder = [](std::size_t, QWidget* reuse) { return reuse ? reuse : new FormRow(100, 50); };
    FormFixture f(o, {400, 600}, c.platform, std::make_shared<const ShowBarScrollBehavior>());
    f.view->setScrubHint([](double) { return QStringLiteral("hint"); });
    ScrollbarOverlay* bar = f.view->scrollbar();
    ASSERT_FALSE(bar->isHidden());
    f.view->scrollBy(1);
    const QRectF thumb = bar->thumbRect();
    const double x = thumb.center().x(), y = thumb.center().y();
    sendBar(bar, QEvent::MouseButtonPress, {x, y});
    sendBar(bar, QEvent::MouseMove, {x - c.sideways, y});
    EXPECT_EQ(bar->scrubRate(), c.rate) << c.sideways;
    // Read after the sideways move, so that only the movement along the bar counts below.
    const double before = f.view->position().pixels();
    for (int i = 1; i <= 4; ++i) {
      f.clock->pump(10ms);
      sendBar(bar, QEvent::MouseMove, {x - c.sideways, y + 40.0 * i});
    }
    const ScrollPosition& p = f.view->position();
    const ThumbGeometry g = thumbGeometry(0, 0, p.maxScrollExtent(), 600, bar->trackInsets(), bar->height());
    // The thumb's travel stands for the whole scroll range, so a pixel on the bar scrolls
    // maxScrollExtent / travel. The pointer moves 4 * 40 = 160 px, which at a rate of 0.5 counts
    // as 80.
    EXPECT_NEAR(p.pixels() - before, 160 * c.rate * p.maxScrollExtent() / g.travel, 1e-6) << c.sideways;
    // The hint names the rate only while it differs from full speed.
    EXPECT_EQ(f.view->hintPill()->rateText().isEmpty(), c.rate == 1) << c.sideways;
    const double released = p.pixels();
    // The release follows the last move with no time in between, so the pointer still has speed;
    // whether that turns into a fling depends on the rate.
    sendBar(bar, QEvent::MouseButtonRelease, {x - c.sideways, y + 160});
    f.clock->pumpFor(500ms);
    if (c.rate < 1) {
      EXPECT_EQ(p.pixels(), released) << "a fine scrub never flings";
    } else {
      EXPECT_GT(p.pixels(), released) << "a full-speed scrub flings";
    }
    if (c.platform == TargetPlatform::android) {
      EXPECT_EQ(f.view->hintPill()->pillGeometry().right() + 1, 400 - 40) << "kept clear of a finger";
    }
  }
}

TEST(Scrollbar, TheBarFollowsTheBehaviourAndAnOwnedBarIsNotShownTwice) {
  struct Case {
    // Windows shows a bar under the default behaviour, while android needs a behaviour that asks
    // for one.
    TargetPlatform platform;
    bool showBar, shown;
  } cases[] = {{TargetPlatform::windows, false, true},
               {TargetPlatform::android, false, false},
               {TargetPlatform::android, true, true}};
  for (const Case& c : cases) {
    FormFixture f(itemsOptions(500), {400, 600}, c.platform,
                  c.showBar ? std::make_shared<const ShowBarScrollBehavior>() : nullptr);
    EXPECT_EQ(f.view->showsOwnScrollbar(), c.shown);
    EXPECT_EQ(f.view->scrollbar()->isHidden(), !c.shown);
  }
  // A floating bar around the view owns its bar: the view shows none.
  ScopedVirtualClock clock;
  ScrollController scroll;
  QWidget host;
  auto* view = new OrmellListView(itemsOptions(500));
  view->setController(&scroll);
  // The bar and the view are joined through the scroll controller they share, which is how the
  // view learns that its bar is drawn elsewhere.
  auto* floating = new FloatingScrollbar(view, &scroll, [](double f) { return QString::number(f, 'f', 2); }, false, &host);
  floating->resize(400, 600);
  clock->pump();
  EXPECT_FALSE(view->showsOwnScrollbar());
  EXPECT_TRUE(view->scrollbar()->isHidden());
  EXPECT_EQ(floating->view(), view);
  EXPECT_FALSE(floating->bar()->isHidden());
  view->scrollBy(300);
  EXPECT_EQ(floating->bar()->presence(), 1) << "the owned bar shows on scroll";
  OrmellListView other(itemsOptions(500), floating);
  EXPECT_TRUE(other.showsOwnScrollbar()) << "another controller's view keeps its own bar";
}

TEST(Scrollbar, TheTrackClearsAFloatingBarAndTheSheetHooksHideAndHoldIt) {
  // The sheet's controller: a scrubbable position and an open flag.
  class SheetController : public ScrollController {
   public:
    std::shared_ptr<SheetOpenNotifier> open = std::make_shared<SheetOpenNotifier>(false);
    std::unique_ptr<ScrollPosition> createScrollPosition(const ScrollPhysics* physics,
                                                         std::optional<double> initial) const override {
      // The sheet needs a position that can report a scrub in progress, so this controller makes
      // that kind in place of the default one.
      return std::make_unique<ScrubbableScrollPosition>(physics, initial);
    }
    std::shared_ptr<SheetOpenNotifier> sheetOpenNotifier() const override { return open; }
  };
  ScopedVirtualClock clock;
  SheetController sheet;
  QWidget host;
  placeMediaData(&host, MediaData{QSizeF(400, 600), 1.0, QMarginsF(0, 24, 0, 0), {}, {}});
  // The floating bar reaches down to 80, which includes the 24 px of media padding; the two must
  // not be added up to 104.
  new FloatingBarScope(&host, 80);
  auto* view = new OrmellListView(itemsOptions(1000), &host);
  view->setController(&sheet);
  view->resize(400, 600);
  view->relayout();
  clock->pump();
  ScrollbarOverlay* bar = view->scrollbar();
  EXPECT_EQ(bar->trackInsets().top, 24 + (80 - 24)) << "the media padding and the bar below it";
  EXPECT_EQ(bar->thumbRect().top(), 80);
  EXPECT_EQ(bar->sheetPresence(), 0) << "hidden at once while the sheet is not open";
  sheet.open->setOpen(true);
  // After 100 ms the fade is partly done, and a further 200 ms take it past its 250 ms.
  clock->pumpFor(100ms);
  EXPECT_GT(bar->sheetPresence(), 0);
  EXPECT_LT(bar->sheetPresence(), 1);
  clock->pumpFor(200ms);
  EXPECT_EQ(bar->sheetPresence(), 1) << "faded in over 250 ms";

  auto* position = dynamic_cast<ScrubbableScrollPosition*>(&view->position());
  ASSERT_TRUE(position);
  view->scrollBy(10);
  const QRectF thumb = bar->thumbRect();
  sendBar(bar, QEvent::MouseButtonPress, thumb.center());
  EXPECT_TRUE(position->scrubbing()) << "the drag scrubs, the sheet stays";
  // The sheet closes while the thumb is held. The pump outlasts a whole fade, so full presence
  // afterwards means that the fade is being held off.
  sheet.open->setOpen(false);
  clock->pumpFor(300ms);
  EXPECT_EQ(bar->sheetPresence(), 1) << "visible while the thumb is held";
  sendBar(bar, QEvent::MouseButtonRelease, thumb.center());
  EXPECT_FALSE(position->scrubbing());
  clock->pumpFor(300ms);
  // Letting go releases the hold, and as the sheet is already closed, the bar fades out now.
  EXPECT_EQ(bar->sheetPresence(), 0);
}

}  // namespace
}  // namespace quorvex::ui
