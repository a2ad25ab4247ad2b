#include "app/shell/home_page_view.h"
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/navigator/navigator.h"
#include "app/ui_toolkit/ticker.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPalette>

#include <gtest/gtest.h>

#include <algorithm>

namespace quorvex {
namespace {

using namespace std::chrono_literals;

struct HomePager : ::testing::Test {
  HomePager() {
    std::vector<HomePageEntry> entries;
    for (int i = 0; i < 6; ++i) entries.push_back({QString("p%1").arg(i), [] { return new QWidget; }});
    view.resize(400, 300);
    view.setMobile(true);
    view.setEntries(entries, "p0");
    view.show();
  }
  ui::ScopedVirtualClock clock;
  HomePageView view;
};

TEST_F(HomePager, FarJumpInTheMobileLayoutMovesOnePageWidthOnly) {
  view.toPage("p4");
  ASSERT_TRUE(view.displayOrder());
  EXPECT_EQ(*view.displayOrder(), (std::vector<int>{3, 1, 2, 0, 4, 5}));
  double lowest = 99, highest = -1;
  for (int f = 0; f < 25; ++f) {
    lowest = std::min(lowest, view.pager()->page());
    highest = std::max(highest, view.pager()->page());
    clock->pump(16ms);
  }
  EXPECT_GE(lowest, 3);
  EXPECT_LE(highest, 4);
  EXPECT_FALSE(view.displayOrder());
  EXPECT_DOUBLE_EQ(view.pager()->page(), 4);
  EXPECT_EQ(view.pager()->visiblePages(), std::vector<QWidget*>{view.page("p4")});
  EXPECT_TRUE(view.page("p4")->active());
  EXPECT_FALSE(view.page("p0")->active());
  EXPECT_FALSE(view.page("p4")->showsSnapshot());
}

// Only pages in sight move as pictures: one a whole width away (the page
// just left, a neighbour) keeps none at rest and takes it as it comes in.
TEST_F(HomePager, PagesOutOfSightHoldNoPicture) {
  view.toPage("p1");
  clock->pump(16ms);
  clock->pump(16ms);
  EXPECT_TRUE(view.page("p0")->showsSnapshot());
  EXPECT_TRUE(view.page("p1")->showsSnapshot());
  clock->pumpUntilIdle();
  EXPECT_DOUBLE_EQ(view.pager()->page(), 1);
  for (const char* key : {"p0", "p1", "p2"}) EXPECT_FALSE(view.page(key)->showsSnapshot()) << key;

  view.toPage("p0");
  clock->pump(16ms);
  clock->pump(16ms);
  EXPECT_TRUE(view.page("p0")->showsSnapshot());
  clock->pumpUntilIdle();
  for (const char* key : {"p0", "p1"}) EXPECT_FALSE(view.page(key)->showsSnapshot()) << key;
}

TEST_F(HomePager, FirstRequestsCompletionKeepsTheSecondsOrder) {
  view.toPage("p4");
  clock->pumpFor(200ms);
  view.toPage("p1");
  ASSERT_TRUE(view.displayOrder());
  EXPECT_EQ(*view.displayOrder(), (std::vector<int>{0, 1, 4, 3, 2, 5}));
  clock->pumpFor(150ms);  // past the first request's own end
  ASSERT_TRUE(view.displayOrder());
  EXPECT_EQ(*view.displayOrder(), (std::vector<int>{0, 1, 4, 3, 2, 5}));
  clock->pumpUntilIdle();
  EXPECT_FALSE(view.displayOrder());
  EXPECT_DOUBLE_EQ(view.pager()->page(), 1);
  EXPECT_EQ(view.requestCounter(), 2);
}

TEST_F(HomePager, WideLayoutJumpsAndGivesEachPageANavigator) {
  view.setMobile(false);
  view.toPage("p5");
  EXPECT_FALSE(view.displayOrder());
  EXPECT_DOUBLE_EQ(view.pager()->page(), 5);
  EXPECT_EQ(view.page("p5")->content()->objectName(), "p5_navigator");
  // Live, not a picture: it had stayed blank after a jump from off screen.
  EXPECT_FALSE(view.page("p5")->showsSnapshot());
  EXPECT_TRUE(view.page("p5")->view()->isVisibleTo(view.page("p5")));
  view.toPage("nowhere");  // not among the items: nothing
  EXPECT_DOUBLE_EQ(view.pager()->page(), 5);
  EXPECT_EQ(view.requestCounter(), 1);
}

// Pages that fill themselves with one colour.
QWidget* filled(QColor colour) {
  auto* w = new QWidget;
  w->setAutoFillBackground(true);
  QPalette palette = w->palette();
  palette.setColor(QPalette::Window, colour);
  w->setPalette(palette);
  return w;
}

// A new set of pages (another form's tabs) goes in at the page to show:
// the one that stood at the old place in the new list is never shown, so
// it is not built for the new form in vain.
TEST_F(HomePager, NewPagesAreLaidOutAtTheShownPageOnly) {
  view.setMobile(false);
  view.toPage("p4");
  ASSERT_DOUBLE_EQ(view.pager()->page(), 4);
  struct ShowCounter : QObject {
    int shows = 0;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Show) ++shows;
      return false;
    }
  };
  std::vector<HomePageEntry> fewer;
  for (const char* key : {"p0", "p1", "p2", "p3", "p5"}) fewer.push_back({key, [] { return new QWidget; }});
  ShowCounter atOldPlace, first;
  view.page("p5")->installEventFilter(&atOldPlace);  // index 4 of the new list
  view.page("p0")->installEventFilter(&first);
  view.setEntries(fewer, "p0");
  EXPECT_DOUBLE_EQ(view.pager()->page(), 0);
  EXPECT_EQ(view.pager()->visiblePages(), std::vector<QWidget*>{view.page("p0")});
  EXPECT_EQ(atOldPlace.shows, 0);
  EXPECT_EQ(first.shows, 1);
  // Back to more pages, standing at a page past the old list's end.
  std::vector<HomePageEntry> more = fewer;
  more.push_back({"p6", [] { return new QWidget; }});
  more.push_back({"p7", [] { return new QWidget; }});
  view.setEntries(more, "p7");
  EXPECT_DOUBLE_EQ(view.pager()->page(), 6);
  EXPECT_EQ(view.pager()->visiblePages(), std::vector<QWidget*>{view.page("p7")});
  EXPECT_EQ(first.shows, 1);
}

