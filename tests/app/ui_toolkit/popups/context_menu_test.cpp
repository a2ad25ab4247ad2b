/*
 * Checks when a context menu region opens its menu, where the menu is placed and when it closes
 * again. Mouse events enter through the window and find their widget as in normal use, while key
 * and context-menu events are sent to the row inside the region. A menu opened by the pointer sits
 * at the pointer, and one opened by the keyboard keeps clear of the row. The depth of the window's
 * popup navigator is the common measure of how many menus are open. Closing on disable waits for a
 * frame, so those tests pump the clock before they look.
 */
#include "app/ui_toolkit/popups/context_menu_region.h"
#include "app/ui_toolkit/popups/popup_menu.h"
#include "app/ui_toolkit/popups/popup_route.h"

#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/scope.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/ui_localizations.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QTest>
#include <QMouseEvent>
#include <QWindow>

#include <gtest/gtest.h>

namespace quorvex::ui {
namespace {

using std::chrono::milliseconds;

// Counts the left releases that reach the row, which shows whether the region lets primary clicks
// through.
struct Row : QWidget {
  int primary = 0;
  using QWidget::QWidget;
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton) ++primary;
  }
};

// Shows a window with one region at (20, 100), 400 x 44, around a row. The expected menu positions
// below are worked out from that rectangle.
struct RegionFixture : ::testing::Test {
  ScopedVirtualClock clock;
  QWidget window;
  Row* row = new Row;
  ContextMenuRegion* region = nullptr;
  RegionFixture() {
    new Theme(&window, ThemeData::make());
    new Scope<UiLocalizations>(&window, std::shared_ptr<const UiLocalizations>(&UiLocalizations::english(),
                                                                            [](const UiLocalizations*) {}));
    window.resize(600, 500);
    region = new ContextMenuRegion({{.label = "Rename", .action = [] {}}, {.label = "Delete", .action = [] {}}}, row,
                                   &window);
    region->setGeometry(20, 100, 400, 44);
    window.show();
  }
  // Pops whatever a test left open and lets the return finish while the window and the clock still
  // exist, since the members are destroyed after this body. It also runs when no menu is open.
  ~RegionFixture() override {
    PopupNavigator::of(&window)->pop();
    clock->pumpUntilIdle();
  }
  // Takes a point in the row's coordinates but sends the event to the native window, so Qt picks
  // the receiving widget itself. held is the button state after the event, so a release passes
  // Qt::NoButton.
  void mouse(QEvent::Type t, QPoint local, Qt::MouseButton b, Qt::MouseButtons held) {
    const QPointF at = row->mapTo(&window, QPointF(local));
    QMouseEvent e(t, at, at, row->mapToGlobal(QPointF(local)), b, held, Qt::NoModifier);
    QApplication::sendEvent(window.windowHandle(), &e);
  }
  // Goes straight to the row, so no focus is needed. repeat marks the event as an auto-repeat of a
  // key still held down.
  void key(QEvent::Type t, int k, Qt::KeyboardModifiers m, bool repeat = false) {
    QKeyEvent e(t, k, m, QString(), repeat);
    QApplication::sendEvent(row, &e);
  }
  int depth() { return PopupNavigator::of(&window)->depth(); }
};

