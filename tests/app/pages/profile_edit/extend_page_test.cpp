// The extend page and the global added rules page over a real store and a
// scripted core, driven by the pointer: "Select all" and "Delete" in the
// added rules' header, the rows' checks against the profile's groups once
// its configuration is read back (again once the core is set up), script
// mode's choice, and the global page's search and its reorder by a mouse
// drag in sort mode.
#include "app/pages/profiles/extend_page.h"
#include "app/pages/settings/added_rules_page.h"

#include "app/database/database.h"
#include "app/l10n/app_localizations.h"
#include "app/providers/state/profiles.h"
#include "app/providers/state/rule_lists.h"
#include "app/providers/state/settings_cells.h"
#include "app/providers/state/setup_values.h"
#include "app/ui_toolkit/buttons/styled_button.h"
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/rows/reorderable_list.h"
#include "app/ui_toolkit/scaffold/app_bar.h"
#include "app/ui_toolkit/scope.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/ui_localizations.h"
#include "app/views/forms/rule_form.h"
#include "app/views/list_editor_page.h"
#include "app/views/scaffold.h"
#include "tests/app/providers_actions/action_fixture.h"
#include "tests/app/ui_toolkit/rows/rows_test_support.h"
#include "tests/support/find_view.h"
#include "tests/support/tap.h"

#include <QApplication>
#include <QTest>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace quorvex::pages {
namespace {

using namespace std::chrono_literals;
using testing::ScriptedCore;
using testing::testHome;

using testing_support::findShownViews;

// Runs both pages as real widgets over a database on disk and a core whose answers the tests
// choose. SetUp builds the database, then the state container that hands out the database and the
// core, then the host widget; TearDown goes the other way, so that views go before the cells they
// read and the cells before the database. Scheduler and widget clock are virtual and stand still
// until until(), settle() or a direct pump moves them. A test stores its rules through the
// notifiers, opens a page, acts on it and then waits with until() for the store and the screen to
// catch up.
struct ExtendPage : ::testing::Test {
  VirtualScheduler vs;
  // Built from vs, so vs has to be declared first; members are destroyed in reverse, so it also
  // outlives this one.
  ScopedScheduler scope{vs};
  ui::ScopedVirtualClock clock;
  testing_support::ScopedDialogs dialogs;
  ScriptedCore core;
  std::unique_ptr<db::Database> database;
  std::unique_ptr<state::Container> cells;
  std::unique_ptr<QWidget> host;
  Profile profile = Profile::normal("Local", "");

  void SetUp() override {
    // The database file lives in this folder, so rules stored by an earlier test would show up
    // here without the removal. It takes the folder itself away too, and mkpath then creates both
    // levels again.
    QDir(QString::fromStdString(testHome())).removeRecursively();
    QDir().mkpath(QString::fromStdString(testHome() + "/profiles"));
    database = std::make_unique<db::Database>(testHome() + "/database.sqlite");
    std::vector<state::Container::Override> overrides = state::buildAppStateOverrides(state::AppState{});
    // The pointer is converted to the interface before it goes into the std::any, because any_cast
    // matches the stored type exactly and would not find a ScriptedCore* when asked for a
    // CoreHandlerInterface*.
    CoreHandlerInterface* handler = &core;
    db::Database* d = database.get();
    overrides.push_back({&state::coreHandlerProvider, [handler] { return std::any(handler); }});
    overrides.push_back({&state::databaseProvider, [d]() -> std::any { return d; }});
    // The cast matters for the same reason: a bare nullptr would be stored as std::nullptr_t. With
    // no setup action here, these tests stay away from applying.
    overrides.push_back({&state::setupActionProvider, []() -> std::any { return static_cast<SetupAction*>(nullptr); }});
    cells = std::make_unique<state::Container>(std::move(overrides));
    cells->notifier(state::initProvider).setValue(true);
    // Has to be set before the profile's rule list is listened to below, since that provider is
    // chosen by this id. rule() and open() rely on it as well.
    profile.id = 7;
    // The lists stay built while the test writes to them.
    keep = cells->listen(state::profilesProvider, [](auto*, auto&) {});
    keepRules = cells->listen(state::profileRulesProvider(profile.id), [](auto*, auto&) {});
    keepGlobal = cells->listen(state::globalRulesProvider, [](auto*, auto&) {});
    wait(cells->notifier(state::profilesProvider).ready());
    // The profile is stored before a page opens, so that ExtendView finds a profile under the id
    // it is given.
    wait(cells->notifier(state::profilesProvider).put(profile));
    host = std::make_unique<QWidget>();
    new ui::Theme(host.get(), ui::ThemeData::make());
    // The shared pointer has a deleter that does nothing, because english() hands out a reference
    // to an object that is not ours to delete.
    new ui::Scope<ui::UiLocalizations>(host.get(), std::shared_ptr<const ui::UiLocalizations>(
                                                       &ui::UiLocalizations::english(), [](const ui::UiLocalizations*) {}));
    host->resize(520, 1000);
  }
  void TearDown() override {
    // The views are children of the host and go with it, while the cells they read still exist.
    // The settling afterwards lets work they left queued run out before those cells go.
    host.reset();
    settle();
    // Dropped by hand: left to the fixture's destructor, the subscriptions would outlive the
    // container they listen to, which is reset just below.
    keep.reset();
    keepRules.reset();
    keepGlobal.reset();
    cells.reset();
    wait(database->closeAndWait());
    settle();
  }

