#include "app/ui_toolkit/buttons/focus_traversal.h"
#include "app/ui_toolkit/focus_moved_by_key.h"
#include "app/ui_toolkit/frame_scheduler.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <gtest/gtest.h>

namespace quorvex::ui {
namespace {

// A plain focusable control.
QWidget* focusControl(QWidget* parent, QRect geometry, const char* name) {
  auto* w = new QWidget(parent);
  w->setObjectName(name);
  w->setFocusPolicy(Qt::StrongFocus);
  w->setGeometry(geometry);
  return w;
}

bool sendKey(QWidget* to, int key, QEvent::Type type = QEvent::KeyPress, bool repeat = false) {
  QKeyEvent e(type, key, Qt::NoModifier, QString(), repeat);
  QApplication::sendEvent(to, &e);
  return e.isAccepted();
}

void click(QWidget* w) {
  const QPointF at(2, 2);
  QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(w, &release);
}

TEST(FocusMovedByKey, KeysSetItAPointerPressClearsItAndTheLastAdapterStopsIt) {
  QWidget window;
  window.resize(300, 100);
  auto* adapter = new RemoteFocusAdapter(&window, false);
  auto* a = focusControl(&window, {0, 0, 50, 30}, "a");
  focusControl(&window, {60, 0, 50, 30}, "b");
  auto* edit = new QLineEdit(&window);
  edit->setGeometry(120, 0, 100, 30);
  window.show();
  QApplication::setActiveWindow(&window);
  FocusMovedByKey& flag = FocusMovedByKey::instance();
  flag.setMoved(false);
  int told = 0;
  const int id = flag.addListener([&] { ++told; });

  a->setFocus();
  sendKey(a, Qt::Key_Tab);
  EXPECT_TRUE(flag.moved());
  EXPECT_EQ(told, 1);
  click(a);
  EXPECT_FALSE(flag.moved());
  EXPECT_EQ(told, 2);

  struct Case {
    const char* name;
    QWidget* focus;
    int key;
    QEvent::Type type;
    bool repeat;
    bool moved;
  };
  const Case cases[] = {
      {"arrow on a control", a, Qt::Key_Down, QEvent::KeyPress, false, true},
      {"arrow repeat counts", a, Qt::Key_Left, QEvent::KeyPress, true, true},
      {"arrow moves a caret", edit, Qt::Key_Left, QEvent::KeyPress, false, false},
      {"Tab in a text field", edit, Qt::Key_Tab, QEvent::KeyPress, false, true},
      {"Enter in a text field", edit, Qt::Key_Return, QEvent::KeyPress, false, true},
      {"numpad Enter", edit, Qt::Key_Enter, QEvent::KeyPress, false, true},
      {"release never counts", a, Qt::Key_Tab, QEvent::KeyRelease, false, false},
      {"a letter", a, Qt::Key_A, QEvent::KeyPress, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.focus->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), c.focus);
    click(c.focus);
    ASSERT_FALSE(flag.moved());
    sendKey(c.focus, c.key, c.type, c.repeat);
    EXPECT_EQ(flag.moved(), c.moved);
  }

