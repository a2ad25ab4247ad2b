// The proxy group editor over a real store, with a core that answers
// "filter.validate" when the test says so: the filter check waits 400 ms
// after the last edit and only its newest answer lands, empty filters ask
// nothing, a large profile is checked in a worker where only the newest
// result reaches the page, a fresh group's hidden issues, and the icon
// picker's sources and its forgetting of used icons.
#include "app/common/scheduler.h"
#include "app/common/task_wait.h"
#include "app/core/core_handler.h"
#include "app/core/core_method.h"
#include "app/database/database.h"
#include "app/models/profile.h"
#include "app/pages/profiles/custom_editors/edit_proxy_group_view.h"
#include "app/pages/profiles/custom_editors/icon_picker_view.h"
#include "app/providers/state/resource_lists.h"
#include "app/views/custom_group/group_options_section.h"
#include "app/providers/state/custom_profile_cells.h"
#include "app/providers/state/edit_notifier.h"
#include "app/providers/state/group_issues.h"
#include "app/providers/state/proxy_groups.h"
#include "app/providers/state/runtime_cells.h"
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/press_surface.h"
#include "app/ui_toolkit/layout/context.h"
#include "app/ui_toolkit/scope.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/ui_localizations.h"
#include "app/views/custom_issues.h"
#include "app/views/forms/form_page.h"
#include "tests/support/own_icon_cache.h"
#include "tests/support/qstring_print.h"
#include "tests/support/recording_dialogs.h"
#include "tests/support/screen_host.h"
#include "tests/support/pump_until.h"

#include <nlohmann/json.hpp>

#include <QApplication>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace quorvex::pages {
namespace group_editor {

using std::chrono::milliseconds;
constexpr Int kProfile = 3;

// Answers "filter.validate" at once, or holds each call until answered.
class FilterCore : public CoreHandlerInterface {
 public:
  // Each filter question is recorded before the hold check, so asked also counts the calls that
  // are still waiting. Any other method gets an empty array at once, which keeps it out of both
  // lists.
  Task<CoreResult> call(CoreMethod method, Json arguments, std::optional<Duration>) override {
    if (method != CoreMethod::filterValidate) return Task<CoreResult>::fromValue(CoreResult{Json::array(), {}});
    asked.push_back(arguments["filters"]);
    if (!hold) return Task<CoreResult>::fromValue(CoreResult{answerFor(arguments["filters"]), {}});
    held.emplace_back();
    return held.back().task();
  }
  // Lists only the rejected filters, each with its position in the question. For ["(?i)(tokyo",
  // ""] the first has two opening and one closing parenthesis, so it is reported with index 0; the
  // empty one has none of either and is left out.
  static Json answerFor(const Json& filters) {
    Json out = Json::array();
    for (std::size_t i = 0; i < filters.size(); ++i)
    {
      // Unbalanced parentheses stand for what the core's regex engine rejects.
      const std::string f = filters[i].get<std::string>();
      if (std::count(f.begin(), f.end(), '(') != std::count(f.begin(), f.end(), ')'))
        out.push_back({{"index", i}, {"message", "missing closing )"}});
    }
    return out;
  }
  // Completes the held calls in whatever order the test picks; call counts from 0 in the order
  // they were held, and at() throws for one that was never made.
  void answer(std::size_t call, Json answer) { held.at(call).complete(CoreResult{std::move(answer), {}}); }

  // Read at the moment of each call, so setting it later does not hold back a call already
  // answered.
  bool hold = false;
  std::vector<Json> asked;
  std::vector<Completer<CoreResult>> held;
};

// Leaves both filters unset, so an editor opened on such a group has nothing to ask the core until
// a test sets one.
ProxyGroup groupOf(Int id, std::string name, TextList proxies) {
  ProxyGroup g;
  g.id = id;
  g.profileId = kProfile;
  g.name = std::move(name);
  g.type = GroupType::Selector;
  g.proxies = std::move(proxies);
  return g;
}

// One editor over a real database file. open() builds the layers from the store up to the view,
// edit() changes the group as the form would, and shown() reads the result back; TearDown() takes
// the layers apart again.
struct GroupEditor : ::testing::Test {
  QTemporaryDir dir;
  std::unique_ptr<db::Database> database;
  FilterCore core;
  std::unique_ptr<state::Container> cells;
  std::unique_ptr<state::Container> scope;
  testing_support::RecordingDialogs dialogs;
  std::vector<std::string> alerts;
  std::unique_ptr<ui::ScopedVirtualClock> clock;
  testing_support::ScreenHost window;
  std::vector<state::Subscription> keep;
  EditProxyGroupView* view = nullptr;
  // Declared before virtualTime, which is built on it and has to be gone first.
  std::optional<VirtualScheduler> vs;
  std::optional<ScopedScheduler> virtualTime;