  // Runs both clocks and the loop (the store answers from its worker)
  // until `done`, for at most ten seconds of real time.
  template <class Pred>
  bool until(Pred done) {
    // The limit is in real time because the store's worker does not follow the virtual clock. Each
    // round moves the widgets on by one 17 ms frame, however little real time has passed.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!done() && std::chrono::steady_clock::now() < deadline) {
      vs.runUntilIdle();
      clock->pumpFor(17ms);
      QCoreApplication::processEvents();
      // processEvents() does not deliver deferred deletions, so widgets given to deleteLater()
      // would linger without this call.
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      // Gives the worker thread real time to answer; without it the loop would spin through
      // virtual frames.
      if (!done()) std::this_thread::sleep_for(1ms);
    }
    return done();
  }
  template <class T>
  void wait(Task<T> task) {
    // On a timeout this leaves wait() before result() is asked of an unfinished task. It ends only
    // this function, so the calling test carries on with the failure recorded.
    ASSERT_TRUE(until([&] { return task.isDone(); }));
    task.result();
  }
  void settle() {
    // Runs for a fixed 50 ms of real time with no condition, which suits checks that something did
    // not happen. The widget clock is not moved here.
    const auto end = std::chrono::steady_clock::now() + 50ms;
    while (std::chrono::steady_clock::now() < end) {
      vs.runUntilIdle();
      QCoreApplication::processEvents();
      std::this_thread::sleep_for(1ms);
    }
  }

  Rule rule(const char* text) {
    Rule r = Rule::parse(text);
    r.profileId = profile.id;
    return r;
  }
  std::vector<std::string> addedRules() {
    std::vector<std::string> out;
    const auto& v = cells->read(state::profileRulesProvider(profile.id));
    // With no data yet the result is empty, so an empty list does not tell "no rules" from "not
    // loaded".
    if (v.data)
      for (const Rule& r : *v.data) out.push_back(r.rawValue());
    return out;
  }
  ExtendView* open() {
    auto* view = new ExtendView(views::AppServices{*cells}, profile.id, host.get());
    view->setGeometry(host->rect());
    host->show();
    // Waits until as many rows are on screen as there are stored rules, so a test has to store its
    // rules before calling open(). It is an EXPECT because ASSERT cannot be used in a function
    // that returns a value.
    EXPECT_TRUE(until(
        [&] { return view->standard() && findShownViews<views::RuleItem>(view).size() == addedRules().size(); }));
    return view;
  }
  // Moves the pointer onto the control, then presses it.
  void press(QWidget* w) {
    testing_support::tapCentre(w);
    until([] { return true; });
    settle();
  }
  // Buttons are told apart by their localised tooltip. Null means that the button is not on
  // screen, which is how the first test tells the header's two states apart.
  ui::AppBarActionButton* headerButton(QWidget* root, const QString& tooltip) {
    for (ui::AppBarActionButton* b : findShownViews<ui::AppBarActionButton>(root))
      if (b->data().tooltip == tooltip) return b;
    return nullptr;
  }
  // Rows are looked up afresh after each change, since a list update may replace the widgets. The
  // result is null while no such row is shown.
  views::RuleItem* rowOf(QWidget* root, const std::string& raw) {
    for (views::RuleItem* r : findShownViews<views::RuleItem>(root))
      if (r->args().rule.rawValue() == raw) return r;
    return nullptr;
  }

