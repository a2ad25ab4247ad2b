// The profiles page as a mouse and keyboard user meets it: the sort sheet
// dragged by the pointer, the cards after a new order, Return on a card and
// the menu key on it.
#include "app/common/task_wait.h"
#include "app/database/database.h"
#include "app/pages/profiles/profile_item.h"
#include "app/pages/profiles/profiles_view.h"
#include "app/providers/state/profiles.h"
#include "app/providers/state/settings_cells.h"
#include "app/ui_toolkit/layout/card.h"
#include "app/ui_toolkit/popups/context_menu_region.h"
#include "app/ui_toolkit/popups/popup_menu.h"
#include "app/ui_toolkit/popups/popup_route.h"
#include "app/ui_toolkit/rows/reorderable_list.h"
#include "app/ui_toolkit/tonal/chip.h"
#include "tests/support/recording_dialogs.h"
#include "tests/support/screen_host.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>

namespace quorvex {
namespace profiles_widgets {

using testing_support::ScreenHostOptions;

// Fixed ids and orders let the tests spell out the sequence they expect. The profile is passed by
// value, so the caller's copy is untouched.
Profile profileWith(Profile p, Int id, int order) {
  p.id = id;
  p.order = order;
  return p;
}

// The real loop (the store answers on it) under the virtual frame clock.
struct ProfilesScreen : ::testing::Test {
  testing_support::ScopedDialogs dialogs;
  QTemporaryDir dir;
  std::unique_ptr<db::Database> database;
  std::unique_ptr<state::Container> cells;
  state::Subscription keep;
  ui::ScopedVirtualClock clock;
  testing_support::ScreenHost host;
  // The orders 0, 1, 2 make 11, 12, 13 the starting sequence.
  const Profile subscription = profileWith(Profile::normal("Subscription", "https://a.example/s"), 11, 0);
  const Profile custom = profileWith(Profile::custom("Custom"), 12, 1);
  const Profile local = profileWith(Profile::normal("Local file"), 13, 2);