  sendKey(a, Qt::Key_Tab);
  ASSERT_TRUE(flag.moved());
  delete adapter;  // the last one: watching stops and the flag drops
  EXPECT_FALSE(flag.moved());
  flag.setMoved(false);
  sendKey(a, Qt::Key_Tab);
  EXPECT_FALSE(flag.moved());
  flag.removeListener(id);
}

TEST(DirectionalSearch, NearestInDirectionPrefersTheBand) {
  const QRectF from(100, 100, 50, 20);
  const std::vector<QRectF> c = {
      {100, 40, 50, 20},   // 0: straight above, 40 away
      {0, 70, 50, 20},     // 1: above left, out of band
      {120, 10, 20, 20},   // 2: above, in band, farther
      {300, 100, 20, 20},  // 3: right, in band
      {200, 300, 20, 20},  // 4: right and far down, out of band
      {160, 96, 20, 10},   // 5: right, in band, nearer
  };
  using D = TraversalDirection;
  EXPECT_EQ(nearestInDirection(from, c, D::up), 0u);
  EXPECT_EQ(nearestInDirection(from, c, D::right), 5u);
  EXPECT_EQ(nearestInDirection(from, {c[1]}, D::up), std::nullopt);  // out of band up: none
  EXPECT_EQ(nearestInDirection(from, {c[4], QRectF(250, 200, 10, 10)}, D::right), 1u);  // nearest across
  EXPECT_EQ(nearestInDirection(from, c, D::down), std::nullopt);
  EXPECT_EQ(nearestInDirection(from, {}, D::left), std::nullopt);
  // Ties along break by the distance across.
  EXPECT_EQ(nearestInDirection(from, {QRectF(140, 40, 50, 20), QRectF(110, 40, 50, 20)}, D::up), 1u);
  EXPECT_EQ(distanceAlong(from, QRectF(100, 110, 50, 20), D::up), 0);  // overlap counts as 0
}

// A shell with a top bar and a sidebar around one page.
struct FocusShell {
  QWidget window;
  QWidget* bar;
  QWidget* barButton;
  QWidget* farButton;
  QWidget* sideButton;
  QWidget* hidden;
  PageFocusScope* page;
  QWidget* first;
  QWidget* second;
  QWidget* below;
  FocusShell() {
    window.resize(600, 400);
    new RemoteFocusAdapter(&window, false);
    new PageTraversalPolicy(&window);
    bar = new QWidget(&window);
    bar->setGeometry(0, 0, 600, 50);
    barButton = focusControl(bar, {110, 10, 60, 30}, "barButton");
    farButton = focusControl(bar, {500, 10, 60, 30}, "farButton");
    sideButton = focusControl(&window, {10, 200, 60, 30}, "sideButton");
    // A covered scope (a closed drawer) that lies right above the page.
    hidden = new QWidget(&window);
    hidden->setGeometry(100, 55, 400, 40);
    setFocusScope(hidden, true);
    focusControl(hidden, {0, 0, 400, 40}, "drawerButton");
    page = new PageFocusScope(&window);
    page->setGeometry(100, 100, 400, 300);
    auto* body = new QWidget();
    page->setChild(body);
    first = focusControl(body, {20, 10, 80, 30}, "first");
    second = focusControl(body, {300, 10, 80, 30}, "second");
    below = focusControl(&window, {100, 380, 80, 20}, "below");
    window.show();
    QApplication::setActiveWindow(&window);
  }
};

TEST(PageTraversalPolicy, ArrowsCrossThePageEdgeToOverlappingControlsOrStayUnhandled) {
  FocusShell s;
  s.first->setFocus();
  // Up from the top row: the bar button that overlaps horizontally, never
  // the drawer's covered control that lies nearer.
  EXPECT_TRUE(sendKey(s.first, Qt::Key_Up));
  EXPECT_EQ(QApplication::focusWidget(), s.barButton);

  s.second->setFocus();
  // Nothing above overlaps "second" (400..480 global): unhandled, focus stays.
  EXPECT_FALSE(sendKey(s.second, Qt::Key_Up));
  EXPECT_EQ(QApplication::focusWidget(), s.second);

  // Left inside the page first, then across into the sidebar.
  EXPECT_TRUE(sendKey(s.second, Qt::Key_Left));
  EXPECT_EQ(QApplication::focusWidget(), s.first);
  EXPECT_TRUE(sendKey(s.first, Qt::Key_Left));
  EXPECT_EQ(QApplication::focusWidget(), s.sideButton);  // nearest vertical centre
}

TEST(PageTraversalPolicy, ControlsOfSkippedScopesAndOfThePageItselfAreNeverFoundOutside) {
  FocusShell s;
  const QRectF from(s.first->mapToGlobal(QPointF(0, 0)), QSizeF(s.first->size()));
  QWidget* found = findOutside(s.page, from, TraversalDirection::up);
  EXPECT_EQ(found, s.barButton);
  for (QWidget* w : traversableDescendants(&s.window)) EXPECT_NE(w->objectName(), "drawerButton");
  EXPECT_FALSE(isUncovered(s.hidden->findChild<QWidget*>("drawerButton"), &s.window));
  EXPECT_TRUE(isUncovered(s.barButton, &s.window));
  // Searching right from the page's right edge never lands back in the page.
  EXPECT_NE(findOutside(s.page, from, TraversalDirection::right), s.second);
}

TEST(PageFocusScope, TabPastTheLastControlLeavesThePage) {
  FocusShell s;
  s.first->setFocus();
  sendKey(s.first, Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), s.second);
  sendKey(s.second, Qt::Key_Tab);
  QWidget* now = QApplication::focusWidget();
  ASSERT_NE(now, nullptr);
  EXPECT_FALSE(s.page->isAncestorOf(now));  // not wrapped round to "first"
  EXPECT_EQ(now, s.below);
}

