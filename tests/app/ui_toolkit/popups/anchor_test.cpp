/*
 * Checks how a popup anchor turns a press on its control into an open popup route, and how that
 * same press goes on into the menu. The tests follow one path: the pointer goes down, the route is
 * pushed, the control is captured and hidden on the next frame, and after a pop the return plays
 * before the control shows again. Some tests hand pointer events straight to the gesture binding,
 * while others send real mouse events to the window so that several recognizers compete. Every
 * step depends on the virtual clock, so a state that changes on a frame is checked before and
 * after a pump.
 */
#include "app/ui_toolkit/navigator/drag_back.h"
#include "app/ui_toolkit/popups/popup_anchor.h"
#include "app/ui_toolkit/popups/popup_menu.h"
#include "app/ui_toolkit/popups/popup_route.h"

#include "app/ui_toolkit/navigator/page_routes.h"

#include "app/ui_toolkit/card_surface.h"
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/gesture_binding.h"
#include "app/ui_toolkit/layout/elastic_press.h"
#include "app/ui_toolkit/press_region.h"
#include "app/ui_toolkit/scope.h"
#include "app/ui_toolkit/surface_level.h"
#include "app/ui_toolkit/color_scheme.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/ui_localizations.h"

#include <QApplication>
#include <QScrollArea>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

