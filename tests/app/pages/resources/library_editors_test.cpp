// The rule provider and script editors opened from their library pages and
// used as a person does: the add menu or a row, a title and text typed,
// Save pressed with the pointer. A save that stored closes the editor; one
// that failed keeps it with its text.
#include "app/core/core_handler.h"
#include "app/core/core_method.h"
#include "app/database/database.h"
#include "app/editor/view/code_editor.h"
#include "app/pages/editor/editor_page.h"
#include "app/pages/editor/editor_route.h"
#include "app/pages/editor/editor_view.h"
#include "app/pages/resources/dirar_providers_view.h"
#include "app/pages/resources/scripts_view.h"
#include "app/providers/state/busy_keys.h"
#include "app/providers/state/optimistic.h"
#include "app/providers/state/resource_lists.h"
#include "app/providers/state/runtime_cells.h"
#include "app/providers/state/settings_cells.h"
#include "app/ui_toolkit/focus_moved_by_key.h"
#include "app/ui_toolkit/navigator/page_routes.h"
#include "app/ui_toolkit/popups/popup_anchor.h"
#include "app/ui_toolkit/popups/popup_menu.h"
#include "app/ui_toolkit/scaffold/app_bar.h"
#include "app/ui_toolkit/text_input/text_field.h"
#include "tests/app/editor/editor_test_support.h"
#include "tests/support/find_view.h"
#include "tests/support/recording_dialogs.h"
#include "tests/support/screen_host.h"
#include "tests/support/tap.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

namespace quorvex::pages {
namespace {

// Compiles every rule set as a text list of domains; or refuses.
class CompilingCore : public CoreHandlerInterface {
 public:
  Task<CoreResult> call(CoreMethod method, Json, std::optional<Duration>) override {
    calls.push_back(method);
    if (method == CoreMethod::ruleSetCompile) {
      if (refuse) return Task<CoreResult>::fromError(std::make_exception_ptr(CoreMethodException("invalid", "bad rules")));
      if (hold) return held.emplace_back().task();
      return Task<CoreResult>::fromValue(compiled());
    }
    return Task<CoreResult>::fromValue(CoreResult{});
  }
  static CoreResult compiled() { return CoreResult{Json{{"behavior", "classical"}, {"format", "text"}}, {}}; }
  // Ends the compiles held so far.
  void release() {
    for (const Completer<CoreResult>& c : std::exchange(held, {})) c.complete(compiled());
  }
  bool refuse = false;
  // Compiles wait for release() (a download that takes its time).
  bool hold = false;
  std::vector<Completer<CoreResult>> held;
  std::vector<CoreMethod> calls;
};

using testing_support::findShownViews;

class LibraryEditors : public testing_support::ScreenTest {
 protected:
  testing_support::ScreenHostOptions hostOptions() const override {
    return {.size = {1100, 720}, .measure = true, .activate = true, .media = true};
  }
  // Before the fixture's virtual loop is made: the library starts on real time.
  static void SetUpTestSuite() {
    editor_test::initNativeLib();
    registerEditorRoutes();
  }
  void SetUp() override {
    settlePolicy.workers = true;
    ScreenTest::SetUp();
    ASSERT_TRUE(ran(cells.notifier(state::dirarProvidersProvider).ready()));
    ASSERT_TRUE(ran(cells.notifier(state::scriptsProvider).ready()));
  }
  void TearDown() override {
    ScreenTest::TearDown();
    QThreadPool::globalInstance()->waitForDone();
    settle();
    container.reset();
    EXPECT_TRUE(ran(database->closeAndWait()));
  }
  // Runs the loop (and the store's worker) until `task` ends.
  template <class T>
  bool ran(Task<T> task) {
    return settleUntil([&] { return task.isDone(); }) && !task.hasError();
  }
  std::unique_ptr<state::Container> makeCells() {
    database = std::make_unique<db::Database>(dbDir.filePath("database.sqlite").toStdString());
    std::vector<state::Container::Override> overrides = state::buildAppStateOverrides(state::AppState{});
    db::Database* d = database.get();
    CoreHandlerInterface* c = &core;
    overrides.push_back({&state::databaseProvider, [d] { return std::any(d); }});
    overrides.push_back({&state::coreHandlerProvider, [c] { return std::any(c); }});
    return std::make_unique<state::Container>(std::move(overrides));
  }
  views::AppServices services() { return views::AppServices{cells, &dialogs}; }

