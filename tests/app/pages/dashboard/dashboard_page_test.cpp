// The dashboard page: the single column of the chosen cards, the editor
// that saves every change at once (kinds this platform cannot show keep
// their places), editing ending when the page leaves phone form, and the
// desktop grid's columns and cells.
#include "app/pages/dashboard/dashboard_editor.h"
#include "app/pages/dashboard/dashboard_page.h"
#include "app/pages/dashboard/desktop_dashboard.h"
#include "app/pages/dashboard/current_outbound_card.h"
#include "app/pages/dashboard/service_status_card.h"
#include "app/pages/dashboard/connection_stats_card.h"
#include "app/pages/dashboard/connections_table_card.h"
#include "app/pages/dashboard/proxy_groups_card.h"
#include "app/pages/dashboard/start_toggle.h"
#include "app/ui_toolkit/press_region.h"

#include "app/common/scheduler.h"
#include "app/features/dashboard/dashboard_layout.h"
#include "app/l10n/app_localizations.h"
#include "app/models/app_settings.h"
#include "app/providers/state/profiles.h"
#include "app/providers/state/settings_cells.h"
#include "app/providers/state/setup_values.h"
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/layout/context.h"
#include "app/ui_toolkit/glyphs/glyph_icon.h"
#include "app/ui_toolkit/rows/reorderable_list.h"
#include "tests/support/recording_dialogs.h"
#include "tests/support/tap.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <gtest/gtest.h>