TEST_F(RegionFixture, SecondaryClickOpensBelowThePointerPrimaryPassesThrough) {
  mouse(QEvent::MouseButtonPress, {30, 20}, Qt::LeftButton, Qt::LeftButton);
  mouse(QEvent::MouseButtonRelease, {30, 20}, Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(row->primary, 1);
  EXPECT_EQ(depth(), 0);
  mouse(QEvent::MouseButtonPress, {30, 20}, Qt::RightButton, Qt::RightButton);
  mouse(QEvent::MouseButtonRelease, {30, 20}, Qt::RightButton, Qt::NoButton);
  ASSERT_NE(region->route(), nullptr);
  // The click at (30, 20) in the row plus the region's origin (20, 100) gives (50, 120), so the
  // menu's corner is at the pointer.
  EXPECT_EQ(region->route()->content()->pos(), QPoint(50, 120));
  EXPECT_FALSE(region->route()->options().avoid);
  EXPECT_EQ(region->route()->barrierLabel(), "Close");
  EXPECT_TRUE(dynamic_cast<PopupMenu*>(region->route()->content()));
}

TEST_F(RegionFixture, ARightPressOnAWidgetInsideTheRowOpensAtThePointer) {
  // The row's own content takes the mouse (as a press surface does): the
  // click's context-menu event still reaches the region.
  struct Taker : QWidget {
    using QWidget::QWidget;
    void mousePressEvent(QMouseEvent* e) override { e->accept(); }
    void mouseReleaseEvent(QMouseEvent* e) override { e->accept(); }
  };
  auto* label = new Taker(row);
  label->setGeometry(100, 4, 200, 36);
  label->show();
  // The label's origin (100, 4) plus (40, 10) is (140, 14) in the row, which lands at (160, 114)
  // in the window.
  const QPoint at = label->mapTo(row, QPoint(40, 10));
  QTest::mouseMove(label, QPoint(40, 10));
  mouse(QEvent::MouseButtonPress, at, Qt::RightButton, Qt::RightButton);
  mouse(QEvent::MouseButtonRelease, at, Qt::RightButton, Qt::NoButton);
  ASSERT_NE(region->route(), nullptr);
  // The release and the context-menu event of the same click must not each open a menu.
  EXPECT_EQ(depth(), 1);
  EXPECT_EQ(region->route()->content()->pos(), label->mapTo(&window, QPoint(40, 10)));
  EXPECT_FALSE(region->route()->options().avoid);
}

TEST_F(RegionFixture, TheMenuKeyOfAWidgetInsideTheRowOpensAtTheRow) {
  QContextMenuEvent e(QContextMenuEvent::Keyboard, QPoint(5, 5), row->mapToGlobal(QPoint(5, 5)));
  QApplication::sendEvent(row, &e);
  ASSERT_NE(region->route(), nullptr);
  // The menu avoids the whole row and ignores the event's own point (5, 5), because the reason is
  // the keyboard.
  EXPECT_EQ(region->route()->options().avoid, QRectF(20, 100, 400, 44));
  EXPECT_EQ(region->route()->content()->geometry().top(), 144 + 8);
}

// The window system sends the menu key as a context-menu event and then as
// the key itself, both to the row: one menu opens.
TEST_F(RegionFixture, TheMenuKeysContextEventAndKeyOpenOneMenu) {
  QContextMenuEvent e(QContextMenuEvent::Keyboard, QPoint(5, 5), row->mapToGlobal(QPoint(5, 5)));
  QApplication::sendEvent(row, &e);
  ASSERT_NE(region->route(), nullptr);
  key(QEvent::KeyPress, Qt::Key_Menu, Qt::NoModifier);
  EXPECT_EQ(depth(), 1);
}

TEST_F(RegionFixture, MouseLongPressOpensNothing) {
  mouse(QEvent::MouseButtonPress, {30, 20}, Qt::LeftButton, Qt::LeftButton);
  // Holding a mouse button for this long must not count as a long press.
  clock->pumpFor(milliseconds(800));
  mouse(QEvent::MouseButtonRelease, {30, 20}, Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(depth(), 0);
}

TEST_F(RegionFixture, MenuKeysOpenOncePerKeyDownAvoidingTheRow) {
  key(QEvent::KeyPress, Qt::Key_F10, Qt::ShiftModifier);
  ASSERT_NE(region->route(), nullptr);
  EXPECT_EQ(region->route()->options().avoid, QRectF(20, 100, 400, 44));
  // No room above the row (88 high, 16 margin): 8 below it.
  EXPECT_EQ(region->route()->content()->geometry().top(), 144 + 8);
  key(QEvent::KeyPress, Qt::Key_F10, Qt::ShiftModifier, true);
  key(QEvent::KeyRelease, Qt::Key_F10, Qt::ShiftModifier);
  EXPECT_EQ(depth(), 1);
  PopupNavigator::of(&window)->pop();
  // A repeat comes from a key that was already down, so it must not reopen the menu just closed.
  // The fresh key down after it does.
  key(QEvent::KeyPress, Qt::Key_Menu, Qt::NoModifier, true);
  EXPECT_EQ(depth(), 0);
  key(QEvent::KeyPress, Qt::Key_Menu, Qt::NoModifier);
  EXPECT_EQ(depth(), 1);
}

TEST_F(RegionFixture, DisablingClosesTheMenuAfterTheFrame) {
  key(QEvent::KeyPress, Qt::Key_Menu, Qt::NoModifier);
  QPointer<AnchoredPopupRoute> route = region->route();
  ASSERT_TRUE(route);
  // An empty list disables the region. The open menu survives this call and closes with the next
  // frame.
  region->setItems({});
  EXPECT_TRUE(route->isActive());
  clock->pump();
  // The route may already be deleted, which leaves the pointer null. Deleted and inactive both
  // count as closed.
  EXPECT_FALSE(route && route->isActive());
  key(QEvent::KeyPress, Qt::Key_Menu, Qt::NoModifier);
  EXPECT_EQ(depth(), 0);

  region->setItems({{.label = "Rename", .action = [] {}}});
  key(QEvent::KeyPress, Qt::Key_Menu, Qt::NoModifier);
  route = region->route();
  ASSERT_TRUE(route);
  // Sorting disables the region although its items are still set, and the open menu closes in the
  // same deferred way.
  region->setSorting(true);
  clock->pump();
  EXPECT_FALSE(route && route->isActive());
  mouse(QEvent::MouseButtonRelease, {30, 20}, Qt::RightButton, Qt::NoButton);
  EXPECT_EQ(depth(), 0);
  // A menu the user already closed is not popped again.
  region->setSorting(false);
  key(QEvent::KeyPress, Qt::Key_Menu, Qt::NoModifier);
  route = region->route();
  PopupNavigator::of(&window)->pop();
  // Opens a second menu with no frame since the first was popped. The region must now track this
  // one, so that disabling it closes the second menu and not the first.
  key(QEvent::KeyPress, Qt::Key_Menu, Qt::NoModifier);
  ASSERT_EQ(depth(), 1);
  QPointer<AnchoredPopupRoute> second = region->route();
  region->setItems({});
  clock->pump();
  EXPECT_FALSE(second && second->isActive());
}

// The question a live table asks at every poll: is a menu open in it?
TEST_F(RegionFixture, AnOpenMenuIsFoundWithinItsAncestorsOnlyWhileItIsOpen) {
  QWidget* beside = new QWidget(&window);
  EXPECT_FALSE(ContextMenuRegion::anyOpenWithin(&window));
  EXPECT_FALSE(ContextMenuRegion::anyOpenWithin(nullptr));
  key(QEvent::KeyPress, Qt::Key_Menu, Qt::NoModifier);
  ASSERT_TRUE(region->route());
  EXPECT_TRUE(ContextMenuRegion::anyOpenWithin(&window));
  EXPECT_FALSE(ContextMenuRegion::anyOpenWithin(beside));
  // The row lies inside the region. The search asks for regions below the given widget, so a
  // widget within the region finds nothing.
  EXPECT_FALSE(ContextMenuRegion::anyOpenWithin(row));
  // Closed by the user, and by the region once it has no items.
  PopupNavigator::of(&window)->pop();
  clock->pumpUntilIdle();
  EXPECT_FALSE(ContextMenuRegion::anyOpenWithin(&window));
  key(QEvent::KeyPress, Qt::Key_Menu, Qt::NoModifier);
  ASSERT_TRUE(ContextMenuRegion::anyOpenWithin(&window));
  region->setItems({});
  // False without a pump: the region stops counting its menu as open as soon as its items are
  // gone, even though the route closes only with the next frame.
  EXPECT_FALSE(ContextMenuRegion::anyOpenWithin(&window));
  // A region that goes with its menu open leaves nothing behind.
  region->setItems({{.label = "Rename", .action = [] {}}});
  key(QEvent::KeyPress, Qt::Key_Menu, Qt::NoModifier);
  ASSERT_TRUE(ContextMenuRegion::anyOpenWithin(&window));
  delete region;
  // Clears the pointer to the deleted region. The fixture's destructor closes menus through the
  // navigator and does not need it.
  region = nullptr;
  EXPECT_FALSE(ContextMenuRegion::anyOpenWithin(&window));
}

TEST_F(RegionFixture, NotLaidOutOpensNothing) {
  // With an empty rectangle there is no row to place a menu against, so the key is left without
  // effect.
  region->resize(0, 0);
  key(QEvent::KeyPress, Qt::Key_Menu, Qt::NoModifier);
  EXPECT_EQ(depth(), 0);
}

}  // namespace
}  // namespace quorvex::ui