  state::Subscription keep, keepRules, keepGlobal;
};

TEST_F(ExtendPage, SelectAllTogglesEveryRuleAndDeleteAsksOnceForTheSelection) {
  wait(cells->notifier(state::profileRulesProvider(profile.id))
           .putAll({rule("DOMAIN,a.com,DIRECT"), rule("DOMAIN,b.com,REJECT"), rule("DOMAIN,c.com,DIRECT")}));
  ExtendView* view = open();
  StandardContent* standard = view->standard();
  const AppLocalizations& t = currentAppLocalizations();
  EXPECT_TRUE(headerButton(view, t.add())) << "nothing selected: the add and quick actions";
  EXPECT_FALSE(headerButton(view, t.selectAll()));
  // A copy taken from the page: the ids come from stored rules, and they stay usable here after
  // some of the rules are deleted.
  const std::vector<Rule> rules = standard->rules();
  ASSERT_EQ(rules.size(), 3u);

  // One selected: the header offers "Delete" and "Select all"; "Select all"
  // takes every rule, and again with all selected clears the selection.
  standard->toggleSelected(rules[1].id);
  ASSERT_TRUE(until([&] { return headerButton(view, t.selectAll()) != nullptr; }));
  press(headerButton(view, t.selectAll()));
  EXPECT_EQ(standard->selection(), (std::set<Int>{rules[0].id, rules[1].id, rules[2].id}));
  EXPECT_TRUE(rowOf(view, "DOMAIN,a.com,DIRECT")->args().selected);
  press(headerButton(view, t.selectAll()));
  EXPECT_TRUE(standard->selection().empty());
  ASSERT_TRUE(until([&] { return headerButton(view, t.add()) != nullptr; }));

  // Delete: cancelled keeps rules and selection; confirmed removes the
  // selected ones only and empties the selection.
  standard->toggleSelected(rules[0].id);
  standard->toggleSelected(rules[2].id);
  ASSERT_TRUE(until([&] { return headerButton(view, t.delete_()) != nullptr; }));
  // The answer has to be in place before the press, because the dialog is answered from it.
  dialogs->messageAnswer = false;
  press(headerButton(view, t.delete_()));
  ASSERT_EQ(dialogs->messages.size(), 1u);
  EXPECT_EQ(dialogs->messages[0].body, t.deleteMultipTip(t.rule()));
  EXPECT_TRUE(dialogs->messages[0].options.destructive);
  // press() has already settled, so a deletion that went ahead despite the refusal has had time to
  // show.
  EXPECT_EQ(addedRules().size(), 3u);
  EXPECT_EQ(standard->selection().size(), 2u);
  dialogs->messageAnswer = true;
  press(headerButton(view, t.delete_()));
  ASSERT_TRUE(until([&] { return addedRules().size() == 1u; }));
  EXPECT_EQ(addedRules(), std::vector<std::string>{"DOMAIN,b.com,REJECT"});
  EXPECT_TRUE(standard->selection().empty());
  // One message for each press of "Delete", although the selection held two rules.
  EXPECT_EQ(dialogs->messages.size(), 2u);
}