  template <class V>
  V* open(V* view) {
    QPointer<QWidget> page(view);
    detach(nav->push(new ui::CardPageRoute([page]() -> QWidget* { return page.data(); })));
    settle();
    return view;
  }
  template <class F>
  bool settleUntil(F done) {
    return QTest::qWaitFor(
        [&] {
          settle();
          return done();
        },
        10000);
  }
  // The bar button with that tooltip, on the current route.
  QWidget* barButton(QWidget* root, const QString& tip) {
    for (auto* b : findShownViews<ui::AppBarActionButton>(root))
      if (b->data().tooltip == tip) return b;
    return nullptr;
  }
  bool choose(const QString& label) {
    const auto menus = findShownViews<ui::PopupMenu>(host.get());
    if (menus.empty()) return false;
    ui::PopupMenu* menu = menus.back();
    for (const auto& row : menu->accessibleRows())
      if (row.label == label) {
        const QPoint at = menu->mapTo(host.get(), row.rect.center().toPoint());
        QTest::mouseMove(host->windowHandle(), at);
        QTest::mouseClick(host->windowHandle(), Qt::LeftButton, {}, at);
        settle();
        return true;
      }
    return false;
  }
  EditorPage* editorPage() {
    for (QWidget* w : host->findChildren<QWidget*>())
      if (auto* p = dynamic_cast<EditorPage*>(w); p && ui::Route::of(p) && ui::Route::of(p)->isActive()) return p;
    return nullptr;
  }
  // Waits for the editor's document, then types the title into the bar's
  // field and the text at the start of the document.
  EditorPage* typeInto(const QString& title, const QString& text) {
    EditorPage* page = nullptr;
    settleUntil([&] {
      page = editorPage();
      return page && page->editorView()->controller() && page->routeSettled();
    });
    if (!page) return nullptr;
    auto fields = findShownViews<ui::TextField>(page->scaffold());
    EXPECT_FALSE(fields.empty()) << "the title field";
    if (fields.empty()) return nullptr;
    testing_support::tapCentre(fields.front());
    settle();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(QApplication::focusWidget(), title);
    settle();
    CodeField* code = page->editorView()->codeEditor()->field();
    // The middle of the text, below the bar that floats over its top.
    const QPoint start = code->mapTo(host.get(), code->rect().center());
    QTest::mouseMove(host->windowHandle(), start);
    QTest::mouseClick(host->windowHandle(), Qt::LeftButton, {}, start);
    settle();
    EXPECT_TRUE(code->hasFocus()) << "the text took the keys";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClicks(QApplication::focusWidget(), text);
    settle();
    EXPECT_EQ(page->titleController().text(), title);
    EXPECT_TRUE(page->editorView()->controller()->text().startsWith(text))
        << page->editorView()->controller()->text().toStdString();
    return page;
  }
  void pressSave(EditorPage* page) {
    QWidget* save = barButton(page, QStringLiteral("Save"));
    ASSERT_NE(save, nullptr);
    testing_support::tapCentre(save);
  }
  // The editor went, and no editor opened again in its place (a page of
  // the wide layout whose route goes without completing is reopened).
  bool closedForGood(const QPointer<EditorPage>& page, std::size_t routes) {
    if (!settleUntil([&] { return !page || !ui::Route::of(page); })) return false;
    for (int i = 0; i < 4; ++i) settle();
    EXPECT_EQ(editorPage(), nullptr) << "an editor opened again";
    EXPECT_EQ(nav->routes().size(), routes - 1);
    return editorPage() == nullptr && nav->routes().size() == routes - 1;
  }
  std::vector<DirarProvider> providers() { return cells.notifier(state::dirarProvidersProvider).value(); }