TEST(HomePagerMotion, FadeCrossFadesInPlaceAndSlideMovesThePages) {
  for (const bool fade : {true, false}) {
    ui::ScopedVirtualClock clock;
    HomePageView view;
    view.resize(200, 100);
    view.setMobile(true);
    view.setFade(fade);
    view.setEntries({{"red", [] { return filled(Qt::red); }}, {"blue", [] { return filled(Qt::blue); }}}, "red");
    view.show();
    view.toPage("blue");
    clock->pumpFor(110ms);  // about half way on either curve
    const QImage shot = view.grab().toImage();
    const QColor left = shot.pixelColor(10, 50), right = shot.pixelColor(190, 50);
    if (fade) {
      // Both pages over the whole width, one fading into the other.
      for (const QColor& c : {left, right}) {
        EXPECT_GT(c.red(), 40) << c.name().toStdString();
        EXPECT_GT(c.blue(), 40) << c.name().toStdString();
      }
      EXPECT_EQ(left, right);
    } else {
      EXPECT_EQ(left, QColor(Qt::red));
      EXPECT_EQ(right, QColor(Qt::blue));
    }
    clock->pumpUntilIdle();
    EXPECT_EQ(view.grab().toImage().pixelColor(10, 50), QColor(Qt::blue)) << fade;
  }
}