namespace quorvex::pages {
namespace {

using namespace std::chrono_literals;
using W = DashboardWidget;

struct page_editing : ::testing::Test {
  page_editing() {
    // One kind this platform cannot show sits between two that it can.
    EXPECT_FALSE(dashboard::isSupportedHere(W::vpnButton));
    store({W::currentOutbound, W::vpnButton, W::networkSpeed, W::profiles});
  }
  void store(std::vector<W> kinds) {
    cells.notifier(state::appSettingProvider).update([&](AppSettingProps p) {
      p.dashboardWidgets = kinds;
      return p;
    });
    settle();
  }
  std::vector<W> stored() { return cells.read(state::appSettingProvider).dashboardWidgets; }
  void settle() {
    clock.runUntilIdle();
    frames->pump();
  }
  void pumpFor(ui::Duration d) {
    frames->pumpFor(d);
    clock.runUntilIdle();
    frames->pump();
  }
  // A phone-sized body in `window`, editing, with the speed card removed
  // and its removal settled (null if it shows no editor).
  DashboardBody* editingWithoutSpeed(QWidget& window) {
    window.resize(400, 800);
    auto* body = new DashboardBody(views::AppServices{cells}, &window);
    body->resize(400, 800);
    window.show();
    settle();
    body->setEditing(true);
    settle();
    DashboardEditor* editor = body->editor();
    if (!editor) return nullptr;
    editor->remove(W::networkSpeed);
    pumpFor(std::chrono::milliseconds(600));
    return body;
  }
  VirtualScheduler clock;
  ScopedScheduler installed{clock};
  ui::ScopedVirtualClock frames;
  testing_support::ScopedDialogs dialogs;
  state::Container cells;
};

TEST_F(page_editing, the_column_shows_the_supported_kinds_in_their_stored_order) {
  DashboardBody body(views::AppServices{cells});
  body.show();
  body.resize(400, 800);
  settle();
  EXPECT_TRUE(body.phoneForm());
  EXPECT_EQ(body.shownKinds(), (std::vector<W>{W::currentOutbound, W::networkSpeed, W::profiles}));
  EXPECT_EQ(body.outboundCard(), body.cardOf(W::currentOutbound));
  EXPECT_TRUE(body.cardOf(W::profiles)->isVisibleTo(&body));
  // An empty list leaves only the update slot.
  store({});
  EXPECT_TRUE(body.shownKinds().empty());
  EXPECT_FALSE(body.cardOf(W::profiles)->isVisibleTo(&body));
}

TEST_F(page_editing, add_remove_readd_and_move_are_saved_at_once) {
  DashboardBody body(views::AppServices{cells});
  body.show();
  body.resize(400, 800);
  settle();
  QWidget* speedCard = body.cardOf(W::networkSpeed);
  body.setEditing(true);
  settle();
  DashboardEditor* editor = body.editor();
  ASSERT_NE(editor, nullptr);
  EXPECT_TRUE(body.editing());
  // The kind's one card moved into the editor: its state goes with it.
  EXPECT_EQ(body.cardOf(W::networkSpeed), speedCard);
  EXPECT_TRUE(speedCard->isVisibleTo(editor));
  // The status card cannot be removed; the others can.
  EXPECT_EQ(editor->removeButtonFor(W::currentOutbound), nullptr);
  EXPECT_NE(editor->removeButtonFor(W::networkSpeed), nullptr);
  EXPECT_EQ(editor->addButtonFor(W::networkSpeed), nullptr);

  // Remove: saved before the card has left, and addable at once.
  editor->remove(W::networkSpeed);
  EXPECT_EQ(stored(), (std::vector<W>{W::currentOutbound, W::vpnButton, W::profiles}));
  EXPECT_TRUE(editor->model().isLeaving(W::networkSpeed));
  EXPECT_NE(editor->addButtonFor(W::networkSpeed), nullptr);
  const dashboard::Widgets addable = editor->addable();
  EXPECT_EQ(addable.front(), W::networkSpeed);  // enumeration order
  pumpFor(100ms);

  // Added back while leaving: it returns at its old place.
  editor->add(W::networkSpeed);
  EXPECT_EQ(stored(), (std::vector<W>{W::currentOutbound, W::vpnButton, W::networkSpeed, W::profiles}));
  pumpFor(600ms);
  EXPECT_EQ(editor->model().cards(), (dashboard::Widgets{W::currentOutbound, W::networkSpeed, W::profiles}));
  EXPECT_DOUBLE_EQ(editor->roomOf(W::networkSpeed), 1.0);

  // A new kind goes to the end.
  editor->add(W::memoryInfo);
  EXPECT_EQ(stored(), (std::vector<W>{W::currentOutbound, W::vpnButton, W::networkSpeed, W::profiles, W::memoryInfo}));
  EXPECT_LT(editor->roomOf(W::memoryInfo), 1.0);
  pumpFor(600ms);
  EXPECT_DOUBLE_EQ(editor->roomOf(W::memoryInfo), 1.0);

  // A move through the list: profiles before the speed card.
  editor->list()->reorder(2, 1);
  EXPECT_EQ(stored(), (std::vector<W>{W::currentOutbound, W::vpnButton, W::profiles, W::networkSpeed, W::memoryInfo}));

  // A removal that runs to its end leaves the list for good.
  editor->remove(W::profiles);
  pumpFor(600ms);
  EXPECT_EQ(editor->model().cards(), (dashboard::Widgets{W::currentOutbound, W::networkSpeed, W::memoryInfo}));
  EXPECT_EQ(stored(), (std::vector<W>{W::currentOutbound, W::vpnButton, W::networkSpeed, W::memoryInfo}));

  // Done: the column shows what was saved, with the same card widgets.
  body.setEditing(false);
  settle();
  EXPECT_EQ(body.editor(), nullptr);
  EXPECT_EQ(body.shownKinds(), (std::vector<W>{W::currentOutbound, W::networkSpeed, W::memoryInfo}));
  EXPECT_EQ(body.cardOf(W::networkSpeed), speedCard);
  EXPECT_TRUE(speedCard->isVisibleTo(&body));
}

TEST_F(page_editing, a_list_changed_elsewhere_resets_the_editor) {
  DashboardBody body(views::AppServices{cells});
  body.show();
  body.resize(400, 800);
  body.setEditing(true);
  settle();
  ASSERT_NE(body.editor(), nullptr);
  store({W::profiles, W::currentOutbound});
  EXPECT_EQ(body.editor()->model().cards(), (dashboard::Widgets{W::profiles, W::currentOutbound}));
}

TEST_F(page_editing, widening_the_window_ends_editing) {
  DashboardBody body(views::AppServices{cells});
  body.show();
  body.resize(400, 800);
  body.setEditing(true);
  settle();
  ASSERT_TRUE(body.editing());
  body.resize(1280, 800);
  settle();
  EXPECT_FALSE(body.phoneForm());
  EXPECT_FALSE(body.editing());
  EXPECT_EQ(body.editor(), nullptr);
  // Editing cannot start outside phone form.
  body.setEditing(true);
  EXPECT_FALSE(body.editing());
}

// A page frame rebuilt around the body re-parents it at 0x0 for a moment:
// that is no form of its own, or the rebuilt frame would flip it back and
// forth for ever.
TEST_F(page_editing, an_empty_size_keeps_the_form) {
  DashboardBody body(views::AppServices{cells});
  int changes = 0;
  body.onFormChanged = [&changes] { ++changes; };
  body.show();
  body.resize(1280, 800);
  settle();
  ASSERT_FALSE(body.phoneForm());
  const int before = changes;
  body.resize(0, 0);
  settle();
  EXPECT_FALSE(body.phoneForm());
  body.resize(1280, 800);
  settle();
  EXPECT_EQ(changes, before);
}

TEST_F(page_editing, grid_columns_and_cells_by_width) {
  DashboardBody body(views::AppServices{cells});
  body.show();
  struct Case {
    QSize size;
    bool phone;
    int columns;
  };
  // 639 units is phone form, 640 the two-column grid, 860 the four.
  for (const Case& c : {Case{{639, 720}, true, 1}, Case{{640, 720}, false, 2}, Case{{900, 720}, false, 4},
                        Case{{859, 720}, false, 2}, Case{{1280, 720}, false, 4}, Case{{2400, 900}, false, 4}}) {
    body.resize(c.size);
    settle();
    EXPECT_EQ(body.phoneForm(), c.phone) << c.size.width();
    EXPECT_EQ(body.columns(), c.columns) << c.size.width();
    if (c.phone) continue;
    DesktopDashboard* grid = body.grid();
    ASSERT_NE(grid, nullptr);
    const dashboard::GridCells g = grid->cells();
    EXPECT_LE(g.cell, 440.0);
    // The grid is centred: the status card starts after the start padding
    // and the extra, the last card of the first row ends as far from the end.
    CurrentOutboundCard* status = grid->outboundCard();
    EXPECT_NEAR(status->x(), 16 + g.extra, 1);
    if (c.columns == 4) {
      const double rowWidth = dashboard::spanWidth(g, 4, grid->metrics().spacing);
      EXPECT_NEAR(16 + g.extra + rowWidth + 24 + g.extra, grid->width(), 1.5);
      EXPECT_EQ(grid->serviceCard()->columns(), dashboard::serviceColumnsForCell(g.cell, 1));
    }
  }
}

// The column's cards are phone cards and the grid's desktop ones: a change
// of form shows the other set and builds neither again (each was built for
// the form it left and again for the one it came back to).
TEST_F(page_editing, a_change_of_form_builds_no_card_of_either_set_again) {
  DashboardBody body(views::AppServices{cells});
  body.show();
  body.resize(1280, 720);
  settle();
  ASSERT_FALSE(body.phoneForm());
  body.resize(400, 720);
  settle();
  ASSERT_TRUE(body.phoneForm());
  body.resize(1280, 720);
  settle();
  ASSERT_NE(body.grid(), nullptr);
  // What each card built, both sets.
  const std::vector<QWidget*> gridCards = {body.grid()->outboundCard(), body.grid()->serviceCard(),
                                           body.grid()->groupsCard()};
  std::vector<QWidget*> columnCards;
  for (W kind : body.shownKinds()) columnCards.push_back(body.cardOf(kind));
  std::vector<QWidget*> cards = gridCards;
  cards.insert(cards.end(), columnCards.begin(), columnCards.end());
  std::vector<QPointer<QWidget>> built;
  for (QWidget* card : cards)
    for (QWidget* w : card->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) built.emplace_back(w);
  ASSERT_GE(built.size(), cards.size());
  for (const QSize size : {QSize(400, 720), QSize(1280, 720), QSize(600, 720), QSize(1280, 720)}) {
    body.resize(size);
    settle();
    for (QWidget* card : gridCards)
      EXPECT_EQ(views::DashboardDensityScope::of(card), views::DashboardDensity::compact) << size.width();
    for (QWidget* card : columnCards)
      EXPECT_EQ(views::DashboardDensityScope::of(card), views::DashboardDensity::mobile) << size.width();
    for (const QPointer<QWidget>& w : built) EXPECT_FALSE(w.isNull()) << size.width();
  }
  EXPECT_FALSE(body.phoneForm());
  EXPECT_EQ(views::DashboardDensityScope::of(body.grid()->outboundCard()), views::DashboardDensity::compact);
}

TEST_F(page_editing, four_columns_show_the_table_only_when_it_fits) {
  DashboardBody body(views::AppServices{cells});
  body.show();
  body.resize(1280, 1000);
  settle();
  ASSERT_NE(body.grid(), nullptr);
  EXPECT_EQ(body.grid()->fourthRow(), dashboard::FourthRow::table);
  EXPECT_TRUE(body.grid()->tableCard()->isVisibleTo(&body));
  EXPECT_FALSE(body.grid()->statsCard()->isVisibleTo(&body));
  body.resize(1280, 620);
  settle();
  EXPECT_NE(body.grid()->fourthRow(), dashboard::FourthRow::table);
  EXPECT_FALSE(body.grid()->tableCard()->isVisibleTo(&body));
  EXPECT_TRUE(body.grid()->statsCard()->isVisibleTo(&body));
}

}  // namespace
}  // namespace quorvex::pages