TEST_F(ExtendPage, ARuleTargetingOneOfTheProfilesGroupsIsValidOnceTheConfigurationIsReadBack) {
  // The core answers only once the test lets it.
  std::optional<Completer<CoreResult>> outbounds;
  // The handler leaves its task open and keeps the completer. The optional then shows that the
  // request has arrived, and the test picks the moment to answer, so the state before the answer
  // can be checked.
  core.answers[CoreMethod::profileOutbounds] = [&](const Json&) {
    outbounds.emplace();
    return outbounds->task();
  };
  wait(cells->notifier(state::profileRulesProvider(profile.id))
           .putAll({rule("DOMAIN,a.com,Proxy"), rule("DOMAIN,b.com,hk-1"), rule("DOMAIN,c.com,Gone"),
                    rule("DOMAIN,d.com,DIRECT")}));
  ExtendView* view = open();
  // A missing row fails the EXPECT and then counts as not invalid, so a wait on !invalid() can end
  // on it, but the test still fails.
  const auto invalid = [&](const char* raw) {
    views::RuleItem* r = rowOf(view, raw);
    EXPECT_TRUE(r) << raw;
    return r && r->look().invalid;
  };
  // Not read back yet: every name outside the built-in ones is flagged.
  EXPECT_TRUE(invalid("DOMAIN,a.com,Proxy"));
  EXPECT_FALSE(invalid("DOMAIN,d.com,DIRECT"));

  ASSERT_TRUE(until([&] { return outbounds.has_value(); }));
  // "hk-1" is a proxy here, "Proxy" is a group and "Gone" is neither, so of the three names only
  // the last stays flagged.
  outbounds->complete(CoreResult{Json::parse(R"({
      "proxies": [{"name": "hk-1", "type": "ss", "server": "192.0.2.1", "port": 443}],
      "proxy-groups": [{"name": "Proxy", "type": "select", "proxies": ["hk-1"]}]})"),
                                 {}});
  ASSERT_TRUE(until([&] { return !invalid("DOMAIN,a.com,Proxy"); }));
  EXPECT_FALSE(invalid("DOMAIN,b.com,hk-1")) << "a proxy of the profile";
  EXPECT_TRUE(invalid("DOMAIN,c.com,Gone"));
  EXPECT_FALSE(invalid("DOMAIN,d.com,DIRECT"));
  EXPECT_EQ(rowOf(view, "DOMAIN,c.com,Gone")->infoText(), currentAppLocalizations().invalidPolicy("Gone"));
}

TEST_F(ExtendPage, APageOpenedBeforeTheCoreIsSetUpReadsTheProfileAgainOnceItIs) {
  // SetUp has already set this to true, so it is turned back before the page opens and makes its
  // first request.
  cells->notifier(state::initProvider).setValue(false);
  core.fail(CoreMethod::profileOutbounds, "not_initialized", "The core has not been initialised (profile.outbounds)");
  wait(cells->notifier(state::profileRulesProvider(profile.id)).put(rule("DOMAIN,a.com,Proxy")));
  ExtendView* view = open();
  ASSERT_TRUE(until([&] { return core.count(CoreMethod::profileOutbounds) == 1; }));
  settle();
  ASSERT_TRUE(rowOf(view, "DOMAIN,a.com,Proxy"));
  EXPECT_TRUE(rowOf(view, "DOMAIN,a.com,Proxy")->look().invalid);

  // The new answer has to be in place before the flag turns true, since that change is what starts
  // the second read.
  core.answer(CoreMethod::profileOutbounds, Json::parse(R"({"proxy-groups": [{"name": "Proxy", "type": "select"}]})"));
  cells->notifier(state::initProvider).setValue(true);
  ASSERT_TRUE(until([&] { return rowOf(view, "DOMAIN,a.com,Proxy") && !rowOf(view, "DOMAIN,a.com,Proxy")->look().invalid; }));
  // Exactly two reads: the failed one was not repeated while the core stayed unset, and the flag
  // caused a single new one.
  EXPECT_EQ(core.count(CoreMethod::profileOutbounds), 2);
}

TEST_F(ExtendPage, ScriptModeTogglesTheChosenScriptAndKeepsTheMode) {
  ExtendView* view = open();
  view->setExtendType(ExtendType::script);
  // standard() is null in script mode, so it serves as the sign that the page has switched.
  ASSERT_TRUE(until([&] { return !view->standard(); }));
  view->toggleScript(31);
  ASSERT_TRUE(until([&] {
    // The profile is looked up again in each round, since the pointer belongs to a list that the
    // write may replace.
    const Profile* p = getProfile(*cells->read(state::profilesProvider), profile.id);
    return p && p->scriptId == std::optional<Int>(31);
  }));
  // The same id a second time clears the choice.
  view->toggleScript(31);
  ASSERT_TRUE(until([&] {
    const Profile* p = getProfile(*cells->read(state::profilesProvider), profile.id);
    return p && !p->scriptId;
  }));
  const Profile* p = getProfile(*cells->read(state::profilesProvider), profile.id);
  EXPECT_EQ(p->extendType, ExtendType::script) << "choosing a script never changes the mode";
  view->setExtendType(ExtendType::standard);
  EXPECT_TRUE(until([&] { return view->standard() != nullptr; }));
}