TEST_F(HomePager, PagesKeepTheirViewsAndStateAcrossALayoutChange) {
  view.toPage("p2", true);
  QWidget* own = view.page("p2")->view();
  auto* field = new QLineEdit(own);
  field->setText("typed");
  for (const bool mobile : {false, true, false}) {
    view.setMobile(mobile);
    clock->pumpUntilIdle();
    FadeTabPage* page = view.page("p2");
    ASSERT_EQ(page->view(), own);
    EXPECT_EQ(field->text(), "typed");
    EXPECT_TRUE(page->isAncestorOf(own));
    EXPECT_TRUE(own->isVisibleTo(page));
    auto* navigator = dynamic_cast<ui::Navigator*>(page->content());
    // The wide layouts put each page in a navigator of its own.
    EXPECT_EQ(navigator != nullptr, !mobile);
    if (navigator) {
      EXPECT_EQ(navigator->objectName(), "p2_navigator");
      EXPECT_TRUE(navigator->isAncestorOf(own));
    } else {
      EXPECT_EQ(page->content(), own);
    }
  }
  EXPECT_EQ(view.activeKey(), "p2");
}

// A layout change rewraps the pages in sight at once, the others when they
// come into sight: a page brought into sight after any number of changes
// holds the content of the layout now in force.
TEST_F(HomePager, APageOutOfSightIsWrappedForTheLayoutWhenItComesIntoSight) {
  view.setMobile(false);
  EXPECT_EQ(view.page("p0")->content()->objectName(), "p0_navigator");
  EXPECT_EQ(view.page("p4")->content(), view.page("p4")->view());  // not yet
  view.setMobile(true);
  view.setMobile(false);
  view.toPage("p4", true);
  EXPECT_EQ(view.page("p4")->content()->objectName(), "p4_navigator");
  view.setMobile(true);
  EXPECT_EQ(view.page("p4")->content(), view.page("p4")->view());
  view.toPage("p3");  // moving in the mobile layout: in sight as it starts
  clock->pumpUntilIdle();
  EXPECT_EQ(view.page("p3")->content(), view.page("p3")->view());
  view.setMobile(false);
  view.toPage("p0", true);
  EXPECT_EQ(view.page("p0")->content()->objectName(), "p0_navigator");
  EXPECT_TRUE(view.page("p0")->isAncestorOf(view.page("p0")->view()));
}

TEST_F(HomePager, ASwipeThatSettlesOnAnotherPageReportsItOnce) {
  std::vector<QString> swiped;
  view.onSwiped = [&](const QString& key) { swiped.push_back(key); };
  view.pager()->dragStart();
  view.pager()->dragUpdate(-260);  // past half a page toward p1
  view.pager()->dragEnd(0);
  // Settled, and told, within 800 ms.
  clock->pumpFor(800ms);
  EXPECT_DOUBLE_EQ(view.pager()->page(), 1);
  EXPECT_EQ(swiped, std::vector<QString>{"p1"});
  EXPECT_EQ(view.activeKey(), "p1");
  // Asked for in turn (the owner sets the current page): no move, no report.
  view.toPage("p1");
  EXPECT_FALSE(view.pager()->isAnimating());
  // A short drag springs back to where it was: nothing to report.
  view.pager()->dragStart();
  view.pager()->dragUpdate(-60);
  view.pager()->dragEnd(0);
  clock->pumpUntilIdle();
  EXPECT_DOUBLE_EQ(view.pager()->page(), 1);
  // Our own moves never count as swipes.
  view.toPage("p2");
  clock->pumpUntilIdle();
  EXPECT_EQ(swiped, std::vector<QString>{"p1"});
}

TEST_F(HomePager, AnInactivePageRunsNoAnimationsAndKeepsNoFocus) {
  QWidget* first = view.page("p0")->content();
  auto* field = new QLineEdit(first);
  field->show();
  field->setFocus();
  int ticks = 0;
  ui::Ticker spinner([&](ui::Duration) { ++ticks; }, first);
  spinner.start();
  clock->pump(16ms);
  ASSERT_EQ(ticks, 1);
  view.toPage("p1");
  clock->pumpUntilIdle();
  EXPECT_EQ(ticks, 1);
  EXPECT_TRUE(spinner.mutedBySubtree());
  EXPECT_NE(QApplication::focusWidget(), field);
  view.toPage("p0");
  clock->pumpUntilIdle();
  EXPECT_FALSE(spinner.mutedBySubtree());
  EXPECT_GT(ticks, 1);
}

}  // namespace
}  // namespace quorvex
