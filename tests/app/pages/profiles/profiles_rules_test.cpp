/*
 * Pins the rules behind the profiles page with fixed inputs, then runs the page's actions against
 * test doubles. The doubles override updateProfile and reach the page through a container override
 * of profilesActionProvider, and the failures they raise are read back from ScopedDialogs, one
 * entry per report. The sort test uses a real database file instead, and the last tests drive the
 * link form and the QR view directly with input they must turn down or show another way.
 */
#include "app/features/profiles/profiles_model.h"

#include "app/common/task_wait.h"
#include "app/database/database.h"
#include "app/dialogs/qr_code.h"
#include "app/l10n/app_localizations.h"
#include "app/pages/profiles/profiles_view.h"
#include "app/providers/actions/profiles_action.h"
#include "app/providers/state/profiles.h"
#include "app/views/forms/named_url_form.h"
#include "app/ui_toolkit/forms/selectable_text.h"
#include "app/ui_toolkit/text_input/text_editing.h"
#include "tests/support/recording_dialogs.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace quorvex {
namespace {

using profiles::CardAction;

// The pairs 647/648 and 963/964 sit one pixel either side of a step: (648 - 16) / 316 is exactly
// 2, while 631 / 316 falls just short. Width 0 gives a negative quotient, which the lower clamp
// lifts to 1, and 4000 would give 12 without the upper one.
TEST(ProfilesGridRules, ColumnsOnBothSidesOfEachStep) {
  struct Case {
    double width;
    int columns;
  };
  // Spacing 16, scale 1: floor((w - 32 + 16) / 316), clamped to 1..3.
  for (const Case c : std::vector<Case>{{0, 1}, {331, 1}, {647, 1}, {648, 2}, {963, 2}, {964, 3}, {4000, 3}}) {
    SCOPED_TRACE(c.width);
    EXPECT_EQ(profiles::columnsFor(c.width, 16, 1), c.columns);
  }
  // A larger text scale widens the items.
  EXPECT_EQ(profiles::columnsFor(964, 16, 1.2), 2);
  EXPECT_DOUBLE_EQ(profiles::itemHeight(22, 18), 64);
}

// An offset shows the whole row while it lies between low and top, both ends included. Outside
// that range the answer is the midpoint, (48 + 160) / 2 = 104, whichever side the view comes from;
// inside it there is no answer, so a visible card does not move.
TEST(ProfilesGridRules, RevealJumpsToTheMiddleOfTheRangeOnlyWhenOutOfView) {
  profiles::RevealInput in;
  in.index = 7;  // row 2 of 3 columns
  in.columns = 3;
  in.itemHeight = 64;
  in.spacing = 16;
  in.paddingTop = 8;
  in.paddingBottom = 16;
  in.viewport = 200;
  in.maxExtent = 1000;
  // top = 160, low = 24 + 160 + 64 - 200 = 48.
  for (double inView : {48.0, 100.0, 160.0}) {
    in.offset = inView;
    EXPECT_FALSE(profiles::revealOffset(in)) << inView;
  }
  in.offset = 0;
  EXPECT_EQ(profiles::revealOffset(in), 104.0);
  in.offset = 500;
  EXPECT_EQ(profiles::revealOffset(in), 104.0);
  in.maxExtent = 90;
  EXPECT_EQ(profiles::revealOffset(in), 90.0) << "clamped to the extent";
}

// Gives a profile a fixed id that the order checks can spell out. The parameter is a copy, so the
// caller's profile keeps its own.
Profile withId(Profile p, Int id) {
  p.id = id;
  return p;
}

std::vector<Int> idsOf(const std::vector<Profile>& list) {
  std::vector<Int> out;
  for (const Profile& p : list) out.push_back(p.id);
  return out;
}

TEST(ProfilesGridRules, SortMergeDropsDeletedAndAppendsNewUsingStoredVersions) {
  const Profile a = withId(Profile::normal("a"), 1);
  const Profile b = withId(Profile::normal("b"), 2);
  const Profile c = withId(Profile::normal("c"), 3);
  Profile renamed = b;
  renamed.label = "b renamed";
  const Profile added = withId(Profile::normal("d"), 4);
  // The first list is the order the user arranged, the second what is stored. Id 3 is not stored
  // and drops out, 2 and 1 keep the arranged order, and 4, unknown to the arrangement, goes last.
  const std::vector<Profile> merged = profiles::mergeSortOrder({c, b, a}, {a, renamed, added});
  EXPECT_EQ(idsOf(merged), (std::vector<Int>{2, 1, 4}));
  EXPECT_EQ(merged[0].label, "b renamed");
}

TEST(ProfilesCardRules, MenuByTypeAndNoneWhileUpdating) {
  using E = profiles::CardMenuEntry;
  EXPECT_EQ(profiles::cardMenuOf(ProfileType::file, false),
            (std::vector<E>{{CardAction::edit, {}},
                            {CardAction::extend, {}},
                            {CardAction::more, {CardAction::runtimeConfig, CardAction::exportFile}},
                            {CardAction::del, {}}}));
  EXPECT_EQ(profiles::cardMenuOf(ProfileType::url, false),
            (std::vector<E>{{CardAction::edit, {}},
                            {CardAction::extend, {}},
                            {CardAction::sync, {}},
                            {CardAction::more,
                             {CardAction::runtimeConfig, CardAction::copyLink, CardAction::qrcode, CardAction::exportFile}},
                            {CardAction::del, {}}}));
  EXPECT_EQ(profiles::cardMenuOf(ProfileType::custom, false),
            (std::vector<E>{{CardAction::edit, {}},
                            {CardAction::rename, {}},
                            {CardAction::runtimeConfig, {}},
                            {CardAction::del, {}}}));
  for (ProfileType t : {ProfileType::file, ProfileType::url, ProfileType::custom})
    EXPECT_TRUE(profiles::cardMenuOf(t, true).empty());
}

TEST(ProfilesCardRules, ExportNameIsASafeCappedFileName) {
  struct Case {
    std::string label;
    std::string name;
  };
  // The cap of 120 includes the extension: 115 + 5 for .yaml, 116 + 4 for a .yml the label already
  // had. A leading dot gets an underscore in front, trailing dots and spaces go, and CON is a
  // reserved device name on Windows.
  const std::vector<Case> cases = {
      {"Home", "Home.yaml"},
      {"home.YML", "home.YML"},
      {"../../etc/passwd", "_.._.._etc_passwd.yaml"},
      {"a:b*c?\"<>|\x01", "a_b_c______.yaml"},
      {"report. . ", "report.yaml"},
      {"CON", "_CON.yaml"},
      {std::string(300, 'x'), std::string(115, 'x') + ".yaml"},
      {std::string(300, 'x') + ".yml", std::string(116, 'x') + ".yml"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Profile p = Profile::normal(c.label);
    const std::string name = profiles::safeExportName(p);
    EXPECT_EQ(name, c.name);
    EXPECT_LE(QString::fromStdString(name).size(), 120);
  }
}

TEST(ProfilesCardRules, LoggedLinksLoseUserInfoAndQuery) {
  EXPECT_EQ(profiles::urlForLog("https://user:pw@sub.example/s?token=k3y#x"), "https://sub.example/s");
  EXPECT_EQ(profiles::urlForLog("not a url"), "<link>");
}

// ---- page actions over the seam ----

struct FailingProfilesAction final : ProfilesAction {
  explicit FailingProfilesAction(ActionContext& context) : ProfilesAction(context, ProfilesEnvironment{}) {}
  // The label decides the outcome: ok succeeds and any other label throws a message naming it. The
  // id is recorded before the throw, so updated lists failed attempts too.
  Task<void> updateProfile(Profile profile, bool) override {
    updated.push_back(profile.id);
    if (profile.label != "ok") throw std::runtime_error(profile.label + " answered 403");
    co_return;
  }
  std::vector<Int> updated;
};

struct ProfilesPageRules : ::testing::Test {
  testing_support::ScopedDialogs dialogs;
  std::unique_ptr<FailingProfilesAction> recorder;
  std::unique_ptr<ActionContext> context;
  std::unique_ptr<state::Container> cells;
  void SetUp() override {
    // The action needs the context and the context needs the cells, so the override reads recorder
    // when the provider is asked, not now; nothing may ask before SetUp ends. The cast matters
    // because std::any matches the exact stored type, and a pointer to the derived class would not
    // be found as ProfilesAction*.
    cells = std::make_unique<state::Container>(std::vector<state::Container::Override>{
        {&state::profilesActionProvider, [this]() -> std::any { return static_cast<ProfilesAction*>(recorder.get()); }}});
    context = std::make_unique<ActionContext>(*cells);
    recorder = std::make_unique<FailingProfilesAction>(*context);
  }
  void TearDown() override {
    // The cells hand out a raw pointer to the recorder, so they go before it, and the recorder
    // goes before the context it was built on.
    cells.reset();
    recorder.reset();
    context.reset();
  }
};

TEST_F(ProfilesPageRules, UpdateAllOverFileAndCustomProfilesShowsNothing) {
  waitFor(pages::updateAllProfiles({*cells}, {Profile::normal("local"), Profile::custom("mine")}));
  EXPECT_TRUE(recorder->updated.empty());
  EXPECT_TRUE(dialogs->failures.empty());
}

TEST_F(ProfilesPageRules, UpdateAllReportsEveryFailureInOneCall) {
  const Profile home = Profile::normal("Home", "https://a.example/s");
  const Profile ok = Profile::normal("ok", "https://b.example/s");
  const Profile work = Profile::normal("Work", "https://c.example/s");
  // The file profile in the middle is skipped, and the failure of home does not stop ok and work.
  // Three updates end in a single report with two items, in list order.
  waitFor(pages::updateAllProfiles({*cells}, {home, Profile::normal("local"), ok, work}));
  EXPECT_EQ(recorder->updated, (std::vector<Int>{home.id, ok.id, work.id}));
  ASSERT_EQ(dialogs->failures.size(), 1u);
  ASSERT_EQ(dialogs->failures[0].size(), 2u);
  EXPECT_EQ(dialogs->failures[0][0].label, "Home");
  EXPECT_EQ(dialogs->failures[0][0].message, "Home answered 403");
  EXPECT_EQ(dialogs->failures[0][1].label, "Work");
}

// Holds every update until the gate opens, then fails it.
struct GatedProfilesAction final : ProfilesAction {
  explicit GatedProfilesAction(ActionContext& context) : ProfilesAction(context, ProfilesEnvironment{}) {}
  // The id is recorded before the wait, so a test can see an update that the gate still holds.
  // Once completed the gate stays open, so later updates fail without another signal.
  Task<void> updateProfile(Profile profile, bool) override {
    started.push_back(profile.id);
    auto waiting = gate.task();
    co_await waiting;
    throw std::runtime_error(profile.label + " answered 403");
  }
  Completer<void> gate;
  std::vector<Int> started;
};

// Each pass posts a completion to the scheduler and waits for it. Repeating this gives work that
// queues further work a turn too, which a single pass could miss.
void settleTurns(int turns = 10) {
  for (int i = 0; i < turns; ++i) {
    Completer<void> turn;
    scheduler().post([turn] { turn.complete(); });
    waitFor(turn.task());
  }
}

TEST(ProfilesPageUpdateAll, OneRunAtATimeAndItsUpdatesOutliveThePage) {
  testing_support::ScopedDialogs dialogs;
  std::unique_ptr<GatedProfilesAction> recorder;
  const Profile home = Profile::normal("Home", "https://a.example/s");
  state::Container cells(std::vector<state::Container::Override>{
      {&state::profilesActionProvider, [&]() -> std::any { return static_cast<ProfilesAction*>(recorder.get()); }},
      {&state::profilesProvider, [home]() -> std::any {
         return state::ProfileList(std::make_shared<const std::vector<Profile>>(std::vector<Profile>{home}));
       }}});
  ActionContext context(cells);
  recorder = std::make_unique<GatedProfilesAction>(context);
  auto* page = new pages::ProfilesView({cells}, true);
  ASSERT_EQ(page->state().profiles.size(), 1u);

  page->updateAll();
  page->updateAll();  // pressed again while the first run waits
  EXPECT_TRUE(page->updatingAll());
  EXPECT_EQ(recorder->started, std::vector<Int>{home.id});
  recorder->gate.complete();
  settleTurns();
  EXPECT_FALSE(page->updatingAll());
  ASSERT_EQ(dialogs->failures.size(), 1u);

  // Leaving the page while a run is under way lets the run end and report.
  page->updateAll();
  EXPECT_EQ(recorder->started.size(), 2u);
  delete page;
  settleTurns();
  ASSERT_EQ(dialogs->failures.size(), 2u);
  EXPECT_EQ(dialogs->failures[1], (std::vector<FailedItem>{{"Home", "Home answered 403"}}));
}

TEST(ProfilesSortSave, ASortSavedAfterADeletionDropsItAndKeepsNewOnes) {
  testing_support::ScopedDialogs dialogs;
  QTemporaryDir dir;
  auto database = std::make_unique<db::Database>(dir.filePath("database.sqlite").toStdString());
  {
    // The inner scope destroys the container and the subscription before the database closes,
    // since the container holds a raw pointer to it.
    db::Database* d = database.get();
    state::Container cells(std::vector<state::Container::Override>{
        {&state::databaseProvider, [d]() -> std::any { return d; }}});
    auto sub = cells.listen(state::profilesProvider, [](auto*, auto&) {});
    state::Profiles& list = cells.notifier(state::profilesProvider);
    waitFor(list.ready());
    const Profile a = withId(Profile::normal("a"), 1);
    const Profile b = withId(Profile::normal("b"), 2);
    const Profile c = withId(Profile::normal("c"), 3);
    for (const Profile& p : {a, b, c}) waitFor(list.put(p));
    // A copy, so the deletion and the addition below do not show up in it.
    const std::vector<Profile> opened = list.value();  // the sheet opens
    waitFor(list.del(2));                               // b deleted meanwhile
    const Profile d4 = withId(Profile::normal("d"), 4);
    waitFor(list.put(d4));                              // d added meanwhile
    std::vector<Profile> working = opened;
    std::reverse(working.begin(), working.end());  // c, b, a
    // The arranged c, b, a meets the stored a, c, d: b drops out and d goes last, which gives 3,
    // 1, 4.
    waitFor(pages::saveProfilesOrder({cells}, working));
    EXPECT_EQ(idsOf(list.value()), (std::vector<Int>{3, 1, 4}));
    // Let the queued writes reach the store, then read the stored order.
    for (int i = 0; i < 4; ++i) waitFor(database->handle().run([](db::Connection&) { return 0; }));
    // The column name is quoted because ORDER is an SQL keyword. Reading the table checks the
    // stored order itself, not the list held in memory.
    const auto rows = waitFor(database->handle().query("SELECT id FROM profiles ORDER BY \"order\", id"));
    std::vector<Int> storedIds;
    for (const auto& row : rows) storedIds.push_back(std::get<std::int64_t>(row.at(0)));
    EXPECT_EQ(storedIds, (std::vector<Int>{3, 1, 4}));
  }
  waitFor(database->closeAndWait());
}

// ---- bad input ----

TEST(ProfilesBadInput, ALinkThatIsNeitherAUrlNorAShareLinkKeepsTheFormOpen) {
  const AppLocalizations& t = currentAppLocalizations();
  views::NamedUrlsFormArgs args;
  args.title = t.importFromLink();
  args.urlLabel = t.link();
  args.withAgeSecretKey = true;
  args.urlValidator = views::profileLinkIssue;
  int done = 0;
  views::NamedUrlForm form(std::move(args), [&](std::vector<views::NamedUrl>) { ++done; });
  struct Case {
    QString text;
    QString message;
  };
  // Blank text gets the empty-field message rather than the invalid-link one, so spaces do not
  // count as input. A scheme with nothing after it is invalid as well.
  for (const Case& c : std::vector<Case>{{"just words", t.invalidLinkTip()},
                                         {"   ", t.emptyTip(t.link())},
                                         {"ftp://", t.invalidLinkTip()}}) {
    form.urlText().setText(c.text);
    form.submit();
    EXPECT_EQ(done, 0) << c.text.toStdString();
    EXPECT_EQ(form.errorMessage(), std::optional<QString>(c.message)) << c.text.toStdString();
  }
  form.urlText().setText("  https://sub.example/s  ");
  form.ageKeyText().setText("AGE-SECRET-KEY-1XYZ");
  std::vector<views::NamedUrl> got;
  form.setOnDone([&](std::vector<views::NamedUrl> entries) { got = std::move(entries); });
  form.submit();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].url, "https://sub.example/s");
  EXPECT_EQ(got[0].ageSecretKey, "AGE-SECRET-KEY-1XYZ");
}

TEST(ProfilesBadInput, AUrlTooLongForACodeShowsItsTextInstead) {
  // 28 characters before the run of k make 2428 in total, past the 2331 one-byte characters that
  // the matrix tests pin as the limit of version 40. The view then has a fallback text and no
  // matrix; the short link gives the reverse.
  const QString link = "https://sub.example/s?token=" + QString(2400, 'k');
  EXPECT_FALSE(QrCodeView::fits(link));
  QrCodeView view(link, 240);
  EXPECT_FALSE(view.matrix());
  ASSERT_NE(view.fallbackText(), nullptr);
  QrCodeView fits("https://sub.example/s", 240);
  EXPECT_TRUE(fits.matrix());
  EXPECT_EQ(fits.fallbackText(), nullptr);
}

}  // namespace
}  // namespace quorvex