namespace quorvex::ui {
namespace {

using std::chrono::milliseconds;

// Gives each test a themed 800 x 600 window and a virtual clock. The clock is declared before the
// window, so it is in place when the widgets are built and is destroyed after them. Tests must
// call window.show() themselves once their widgets exist.
struct AnchorFixture : ::testing::Test {
  ScopedVirtualClock clock;
  QWidget window;
  int picked = 0;
  AnchorFixture() {
    new Theme(&window, ThemeData::make());
    // The scope takes a shared pointer, but the English strings are not its to delete, so the
    // pointer carries a deleter that does nothing.
    new Scope<UiLocalizations>(&window, std::shared_ptr<const UiLocalizations>(&UiLocalizations::english(),
                                                                            [](const UiLocalizations*) {}));
    window.resize(800, 600);
  }
  // Both actions add to the same counter, so picked tells how many actions ran and not which one.
  std::vector<PopupMenuItem> items() {
    return {{.label = "Rename", .action = [this] { ++picked; }}, {.label = "Delete", .action = [this] { ++picked; }}};
  }
  // A 40 x 40 button at (600, 40); `enabled` false leaves its region
  // without a press action.
  PopupAnchor* anchor(QWidget* parent, bool enabled = true) {
    // The first builder receives the callback that opens the popup and wires it to the control.
    // The second builds the popup's content when it is needed, here a menu with its own copy of
    // the items.
    auto* a = new PopupAnchor(
        [enabled](std::function<void()> open) -> QWidget* {
          auto* r = new PressRegion;
          if (enabled) r->setOnPressed(std::move(open));
          return r;
        },
        [this](QWidget*) -> QWidget* { return new PopupMenu(items()); }, PopupPlacement::overAnchorEnd, false, parent);
    a->setGeometry(600, 40, 40, 40);
    return a;
  }
  // Hands one event to the gesture binding without going through a window. Only a down names the
  // anchor's recognizer; a later move or up has an empty path and depends on the binding still
  // following the pointer from that down. An up reports no buttons, whatever the caller passed.
  void send(PopupAnchor* a, PointerEventType type, QPointF at, PointerDeviceKind kind = PointerDeviceKind::mouse,
            Qt::MouseButtons buttons = Qt::LeftButton) {
    PointerEvent e;
    e.type = type;
    e.kind = kind;
    e.position = at;
    e.buttons = type == PointerEventType::up ? Qt::NoButton : buttons;
    e.timeStamp = clock->now();
    std::vector<GestureRecognizer*> path;
    if (type == PointerEventType::down) path.push_back(&a->recognizer());
    GestureBinding::instance().handlePointerEvent(e, path);
  }
  QPointF globalOf(QWidget* w, QPointF local) { return QPointF(w->mapToGlobal(local.toPoint())); }
};

TEST_F(AnchorFixture, PressOpensAtOnceCapturesAndHidesTheControl) {
  PopupAnchor* a = anchor(&window);
  window.show();
  send(a, PointerEventType::down, globalOf(a, {20, 20}));
  AnchoredPopupRoute* route = a->route();
  // Stops the test when nothing opened, since the lines below dereference the route.
  ASSERT_TRUE(route);
  // While its popup is up the anchor refuses to open another; it can do so again only after the
  // return has finished.
  EXPECT_FALSE(a->canOpen());
  EXPECT_EQ(route->lastAnchor(), QRectF(600, 40, 40, 40));
  EXPECT_TRUE(route->options().sourceImage);
  // The capture waits for the first frame; then the control is hidden.
  EXPECT_FALSE(a->hidden());
  EXPECT_TRUE(route->sourceImage()->value().isNull());
  clock->pump();
  EXPECT_TRUE(a->hidden());
  EXPECT_FALSE(route->sourceImage()->value().isNull());
  // Released without moving: nothing picked, the popup stays.
  send(a, PointerEventType::up, globalOf(a, {20, 20}));
  clock->pumpUntilIdle();
  EXPECT_TRUE(route->isActive());
  EXPECT_EQ(picked, 0);
  // Closed: the control shows again once the return has finished and the
  // anchor can open anew.
  PopupNavigator::of(&window)->pop();
  EXPECT_TRUE(a->hidden());
  clock->pumpUntilIdle();
  EXPECT_FALSE(a->hidden());
  EXPECT_EQ(a->route(), nullptr);
  EXPECT_TRUE(a->canOpen());
}

TEST_F(AnchorFixture, ButtonsAndDisabledControlsNeverOpen) {
  PopupAnchor* on = anchor(&window);
  PopupAnchor* off = anchor(&window, false);
  // The helper puts both anchors at (600, 40). Moving this one down keeps them from covering each
  // other.
  off->move(600, 200);
  window.show();
  EXPECT_TRUE(on->targetEnabled());
  EXPECT_FALSE(off->targetEnabled());
  send(off, PointerEventType::down, globalOf(off, {20, 20}));
  send(off, PointerEventType::up, globalOf(off, {20, 20}));
  EXPECT_EQ(off->route(), nullptr);
  // A right press, and a left press with the right button also held. The anchor opens for the left
  // button alone, so testing for the left bit would not be enough.
  for (Qt::MouseButtons b : {Qt::MouseButtons(Qt::RightButton), Qt::MouseButtons(Qt::LeftButton | Qt::RightButton)}) {
    send(on, PointerEventType::down, globalOf(on, {20, 20}), PointerDeviceKind::mouse, b);
    send(on, PointerEventType::up, globalOf(on, {20, 20}));
    EXPECT_EQ(on->route(), nullptr);
  }
}

TEST_F(AnchorFixture, InsideAScrollableThePressWaitsAndADragLeavesIt) {
  auto* area = new QScrollArea(&window);
  area->setGeometry(0, 0, 800, 600);
  auto* page = new QWidget;
  // The page is 1200 high in a 600 high area and can therefore scroll. That is what makes the
  // press wait instead of opening on the down.
  page->resize(780, 1200);
  area->setWidget(page);
  PopupAnchor* a = anchor(page);
  window.show();
  const QPointF at = globalOf(a, {20, 20});
  // Held still: opens after 100 ms.
  send(a, PointerEventType::down, at, PointerDeviceKind::touch);
  EXPECT_EQ(a->route(), nullptr);
  // 99 ms is just short of the wait, and the ten that follow bring it to 109 ms, past the 100.
  clock->pumpFor(milliseconds(99));
  EXPECT_EQ(a->route(), nullptr);
  clock->pumpFor(milliseconds(10));
  ASSERT_TRUE(a->route());
  send(a, PointerEventType::up, at, PointerDeviceKind::touch);
  // The popup must be gone and its return finished before the next case, because the anchor cannot
  // open until then.
  PopupNavigator::of(&window)->pop();
  clock->pumpUntilIdle();
  // Released sooner: opens on the release.
  send(a, PointerEventType::down, at, PointerDeviceKind::touch);
  clock->pumpFor(milliseconds(30));
  send(a, PointerEventType::up, at, PointerDeviceKind::touch);
  ASSERT_TRUE(a->route());
  PopupNavigator::of(&window)->pop();
  clock->pumpUntilIdle();
  // Moved beyond the touch slop first: dropped.
  send(a, PointerEventType::down, at, PointerDeviceKind::touch);
  // The 200 ms pumped after this move are twice the wait, so a press that was still pending would
  // have opened by the time it is released.
  send(a, PointerEventType::move, at + QPointF(0, 19), PointerDeviceKind::touch);
  clock->pumpFor(milliseconds(200));
  send(a, PointerEventType::up, at + QPointF(0, 19), PointerDeviceKind::touch);
  EXPECT_EQ(a->route(), nullptr);
}

TEST_F(AnchorFixture, TheOpeningPressSlidesIntoTheMenuAndPicksOnRelease) {
  PopupAnchor* a = anchor(&window);
  window.show();
  const QPointF at = globalOf(a, {20, 20});
  send(a, PointerEventType::down, at);
  AnchoredPopupRoute* route = a->route();
  ASSERT_TRUE(route);
  clock->pumpUntilIdle();
  // The fixture's builder makes a PopupMenu, which is why an unchecked cast will do here.
  auto* menu = static_cast<PopupMenu*>(route->content());
  // Read after pumpUntilIdle(), so the row's centre comes from a menu at rest. Rows count from 0,
  // which makes row 1 the "Delete" entry.
  const QPointF row = QPointF(menu->mapToGlobal(menu->rowRect(1).center().toPoint()));
  // Within the mouse's 1 px slop nothing slides.
  send(a, PointerEventType::move, at + QPointF(1, 0));
  EXPECT_FALSE(menu->selection().pressed());
  send(a, PointerEventType::move, row);
  EXPECT_EQ(menu->selection().pressed(), 1);
  EXPECT_TRUE(menu->carrying());
  send(a, PointerEventType::up, row);
  // The release closes the route at once, while the chosen action is kept back until the closing
  // animation has ended.
  EXPECT_FALSE(route->isActive());
  // The action waits for the return into the anchor, and runs once.
  EXPECT_EQ(picked, 0);
  clock->pumpUntilIdle();
  EXPECT_EQ(picked, 1);
}

// A user's press on an anchor in a page that can be dragged back: the press
// opens the popup and slides on, sideways, without the page following it.
TEST_F(AnchorFixture, TheOpeningPressIsWithdrawnFromThePagesDragBack) {
  auto* nav = new Navigator(&window);
  nav->setGeometry(0, 0, 800, 600);
  nav->addInitialRoute(new HomeRoute([] { return new QWidget(); }));
  PopupAnchor* a = nullptr;
  auto* card = new CardPageRoute([&] {
    auto* page = new QWidget();
    a = anchor(page);
    // Overrides the helper's (600, 40). The press then starts at x = 220 and its 160 px slide ends
    // at x = 380, well inside the 800 px page.
    a->move(200, 200);
    return page;
  });
  Task<QVariant> pushed = nav->push(card);
  window.show();
  clock->pumpUntilIdle();
  ASSERT_TRUE(a);
  // Without this the checks below would pass for a page that could not be dragged at all.
  ASSERT_TRUE(card->dragBack()->canDragBack());
  // Real window events are used from here on. send() names only the anchor's recognizer, so the
  // page's own drag would never get to compete for the press. The handle exists only once the
  // window has been shown.
  QWindow* handle = window.windowHandle();
  const QPoint at = a->mapTo(&window, QPoint(20, 20));
  QTest::mouseMove(handle, at + QPoint(-6, 4));
  QTest::mouseMove(handle, at);
  QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, at);
  ASSERT_TRUE(a->route());
  // Sixteen steps of 10 px with a frame after each, so a page drag has both the distance and the
  // frames it would need to take over.
  for (int dx = 10; dx <= 160; dx += 10) {
    QTest::mouseMove(handle, at + QPoint(dx, 0));
    clock->pump(std::chrono::microseconds(16667));
  }
  EXPECT_FALSE(card->dragBack()->dragging());
  EXPECT_EQ(card->animation().value(), 1.0);
  EXPECT_FALSE(nav->userGestureInProgress());
  QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, at + QPoint(160, 0));
  clock->pumpUntilIdle();
  // Letting go after the sideways slide must not send the page back either, so the card is still
  // the current route.
  EXPECT_EQ(nav->currentRoute(), card);
  pushed.ignoreFailure();
}

