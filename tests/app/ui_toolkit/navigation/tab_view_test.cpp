#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/navigation/tab_view.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace quorvex::ui