namespace quorvex::pages {
namespace {

TEST_F(page_editing, a_card_added_back_by_its_button_and_the_page_closed_while_editing) {
  QWidget window;
  DashboardBody* body = editingWithoutSpeed(window);
  ASSERT_NE(body, nullptr);
  DashboardEditor* editor = body->editor();
  // The footer's add row is rebuilt by the add its own button asks for.
  QWidget* add = editor->addButtonFor(W::networkSpeed);
  ASSERT_NE(add, nullptr);
  editor->list()->jumpTo(1e6);
  settle();
  add = editor->addButtonFor(W::networkSpeed);
  ASSERT_NE(add, nullptr);
  testing_support::tapCentre(add);
  pumpFor(600ms);
  EXPECT_EQ(stored(), (std::vector<W>{W::currentOutbound, W::vpnButton, W::profiles, W::networkSpeed}));
  EXPECT_EQ(editor->addButtonFor(W::networkSpeed), nullptr);

  // Closing the page in editing mode (as quitting does) moves the cards
  // home inside a tree that is going.
  QPointer<QWidget> outbound(body->outboundCard());
  ASSERT_TRUE(outbound);
  delete body;
  EXPECT_TRUE(outbound.isNull());
}

// The badge stands out of the card's top-end corner: the header's own
// buttons and chevron stay in sight while editing.
TEST_F(page_editing, the_remove_badges_cover_no_control_of_their_cards) {
  store({W::currentOutbound, W::serviceStatus, W::profiles, W::intranetIp, W::memoryInfo});
  QWidget window;
  window.resize(400, 2400);
  auto* body = new DashboardBody(views::AppServices{cells}, &window);
  body->resize(400, 2400);
  window.show();
  settle();
  body->setEditing(true);
  pumpFor(600ms);
  DashboardEditor* editor = body->editor();
  ASSERT_NE(editor, nullptr);
  int checked = 0;
  for (W kind : {W::serviceStatus, W::profiles, W::intranetIp, W::memoryInfo}) {
    QWidget* badge = editor->removeButtonFor(kind);
    QWidget* card = body->cardOf(kind);
    ASSERT_NE(badge, nullptr) << enumIndex(kind);
    ASSERT_TRUE(card && card->isVisibleTo(editor)) << enumIndex(kind);
    const QRect b(badge->mapTo(editor, QPoint(0, 0)), badge->size());
    for (auto* glyph : card->findChildren<ui::GlyphIcon*>()) {
      // Buttons and chevrons: small glyphs (a card's picture is a glyph too).
      if (!glyph->isVisibleTo(card) || glyph->size().isEmpty() || glyph->width() > 48 || glyph->height() > 48)
        continue;
      const QRect g(glyph->mapTo(editor, QPoint(0, 0)), glyph->size());
      // Only the header's: the badge's own row.
      if (g.top() > b.bottom() + 40) continue;
      ++checked;
      EXPECT_FALSE(b.intersects(g)) << enumIndex(kind) << ": badge " << b.x() << "," << b.y() << " over a control at "
                                    << g.x() << "," << g.y() << " " << g.width() << "x" << g.height();
    }
    // Still at the card's top-end corner, half over it.
    const QRect c(card->mapTo(editor, QPoint(0, 0)), card->size());
    EXPECT_GT(b.right(), c.right()) << enumIndex(kind);
    EXPECT_LT(b.top(), c.top()) << enumIndex(kind);
    EXPECT_TRUE(b.intersects(c)) << enumIndex(kind);
  }
  // The chevrons of the phone form's headers were among them.
  EXPECT_GE(checked, 4);
  delete body;
}

}  // namespace
}  // namespace quorvex::pages