TEST(ControlSingleActivator, IsTheKeyWithControl) {
  EXPECT_EQ(controlSingleActivator(Qt::Key_F), QKeySequence("Ctrl+F"));
  EXPECT_EQ(controlSingleActivator(Qt::Key_W), QKeySequence(Qt::CTRL | Qt::Key_W));
}

}  // namespace
}  // namespace quorvex::ui

namespace quorvex::ui {
namespace {

// A focused control deleted (a removed card) or its whole panel rebuilt (a
// page built again in a new language): with the keys in use the focus lands
// after the frame on the surviving control nearest to the lost one, never
// on one a panel covers; with the pointer in use it stays on nothing.
TEST(FocusKeeper, AFocusLostToNothingLandsOnTheNearestControlThatCanBeReached) {
  ScopedVirtualClock clock;
  QWidget window;
  window.resize(400, 200);
  new RemoteFocusAdapter(&window, false);
  auto* page = new QWidget(&window);
  page->setGeometry(0, 0, 400, 200);
  auto* far = focusControl(page, {0, 0, 40, 30}, "far");
  auto* lost = focusControl(page, {200, 0, 40, 30}, "lost");
  auto* near = focusControl(page, {250, 0, 40, 30}, "near");
  // Covered by a panel drawn over it (a scrim), though it is nearer still.
  auto* covered = focusControl(page, {200, 40, 40, 30}, "covered");
  auto* cover = new QWidget(page);
  cover->setGeometry(190, 35, 60, 40);
  window.show();
  cover->raise();
  QApplication::setActiveWindow(&window);
  FocusMovedByKey& flag = FocusMovedByKey::instance();

  flag.setMoved(true);
  lost->setFocus(Qt::TabFocusReason);
  delete lost;
  EXPECT_EQ(QApplication::focusWidget(), nullptr);
  clock->pumpUntilIdle();
  EXPECT_EQ(QApplication::focusWidget(), near);
  (void)covered;

  // The panel rebuilt: its controls all new, one where the old one was.
  auto* panel = new QWidget(page);
  panel->setGeometry(0, 100, 400, 100);
  auto* old = focusControl(panel, {100, 10, 40, 30}, "old");
  panel->show();
  old->setFocus(Qt::TabFocusReason);
  delete panel;
  auto* rebuilt = new QWidget(page);
  rebuilt->setGeometry(0, 100, 400, 100);
  auto* same = focusControl(rebuilt, {100, 10, 40, 30}, "same");
  focusControl(rebuilt, {300, 10, 40, 30}, "other");
  rebuilt->show();
  clock->pumpUntilIdle();
  EXPECT_EQ(QApplication::focusWidget(), same);

  // A menu took the keys from its opener, then went with the opener's
  // panel rebuilt (a language chosen): the focus lands by the opener's place.
  delete rebuilt;
  clock->pumpUntilIdle();
  auto* rows = new QWidget(page);
  rows->setGeometry(0, 100, 400, 100);
  auto* opener = focusControl(rows, {300, 10, 40, 30}, "opener");
  auto* menu = new QWidget(&window);
  menu->setGeometry(20, 20, 60, 60);
  auto* entry = focusControl(menu, {0, 0, 60, 30}, "entry");
  rows->show();
  menu->show();
  menu->raise();
  opener->setFocus(Qt::TabFocusReason);
  entry->setFocus(Qt::TabFocusReason);
  delete menu;
  delete rows;
  auto* again = new QWidget(page);
  again->setGeometry(0, 100, 400, 100);
  focusControl(again, {10, 10, 40, 30}, "first");
  auto* reopened = focusControl(again, {300, 10, 40, 30}, "reopened");
  again->show();
  clock->pumpUntilIdle();
  EXPECT_EQ(QApplication::focusWidget(), reopened);

  // A pointer user's focus is left where it fell.
  flag.setMoved(false);
  delete reopened;
  clock->pumpUntilIdle();
  EXPECT_EQ(QApplication::focusWidget(), nullptr);
  (void)far;
}

}  // namespace
}  // namespace quorvex::ui