  // The profile's groups: "Proxy" (id 1) and, when `bigWork`, one more
  // whose members bring the profile's work to that.
  void open(ProxyGroup edited, Int bigWork = 0) {
    ASSERT_TRUE(dir.isValid());
    dialogs.onAlert = [this](const std::string&, const std::string& text, const std::string&) { alerts.push_back(text); };
    database = std::make_unique<db::Database>(dir.filePath("database.sqlite").toStdString());
    Profile p;
    p.id = kProfile;
    p.type = ProfileType::custom;
    p.label = "Custom";
    waitFor(database->profilesDao().put(p));
    // The stored row is the same whatever group is being edited; the edited one is only seeded
    // into scope below.
    waitFor(database->proxyGroupsDao().order(kProfile, "a0", groupOf(1, "Proxy", {"DIRECT"})));
    if (bigWork > 0) {
      // For 2000 this makes 1997 members, which with the two groups and the one member of "Proxy"
      // comes to 2000 entries.
      waitFor(database->proxyGroupsDao().order(
          kProfile, "a1", groupOf(2, "Big", TextList(static_cast<std::size_t>(bigWork - 3), "DIRECT"))));
    }
    db::Database* d = database.get();
    CoreHandlerInterface* c = &core;
    cells = std::make_unique<state::Container>(std::vector<state::Container::Override>{
        {&state::databaseProvider, [d]() -> std::any { return d; }},
        {&state::coreHandlerProvider, [c]() -> std::any { return c; }}});
    // The subscription is held in keep until TearDown, so the profile's data stays listened to for
    // the whole test and later store changes can reach the view.
    keep.push_back(cells->listen(state::customProfileDataProvider(kProfile), [](const auto*, const auto&) {}));
    // The load crosses the database and the event loop, so each turn serves both and then flushes
    // the cells. After 300 turns the assertion below reports the failure.
    for (int turn = 0; turn < 300 && !data(); ++turn) {
      waitFor(database->handle().run([](db::Connection&) { return 0; }));
      QCoreApplication::processEvents();
      cells->flush();
    }
    ASSERT_TRUE(data()) << "the profile's data never loaded";
    if (bigWork > 0) {
      // Guards the test's premise: if the threshold rose above this profile's work, the checks
      // would no longer go to a worker and the test would prove nothing about it.
      ASSERT_GE(state::groupWorkOf(*data()), state::kBackgroundWork);
    }
    // Installed before the window and the view exist, so their frames run on the virtual clock
    // from the first one.
    clock = std::make_unique<ui::ScopedVirtualClock>();
    window.open({.size = {800, 900}, .navigator = false, .theme = ui::Theme::fallback(), .show = false});
    // A child of cells that replaces only the edited group; the database, the core and the
    // profile's data still come from the parent.
    scope = std::make_unique<state::Container>(
        *cells, std::vector<state::Container::Override>{state::seedOverride(state::proxyGroupProvider, edited)});
    view = new EditProxyGroupView(views::AppServices{*scope, &dialogs}, kProfile, window.get());
    view->setGeometry(window->rect());
    window->show();
    (*clock)->pumpUntilIdle();
  }
  // Timers from here on run on virtual time.
  void useVirtualTime() {
    vs.emplace();
    virtualTime.emplace(*vs);
  }
  // Users go before what they use: the view reads scope, scope rests on cells, and cells hand out
  // a raw pointer to the database, which therefore goes last. The subscriptions in keep end before
  // their container does.
  void TearDown() override {
    delete view;
    view = nullptr;
    window.reset();
    scope.reset();
    keep.clear();
    virtualTime.reset();
    vs.reset();
    clock.reset();
    cells.reset();
    database.reset();
  }
  const std::optional<CustomProfileData>& data() { return cells->read(state::customProfileDataProvider(kProfile)); }
  // Changes a copy and returns it as the new value, then flushes, so a test can look at the view
  // right after the call without turning the event loop.
  void edit(const std::function<void(ProxyGroup&)>& change) {
    scope->notifier(state::proxyGroupProvider).update([&](const ProxyGroup& g) {
      ProxyGroup next = g;
      change(next);
      return next;
    });
    scope->flush();
  }
  // Keeps the view's own order, so the comparisons in the tests also check the order of the
  // issues.
  std::vector<std::string> shown() const {
    std::vector<std::string> out;
    for (const auto& i : view->visibleIssues()) out.push_back(std::string(i.caseName()));
    return out;
  }
};

TEST_F(GroupEditor, FilterEditsWithin400msAskTheCoreOnceAndEmptyFiltersNever) {
  open(groupOf(1, "Proxy", {"DIRECT"}));
  useVirtualTime();
  EXPECT_TRUE(core.asked.empty()) << "no filters: nothing to ask";
  for (const char* text : {"(?i)to", "(?i)tok", "(?i)(tokyo"}) {
    edit([&](ProxyGroup& g) { g.filter = std::string(text); });
    vs->advance(milliseconds(150));
  }
  // The edits came at 0, 150 and 300 ms and the time is now 450 ms. A wait counted from the first
  // edit would have ended at 400 ms; counted from the last, only 150 ms have passed.
  EXPECT_TRUE(core.asked.empty());
  // 150 + 249 = 399 ms after the last edit, one short of the limit; the single millisecond that
  // follows reaches 400.
  vs->advance(milliseconds(249));
  EXPECT_TRUE(core.asked.empty());
  vs->advance(milliseconds(1));
  vs->runUntilIdle();
  ASSERT_EQ(core.asked.size(), 1u);
  // Both filters go in one question, with an unset one sent as an empty string, so the positions
  // stay fixed: 0 for the filter, 1 for the exclude filter.
  EXPECT_EQ(core.asked[0], Json::array({"(?i)(tokyo", ""}));
  EXPECT_EQ(shown(), (std::vector<std::string>{"invalidFilter"}));

  // Both filters emptied: the error goes at once and the core is not asked.
  edit([](ProxyGroup& g) { g.filter.reset(); });
  // Checked before time moves, so the old error must go with the edit itself and not after another
  // wait.
  EXPECT_TRUE(shown().empty());
  vs->advance(milliseconds(1000));
  EXPECT_EQ(core.asked.size(), 1u);
}

TEST_F(GroupEditor, AnAnswerToASupersededFilterCheckIsNotApplied) {
  open(groupOf(1, "Proxy", {"DIRECT"}));
  useVirtualTime();
  core.hold = true;
  edit([](ProxyGroup& g) { g.filter = std::string("(a"); });
  vs->advance(milliseconds(400));
  ASSERT_EQ(core.held.size(), 1u);
  edit([](ProxyGroup& g) { g.excludeFilter = std::string("(b"); });
  vs->advance(milliseconds(400));
  ASSERT_EQ(core.held.size(), 2u);
  // The answers arrive in reverse order. If the last to arrive won, the errors would end as index
  // 0 with "older".
  core.answer(1, Json::array({{{"index", 1}, {"message", "newer"}}}));
  vs->runUntilIdle();
  core.answer(0, Json::array({{{"index", 0}, {"message", "older"}}}));
  vs->runUntilIdle();
  EXPECT_EQ(view->filterErrors(), (std::map<Int, std::string>{{1, "newer"}}));
}

TEST_F(GroupEditor, ALargeProfileIsCheckedInAWorkerAndOnlyTheNewestResultLands) {
  open(groupOf(1, "Proxy", {"DIRECT"}), 2000);
  // The opening check itself went to the worker.
  auto settle = [&] {
    // This loop only waits for the very first update. On later calls the count is already above
    // zero, so the fixed 200 turns below do the waiting; they also leave time for a superseded
    // result to show up if it were wrongly delivered.
    for (int i = 0; i < 200 && view->issueUpdates() == 0; ++i) waitFor(runInWorker([] {}));
    for (int i = 0; i < 200; ++i) {
      waitFor(runInWorker([] {}));
      QCoreApplication::processEvents();
    }
  };
  settle();
  EXPECT_TRUE(shown().empty());
  const int before = view->issueUpdates();
  // Two edits before any result: the reserved name is superseded.
  edit([](ProxyGroup& g) { g.name = "REJECT"; });
  EXPECT_EQ(view->issueUpdates(), before) << "not computed on the loop";
  // "Big" is the name of the second group in the store, so the newest edit has an issue of its own
  // that differs from the one "REJECT" would give.
  edit([](ProxyGroup& g) { g.name = "Big"; });
  settle();
  EXPECT_EQ(shown(), (std::vector<std::string>{"duplicateName"}));
  EXPECT_EQ(view->issueUpdates(), before + 1) << "the superseded result never reached the page";
}

TEST_F(GroupEditor, ANewGroupHidesItsFreshIssuesUntilTheFirstSaveWhichShowsBothInOneAlert) {
  open(newProxyGroup(kProfile));
  EXPECT_TRUE(view->isNew());
  EXPECT_TRUE(shown().empty());
  EXPECT_FALSE(view->deleteRow()) << "a new group has no Action section";
  waitFor(view->handleSave());
  EXPECT_EQ(shown(), (std::vector<std::string>{"emptyName", "noProxySource"}));
  ASSERT_EQ(alerts.size(), 1u);
  // One alert holds both issues, a bullet line each, in the same order as the list above.
  EXPECT_EQ(alerts[0],
            "• The name is empty\n• No proxies or proxy providers are selected, so the core rejects this group");
  EXPECT_TRUE(view->nameInvalid());
  EXPECT_EQ(view->banner()->inner()->issues().size(), 2u) << "the pinned banner shows them";
  EXPECT_GT(view->banner()->height(), 0);
}

TEST_F(GroupEditor, AQuickEditReplacesTheGroupAndRegeneratesTheFormAndABadTextChangesNothing) {
  open(groupOf(1, "Proxy", {"DIRECT"}));
  view->applyDefinitionText("name: Renamed\ntype: url-test\nproxies: [DIRECT]\ninterval: 300\n");
  // A copy, not a reference, so it still holds this state when it is compared after the refused
  // text.
  const ProxyGroup g = view->group();
  // The text carries no id, so the group must keep the one it was opened with.
  EXPECT_EQ(g.id, 1);
  EXPECT_EQ(g.name, "Renamed");
  EXPECT_EQ(g.type, GroupType::URLTest);
  EXPECT_EQ(g.interval, std::optional<Int>(300));
  EXPECT_EQ(view->formGeneration(), 1);
  EXPECT_EQ(view->nameController().text(), "Renamed");
  const auto& shownOptions = view->options()->shown();
  EXPECT_NE(std::find(shownOptions.begin(), shownOptions.end(), groups::GroupOption::interval), shownOptions.end());

  // Valid YAML, but a list where a definition needs named fields. The throw must come before
  // anything is replaced, hence the unchanged group and form generation below.
  EXPECT_ANY_THROW(view->applyDefinitionText("- just\n- a list\n"));
  EXPECT_EQ(view->group(), g);
  EXPECT_EQ(view->formGeneration(), 1);
}

TEST_F(GroupEditor, DeletingAGroupStillNamedAsksWithItsNameAndDeletesOnConfirmation) {
  // Another group names "Proxy".
  open(groupOf(1, "Proxy", {"DIRECT"}));
  // Stored after the editor opened, so the question must reflect a reference that was not there
  // when the page was built.
  waitFor(database->proxyGroupsDao().order(kProfile, "a2", groupOf(5, "User", {"Proxy"})));
  ASSERT_TRUE(view->deleteRow());
  dialogs.messageAnswer = true;
  waitFor(view->handleDelete());
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].body,
            "Proxy is still named by rules, proxy groups, dialer proxies, DNS or NTP in this profile, which stop "
            "working once it is deleted. Are you sure you want to delete it?");
  EXPECT_TRUE(dialogs.messages[0].options.destructive);
  std::vector<std::string> left;
  // Polls because the row may leave the store after handleDelete() has finished. "User" has to
  // remain even though it still names the deleted group.
  for (int i = 0; i < 300; ++i) {
    left.clear();
    for (const auto& g : waitFor(database->proxyGroupsDao().query(kProfile).get())) left.push_back(g.name);
    if (left.size() == 1) break;
    QCoreApplication::processEvents();
  }
  EXPECT_EQ(left, (std::vector<std::string>{"User"}));
}