TEST_F(ExtendPage, TheGlobalPageSearchesAndAMouseDragInSortModeReorders) {
  auto global = [](const char* text) { return Rule::parse(text); };
  wait(cells->notifier(state::globalRulesProvider)
           .putAll({global("DOMAIN,alpha.com,DIRECT"), global("DOMAIN,beta.com,REJECT"),
                    global("DOMAIN-SUFFIX,gamma.org,DIRECT")}));
  auto* page = new AddedRulesView(views::AppServices{*cells}, host.get());
  page->setGeometry(host->rect());
  host->show();
  views::ListEditorPageBase* editor = page->editor();
  ASSERT_TRUE(until([&] { return !editor->loading() && findShownViews<views::RuleItem>(page).size() == 3u; }));
  const auto stored = [&] {
    std::vector<std::string> out;
    const auto& v = cells->read(state::globalRulesProvider);
    if (v.data)
      for (const Rule& r : *v.data) out.push_back(r.rawValue());
    return out;
  };
  const std::vector<std::string> before = stored();
  ASSERT_EQ(before.size(), 3u);

  // Search: every term must occur, in any case.
  const auto shown = [&] {
    std::vector<std::string> out;
    // visible() holds positions in the full list and not rules, so each is mapped through the
    // stored order. at() throws on a position outside the list.
    for (std::size_t i : editor->visible()) out.push_back(before.at(i));
    return out;
  };
  editor->handleSearch(QStringLiteral("ALPHA"));
  EXPECT_EQ(shown(), std::vector<std::string>{"DOMAIN,alpha.com,DIRECT"});
  // A single frame and not until(), so a list that took longer to leave the screen would fail
  // here.
  clock->pumpFor(17ms);
  QCoreApplication::processEvents();
  EXPECT_EQ(findShownViews<views::RuleItem>(page).size(), 1u) << "the unsearched list leaves the screen at once";
  // The terms may stand in any order and in different parts of the rule: "gamma" is in its content
  // and "direct" is its target.
  editor->handleSearch(QStringLiteral("direct gamma"));
  EXPECT_EQ(shown(), std::vector<std::string>{"DOMAIN-SUFFIX,gamma.org,DIRECT"});
  editor->handleSearch(QStringLiteral("direct"));
  EXPECT_EQ(shown(), (std::vector<std::string>{"DOMAIN,alpha.com,DIRECT", "DOMAIN-SUFFIX,gamma.org,DIRECT"}));
  editor->handleSearch(QStringLiteral("nowhere"));
  EXPECT_TRUE(shown().empty());
  EXPECT_TRUE(editor->searching());
  editor->handleSearch(QString());
  EXPECT_EQ(shown(), before);
  ASSERT_TRUE(until([&] { return findShownViews<views::RuleItem>(page).size() == 3u; }));
  EXPECT_EQ(stored(), before) << "searching writes nothing";

  // Sort mode, then the first row dragged below the third by the mouse.
  editor->scaffold()->setSorting(true);
  ASSERT_TRUE(until([&] { return editor->listReorders(); }));
  QWidget* first = editor->rowWidget(0);
  ASSERT_TRUE(first);
  QWidget* list = editor->list();
  // The events go to the list, so the point is mapped into its coordinates: 60 from the row's left
  // edge and halfway down it.
  const QPointF start = first->mapTo(list, QPointF(60, first->height() / 2.0));
  QTest::mouseMove(list, start.toPoint());
  ui::rows_test::sendPointer(list, start, ui::PointerEventType::down, ui::PointerDeviceKind::mouse);
  const double rowHeight = first->height();
  // The drag starts half a row down and moves 2.6 rows, ending 3.1 rows from the top, which is
  // past the third row if the rows are equal and have no gaps. A frame is pumped after each step
  // of 6, so the list follows the pointer as it goes.
  for (double dy = 6; dy <= 2.6 * rowHeight; dy += 6) {
    ui::rows_test::sendPointer(list, start + QPointF(0, dy), ui::PointerEventType::move, ui::PointerDeviceKind::mouse);
    clock->pump(16ms);
  }
  ui::rows_test::sendPointer(list, start + QPointF(0, 2.6 * rowHeight), ui::PointerEventType::up,
                             ui::PointerDeviceKind::mouse);
  // The new order reaches the store some time after the release, so the test waits for any change
  // first and then compares the exact order.
  ASSERT_TRUE(until([&] { return stored() != before; }));
  EXPECT_EQ(stored(), (std::vector<std::string>{before[1], before[2], before[0]}));
}

}  // namespace
}  // namespace quorvex::pages