namespace quorvex::ui {
namespace {

TEST(ReadingOrder, LinesTopToBottomEachLeftToRight) {
  struct Case {
    const char* what;
    std::vector<QRect> boxes;
    std::vector<std::size_t> order;
  };
  const std::vector<Case> cases = {
      {"a row given right to left", {{300, 10, 40, 40}, {200, 10, 40, 40}, {100, 10, 40, 40}}, {2, 1, 0}},
      {"the lower line's left box given first", {{10, 200, 40, 40}, {300, 10, 40, 40}}, {1, 0}},
      // A chip and a taller button off each other's centre line, one line.
      {"boxes of one line at other heights", {{300, 12, 60, 24}, {100, 0, 40, 48}}, {1, 0}},
      // A card's header button high on the right, the card beside it whose
      // centre lies below the button: the button reads first.
      {"a tall card beside a small button at the top", {{0, 0, 200, 300}, {220, 10, 40, 40}}, {1, 0}},
      // A bottom row under a tall card: the card's centre is higher.
      {"a row under a tall card", {{220, 280, 40, 40}, {0, 0, 200, 300}}, {1, 0}},
      {"same place keeps the given order", {{10, 10, 40, 40}, {10, 10, 40, 40}}, {0, 1}},
      {"nothing", {}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(readingOrder(c.boxes), c.order) << c.what;
}

// A window with a control before a page and one after it, the page's
// controls made out of their reading order, one of them late (a card's
// button built again with new data): Tab crosses the page in reading
// order, then goes on after it; Shift+Tab comes back the same way.
TEST(ReadingOrderChain, TabCrossesAPageAsItReadsAndLeavesItWhereItStands) {
  QWidget window;
  window.resize(600, 400);
  QWidget* before = focusControl(&window, {10, 10, 60, 30}, "before");
  auto* page = new QWidget(&window);
  page->setGeometry(100, 50, 400, 300);
  new ReadingOrderChain(page);
  QWidget* bottom = focusControl(page, {10, 200, 60, 30}, "bottom");
  auto* card = new QWidget(page);
  card->setGeometry(200, 0, 200, 100);
  QWidget* right = focusControl(card, {100, 10, 60, 30}, "right");
  QWidget* left = focusControl(page, {10, 10, 60, 30}, "left");
  QWidget* after = focusControl(&window, {10, 360, 60, 30}, "after");
  window.show();
  QApplication::setActiveWindow(&window);
  // Built later, it joins the chain at the window's end.
  auto* late = new QWidget();
  late->setObjectName("late");
  late->setFocusPolicy(Qt::StrongFocus);
  late->setParent(card);
  late->setGeometry(10, 60, 60, 30);
  late->show();
  // Hidden and proxied controls are no stops.
  QWidget* hidden = focusControl(page, {300, 250, 60, 30}, "hidden");
  hidden->hide();
  auto* proxied = new QWidget(page);
  proxied->setGeometry(100, 250, 100, 30);
  proxied->setFocusPolicy(Qt::StrongFocus);
  QWidget* inner = focusControl(proxied, {0, 0, 100, 30}, "inner");
  proxied->setFocusProxy(inner);
  proxied->show();

  const std::vector<QWidget*> road = {before, left, right, late, bottom, inner, after};
  before->setFocus(Qt::TabFocusReason);
  for (std::size_t i = 1; i < road.size(); ++i) {
    sendKey(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), road[i]) << "Tab " << i;
  }
  for (std::size_t i = road.size() - 1; i-- > 0;) {
    sendKey(QApplication::focusWidget(), Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), road[i]) << "Shift+Tab to " << road[i]->objectName().toStdString();
  }

  // The stops move (a narrower form stacks them): the next Tab follows.
  card->setGeometry(0, 100, 200, 200);
  right->move(10, 150);
  left->setFocus(Qt::TabFocusReason);
  sendKey(left, Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), late);  // card at y 100: late at 160, right at 250
  sendKey(late, Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), bottom);
  sendKey(bottom, Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), right);
}

}  // namespace
}  // namespace quorvex::ui