TEST_F(GroupEditor, AGroupChangedWhileItsSaveChecksRunIsCheckedAgainAndStoredAsChanged) {
  ProxyGroup opened = groupOf(1, "Proxy", {"DIRECT"});
  // A balanced filter that passes the check; without any filter the save would have no question to
  // be held at.
  opened.filter = "(?i)jp";
  open(opened);
  core.hold = true;
  // Not waited for here: the save has to stay suspended on the held answer while the group is
  // edited.
  Task<void> saving = view->handleSave();
  for (int i = 0; i < 100 && core.held.empty(); ++i) QCoreApplication::processEvents();
  ASSERT_FALSE(core.held.empty()) << "the save asks the core about the filter";
  edit([](ProxyGroup& g) { g.name = "Renamed"; });
  // Every check answers "fine" until the save is done.
  std::size_t answered = 0;
  // Answers each held call once, including those made while pumping; an empty array means that no
  // filter was rejected. The save can only finish if its repeated check is answered too.
  testing_support::pumpUntil(
      [&] {
        while (answered < core.held.size()) core.answer(answered++, Json::array());
        return saving.isDone();
      },
      std::chrono::seconds(10));
  ASSERT_TRUE(saving.isDone());
  EXPECT_GE(answered, 2u) << "checked again after the change";
  const auto stored = waitFor(database->proxyGroupsDao().query(kProfile).get());
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].name, "Renamed");
  EXPECT_TRUE(alerts.empty());
}

