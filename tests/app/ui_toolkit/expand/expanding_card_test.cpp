/*
 * Drives an ExpandingCard inside a real Navigator on a virtual clock, from open() through the
 * route's animation or a back drag to the result handed to onClosed. The fixture puts a card at a
 * known place on a 400 x 800 home page and keeps the page's close callback, so a test can finish
 * the page from outside. settle() pumps frames until nothing is animating. In between, tests read
 * the route's view, whose frame exists while the page moves and is empty once it is fully open.
 */
#include "app/ui_toolkit/expand/expanding_card.h"

#include "app/ui_toolkit/color_scheme.h"
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/layout/context.h"
#include "app/ui_toolkit/navigator/drag_back.h"
#include "app/ui_toolkit/navigator/hideable.h"
#include "app/ui_toolkit/theme.h"

#include <QPushButton>
#include <gtest/gtest.h>

#include <memory>

namespace quorvex::ui {
namespace {

using namespace std::chrono_literals;

class ExpandTest : public ::testing::Test {
 protected:
  static constexpr Duration kFrame = std::chrono::microseconds(16667);
  void SetUp() override {
    host = std::make_unique<QWidget>();
    new Theme(host.get(), Theme::fallback());
    new ViewScope(host.get(), ViewData{QSizeF(400, 800), true, {}});
    host->resize(400, 800);
    nav = new Navigator(host.get());
    nav->setGeometry(0, 0, 400, 800);
    // The builder has to run before addCard(), which parents its card to homePage.
    nav->addInitialRoute(new HomeRoute([this] {
      auto* home = new QWidget();
      homePage = home;
      return home;
    }));
    host->show();
  }

  // The page builder stores its callback in closePage, which stays empty until a page is built.
  // The builder for the closed side ignores its own callback, as the tests call open() themselves.
  ExpandingCard* addCard(ExpandTransition transition) {
    auto* card = new ExpandingCard([](std::function<void()>) { return new QWidget(); },
                                   [this](std::function<void(const QVariant&)> close) {
                                     closePage = std::move(close);
                                     auto* page = new QWidget();
                                     page->setObjectName("detail");
                                     return page;
                                   },
                                   transition, RoundedSuperellipseBorder{AppRadius::all(16)}, homePage);
    card->setGeometry(40, 100, 200, 80);
    // A child added to a parent that is already visible stays hidden until it is shown, and a
    // hidden card has no rectangle to grow from.
    card->show();
    card->onClosed = [this](const QVariant& v) { closedWith.push_back(v); };
    return card;
  }
  void settle() { clock->pumpUntilIdle(kFrame); }