namespace quorvex::pages {
namespace {

// With no profile nothing can start: the card that adds one leads the phone
// column, on the first screen of a 600x720 window, and the play button says
// what is missing when pressed instead of doing nothing; with a profile the
// card goes back to its stored place.
TEST_F(page_editing, without_a_profile_the_add_call_is_on_the_first_screen_and_the_play_button_says_why) {
  store(platformDefaultDashboardWidgets());
  auto& profiles = cells.notifier(state::profilesProvider);
  profiles.setValue(std::make_shared<const std::vector<Profile>>());
  QWidget window;
  window.resize(600, 720);
  auto* body = new DashboardBody(views::AppServices{cells}, &window);
  body->setGeometry(window.rect());
  window.show();
  settle();
  ASSERT_TRUE(body->phoneForm());
  const auto top = [&](W kind) { return body->cardOf(kind)->mapTo(&window, QPoint(0, 0)).y(); };
  QWidget* add = body->cardOf(W::profiles);
  ASSERT_TRUE(add->isVisibleTo(&window));
  EXPECT_GE(top(W::profiles), 0);
  EXPECT_LE(top(W::profiles) + add->height(), 720);
  EXPECT_LT(top(W::profiles), top(W::currentOutbound));
  // The stored order is the user's: only the column shows it otherwise.
  EXPECT_EQ(stored(), platformDefaultDashboardWidgets());

  StartToggle* toggle = body->outboundCard()->toggle();
  ASSERT_TRUE(toggle);
  EXPECT_FALSE(toggle->enabled());
  testing_support::tapCentre(toggle->pressRegion());
  settle();
  ASSERT_EQ(dialogs->banners.size(), 1u);
  EXPECT_EQ(dialogs->banners[0], currentAppLocalizations().startNeedsProfile());
  EXPECT_FALSE(toggle->toggling());
  EXPECT_FALSE(cells.read(state::isStartProvider));

  Profile p = Profile::normal("Home", "https://a.example/s");
  p.id = 1;
  profiles.setValue(std::make_shared<const std::vector<Profile>>(std::vector<Profile>{p}));
  settle();
  EXPECT_GT(top(W::profiles), top(W::serviceStatus));
}

}  // namespace
}  // namespace quorvex::pages