TEST_F(GroupEditor, TheNameFieldRefusesACommaAndA65thCharacterAndKeepsSpaces) {
  open(groupOf(1, "Proxy", {"DIRECT"}));
  views::FormRowTextField* field = nullptr;
  for (auto* f : view->findChildren<QWidget*>())
    if (f->objectName() == "name") field = dynamic_cast<views::FormRowTextField*>(f);
  ASSERT_TRUE(field);
  // Runs the field's formatters on a before and after pair, as one edit would; a refused edit
  // gives back the text before it.
  auto typed = [&](const QString& before, const QString& after) {
    return ui::applyFormatters(field->args().inputFormatters, {before, {}}, {after, {}}).text;
  };
  const QString full(64, QLatin1Char('a'));
  EXPECT_EQ(typed("Pro", "Pro,"), "Pro");
  EXPECT_EQ(typed(full, full + "b"), full);
  EXPECT_EQ(typed("Pro", " Pro x "), " Pro x ");
  view->setName(" Pro x ");
  EXPECT_EQ(view->group().name, " Pro x ") << "kept as typed";
}

IconSetIcon iconOf(std::string name, std::string url) {
  IconSetIcon i;
  i.name = std::move(name);
  i.url = std::move(url);
  return i;
}

TEST_F(GroupEditor, TheIconPickerOpensTheCurrentIconsSetAndForgetsOnlyUsedIcons) {
  // The tiles' icons: no address of the fixture is fetched over the network.
  testing_support::OwnIconCache ownIcons;
  open(groupOf(1, "Proxy", {"DIRECT"}));
  const std::string used = "https://cdn.example/icons/Video.svg";
  waitFor(database->iconRecordsDao().put(used));
  IconSet media, other;
  media.id = 1;
  media.name = "Media";
  // Listed in the reverse of the order expected among the suggestions, so that order can only come
  // from matching against "Video", not from the set.
  media.icons = {iconOf("video_hd.png", "https://m/video_hd.png"), iconOf("vid.png", "https://m/vid.png"),
                 iconOf("video.png", "https://m/video.png")};
  other.id = 2;
  other.name = "Other";
  other.icons = {iconOf("x.png", "https://o/x.png")};
  state::Container pickerCells(*cells, {testing_support::iconSetsHolding({media, other})});
  auto* picker = new IconPickerView(views::AppServices{pickerCells, &dialogs}, std::string("https://o/x.png"), "Video",
                                    window.get());
  for (int i = 0; i < 300 && picker->loading(); ++i) {
    waitFor(database->handle().run([](db::Connection&) { return 0; }));
    QCoreApplication::processEvents();
  }
  ASSERT_FALSE(picker->loading());
  ASSERT_EQ(picker->sources().size(), 3u);
  std::vector<std::string> suggested;
  for (const auto& i : picker->sources()[0].icons) suggested.push_back(i.url);
  EXPECT_EQ(suggested, (std::vector<std::string>{"https://m/video.png", used, "https://m/vid.png", "https://m/video_hd.png"}));
  EXPECT_EQ(picker->shownSource(), std::optional<std::string>("2")) << "the set holding the current icon";

  // On screen: a right click on the used icon among the suggestions asks
  // (and a cancel keeps it); one on an icon of a set asks nothing.
  picker->setGeometry(0, 0, 400, 700);
  picker->show();
  // The release reports no buttons held, as Qt gives the state after the event.
  auto rightClick = [](QWidget* w) {
    const QPointF at(w->width() / 2.0, w->height() / 2.0);
    QMouseEvent down(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::RightButton, Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(w, &down);
    QMouseEvent up(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::RightButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &up);
  };
  // The picker opened on set 2, so the suggestions have to be chosen before their squares can be
  // clicked.
  picker->chooseSource(groups::kSuggestedSourceKey);
  (*clock)->pumpUntilIdle();
  ASSERT_TRUE(picker->body());
  ASSERT_EQ(picker->body()->grids().size(), 1u);
  ASSERT_TRUE(picker->body()->grids()[0]->squareAt(1));
  dialogs.messageAnswer = false;
  // Square 1 is the used icon, second in the suggested order checked above.
  rightClick(picker->body()->grids()[0]->squareAt(1));
  (*clock)->pumpUntilIdle();
  EXPECT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(picker->sources()[0].icons.size(), 4u) << "cancelled: still a used icon";
  picker->chooseSource("1");
  (*clock)->pumpUntilIdle();
  ASSERT_TRUE(picker->body() && picker->body()->grids()[0]->squareAt(0));
  rightClick(picker->body()->grids()[0]->squareAt(0));
  (*clock)->pumpUntilIdle();
  EXPECT_EQ(dialogs.messages.size(), 1u) << "a set's icon is not forgotten";
  dialogs.messages.clear();

  // A set's icon is not a used one: no question, nothing changes.
  dialogs.messageAnswer = true;
  // The answer is now yes, so a question asked by mistake would not be stopped by a cancel.
  waitFor(picker->handleDeleteRecord(media.icons[1]));
  EXPECT_TRUE(dialogs.messages.empty());
  waitFor(picker->handleDeleteRecord(groups::recordIcon(used)));
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].body, "Are you sure you want to delete this Video?");
  EXPECT_EQ(picker->sources()[0].icons.size(), 3u) << "the used icon left the suggestions";
  EXPECT_TRUE(waitFor(database->iconRecordsDao().query()).empty());
  // The picker's parent is the fixture's window, which outlives pickerCells; left to the window,
  // it would outlast the container it reads from.
  delete picker;
}