  // Declared first and so destroyed last: the widgets under host go while the virtual clock still
  // stands.
  ScopedVirtualClock clock;
  std::unique_ptr<QWidget> host;
  Navigator* nav = nullptr;
  QWidget* homePage = nullptr;
  std::function<void(const QVariant&)> closePage;
  std::vector<QVariant> closedWith;
};

TEST_F(ExpandTest, PushOpensACardPageAndHandsBackItsResult) {
  EXPECT_EQ(toString(ExpandTransition::push), "ExpandTransition.push");
  auto* card = addCard(ExpandTransition::push);
  card->open();
  ASSERT_NE(dynamic_cast<CardPageRoute*>(nav->currentRoute()), nullptr);
  settle();
  ASSERT_TRUE(closePage);
  closePage(QVariant(42));
  settle();
  ASSERT_EQ(closedWith.size(), 1u);
  EXPECT_EQ(closedWith[0].toInt(), 42);
  EXPECT_FALSE(card->holder()->placeholderSize());  // the plain push leaves the card alone
}

TEST_F(ExpandTest, ExpandGrowsOutOfTheCardAndShrinksBack) {
  auto* card = addCard(ExpandTransition::expand);
  card->open();
  auto* route = dynamic_cast<ExpandRoute*>(nav->currentRoute());
  ASSERT_NE(route, nullptr);
  ASSERT_TRUE(route->closedRect());
  EXPECT_EQ(*route->closedRect(), QRectF(40, 100, 200, 80));
  EXPECT_EQ(card->holder()->placeholderSize(), QSizeF(200, 80));  // the gap holds the card's place
  EXPECT_TRUE(route->closedInRoute());
  ASSERT_NE(route->view(), nullptr);
  auto frame = route->view()->frame();
  ASSERT_TRUE(frame);
  EXPECT_NEAR(frame->rect.width(), 200, 1.0);  // starts on the card
  settle();
  EXPECT_TRUE(route->animation().isCompleted());
  EXPECT_FALSE(route->view()->frame());
  EXPECT_TRUE(route->view()->page()->isVisible());
  closePage(QVariant("done"));
  // Closing brings the frame back at once, before the clock is pumped.
  EXPECT_TRUE(route->view()->frame());
  EXPECT_FALSE(route->view()->page()->isVisible());  // its picture stands in while it moves
  settle();
  // The popped route has left the navigator by now, so from here on only the card and the recorded
  // result are read.
  ASSERT_EQ(closedWith.size(), 1u);
  EXPECT_EQ(closedWith[0].toString(), "done");
  EXPECT_FALSE(card->holder()->placeholderSize());
  EXPECT_TRUE(card->holder()->shown());
}

TEST_F(ExpandTest, ViewFramesFollowTheRoute) {
  auto* card = addCard(ExpandTransition::expand);
  card->open();
  auto* route = dynamic_cast<ExpandRoute*>(nav->currentRoute());
  ASSERT_NE(route, nullptr);
  // Stopping first holds the progress at the values set below; the running opening would move on
  // from them.
  route->controller()->stop();
  route->controller()->setValue(0.5);
  const auto f = route->view()->frame();
  ASSERT_TRUE(f);
  // The home card route recedes under the page, and the card with it.
  ASSERT_TRUE(route->sourceRecedes());
  // The ends come from the view and not from the card's own geometry, because the card recedes
  // with its page. Rectangle and radius scale together: the radius is 16 times the receded width
  // over 200.
  const ExpandEnds ends = route->view()->ends();
  EXPECT_EQ(ends.closed, recededRect(QRectF(40, 100, 200, 80), QSizeF(400, 800), 0.5));
  EXPECT_NEAR(ends.closedRadius, 16 * ends.closed.width() / 200, 1e-9);
  const ZoomFrame expected = openingFrameAt(ends, 0.5);
  EXPECT_EQ(f->rect, expected.rect);
  EXPECT_EQ(f->radius, expected.radius);
  EXPECT_NEAR(route->view()->pageOpacity(), 0.5 / 0.65, 1e-12);
  EXPECT_NEAR(route->view()->cardOpacity(), 0.5 / 0.65, 1e-12);
  EXPECT_TRUE(route->view()->light());
  // Reversed at 0.6: the cut makes the close start on the opening frame.
  route->controller()->setValue(0.6);
  route->controller()->animateBack(0.0, 300ms);
  ASSERT_TRUE(route->view()->cut());
  const auto r = route->view()->frame();
  // The ends are read again because the recession depends on the progress, which is now 0.6
  // instead of 0.5.
  const ZoomFrame opening = openingFrameAt(route->view()->ends(), 0.6);
  EXPECT_NEAR(r->rect.x(), opening.rect.x(), 1e-6);
  EXPECT_NEAR(r->rect.height(), opening.rect.height(), 1e-6);
}

TEST_F(ExpandTest, DragAwayFliesBackIntoTheCard) {
  auto* card = addCard(ExpandTransition::expand);
  card->open();
  auto* route = dynamic_cast<ExpandRoute*>(nav->currentRoute());
  settle();
  DragBack* drag = route->dragBack();
  ASSERT_TRUE(drag && drag->dragDismissesFreely());
  ASSERT_TRUE(drag->canDragBack());
  drag->startDragBack({200, 300}, QSizeF(400, 800));
  EXPECT_TRUE(route->following());
  // Taking hold moves the value off 1 at once, so the route no longer counts as fully open before
  // the finger has covered any distance.
  EXPECT_LT(route->animation().value(), 1.0);
  drag->updateDragBack({0, 60});
  clock->pumpFor(200ms, kFrame);
  EXPECT_GT(route->dragOffset().y(), 50);
  const auto dragged = route->view()->frame();
  ASSERT_TRUE(dragged);
  EXPECT_LT(dragged->rect.width(), 400);
  // Bar items follow the drag; the ones below stay covered under 40 %.
  const BarItems bars = route->computeBarItems();
  ASSERT_TRUE(bars.tracking);
  EXPECT_NEAR(*bars.tracking, expandBarItemsTracking(route->dragProgress()), 1e-12);
  EXPECT_EQ(route->barItemsUncovering(), 0.0);
  // 60 px released slowly stays: back to fully open.
  drag->endDragBack({0, 100});
  // 60 + 100 / 10 = 70 is short of the 150 that pops, so the value runs back to 1 and the offset
  // to zero.
  settle();
  EXPECT_TRUE(route->animation().isCompleted());
  EXPECT_EQ(route->dragOffset(), QPointF());
  EXPECT_TRUE(closedWith.empty());
  // A longer, faster one pops and the frame chases the card.
  drag->startDragBack({200, 300}, QSizeF(400, 800));
  drag->updateDragBack({0, 120});
  clock->pumpFor(200ms, kFrame);
  // 120 + 600 / 10 = 180 is past 150, so this release ends the following and starts a dismissal.
  drag->endDragBack({0, 600});
  ASSERT_NE(route->dismissal(), nullptr);
  EXPECT_FALSE(route->following());
  settle();
  ASSERT_EQ(closedWith.size(), 1u);
  EXPECT_TRUE(card->holder()->shown());
  EXPECT_FALSE(card->holder()->placeholderSize());
}

TEST_F(ExpandTest, TheFirstMovementOfADragIsEasedInto) {
  auto* card = addCard(ExpandTransition::expand);
  card->open();
  auto* route = dynamic_cast<ExpandRoute*>(nav->currentRoute());
  settle();
  DragBack* drag = route->dragBack();
  drag->startDragBack({200, 300}, QSizeF(400, 800));
  // On its 200 ms spring the frame covers about half of a first move in
  // 50 ms; later moves follow the quicker spring.
  drag->updateDragBack({0, 100});
  clock->pumpFor(50ms, kFrame);
  // A critically damped 200 ms spring stands at about 47 px after 50 ms. The bounds leave room for
  // a frame either way: 28 px at 33 ms and 62 px at 67 ms.
  const double first = route->dragOffset().y();
  EXPECT_GT(first, 25);
  EXPECT_LT(first, 65);
  clock->pumpFor(400ms, kFrame);
  ASSERT_NEAR(route->dragOffset().y(), 100, 0.5);
  // Updates are increments, so this asks for 200 px in all. The first move has to arrive
  // beforehand, or what is left of it would count toward the 80 px below.
  drag->updateDragBack({0, 100});
  clock->pumpFor(50ms, kFrame);
  EXPECT_GT(route->dragOffset().y() - 100, 80);
  drag->endDragBack({0, 0});
  settle();
}

TEST_F(ExpandTest, ACardThatGoesLeavesLateStepsHarmless) {
  auto* card = addCard(ExpandTransition::expand);
  card->open();
  auto* route = dynamic_cast<ExpandRoute*>(nav->currentRoute());
  settle();
  // The route outlives the card here, so its holder has to read as null instead of dangling.
  delete card;
  EXPECT_EQ(route->holder(), nullptr);
  closePage(QVariant());  // re-measure after the frame finds no holder
  settle();
  EXPECT_EQ(nav->routes().size(), 1u);
  EXPECT_TRUE(closedWith.empty());  // the card's callback went with it
}

TEST_F(ExpandTest, UnmeasuredCardZoomsFromTheWholeNode) {
  auto* card = addCard(ExpandTransition::expand);
  card->hide();  // nothing to measure
  card->open();
  auto* route = dynamic_cast<ExpandRoute*>(nav->currentRoute());
  ASSERT_NE(route, nullptr);
  EXPECT_FALSE(route->closedRect());
  route->controller()->stop();
  route->controller()->setValue(0.3);
  const auto f = route->view()->frame();
  ASSERT_TRUE(f);
  EXPECT_EQ(f->rect, QRectF(0, 0, 400, 800));
  // Takes up the opening that was stopped at 0.3; without this run the route would not reach the
  // fully open state checked next.
  route->controller()->animateTo(1.0, 100ms);
  settle();
  // Fully open with the card unmeasured: hidden in the list until closed.
  EXPECT_FALSE(card->holder()->shown());
  nav->pop();
  settle();
  EXPECT_TRUE(card->holder()->shown());
}

}  // namespace
}  // namespace quorvex::ui