  // The profiles are stored and the list is ready before the window opens, so a page placed by a
  // test builds with its three profiles at hand.
  void SetUp() override {
    database = std::make_unique<db::Database>(dir.filePath("database.sqlite").toStdString());
    db::Database* d = database.get();
    cells = std::make_unique<state::Container>(
        std::vector<state::Container::Override>{{&state::databaseProvider, [d]() -> std::any { return d; }}});
    keep = cells->listen(state::profilesProvider, [](auto*, auto&) {});
    state::Profiles& list = cells->notifier(state::profilesProvider);
    waitFor(list.ready());
    for (const Profile& p : {subscription, custom, local}) waitFor(list.put(p));
    ScreenHostOptions o;
    o.size = QSize(1000, 700);
    // Qt reports a focus widget only for an active window, and the key tests compare against it.
    o.activate = true;
    o.measure = true;
    host.open(o);
    settle();
  }
  // Undoes the setup from the outside in. The window takes its pages with it while the cells they
  // read still exist, and the cells go before the database closes, because their override hands
  // out a raw pointer to it.
  void TearDown() override {
    host.reset();
    settle();
    // The queued writes reach the store before the cells go.
    for (int i = 0; i < 4; ++i) waitFor(database->handle().run([](db::Connection&) { return 0; }));
    keep.reset();
    cells.reset();
    waitFor(database->closeAndWait());
  }
  void settle() { testing_support::settle(nullptr, *clock); }
  void frame() { clock->pump(testing_support::kScreenFrame); }
  // The host becomes the parent and so owns the view; the tests here do not delete what they
  // place. Each view gets the host's full rectangle, so two placed views overlap and raise()
  // decides which one the pointer meets.
  template <class V>
  V* place(V* v) {
    v->setParent(host.get());
    v->setGeometry(QRect(QPoint(0, 0), host->size()));
    v->show();
    settle();
    return v;
  }
  std::vector<Int> storedIds() {
    std::vector<Int> out;
    for (const Profile& p : *cells->read(state::profilesProvider)) out.push_back(p.id);
    return out;
  }
  QWindow* handle() { return host->windowHandle(); }
  QPoint at(QWidget* w, QPoint local) { return w->mapTo(host.get(), local); }
};

// The rows of the sort sheet from top to bottom, by the profile each shows.
std::vector<Int> drawnOrder(ui::OrmellReorderableListView* list) {
  // The sequence comes from where the rows are drawn, not from the list's data, so it can show a
  // difference between the two. Each row carries its profile's id as its object name.
  std::vector<std::pair<int, Int>> rows;
  for (const auto& [item, row] : list->sliver().liveRows())
    if (row && row->isVisible()) rows.emplace_back(row->mapTo(list, QPoint(0, 0)).y(), row->objectName().toLongLong());
  std::sort(rows.begin(), rows.end());
  std::vector<Int> out;
  for (const auto& r : rows) out.push_back(r.second);
  return out;
}

TEST_F(ProfilesScreen, ADraggedSortSavesTheOrderItDrawsAndCardsShowTheirOwnChips) {
  auto* page = place(new pages::ProfilesView({*cells}, false));
  const std::vector<Profile> opened = *cells->read(state::profilesProvider);
  auto* sheet = place(new pages::ReorderableProfilesSheet({*cells}, opened));
  sheet->raise();
  auto* list = dynamic_cast<ui::OrmellReorderableListView*>(sheet->list());
  ASSERT_TRUE(list);
  ASSERT_EQ(drawnOrder(list), (std::vector<Int>{11, 12, 13}));

  // "Custom" dragged by the pointer above "Subscription".
  QWidget* row = list->rowFor(1);
  ASSERT_TRUE(row);
  const QPoint start = at(row, QPoint(row->width() / 3, row->height() / 2));
  QTest::mouseMove(handle(), start);
  QTest::mousePress(handle(), Qt::LeftButton, {}, start);
  // The pointer climbs in steps of 4 pixels with a frame after each, so the list can follow it as
  // it would a hand. A row 60 high gives 17 steps, from 4 to 68, the last one clear of the row's
  // own height.
  for (int dy = 4; dy <= row->height() + 8; dy += 4) {
    QTest::mouseMove(handle(), start - QPoint(0, dy));
    frame();
  }
  ASSERT_TRUE(list->isDragging());
  QTest::mouseRelease(handle(), Qt::LeftButton, {}, start - QPoint(0, row->height() + 8));
  settle();
  ASSERT_FALSE(list->isDragging());

  const std::vector<Int> drawn = drawnOrder(list);
  EXPECT_EQ(drawn, (std::vector<Int>{12, 11, 13}));
  // Three sequences have to agree: the rows as drawn, the sheet's own list, and after save() the
  // list in the cells.
  std::vector<Int> working;
  for (const Profile& p : sheet->profiles()) working.push_back(p.id);
  EXPECT_EQ(working, drawn);
  // The moved rows carry their rounded ends with them.
  sheet->save();
  settle();
  EXPECT_EQ(storedIds(), drawn);

  // Each card shows its own profile: only the custom one has a count chip.
  page->raise();
  settle();
  ASSERT_TRUE(page->grid());
  std::map<Int, pages::ProfileItem*> cards;
  for (pages::ProfileItem* c : page->grid()->liveCards()) cards[c->profile().id] = c;
  ASSERT_EQ(cards.size(), 3u);
  for (const auto& [id, card] : cards) {
    bool chip = false;
    // Visibility is asked relative to the card, so a chip that exists but is hidden does not
    // count.
    for (QWidget* w : card->findChildren<QWidget*>())
      if (dynamic_cast<ui::TonalChip*>(w) && w->isVisibleTo(card)) chip = true;
    EXPECT_EQ(chip, id == custom.id) << id;
  }
  // In the grid's order, left to right.
  std::vector<std::pair<int, Int>> placed;
  // Comparing x alone is enough while the three cards share one row; on a second row a card would
  // start again at the left.
  for (const auto& [id, card] : cards) placed.emplace_back(card->mapTo(page, QPoint(0, 0)).x(), id);
  std::sort(placed.begin(), placed.end());
  EXPECT_EQ(placed.front().second, custom.id);
}

// Looks among the live cards, so the answer is null for a profile without one. Look the card up
// again once the page may have rebuilt its cards.
pages::ProfileItem* cardOf(pages::ProfilesView* page, Int id) {
  for (pages::ProfileItem* c : page->grid()->liveCards())
    if (c->profile().id == id) return c;
  return nullptr;
}

ui::Card* surfaceOf(pages::ProfileItem* item) {
  for (QWidget* w : item->findChildren<QWidget*>())
    if (auto* c = dynamic_cast<ui::Card*>(w)) return c;
  return nullptr;
}

// Sends the events straight to the target, past the window system, so the widget gets them whether
// or not it has focus.
void key(QWidget* target, int k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  QKeyEvent press(QEvent::KeyPress, k, mods);
  QApplication::sendEvent(target, &press);
  QKeyEvent release(QEvent::KeyRelease, k, mods);
  QApplication::sendEvent(target, &release);
}

TEST_F(ProfilesScreen, ReturnOnACardSelectsItAndKeepsTheKeysThere) {
  auto* page = place(new pages::ProfilesView({*cells}, false));
  ASSERT_TRUE(page->grid());
  pages::ProfileItem* second = cardOf(page, custom.id);
  ASSERT_TRUE(second);
  ui::Card* surface = surfaceOf(second);
  ASSERT_TRUE(surface);
  surface->setFocus(Qt::TabFocusReason);
  ASSERT_EQ(QApplication::focusWidget(), surface);
  key(surface, Qt::Key_Return);
  settle();
  EXPECT_EQ(cells->read(state::currentProfileIdProvider), std::optional<Int>(custom.id));
  // The card is looked up afresh, since selecting may have replaced the widget. Focus must then be
  // on the surface of the card now shown for that profile.
  pages::ProfileItem* now = cardOf(page, custom.id);
  ASSERT_TRUE(now);
  EXPECT_EQ(QApplication::focusWidget(), surfaceOf(now)) << "the keys stay on the card pressed";
  EXPECT_TRUE(now->selected());
}

TEST_F(ProfilesScreen, TheMenuKeyOpensTheCardsMenuAtTheCard) {
  auto* page = place(new pages::ProfilesView({*cells}, false));
  ASSERT_TRUE(page->grid());
  pages::ProfileItem* card = cardOf(page, local.id);
  ASSERT_TRUE(card);
  ui::Card* surface = surfaceOf(card);
  surface->setFocus(Qt::TabFocusReason);
  // The casts to int give both pairs one type, which the braced list needs for its element type to
  // be deduced.
  for (const auto& [k, mods] : {std::pair{int(Qt::Key_Menu), Qt::KeyboardModifiers(Qt::NoModifier)},
                                std::pair{int(Qt::Key_F10), Qt::KeyboardModifiers(Qt::ShiftModifier)}}) {
    // As the window system hands the menu key: the keyboard's context-menu
    // event to the focused control first, then the key itself.
    if (k == Qt::Key_Menu) {
      const QPoint p = surface->inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
      QContextMenuEvent menu(QContextMenuEvent::Keyboard, p, surface->mapToGlobal(p));
      QApplication::sendEvent(surface, &menu);
    }
    key(surface, k, mods);
    settle();
    ui::AnchoredPopupRoute* route = card->menuRegion()->route();
    ASSERT_TRUE(route) << k;
    QWidget* popup = route->content();
    ASSERT_TRUE(popup) << k;
    const QRect menu(popup->mapToGlobal(QPoint(0, 0)), popup->size());
    const QRect cardRect(card->mapToGlobal(QPoint(0, 0)), card->size());
    // Beside the card, not at the window's corner.
    EXPECT_LE(std::abs(menu.top() - cardRect.bottom()), cardRect.height() + menu.height()) << k;
    // The two rectangles must overlap sideways. Both are taken in global coordinates because the
    // popup and the card may sit under different parents.
    EXPECT_GT(menu.right(), cardRect.left()) << k;
    EXPECT_LT(menu.left(), cardRect.right()) << k;
    // Opened by the keys, it starts on its first entry (Edit).
    auto* items = dynamic_cast<ui::PopupMenu*>(popup);
    // The route's content may be the menu itself or a widget around it, so its descendants are
    // searched when the cast fails; the first match is kept.
    if (!items)
      for (QWidget* w : popup->findChildren<QWidget*>())
        if (!items) items = dynamic_cast<ui::PopupMenu*>(w);
    ASSERT_TRUE(items) << k;
    EXPECT_EQ(items->focusedRow(), std::optional<int>(0)) << k;
    // The loop's second pass needs a closed menu and a focused card again, or Shift+F10 would meet
    // the menu left by the first.
    ui::PopupNavigator::of(host.get())->pop();
    settle();
    surface->setFocus(Qt::TabFocusReason);
  }
}

}  // namespace profiles_widgets
}  // namespace quorvex