// A refused save: the alert names the empty name, and once it is answered
// the banner above the form shows it at its full height, with no key typed.
TEST_F(GroupEditor, ARefusedSaveShowsItsBannerBesideTheRedNameRow) {
  // It has a member, so unlike the fresh group tested earlier it does not lack a proxy source.
  ProxyGroup g = groupOf(-1, "", {"DIRECT"});
  open(g);
  views::SliverCustomIssuesBanner* banner = nullptr;
  for (QWidget* w : view->findChildren<QWidget*>())
    if (!banner) banner = dynamic_cast<views::SliverCustomIssuesBanner*>(w);
  ASSERT_TRUE(banner);
  EXPECT_EQ(banner->height(), 0);
  Task<void> saving = view->handleSave();
  // Events and virtual frames are turned by hand, since the banner's layout needs frames that
  // processing events alone does not advance.
  for (int i = 0; i < 50 && !saving.isDone(); ++i) {
    QCoreApplication::processEvents();
    (*clock)->pumpUntilIdle();
  }
  ASSERT_TRUE(saving.isDone());
  ASSERT_EQ(alerts.size(), 1u);
  for (int i = 0; i < 5; ++i) {
    (*clock)->pumpUntilIdle();
    QCoreApplication::processEvents();
  }
  EXPECT_GT(banner->height(), 40);
  // Equal to the height its width asks for, so the banner is fully open and not caught partway.
  EXPECT_EQ(banner->height(), banner->heightForWidth(banner->width()));
}

}  // namespace group_editor
}  // namespace quorvex::pages
