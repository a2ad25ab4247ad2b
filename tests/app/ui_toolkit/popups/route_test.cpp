/*
 * Drives popup routes in a shown window on a virtual clock, so transitions and hold timers advance
 * when a test pumps. Tests push a route through the fixture's open(), feed mouse events into the
 * native window handle, then check placement, closing, menu levels and object lifetime. Closing
 * has two stages: the route turns inactive at once, then its transition runs down on the clock.
 * Deletion comes later still, through Qt's posted deferred-delete events, which a test that checks
 * for deletion has to send by hand.
 */
#include "app/ui_toolkit/popups/popup_menu.h"
#include "app/ui_toolkit/popups/popup_route.h"

#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/view.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWindow>

#include <gtest/gtest.h>

namespace quorvex::ui {
namespace {

using std::chrono::milliseconds;

// A popup of a set size.
class Box : public View {
 public:
  explicit Box(QSizeF size) : size_(size) {}
  void setSize(QSizeF s) {
    size_ = s;
    // Posts the layout request that announces the new size; the popup is placed again when that
    // request is delivered, not here.
    updateGeometry();
  }
  QSizeF measure(const BoxConstraints& c) const override { return c.sane().constrain(size_); }

 private:
  QSizeF size_;
};

struct RouteFixture : ::testing::Test {
  // Declared first so that it is built before the widgets and destroyed after them; whatever the
  // window still animates at teardown keeps its clock.
  ScopedVirtualClock clock;
  QWidget window;
  QWidget* below = nullptr;
  int belowPresses = 0;
  RouteFixture() {
    new Theme(&window, ThemeData::make());
    window.resize(1000, 700);
    window.show();
  }
  PopupNavigator* nav() { return PopupNavigator::of(&window); }
  AnchoredPopupRoute* open(QWidget** content, AnchoredPopupOptions options = {},
                           PopupPlacement placement = PopupPlacement::overAnchorEnd) {
    // The anchor spans x 600 to 640 and y 40 to 80. The builder reads the widget through the
    // caller's pointer, so that variable must still be alive when the route builds its content.
    auto* route = new AnchoredPopupRoute([] { return QRectF(QPointF(600, 40), QPointF(640, 80)); }, "Close",
                                         [content](QWidget*) -> QWidget* { return *content; }, placement, options);
    nav()->push(route);
    return route;
  }
  void press(QPoint at, Qt::MouseButton b = Qt::LeftButton) {
    // Sending to the native window lets Qt find the widget under the point, which is what decides
    // between popup and window. The handle exists once the window has been shown.
    QWindow* handle = window.windowHandle();
    QMouseEvent down(QEvent::MouseButtonPress, at, at, window.mapToGlobal(QPointF(at)), b, b, Qt::NoModifier);
    QApplication::sendEvent(handle, &down);
    QMouseEvent up(QEvent::MouseButtonRelease, at, at, window.mapToGlobal(QPointF(at)), b, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(handle, &up);
  }
};

TEST_F(RouteFixture, InTheWindowPlacedAndPinned) {
  auto* box = new Box({240, 300});
  QWidget* content = box;
  AnchoredPopupRoute* route = open(&content);
  EXPECT_EQ(route->window()->parentWidget(), &window);
  EXPECT_FALSE(route->window()->isWindow());
  // The popup's right edge meets the anchor's, so x is 640 - 240 = 400. Its top, 32, lies 8 above
  // the anchor's 40.
  EXPECT_EQ(route->content()->geometry(), QRect(400, 32, 240, 300));
  box->setSize({280, 340});
  // Delivers the posted layout request without an event loop. The right edge stays put, so x
  // becomes 640 - 280 = 360.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  EXPECT_EQ(route->content()->geometry(), QRect(360, 32, 280, 340));
  // A new window size places afresh one frame later.
  window.resize(800, 700);
  EXPECT_EQ(route->content()->geometry(), QRect(360, 32, 280, 340));
  clock->pump();
  EXPECT_EQ(route->window()->size(), QSize(800, 700));
  EXPECT_EQ(route->pin().overall, QSizeF(800, 700));
  nav()->pop();
  clock->pumpUntilIdle();
}

TEST_F(RouteFixture, CloseFromHalfWayLastsTheFullCloseTime) {
  // The two passes differ in the source image, which has its own, longer close time.
  for (bool source : {false, true}) {
    QWidget* content = new Box({100, 100});
    AnchoredPopupOptions options;
    options.sourceImage = source;
    AnchoredPopupRoute* route = open(&content, options);
    QPointer<AnchoredPopupRoute> alive(route);
    clock->pump();
    while (route->transitionValue() < 0.5) clock->pump(milliseconds(1));
    // The loop steps by 1 ms, so this value is at most one step past 0.5.
    const double v = route->transitionValue();
    nav()->pop();
    EXPECT_EQ(route->transition()->duration(), kPopupOpenDuration);
    // At v = 0.5 this expects 1000 ms with a source image and 400 ms without. The duration grows
    // as v shrinks, so duration times v stays at 500 or 200 ms however far the popup had opened.
    EXPECT_NEAR(static_cast<double>(popupReverseDuration(v, source).count()) / 1000.0, source ? 1000.0 / v * 0.5 : 400.0 / v * 0.5, 1.0);
    const Duration close = popupCloseDuration(source);
    // Stops 20 ms short of the close time; the next pump ends 20 ms beyond it, so the length is
    // pinned from both sides.
    clock->pumpFor(close - milliseconds(20), milliseconds(10));
    EXPECT_GT(route->transitionValue(), 0.0) << source;
    clock->pumpFor(milliseconds(40), milliseconds(10));
    EXPECT_TRUE(route->transition()->isDismissed()) << source;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(alive);
  }
}

TEST_F(RouteFixture, AClosedMenuLeavesNothingOfItsRouteBehind) {
  std::vector<PopupMenuItem> items = {{.label = "Go", .action = [] {}}};
  QWidget* content = new PopupMenu(items);
  AnchoredPopupRoute* route = open(&content);
  QPointer<AnchoredPopupRoute> alive(route);
  // A weak pointer watches the notifier without keeping it alive, so its expiry shows that the
  // last owner has let go.
  const std::weak_ptr<ValueNotifier<bool>> platter = route->platterNotifier();
  clock->pumpFor(milliseconds(500));
  nav()->pop();
  clock->pumpUntilIdle();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(alive);
  // The menu, its press and its morph listened to the platter; none of them
  // may keep it once the route is gone.
  EXPECT_TRUE(platter.expired());
}

TEST_F(RouteFixture, NonModalClosesOnAnOutsidePressThatStillArrives) {
  struct Target : QWidget {
    int presses = 0;
    using QWidget::QWidget;
    void mousePressEvent(QMouseEvent*) override { ++presses; }
  };
  auto* target = new Target(&window);
  // Lies at y 500 to 600 on the left, clear of the popup at x 540 to 640, so the press at (50,
  // 550) is outside the popup and over this widget.
  target->setGeometry(0, 500, 200, 100);
  target->show();
  for (bool modal : {false, true}) {
    target->presses = 0;
    QWidget* content = new Box({100, 100});
    AnchoredPopupOptions options;
    options.modal = modal;
    AnchoredPopupRoute* route = open(&content, options);
    QPointer<AnchoredPopupRoute> alive(route);
    press(QPoint(50, 550));
    EXPECT_FALSE(route->isActive()) << modal;
    // Both kinds close on the press, but a modal route keeps it from the widget beneath.
    EXPECT_EQ(target->presses, modal ? 0 : 1);
    clock->pumpUntilIdle();
  }
}

TEST_F(RouteFixture, PickedActionWaitsForTheReturnWithASourceImage) {
  for (bool source : {false, true}) {
    int ran = 0;
    std::vector<PopupMenuItem> items = {{.label = "Go", .action = [&] { ++ran; }}};
    QWidget* content = new PopupMenu(items);
    AnchoredPopupOptions options;
    options.sourceImage = source;
    AnchoredPopupRoute* route = open(&content, options);
    clock->pumpFor(milliseconds(500));
    auto* menu = static_cast<PopupMenu*>(route->content());
    menu->activate(0);
    EXPECT_FALSE(route->isActive());
    // With a source image the action is held back until the closing transition is over; without
    // one it runs inside activate().
    EXPECT_EQ(ran, source ? 0 : 1);
    clock->pumpUntilIdle();
    EXPECT_EQ(ran, 1);
  }
}

TEST_F(RouteFixture, MenuLevelsAndPressSelection) {
  int ran = 0;
  // An item with sub-items opens a further level. Its entries add 1 and 10, so the total tells
  // which one ran and how often.
  PopupMenuItem sort{.label = "Sort"};
  sort.subItems = {PopupMenuItem{.label = "Name", .action = [&] { ++ran; }},
                   PopupMenuItem{.label = "Size", .action = [&] { ran += 10; }}};
  std::vector<PopupMenuItem> items = {{.label = "Off"}, {.label = "Open", .action = [&] { ++ran; }}, sort};
  QWidget* content = new PopupMenu(items);
  AnchoredPopupRoute* route = open(&content);
  auto* menu = static_cast<PopupMenu*>(route->content());
  clock->pumpFor(milliseconds(500));
  const QPoint origin = menu->pos();
  auto at = [&](QPointF p) { return (p + origin).toPoint(); };
  // Press on the disabled row, slide onto an enabled one, release there.
  QWindow* handle = window.windowHandle();
  auto send = [&](QEvent::Type t, QPoint p, Qt::MouseButtons buttons) {
    QMouseEvent e(t, p, p, window.mapToGlobal(QPointF(p)), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(handle, &e);
  };
  send(QEvent::MouseButtonPress, at(menu->rowRect(0).center()), Qt::LeftButton);
  // The first item has no action, which makes its row disabled: the press is taken but no row is
  // marked.
  EXPECT_EQ(menu->hoveredIndex(), -1);
  send(QEvent::MouseMove, at(menu->rowRect(2).center()), Qt::LeftButton);
  EXPECT_EQ(menu->hoveredIndex(), 2);
  // Holding the opener opens its level; the release runs nothing.
  clock->pumpFor(milliseconds(450));
  ASSERT_EQ(menu->steps().size(), 1u);
  // -1 means that the hold has used up the press, so the release that follows has no row to run.
  EXPECT_EQ(menu->selection().pressed(), -1);
  send(QEvent::MouseButtonRelease, at(menu->rowRect(2).center()), Qt::NoButton);
  EXPECT_EQ(ran, 0);
  EXPECT_TRUE(route->isActive());
  clock->pumpFor(milliseconds(500));
  // Applies the grown size before it is read. The check below goes through QRectF because its
  // right edge is x plus width, 640, where QRect would report 639.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  // The grown menu keeps its top-right corner.
  EXPECT_EQ(QRectF(menu->geometry()).topRight(), QPointF(640, 32));
  EXPECT_GT(menu->height(), 0);
  // The nested card grew from the opener row and widened by 12 %.
  const std::vector<PopupMenuLevel> levels = menu->levels();
  ASSERT_EQ(levels.size(), 2u);
  EXPECT_DOUBLE_EQ(levels[1].minWidth, levels[1].fromWidth * 1.12);
  const std::vector<QRectF> cards = menu->cardRects();
  EXPECT_GE(cards[1].width(), levels[1].minWidth);
  // Press on a nested row, slide to the other, release: that one runs once.
  send(QEvent::MouseButtonPress, at(menu->levelRowRect(1, 0).center()), Qt::LeftButton);
  send(QEvent::MouseMove, at(menu->levelRowRect(1, 1).center()), Qt::LeftButton);
  send(QEvent::MouseButtonRelease, at(menu->levelRowRect(1, 1).center()), Qt::NoButton);
  // Exactly 10 shows that the second entry ran once: the first would have added 1, and a second
  // run another 10.
  EXPECT_EQ(ran, 10);
  EXPECT_FALSE(route->isActive());
  clock->pumpUntilIdle();
}

TEST_F(RouteFixture, HeaderFoldsTheLevelBack) {
  PopupMenuItem sort{.label = "Sort", .subItems = {PopupMenuItem{.label = "Name", .action = [] {}}}};
  std::vector<PopupMenuItem> items = {sort};
  QWidget* content = new PopupMenu(items);
  AnchoredPopupRoute* route = open(&content);
  auto* menu = static_cast<PopupMenu*>(route->content());
  // Activating an item with sub-items opens its level and leaves the route active.
  menu->activate(0);
  clock->pumpFor(milliseconds(500));
  ASSERT_EQ(menu->steps().size(), 1u);
  const QSize grown = menu->size();
  // Tap the header.
  const QPoint h = (menu->levelRowRect(1, -1).center() + menu->pos()).toPoint();
  // Row -1 of a level is its header. The point adds the menu's position as it is now, after the
  // growth.
  press(h);
  // The fold starts with the tap, but the level leaves steps() only when the fold has settled.
  EXPECT_TRUE(menu->folding());
  // The fold spring settles within a second.
  clock->pumpFor(milliseconds(1000));
  EXPECT_TRUE(menu->steps().empty());
  EXPECT_LE(menu->height(), grown.height());
  EXPECT_TRUE(route->isActive());
  nav()->pop();
  clock->pumpUntilIdle();
}

}  // namespace
}  // namespace quorvex::ui
