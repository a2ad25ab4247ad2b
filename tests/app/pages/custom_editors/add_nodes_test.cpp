// "Add nodes" as a mouse user meets it: the group editor on a page, the
// picker opened and a member ticked by the pointer, the member shown in
// the editor's Nodes list once the picker is closed.
#include "app/common/task_wait.h"
#include "app/database/database.h"
#include "app/features/custom_groups/group_members.h"
#include "app/l10n/app_localizations.h"
#include "app/models/profile.h"
#include "app/pages/profiles/custom_editors/edit_proxy_group_view.h"
#include "app/providers/state/custom_profile_cells.h"
#include "app/providers/state/edit_notifier.h"
#include "app/providers/state/proxy_groups.h"
#include "app/ui_toolkit/buttons/styled_text.h"
#include "app/ui_toolkit/navigator/navigator.h"
#include "app/ui_toolkit/rows/animated_entries.h"
#include "app/ui_toolkit/rows/collapsible_section.h"
#include "app/ui_toolkit/rows/decoration_list_item.h"
#include "app/ui_toolkit/text.h"
#include "app/views/custom_group/member_picker.h"
#include "app/views/custom_group/members_section.h"
#include "tests/support/recording_dialogs.h"
#include "tests/support/screen_host.h"

#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace quorvex::pages {
namespace add_nodes {

// Drives the group editor with real mouse events against a store in a temporary folder. The
// fixture opens the store, wraps it in a state container and shows a host window whose navigator
// carries the sheets. The test walks one path twice, once for group id -1, which the store does
// not hold, and once for the stored group 7. Data goes from the tapped picker row to the editor's
// member list and on to the drawn row, and all of these are checked. Every tap ends in a settle,
// because the next lookup needs finished layout.
constexpr Int kProfile = 3;

// The real loop (the store answers on it) under the virtual frame clock.
struct AddNodes : ::testing::Test {
  // Declared first and so destroyed last: the folder must outlive the database file opened inside
  // it.
  QTemporaryDir dir;
  std::unique_ptr<db::Database> database;
  std::unique_ptr<state::Container> cells;
  testing_support::RecordingDialogs dialogs;
  // Keeps a listener on the profile's data for the whole test; it is dropped in TearDown before
  // the container it belongs to.
  state::Subscription keep;
  ui::ScopedVirtualClock clock;
  testing_support::ScreenHost host;
  ui::Navigator* nav = nullptr;
  QWidget* home = nullptr;

