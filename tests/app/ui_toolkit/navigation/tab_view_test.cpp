#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/lists/ormell_list.h"
#include "app/ui_toolkit/navigation/tab_view.h"
#include "tests/support/send_mouse.h"

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <gtest/gtest.h>

#include <algorithm>

#include <set>
#include <stdexcept>

namespace quorvex::ui {
namespace {

using namespace std::chrono_literals;

struct Tabs {
  explicit Tabs(int initial, int n) : controller(initial, n, &root) {
    for (int i = 0; i < n; ++i) children.push_back(new QWidget);
    view = new TabBarView(&controller, children, &root);
    root.resize(300, 200);
    view->resize(300, 200);
    root.show();
  }
  QWidget root;
  TabController controller;
  std::vector<QWidget*> children;
  TabBarView* view;
};

TEST(TabController, IndexOutsideTheTabsIsRejectedAndChangesNothing) {
  ScopedVirtualClock clock;
  TabController c(1, 3);
  EXPECT_THROW(c.setIndex(3), std::out_of_range);
  EXPECT_THROW(c.animateTo(-1), std::out_of_range);
  EXPECT_EQ(c.index(), 1);
  EXPECT_EQ(c.animation()->value(), 1);
  EXPECT_THROW(TabController(2, 2), std::out_of_range);
  TabController one(0, 1);
  int notes = 0;
  one.addListener([&] { ++notes; });
  one.animateTo(0);
  EXPECT_EQ(notes, 0);
  QWidget a, b;
  EXPECT_THROW(TabBarView(&c, {&a, &b}), std::invalid_argument);
}

TEST(TabController, AnimatedChangeNotifiesAtStartAndEnd) {
  ScopedVirtualClock clock;
  TabController c(0, 4);
  std::vector<bool> changing;
  c.addListener([&] { changing.push_back(c.indexIsChanging()); });
  c.animateTo(2);
  EXPECT_EQ(c.index(), 2);
  EXPECT_EQ(c.previousIndex(), 0);
  clock->pumpFor(150ms);
  EXPECT_GT(c.animation()->value(), 0);
  EXPECT_LT(c.animation()->value(), 2);
  clock->pumpFor(200ms);
  EXPECT_EQ(c.animation()->value(), 2);
  EXPECT_EQ(changing, (std::vector<bool>{true, false}));
  c.setIndex(3);  // without animation: one notification, not changing after
  EXPECT_EQ(c.animation()->value(), 3);
  EXPECT_EQ(changing.size(), 3u);
  c.dispose();
  EXPECT_EQ(c.animation(), nullptr);
}

TEST(TabBarView, FarJumpSwapsTwoChildrenAndNeverShowsTheTabsBetween) {
  ScopedVirtualClock clock;
  Tabs t(1, 6);
  t.controller.animateTo(4);
  clock->pump(16ms);  // the view follows the controller's first tick
  EXPECT_DOUBLE_EQ(t.view->pager()->page(), 3);
  EXPECT_EQ(t.view->childrenInPageOrder()[3], t.children[1]);
  EXPECT_EQ(t.view->childrenInPageOrder()[1], t.children[3]);
  std::set<QWidget*> seen;
  for (int f = 0; f < 25; ++f) {
    for (QWidget* w : t.view->pager()->visiblePages()) seen.insert(w);
    clock->pump(16ms);
  }
  EXPECT_FALSE(seen.count(t.children[2]));
  EXPECT_FALSE(seen.count(t.children[3]));
  EXPECT_TRUE(seen.count(t.children[1]));
  EXPECT_DOUBLE_EQ(t.view->pager()->page(), 4);
  EXPECT_EQ(t.view->childrenInPageOrder(), t.children);
  EXPECT_EQ(t.view->pager()->visiblePages(), std::vector<QWidget*>{t.children[4]});
  EXPECT_EQ(t.controller.offset(), 0);
}

TEST(TabBarView, DraggingThePagesMovesTheControllerOffsetThenTheIndex) {
  ScopedVirtualClock clock;
  Tabs t(1, 4);
  PagerView* p = t.view->pager();
  p->dragStart();
  p->dragUpdate(-150);
  EXPECT_DOUBLE_EQ(t.controller.offset(), 0.5);
  EXPECT_EQ(t.controller.index(), 1);
  p->dragEnd(0);
  clock->pumpUntilIdle();
  EXPECT_EQ(t.controller.index(), 2);
  EXPECT_EQ(t.controller.offset(), 0);
  // A drag of more than a page moves the index during the drag.
  p->dragStart();
  p->dragUpdate(330);
  EXPECT_EQ(t.controller.index(), 1);
  EXPECT_NEAR(t.controller.offset(), -0.1, 1e-9);
  p->dragEnd(0);
  clock->pumpUntilIdle();
  EXPECT_EQ(t.controller.index(), 1);
}

TEST(TabBarView, NestedNotificationsAndANewControllerDoNotFeedBack) {
  ScopedVirtualClock clock;
  Tabs t(0, 3);
  ScrollNotification nested;
  nested.kind = ScrollNotification::Kind::scrollEnd;
  nested.depth = 1;
  t.view->pager()->jumpToPage(2);
  EXPECT_FALSE(t.view->handleScrollNotification(nested));
  EXPECT_EQ(t.controller.index(), 0);
  TabController other(1, 3);
  t.view->setController(&other);
  EXPECT_DOUBLE_EQ(t.view->pager()->page(), 1);
  EXPECT_EQ(other.index(), 1);
  other.animateTo(2);
  clock->pumpUntilIdle();
  EXPECT_DOUBLE_EQ(t.view->pager()->page(), 2);
  EXPECT_EQ(t.controller.index(), 0);
}

using testing_support::sendMouse;

TEST(TabBarView, AResizeKeepsThePageAndOnlyItIsShown) {
  ScopedVirtualClock clock;
  Tabs t(2, 4);
  PagerView* p = t.view->pager();
  EXPECT_EQ(p->visiblePages(), std::vector<QWidget*>{t.children[2]});
  for (const int width : {400, 120, 300}) {
    t.view->resize(width, 200);
    EXPECT_DOUBLE_EQ(p->page(), 2) << width;
    EXPECT_DOUBLE_EQ(p->pixels(), 2.0 * width);
    EXPECT_EQ(p->visiblePages(), std::vector<QWidget*>{t.children[2]}) << width;
    EXPECT_EQ(t.children[2]->geometry(), QRect(0, 0, width, 200));
  }
  // Half way between two pages, both show; a resize keeps the half.
  p->jumpToPage(1.5);
  t.view->resize(500, 200);
  EXPECT_DOUBLE_EQ(p->pixels(), 750);
  EXPECT_EQ(p->visiblePages(), (std::vector<QWidget*>{t.children[1], t.children[2]}));
}

TEST(TabBarView, AFastFlingJumpsTheIndexDuringTheDragAndSettlesOnTheNextPage) {
  ScopedVirtualClock clock;
  Tabs t(0, 5);
  PagerView* p = t.view->pager();
  // Presses land on the pager, where the pages move under the pointer.
  QWidget* surface = p->scrollView();
  std::vector<int> indices;
  sendMouse(surface, QEvent::MouseButtonPress, {280, 100});
  for (int i = 1; i <= 7; ++i) {
    clock->pump(8ms);
    sendMouse(surface, QEvent::MouseMove, {280.0 - 60 * i, 100});
    indices.push_back(t.controller.index());
  }
  ASSERT_NEAR(p->page(), 1.4, 0.05);  // the pointer moved 420 px, less the slop
  EXPECT_EQ(indices.front(), 0);
  EXPECT_EQ(indices.back(), 1) << "the index followed once the pages were more than one away";
  EXPECT_NEAR(t.controller.offset(), p->page() - 1, 1e-9);
  sendMouse(surface, QEvent::MouseButtonRelease, {-140, 100});
  // Settling: the offset follows the pages frame by frame.
  clock->pump(16ms);
  clock->pump(16ms);
  EXPECT_GT(p->page(), 1.4);
  EXPECT_LT(p->page(), 2);
  EXPECT_NEAR(t.controller.offset(), p->page() - t.controller.index(), 1e-9);
  clock->pumpUntilIdle();
  EXPECT_EQ(p->page(), 2) << "the next page in the fling's direction, not the nearest";
  EXPECT_EQ(t.controller.index(), 2);
  EXPECT_EQ(t.controller.offset(), 0);
  EXPECT_EQ(p->visiblePages(), std::vector<QWidget*>{t.children[2]});

  // A fling past the last page stops on it, without going beyond.
  t.controller.animateTo(4);
  clock->pumpUntilIdle();
  ASSERT_EQ(p->page(), 4);
  double furthest = 0;
  sendMouse(surface, QEvent::MouseButtonPress, {200, 100});
  for (int i = 1; i <= 4; ++i) {
    clock->pump(8ms);
    sendMouse(surface, QEvent::MouseMove, {200.0 - 40 * i, 100});
    furthest = std::max(furthest, p->pixels());
  }
  sendMouse(surface, QEvent::MouseButtonRelease, {40, 100});
  for (int f = 0; f < 30; ++f) {
    clock->pump(16ms);
    furthest = std::max(furthest, p->pixels());
  }
  EXPECT_EQ(furthest, 1200);
  EXPECT_EQ(p->page(), 4);
  EXPECT_EQ(t.controller.index(), 4);
}

TEST(TabBarView, ANestedHorizontalListScrollsWithoutMovingTheTabs) {
  ScopedVirtualClock clock;
  Tabs t(1, 3);
  OrmellListView::Options o;
  o.scrollDirection = ScrollAxis::horizontal;
  o.itemCount = 50;
  o.itemExtent = 80;
  o.itemBuilder = [](std::size_t, QWidget* reuse) { return reuse ? reuse : new QWidget; };
  auto* list = new OrmellListView(o, t.children[1]);
  list->setGeometry(0, 0, 300, 100);
  list->show();
  clock->pump();
  std::vector<int> depths;
  int ownNotes = 0;
  t.view->pager()->onNotification = [&](const ScrollNotification&) { ++ownNotes; };
  new ScrollNotificationListener(t.view, [&](const ScrollNotification& n) {
    depths.push_back(n.depth);
    return false;
  });
  sendMouse(list, QEvent::MouseButtonPress, {250, 50});
  for (int i = 1; i <= 5; ++i) {
    clock->pump(10ms);
    sendMouse(list, QEvent::MouseMove, {250.0 - 40 * i, 50});
  }
  sendMouse(list, QEvent::MouseButtonRelease, {50, 50});
  clock->pumpUntilIdle();
  EXPECT_GT(list->position().pixels(), 150) << "the list took the drag";
  ASSERT_FALSE(depths.empty());
  EXPECT_TRUE(std::all_of(depths.begin(), depths.end(), [](int d) { return d == 1; }));
  EXPECT_EQ(ownNotes, 0) << "the pager reports only its own scrolling";
  EXPECT_EQ(t.view->pager()->page(), 1);
  EXPECT_EQ(t.controller.index(), 1);
  EXPECT_EQ(t.controller.offset(), 0);
}

TEST(TabBarView, AMouseDragInATextFieldSelectsTextInsteadOfTurningThePage) {
  ScopedVirtualClock clock;
  Tabs t(0, 2);
  auto* field = new QLineEdit("a line of text to select", t.children[0]);
  field->setGeometry(10, 10, 280, 30);
  field->show();
  sendMouse(field, QEvent::MouseButtonPress, {20, 15});
  for (int i = 1; i <= 4; ++i) {
    clock->pump(10ms);
    sendMouse(field, QEvent::MouseMove, {20.0 + 50 * i, 15});
  }
  sendMouse(field, QEvent::MouseButtonRelease, {220, 15});
  clock->pumpUntilIdle();
  EXPECT_EQ(t.view->pager()->pixels(), 0);
  EXPECT_TRUE(field->hasSelectedText());
  // Beside the field the same drag turns the page.
  QWidget* pager = t.view->pager()->scrollView();
  sendMouse(pager, QEvent::MouseButtonPress, {250, 150});
  for (int i = 1; i <= 4; ++i) {
    clock->pump(10ms);
    sendMouse(pager, QEvent::MouseMove, {250.0 - 50 * i, 150});
  }
  sendMouse(pager, QEvent::MouseButtonRelease, {50, 150});
  clock->pumpUntilIdle();
  EXPECT_EQ(t.view->pager()->page(), 1);
  EXPECT_EQ(t.controller.index(), 1);
}

}  // namespace
}  // namespace quorvex::ui
