/*
 * Checks the edit menu shown for a text selection: a bar of actions that unfolds into a card when
 * they do not all fit. The fixture owns the item and selection notifiers and shares them with the
 * route, so a change made by a test reaches the open menu. Taps enter through the window, and
 * frame() gives the layout that the bar's geometry is compared with. The opening, closing and
 * unfolding are stepped with the virtual clock.
 */
#include "app/ui_toolkit/popups/edit_menu.h"
#include "app/ui_toolkit/popups/popup_route.h"

#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/glass/liquid_glass_views.h"
#include "app/ui_toolkit/theme.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWindow>

#include <gtest/gtest.h>

namespace quorvex::ui {
namespace {

using std::chrono::milliseconds;
using Items = std::vector<PopupMenuItem>;

struct EditMenuFixture : ::testing::Test {
  ScopedVirtualClock clock;
  QWidget window;
  std::shared_ptr<ValueNotifier<Items>> items = std::make_shared<ValueNotifier<Items>>();
  std::shared_ptr<ValueNotifier<QRectF>> selection = std::make_shared<ValueNotifier<QRectF>>(QRectF(100, 400, 100, 20));
  int ran = 0;
  EditMenuFixture() {
    new Theme(&window, ThemeData::make());
    window.resize(300, 700);
    window.show();
  }
  // Closes the menu a test left open and runs its return to the end before the window and the
  // clock are destroyed.
  ~EditMenuFixture() override {
    PopupNavigator::of(&window)->pop();
    clock->pumpUntilIdle();
  }
  EditMenuRoute* open(Items list) {
    items->setValue(std::move(list));
    auto* route = new EditMenuRoute(items, selection, false);
    PopupNavigator::of(&window)->push(route);
    return route;
  }
  // Sends a press and a release at the same point to the native window, so Qt decides which widget
  // is hit. The point is given in the widget's own coordinates.
  void tap(QWidget* w, QPointF local) {
    const QPointF at = w->mapTo(&window, local);
    const QPointF global = w->mapToGlobal(local);
    QMouseEvent down(QEvent::MouseButtonPress, at, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window.windowHandle(), &down);
    QMouseEvent up(QEvent::MouseButtonRelease, at, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(window.windowHandle(), &up);
  }
};

TEST_F(EditMenuFixture, BarAboveTheSelectionCellsRunTheirAction) {
  EditMenuRoute* route = open({{.label = "Copy", .action = [this] { ++ran; }}, {.label = "Paste"}});
  auto* bar = static_cast<EditMenuBar*>(route->content());
  EXPECT_TRUE(route->frame().allFit);
  EXPECT_FALSE(route->frame().below);
  // The selection starts at y = 400 and the bar keeps 15 px clear of it, so its lower edge is at
  // 385.
  EXPECT_EQ(route->frame().bar.bottom(), 400 - 15);
  EXPECT_EQ(QRectF(bar->geometry()), route->frame().bounds);
  EXPECT_TRUE(bar->moreRect().isEmpty());
  tap(bar, bar->cellRect(0).center());
  EXPECT_EQ(ran, 1);
  EXPECT_EQ(route->openDuration(), milliseconds(405));
  EXPECT_EQ(route->closeDuration(), milliseconds(150));
  // Grows on its spring from 20 %; closes easing in over 150 ms.
  EXPECT_EQ(bar->opened(), editMenuOpenCurve()->transform(route->transitionValue()));
  clock->pumpUntilIdle();
  EXPECT_EQ(bar->opened(), 1.0);
  route->navigator()->pop();
  // Half of the 150 ms. Closing follows another curve than opening, so the value is compared with
  // easeIn at the route's current progress.
  clock->pumpFor(milliseconds(75));
  EXPECT_NEAR(bar->opened(), Curves::easeIn()->transform(route->transitionValue()), 1e-9);
  EXPECT_GT(bar->opened(), 0.0);
  EXPECT_LT(bar->opened(), 1.0);
  clock->pumpUntilIdle();
}

TEST_F(EditMenuFixture, MoreUnfoldsTheCardNewItemsFoldItBack) {
  Items many;
  for (const char* l : {"Cut", "Copy", "Paste", "Select all", "Look up the word", "Share this text"})
    many.push_back({.label = l, .action = [this] { ran += 10; }});
  EditMenuRoute* route = open(many);
  auto* bar = static_cast<EditMenuBar*>(route->content());
  ASSERT_FALSE(route->frame().allFit);
  EXPECT_LE(route->frame().bar.width(), 268);
  // The card lists all six items and not just those the bar left out: 6 * 42 + 16 = 268.
  EXPECT_EQ(route->frame().card.height(), 6 * 42 + 16);
  tap(bar, bar->moreRect().center());
  clock->pumpFor(milliseconds(500));
  EXPECT_EQ(bar->unfolded(), 1.0);
  // The frame's rectangles are in window coordinates and the bar widget sits at bounds, so
  // subtracting that corner gives the card in the bar's own coordinates.
  EXPECT_EQ(bar->shownFrame(), route->frame().card.translated(-route->frame().bounds.topLeft()));
  tap(bar, bar->cardRowRect(5).center());
  EXPECT_EQ(ran, 10);
  items->setValue({{.label = "Paste"}});
  // Folded back by the change itself, with no frame pumped in between.
  EXPECT_EQ(bar->unfolded(), 0.0);
  EXPECT_TRUE(route->frame().allFit);
}

TEST_F(EditMenuFixture, WithGlassTheBarAndCardPaintAsAPane) {
  new LiquidGlassScope(&window, true, LiquidGlassQuality::standard);
  Items many;
  for (const char* l : {"Cut", "Copy", "Paste", "Select all", "Look up the word", "Share this text"})
    many.push_back({.label = l, .action = [] {}});
  EditMenuRoute* route = open(many);
  auto* bar = static_cast<EditMenuBar*>(route->content());
  clock->pumpFor(milliseconds(100));
  // grab() forces a paint. It is done while the menu opens, after unfolding has begun and at rest,
  // so each state is drawn with glass on.
  EXPECT_FALSE(window.grab().isNull());
  bar->unfold();
  clock->pumpFor(milliseconds(200));
  EXPECT_FALSE(window.grab().isNull());
  clock->pumpUntilIdle();
  EXPECT_FALSE(window.grab().isNull());
}

}  // namespace
}  // namespace quorvex::ui