// A press carried from the anchor stretches the menu while it slides over
// it; the rows follow what is shown, and the release lets the menu settle.
TEST_F(AnchorFixture, TheMenuStretchesUnderThePressSlidingOverIt) {
  PopupAnchor* a = anchor(&window);
  window.show();
  QWindow* handle = window.windowHandle();
  const QPoint at = a->mapTo(&window, QPoint(20, 20));
  QTest::mouseMove(handle, at + QPoint(-6, 4));
  QTest::mouseMove(handle, at);
  QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, at);
  AnchoredPopupRoute* route = a->route();
  ASSERT_TRUE(route);
  clock->pumpUntilIdle();
  auto* menu = static_cast<PopupMenu*>(route->content());
  ElasticPress* press = menu->elasticPress();
  ASSERT_NE(press, nullptr);
  EXPECT_EQ(ElasticPress::maybeOf(menu), press);
  EXPECT_TRUE(press->pressEnabled());  // the morph has handed the menu over
  const QPoint row = menu->mapTo(&window, menu->rowRect(1).center().toPoint());
  // Far beyond the mouse's 1 px slop, so the slide has begun before the pointer goes to the row.
  QTest::mouseMove(handle, at + QPoint(-30, 20));
  QTest::mouseMove(handle, row);
  // Ten frames, about 167 ms, let the stretch leave its resting state, where the lift is 0 and the
  // matrix is the identity.
  for (int i = 0; i < 10; ++i) clock->pump(std::chrono::microseconds(16667));
  EXPECT_GT(press->lift(), 0.0);
  EXPECT_FALSE(press->matrix().isIdentity());
  // The row under the pointer is still the one picked on the stretched menu.
  QTest::mouseMove(handle, row + QPoint(0, 1));
  EXPECT_EQ(menu->selection().pressed(), 1);
  QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, row + QPoint(0, 1));
  EXPECT_FALSE(route->isActive());
  clock->pumpUntilIdle();
  EXPECT_EQ(picked, 1);
}