namespace quorvex::pages {
namespace {

// What the dashboard queues for later (a new form waiting for the shell's
// own, the editor's add after its press, the page's own bar and open calls)
// is ended by the view that queued it: gone first, none of it runs.
TEST_F(page_editing, a_body_gone_while_its_new_form_waits_for_the_shell_places_nothing) {
  for (const bool goes : {false, true}) {
    QWidget window;
    auto* settled = new ui::SettledWidthScope(&window, 1280);
    window.resize(1280, 800);
    QPointer<DashboardBody> body = new DashboardBody(views::AppServices{cells}, &window);
    body->setGeometry(window.rect());
    window.show();
    settle();
    // The first form in the shell waits for a queued place too.
    clock.advance(Duration(0));
    settle();
    ASSERT_FALSE(body->phoneForm()) << goes;
    settled->setWidth(400);
    window.resize(400, 800);
    body->setGeometry(window.rect());
    frames->pump();
    // In the shell a new form waits for a queued place.
    ASSERT_FALSE(body->phoneForm()) << goes;
    if (goes) delete body.data();
    clock.advance(Duration(0));
    settle();
    if (!goes) {
      EXPECT_TRUE(body->phoneForm());
    }
  }
}

TEST_F(page_editing, an_editor_gone_before_its_add_runs_saves_nothing) {
  QWidget window;
  DashboardBody* body = editingWithoutSpeed(window);
  ASSERT_NE(body, nullptr);
  DashboardEditor* editor = body->editor();
  const std::vector<W> before = stored();
  editor->list()->jumpTo(1e6);
  settle();
  QWidget* add = editor->addButtonFor(W::networkSpeed);
  ASSERT_NE(add, nullptr);
  testing_support::tapCentre(add);
  // The add runs after the press: the page closes first.
  delete body;
  settle();
  EXPECT_EQ(stored(), before);
}

TEST_F(page_editing, a_page_gone_before_its_queued_calls_runs_none) {
  for (const bool goes : {false, true}) {
    int opened = 0;
    QWidget window;
    window.resize(1280, 800);
    QPointer<DashboardPage> page = new DashboardPage(views::AppServices{cells}, &window);
    page->setGeometry(window.rect());
    page->whenShown([&opened](DashboardPage*) { ++opened; });
    window.show();
    // A change of form queues the bar's rebuild too.
    window.resize(400, 800);
    page->setGeometry(window.rect());
    if (goes) delete page.data();
    settle();
    EXPECT_EQ(opened, goes ? 0 : 1);
  }
}

}  // namespace
}  // namespace quorvex::pages