  QTemporaryDir dbDir;
  CompilingCore core;
  std::unique_ptr<db::Database> database;
  std::unique_ptr<state::Container> container = makeCells();
  state::Container& cells = *container;
  testing_support::RecordingDialogs dialogs;
  state::Subscription holdProviders = cells.listen(state::dirarProvidersProvider, [](auto*, auto&) {});
  state::Subscription holdScripts = cells.listen(state::scriptsProvider, [](auto*, auto&) {});
};

TEST_F(LibraryEditors, ANewRuleProviderSavedFromScratchIsStoredAndTheEditorCloses) {
  auto* view = open(new DirarProvidersView(services()));
  settle();
  QWidget* add = barButton(view, QStringLiteral("Add"));
  ASSERT_NE(add, nullptr);
  testing_support::tapCentre(add);
  settle();
  ASSERT_TRUE(choose(QStringLiteral("Start from scratch")));
  QPointer<EditorPage> page = typeInto(QStringLiteral("ads"), QStringLiteral("- DOMAIN,ads.example"));
  ASSERT_TRUE(page);
  const std::size_t routes = nav->routes().size();
  pressSave(page);
  ASSERT_TRUE(settleUntil([&] { return providers().size() == 1; })) << "the provider was stored";
  EXPECT_EQ(providers()[0].label, "ads");
  EXPECT_TRUE(closedForGood(page, routes));
  EXPECT_TRUE(dialogs.messages.empty());
  EXPECT_TRUE(dialogs.banners.empty());
}

TEST_F(LibraryEditors, AnEditedLocalRuleProviderIsStoredAndTheEditorCloses) {
  auto* view = open(new DirarProvidersView(services()));
  settle();
  DirarProvider local = DirarProvider::create("cn");
  local.behavior = RuleProviderBehavior::domain;
  ASSERT_TRUE(ran(cells.notifier(state::dirarProvidersProvider).put(local)));
    // A press on the row opens the local provider's text.
  QWidget* row = nullptr;
  settleUntil([&] {
    for (QWidget* w : findShownViews<QWidget>(view))
      if (w->objectName() == QString::number(local.id)) row = w;
    return row != nullptr;
  });
  ASSERT_NE(row, nullptr);
  testing_support::tapCentre(row);
  QPointer<EditorPage> page = typeInto(QStringLiteral("cn-list"), QStringLiteral("- DOMAIN,cn.example"));
  ASSERT_TRUE(page);
  const std::size_t routes = nav->routes().size();
  pressSave(page);
  ASSERT_TRUE(settleUntil([&] { return !providers().empty() && providers()[0].label == "cn-list"; }));
  EXPECT_EQ(providers().size(), 1u);
  EXPECT_EQ(providers()[0].id, local.id);
  EXPECT_TRUE(closedForGood(page, routes));
}

TEST_F(LibraryEditors, ARuleProviderTheCoreRefusesKeepsTheEditorAndItsText) {
  core.refuse = true;
  auto* view = open(new DirarProvidersView(services()));
  settle();
  testing_support::tapCentre(barButton(view, QStringLiteral("Add")));
  settle();
  ASSERT_TRUE(choose(QStringLiteral("Start from scratch")));
  QPointer<EditorPage> page = typeInto(QStringLiteral("bad"), QStringLiteral("not rules"));
  ASSERT_TRUE(page);
  pressSave(page);
  ASSERT_TRUE(settleUntil([&] {
    return std::count(core.calls.begin(), core.calls.end(), CoreMethod::ruleSetCompile) == 1 && page &&
           !page->saving();
  }));
  ASSERT_TRUE(page && ui::Route::of(page)) << "the editor stays";
  EXPECT_TRUE(page->editorView()->controller()->text().startsWith(QStringLiteral("not rules")));
  EXPECT_TRUE(providers().empty());
}

// By the keys alone: Tab to a remote rule provider's row, the menu key,
// Return on Sync (the menu's first entry). The page shows its spinner and
// lays its rows out again while the download runs; when it ends, the keys
// are on that row again, not on whatever stands nearest.
TEST_F(LibraryEditors, SyncFromARowsMenuByTheKeysGivesTheFocusBackToTheRow) {
  // As under the app's root: the focus moved by keys is watched and kept.
  new ui::RemoteFocusAdapter(host.get(), false);
  QApplication::setActiveWindow(host.get());
  std::vector<DirarProvider> remote;
  for (const char* label : {"ads", "trackers", "cn"}) {
    DirarProvider p = DirarProvider::create(label, std::string("https://rules.example/") + label + ".txt");
    p.behavior = RuleProviderBehavior::domain;
    ASSERT_TRUE(ran(cells.notifier(state::dirarProvidersProvider).put(p)));
    remote.push_back(p);
  }
  auto* view = open(new DirarProvidersView(services()));
  const QString id = QString::number(remote[1].id);
  auto rowOf = [&]() -> QWidget* {
    for (QWidget* w : findShownViews<QWidget>(view))
      if (w->objectName() == id) return w;
    return nullptr;
  };
  auto focusIn = [](QWidget* w) {
    QWidget* f = QApplication::focusWidget();
    return w && f && (f == w || w->isAncestorOf(f));
  };
  ASSERT_TRUE(settleUntil([&] { return rowOf() != nullptr; }));
  for (int i = 0; i < 30 && !focusIn(rowOf()); ++i) {
    QWidget* at = QApplication::focusWidget() ? QApplication::focusWidget() : host.get();
    QTest::keyClick(at, Qt::Key_Tab);
    settle();
  }
  ASSERT_TRUE(focusIn(rowOf())) << "Tab reaches the row";
  ASSERT_TRUE(ui::FocusMovedByKey::instance().moved());
  // The menu key as the window system hands it: the keyboard's context-menu
  // event to the focused control, then the key.
  QWidget* focused = QApplication::focusWidget();
  const QPoint centre = focused->rect().center();
  QContextMenuEvent menuEvent(QContextMenuEvent::Keyboard, centre, focused->mapToGlobal(centre));
  QApplication::sendEvent(focused, &menuEvent);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Menu);
  settle();
  const auto menus = findShownViews<ui::PopupMenu>(host.get());
  ASSERT_EQ(menus.size(), 1u) << "the row's menu is open";
  ASSERT_EQ(menus[0]->focusedRow(), std::optional<int>(0));
  ASSERT_EQ(menus[0]->accessibleRows().at(0).label, QStringLiteral("Sync"));
  core.hold = true;
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  ASSERT_TRUE(settleUntil([&] { return !core.held.empty(); })) << "the sync runs";
  core.hold = false;
  core.release();
  // The spinner stays a second at least.
  ASSERT_TRUE(settleUntil([&] {
    vs.advance(std::chrono::milliseconds(250));
    return !cells.read(state::loadingProvider(LoadingTag::ruleProviders));
  }));
  for (int i = 0; i < 4; ++i) settle();
  ASSERT_TRUE(rowOf());
  QWidget* now = QApplication::focusWidget();
  EXPECT_TRUE(findShownViews<ui::PopupMenu>(host.get()).empty());
  EXPECT_TRUE(focusIn(rowOf())) << "the keys are on " << (now ? typeid(*now).name() : "nothing");
}

TEST_F(LibraryEditors, ANewScriptSavedIsStoredAndTheEditorCloses) {
  auto* view = open(new ScriptsView(services()));
  settle();
  testing_support::tapCentre(barButton(view, QStringLiteral("Add")));
  settle();
  ASSERT_TRUE(choose(QStringLiteral("Start from scratch")));
  QPointer<EditorPage> page = typeInto(QStringLiteral("filter"), QStringLiteral("let mine"));
  ASSERT_TRUE(page);
  const std::size_t routes = nav->routes().size();
  pressSave(page);
  ASSERT_TRUE(settleUntil([&] { return cells.notifier(state::scriptsProvider).value().size() == 1; }));
  EXPECT_EQ(cells.notifier(state::scriptsProvider).value()[0].label, "filter");
  EXPECT_TRUE(closedForGood(page, routes));
}

}  // namespace
}  // namespace quorvex::pages