TEST_F(AnchorFixture, DeferredStepsCheckTheAnchorStillExists) {
  PopupAnchor* a = anchor(&window);
  window.show();
  send(a, PointerEventType::down, globalOf(a, {20, 20}));
  // A QPointer turns null when its object is deleted, which the last check of this test relies on.
  QPointer<AnchoredPopupRoute> route = a->route();
  ASSERT_TRUE(route);
  // Shares ownership of the notifier, so the image can still be read once the anchor is gone.
  std::shared_ptr<ValueNotifier<QImage>> image = route->sourceImage();
  // Gone before its capture and before the microtask ran.
  delete a;
  // Runs the steps the press had left for later. They must find the anchor gone and leave the
  // image null, while the route stays open without it.
  clock->pump();
  EXPECT_TRUE(image->value().isNull());
  ASSERT_TRUE(route);
  EXPECT_TRUE(route->isActive());
  PopupNavigator::of(&window)->pop();
  clock->pumpUntilIdle();
  // The test runs no event loop of its own, so the deferred deletion of the popped route has to be
  // delivered by hand.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(route);
}

TEST_F(AnchorFixture, SourceColourIsTheControlsFillOrTheCardsLevel) {
  auto* a = new PopupAnchor(
      [](std::function<void()> open) -> QWidget* {
        auto* c = new CardSurface;
        c->setFill(Color::fromArgb(0xFF112233));
        // The press region sits inside the surface the builder returns, so targetEnabled() has to
        // look below the outermost widget to find it.
        auto* r = new PressRegion(c);
        r->setOnPressed(std::move(open));
        return c;
      },
      [](QWidget*) -> QWidget* { return new QWidget; }, PopupPlacement::overAnchorEnd, false, &window);
  EXPECT_EQ(a->sourceColor(), Color::fromArgb(0xFF112233));
  EXPECT_TRUE(a->targetEnabled());
  PopupAnchor* plain = anchor(&window);
  const ColorScheme& s = *Theme::peek(&window)->colorScheme();
  // This control has no fill to read, so the colour comes from the surface level: block in a dark
  // scheme, card in a light one.
  EXPECT_EQ(plain->sourceColor(), colorOf(s.isDark() ? SurfaceLevel::block : SurfaceLevel::card, s));
}

// The popup's overlay lives on the top window, above the theme an app puts
// below it: the menu still wears the theme of the place it opened from, and
// follows it when that theme switches while open.
TEST_F(AnchorFixture, TheMenuTakesTheThemeOfThePlaceItOpensFrom) {
  auto* panel = new QWidget(&window);
  panel->setGeometry(window.rect());
  auto* theme = new Theme(panel, ThemeData::make(ThemeDataArgs{.brightness = Brightness::dark}));
  PopupAnchor* a = anchor(panel);
  window.show();
  send(a, PointerEventType::down, globalOf(a, {20, 20}));
  AnchoredPopupRoute* route = a->route();
  ASSERT_TRUE(route);
  ASSERT_TRUE(route->content());
  EXPECT_EQ(Theme::peek(route->content())->brightness(), Brightness::dark);
  // Together the two checks cover both brightnesses. A menu wearing the window's own theme, which
  // never changes here, would fail one of them.
  theme->setData(ThemeData::make(ThemeDataArgs{.brightness = Brightness::light}));
  EXPECT_EQ(Theme::peek(route->content())->brightness(), Brightness::light);
  send(a, PointerEventType::up, globalOf(a, {20, 20}));
}

}  // namespace
}  // namespace quorvex::ui