  void SetUp() override {
    database = std::make_unique<db::Database>(dir.filePath("database.sqlite").toStdString());
    Profile p;
    p.id = kProfile;
    p.type = ProfileType::custom;
    p.label = "Custom";
    waitFor(database->profilesDao().put(p));
    // The container gets a plain pointer and owns nothing, so the database has to stay open until
    // the cells are gone.
    db::Database* d = database.get();
    cells = std::make_unique<state::Container>(
        std::vector<state::Container::Override>{{&state::databaseProvider, [d]() -> std::any { return d; }}});
    keep = cells->listen(state::customProfileDataProvider(kProfile), [](const auto*, const auto&) {});
    // One turn makes a trip to the store, lets the Qt loop deliver what came back, then flushes
    // the cells. The loop stops as soon as the data is there, and 300 turns bound the wait so that
    // a missing answer fails the assert below instead of hanging.
    for (int turn = 0; turn < 300 && !cells->read(state::customProfileDataProvider(kProfile)); ++turn) {
      waitFor(database->handle().run([](db::Connection&) { return 0; }));
      QCoreApplication::processEvents();
      cells->flush();
    }
    ASSERT_TRUE(cells->read(state::customProfileDataProvider(kProfile)));
    testing_support::ScreenHostOptions o;
    o.size = QSize(800, 900);
    o.activate = true;
    o.measure = true;
    host.open(o);
    settle();
    nav = host.nav();
    home = host.home();
    ASSERT_TRUE(home);
  }
  void TearDown() override {
    // Taken down from the top: widgets that read the cells go first, then the subscription, then
    // the container, and the database closes last.
    host.reset();
    settle();
    keep.reset();
    cells.reset();
    waitFor(database->closeAndWait());
  }
  void settle() { testing_support::settle(nullptr, *clock); }
  void tap(QWidget* w) {
    QWindow* handle = host->windowHandle();
    // The click goes to the window, not to the widget, so the point must be in host coordinates. A
    // 100x40 widget at (50, 200) has its centre at (49, 19) and is clicked at (99, 219). Whatever
    // lies on top there receives it, as with a real pointer.
    const QPoint at = w->mapTo(host.get(), w->rect().center());
    QTest::mouseMove(handle, at);
    QTest::mouseClick(handle, Qt::LeftButton, {}, at);
    settle();
  }
};

// A shown row under `root` whose title reads `text`.
QWidget* shownRow(QWidget* root, const QString& text) {
  for (QWidget* w : root->findChildren<QWidget*>()) {
    auto* row = dynamic_cast<ui::DecorationListItem*>(w);
    // Rows of a folded section may exist without being seen, so hidden and zero-height ones do not
    // count as shown.
    if (!row || !row->isVisible() || row->height() <= 0) continue;
    for (QWidget* t : row->findChildren<QWidget*>()) {
      QString shown;
      // A title can be either of two text types. A child of neither type leaves the string null,
      // which equals an empty one, so callers pass a text that is not empty.
      if (auto* s = dynamic_cast<ui::StyledText*>(t)) shown = s->text();
      if (auto* e = dynamic_cast<ui::EmojiText*>(t)) shown = e->selectableText();
      if (shown == text && t->isVisibleTo(root)) return row;
    }
  }
  return nullptr;
}

QWidget* shownText(QWidget* root, const QString& text) {
  for (QWidget* t : root->findChildren<QWidget*>())
    if (auto* s = dynamic_cast<ui::StyledText*>(t); s && s->text() == text && s->isVisible()) return s;
  return nullptr;
}

TEST_F(AddNodes, AMemberPickedByThePointerShowsInNodes) {
  ProxyGroup stored;
  stored.id = 7;
  stored.profileId = kProfile;
  stored.name = "Proxy";
  stored.type = GroupType::Selector;
  // REJECT is left out, so finding it later proves that the pick put it there.
  stored.proxies = TextList{"DIRECT"};
  waitFor(database->proxyGroupsDao().order(kProfile, "a0", stored));
  // The editor reads the group through the profile's data, so group 7 has to arrive there before
  // its sheet is opened.
  for (int turn = 0; turn < 300; ++turn) {
    const auto& data = cells->read(state::customProfileDataProvider(kProfile));
    if (data && !data->proxyGroups.empty()) break;
    waitFor(database->handle().run([](db::Connection&) { return 0; }));
    QCoreApplication::processEvents();
    cells->flush();
  }
  for (const Int groupId : {Int(-1), Int(7)}) {
    // Opened as the custom profile editor opens it: a nested form sheet.
    Task<void> opening = openProxyGroupEditor(home, views::AppServices{*cells, &dialogs}, kProfile, groupId);
    settle();
    EditProxyGroupView* view = nullptr;
    for (QWidget* w : host->findChildren<QWidget*>())
      if (auto* v = dynamic_cast<EditProxyGroupView*>(w); v && v->isVisible()) view = v;
    ASSERT_TRUE(view) << groupId;
    QWidget* add = shownText(view, currentAppLocalizations().addNodes());
    ASSERT_TRUE(add) << groupId;
    tap(add);
    views::MemberPicker* picker = nullptr;
    for (QWidget* w : host->findChildren<QWidget*>())
      if (auto* p = dynamic_cast<views::MemberPicker*>(w); p && p->isVisible()) picker = p;
    ASSERT_TRUE(picker) << groupId;
    // The categories start folded: the first one (basic strategies) opens.
    ui::CollapsibleHeader* basic = nullptr;
    // The `!basic` test keeps the first visible header; without it the last one would win, as in
    // the two searches above.
    for (QWidget* w : picker->findChildren<QWidget*>())
      if (auto* h = dynamic_cast<ui::CollapsibleHeader*>(w); h && h->isVisible() && !basic) basic = h;
    ASSERT_TRUE(basic) << groupId;
    tap(basic);
    // Found only after the header's tap, since shownRow passes over rows that are folded away.
    QWidget* reject = shownRow(picker, QStringLiteral("REJECT"));
    ASSERT_TRUE(reject) << groupId;
    tap(reject);
    ASSERT_EQ(picker->selection().size(), 1u) << groupId;
    // Back to the editor: the pick stands in its Nodes.
    QPointer<views::MemberPicker> pickerAlive(picker);
    // The navigator nearest the picker is asked to pop, not the host's, so the editor's sheet
    // stays; the visibility check below confirms it.
    ui::Navigator* inner = ui::Navigator::maybeOf(picker);
    ASSERT_TRUE(inner);
    inner->maybePop();
    settle();
    ASSERT_TRUE(view->isVisible()) << groupId;
    const auto& entries = view->members()->entries();
    EXPECT_NE(std::find(entries.begin(), entries.end(), groups::Member{groups::MemberKind::proxy, "REJECT"}),
              entries.end())
        << groupId;
    QWidget* row = shownRow(view, QStringLiteral("REJECT"));
    ASSERT_TRUE(row) << "the pick shows in Nodes, group " << groupId;
    // Drawn at its full height above "Add nodes", not folded to nothing.
    ui::EntryTransition* entry = nullptr;
    // Climbs from the row to the closest transition around it and stops at the editor, so a
    // transition outside the editor is never taken.
    for (QWidget* p = row; p && p != view && !entry; p = p->parentWidget()) entry = dynamic_cast<ui::EntryTransition*>(p);
    ASSERT_TRUE(entry) << groupId;
    EXPECT_GE(entry->height(), row->height()) << groupId;
    // Global coordinates, since the two widgets have different parents. A row at y 300 with height
    // 56 ends at 356 and passes only if "Add nodes" starts at 356 or lower.
    EXPECT_LE(row->mapToGlobal(QPoint(0, row->height())).y(), add->mapToGlobal(QPoint(0, 0)).y()) << groupId;
    EXPECT_GT(row->height(), 20) << groupId;
    EXPECT_GT(row->mapTo(view, QPoint(0, 0)).y(), 0) << groupId;
    // Leaves without saving.
    nav->maybePop();
    settle();
    dialogs.answers = {false};
    settle();
    // Pops whatever is still open, so that the second pass starts from the home page.
    while (nav->canPop()) {
      nav->pop();
      settle();
    }
  }
}

}  // namespace add_nodes
}  // namespace quorvex::pages
