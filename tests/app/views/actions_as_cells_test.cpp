/*
 * Checks that screen code reaches the app's actions through container cells, and that the runner
 * behind AppServices turns an error into a false result, one banner and one log line. An action is
 * looked up by its provider, so an override in the container swaps the object without the caller
 * noticing, and a child container either shares its parent's action or holds one of its own. The
 * later tests drive batchRun, which starts named jobs together and gathers their failures into a
 * single list. Recording dialogs receive what a user would see.
 */
#include "app/views/app_services.h"

#include "app/common/common_print.h"
#include "app/common/task_wait.h"
#include "app/core/core_handler.h"
#include "app/core/core_method.h"
#include "app/database/database.h"
#include "app/models/profile.h"
#include "app/providers/actions/app_actions.h"
#include "app/providers/actions/core_queries_action.h"
#include "app/providers/actions/custom_proxies_action.h"
#include "app/providers/state/optimistic.h"
#include "app/providers/state/runtime_cells.h"
#include "tests/support/recording_dialogs.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace quorvex::views {
namespace {

// Stands where the app's profiles action stands; records instead of downloading.
struct RecordingProfilesAction final : ProfilesAction {
  // The environment can stay default-made because the override below never uses it.
  explicit RecordingProfilesAction(ActionContext& context) : ProfilesAction(context, ProfilesEnvironment{}) {}
  // The call is recorded before the failure check, so a failing update still appears in the list.
  // The co_return makes this a coroutine, so the exception goes to the task's promise instead of
  // being thrown by a plain function body.
  Task<void> updateProfile(Profile profile, bool showLoading) override {
    updated.emplace_back(profile.id, showLoading);
    if (fail) throw std::runtime_error("the subscription answered 403");
    co_return;
  }
  std::vector<std::pair<Int, bool>> updated;
  bool fail = false;
};

// What a profile card does on "Update": one line through the seam.
struct ProfileCardLike {
  // The test fills this struct by position, so services must stay ahead of the profile.
  AppServices services;
  Profile profile;
  // The lambda captures this, so the card has to live until the task ends; the test waits for it
  // in the same expression.
  Task<bool> tapUpdate() {
    return services.run([this] { return services.action(state::profilesActionProvider).updateProfile(profile, true); });
  }
};

struct actions_as_cells : ::testing::Test {
  testing_support::ScopedDialogs dialogs;
};

TEST_F(actions_as_cells, AScreenRunsAProfileUpdateThroughTheOverriddenCell) {
  // The three depend on each other in a ring: the container's override hands out the recorder, the
  // recorder needs the context, and the context needs the container. Declaring empty pointers
  // first lets the lambda capture the recorder before it exists. Destruction runs backwards:
  // recorder, context, container.
  std::unique_ptr<state::Container> cells;
  std::unique_ptr<ActionContext> context;
  std::unique_ptr<RecordingProfilesAction> recorder;
  // std::any matches on the exact stored type, so the pointer goes in as the base type and not as
  // a pointer to the recording class. The lambda must first run after the recorder is set, or it
  // would store null.
  cells = std::make_unique<state::Container>(std::vector<state::Container::Override>{
      {&state::profilesActionProvider, [&]() -> std::any { return static_cast<ProfilesAction*>(recorder.get()); }}});
  context = std::make_unique<ActionContext>(*cells);
  recorder = std::make_unique<RecordingProfilesAction>(*context);
  std::vector<std::string> banners;
  // The list spans both taps, so the single entry expected at the end also shows that the
  // successful tap raised no banner.
  dialogs->onBanner = [&](const std::string& text, BannerLevel) { banners.push_back(text); };

  ProfileCardLike card{{*cells}, Profile::normal("Home", "https://sub.example/a")};
  EXPECT_TRUE(waitFor(card.tapUpdate()));
  EXPECT_EQ(recorder->updated, (std::vector<std::pair<Int, bool>>{{card.profile.id, true}}));
  // Uses exists because reading the cell would create the very action set that must be absent.
  EXPECT_FALSE(cells->exists(state::appActionsProvider)) << "the override stands alone: no real action was made";

  // The same card taps again; the exception ends inside the runner and comes back as false.
  recorder->fail = true;
  EXPECT_FALSE(waitFor(card.tapUpdate()));
  EXPECT_EQ(banners, std::vector<std::string>{"the subscription answered 403"}) << "one failure, one banner";
}

TEST_F(actions_as_cells, WithoutOverridesEveryCellIsAnActionOfTheOneSet) {
  QTemporaryDir dir;
  db::Database database(dir.filePath("database.sqlite").toStdString());
  {
    // Only the database is replaced here, so the actions are the real ones, built over a file in
    // the temporary folder.
    state::Container cells(std::vector<state::Container::Override>{
        {&state::databaseProvider, [&]() -> std::any { return &database; }}});
    AppActions& all = *cells.read(state::appActionsProvider);
    EXPECT_EQ(cells.read(state::profilesActionProvider), &all.profiles);
    EXPECT_EQ(cells.read(state::setupActionProvider), &all.setup);
    EXPECT_EQ(cells.read(state::systemActionProvider), &all.system);
    EXPECT_EQ(cells.read(state::updatingActionProvider), &all.updating());
    // The &* gives a plain address to compare, whatever kind of pointer the cell holds.
    EXPECT_EQ(&*cells.read(state::actionContextProvider), &all.context) << "one guarded runner for actions and screens";
    EXPECT_EQ(cells.read(state::profilesActionProvider), cells.read(state::profilesActionProvider));
  }
  // The inner block has already destroyed the container that hands out the database's address, so
  // the close comes after its users are gone. The folder, declared first, is removed last.
  waitFor(database.closeAndWait());
}

// Answers every call with null and remembers the methods.
struct CallsCore final : CoreHandlerInterface {
  std::vector<CoreMethod> calls;
  // The returned task is already finished. The arguments and the timeout are dropped, so a test
  // can check which methods were asked and in what order, but not with what data.
  Task<CoreResult> call(CoreMethod method, Json, std::optional<Duration>) override {
    calls.push_back(method);
    return Task<CoreResult>::fromValue(CoreResult{Json(), {}});
  }
};

// Keeps a reference to the core, so the core must outlive the container; the tests declare it
// first for that reason.
state::Container::Override coreOverride(CallsCore& core) {
  return {&state::coreHandlerProvider, [&core]() -> std::any { return static_cast<CoreHandlerInterface*>(&core); }};
}

TEST_F(actions_as_cells, TheContainerActionsAskTheCoreOfTheContainerTheirCellLivesIn) {
  CallsCore appCore, sampleCore;
  state::Container cells({coreOverride(appCore)});
  // A child with no overrides: its lookups end at the parent's cells, so a call made through it
  // lands in appCore.
  state::Container plain(cells, {});
  // A scope with a core of its own places the cell in itself.
  state::Container sample(cells, {coreOverride(sampleCore), {&state::coreQueriesActionProvider, nullptr}});
  const AppServices app{cells}, inPlain{plain}, inSample{sample};

  waitFor(inPlain.action(state::coreQueriesActionProvider).clearDnsCache());
  EXPECT_EQ(appCore.calls, std::vector<CoreMethod>{CoreMethod::dnsClearCache});
  // The null factory supplies no replacement object but still places the cell in this scope, so
  // its action finds sampleCore.
  waitFor(inSample.action(state::coreQueriesActionProvider).clearDnsCache());
  EXPECT_EQ(sampleCore.calls, std::vector<CoreMethod>{CoreMethod::dnsClearCache});
  // Still the one call from the first step: the sample's request did not reach the app's core as
  // well.
  EXPECT_EQ(appCore.calls.size(), 1u);

  EXPECT_EQ(&inPlain.action(state::coreQueriesActionProvider), &app.action(state::coreQueriesActionProvider));
  EXPECT_NE(&inSample.action(state::coreQueriesActionProvider), &app.action(state::coreQueriesActionProvider));
  EXPECT_EQ(&inSample.action(state::customProxiesActionProvider), &app.action(state::customProxiesActionProvider))
      << "not placed in the scope: the app's one";
  EXPECT_FALSE(cells.exists(state::appActionsProvider)) << "no other action is made for them";
}

TEST_F(actions_as_cells, ATestSwapsTheContainerActionsByTheirCells) {
  CallsCore core;
  // Both actions are built over this container, while the one that serves them has no core
  // override. The coreGc recorded at the end therefore shows that a swapped-in action keeps asking
  // the container it was built with.
  state::Container other({coreOverride(core)});
  CoreQueriesAction queries(other);
  CustomProxiesAction proxies(other);
  state::Container cells({{&state::coreQueriesActionProvider, [&]() -> std::any { return &queries; }},
                          {&state::customProxiesActionProvider, [&]() -> std::any { return &proxies; }}});
  const AppServices services{cells};
  EXPECT_EQ(&services.action(state::coreQueriesActionProvider), &queries);
  EXPECT_EQ(&services.action(state::customProxiesActionProvider), &proxies);
  waitFor(services.action(state::coreQueriesActionProvider).forceGc());
  EXPECT_EQ(core.calls, std::vector<CoreMethod>{CoreMethod::coreGc});
}

TEST_F(actions_as_cells, TheRunnerShowsTheFailureTextItIsGivenWhereItIsToldAndLogsACoreThatIsDownAtDebug) {
  struct Case {
    const char* name;
    std::exception_ptr error;
    // Without a value the banner shows the exception's own text, as "disk full" does in the first
    // case.
    std::optional<std::string> failureText;
    // Decides the log level together with the error: the unavailable core is logged at debug when
    // this is true and at warning when it is false, while "bad_request" stays a warning even when
    // it is true.
    bool coreCall;
    bool ownDialogs;
    std::string shown;
    LogLevel level;
  };
  const auto down = std::make_exception_ptr(CoreMethodException("core_unavailable", "the core is not running"));
  const auto refused = std::make_exception_ptr(CoreMethodException("bad_request", "no such cache"));
  const auto broken = std::make_exception_ptr(std::runtime_error("disk full"));
  const std::vector<Case> cases = {
      {"the error's own text", broken, std::nullopt, false, false, "disk full", LogLevel::warning},
      {"the given text", refused, "Failed to clear DNS cache", true, false, "Failed to clear DNS cache", LogLevel::warning},
      {"a core that is down", down, "Failed to clear DNS cache", true, false, "Failed to clear DNS cache", LogLevel::debug},
      {"not a core call", down, "Failed", false, false, "Failed", LogLevel::warning},
      {"the screen's dialogs", broken, "Failed", false, true, "Failed", LogLevel::warning},
  };
  std::vector<LogLine> lines;
  commonPrint().setBufferSink([&](const LogLine& l) { lines.push_back(l); });
  state::Container cells;
  const AppServices services{cells};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Made anew for each case, whereas the fixture's dialogs and the log lines are shared and have
    // to be cleared by hand.
    testing_support::RecordingDialogs own;
    dialogs->banners.clear();
    lines.clear();
    SafeRunOptions o;
    o.title = "clear";
    o.failureText = c.failureText;
    o.coreCall = c.coreCall;
    if (c.ownDialogs) o.dialogs = &own;
    // A copy for the lambda to own, so the job does not refer back to the table.
    const std::exception_ptr error = c.error;
    EXPECT_FALSE(waitFor(services.run([error] { return Task<void>::fromError(error); }, std::move(o))));
    const std::vector<QString> shown{QString::fromStdString(c.shown)};
    EXPECT_EQ(c.ownDialogs ? own.banners : dialogs->banners, shown);
    // The recorder that was not chosen must stay empty, which rules out a banner shown in both
    // places.
    EXPECT_TRUE((c.ownDialogs ? dialogs->banners : own.banners).empty());
    // Finds the line by the title set above plus the arrow, so other log lines do not disturb the
    // check.
    const auto failure = std::find_if(lines.begin(), lines.end(),
                                      [](const LogLine& l) { return l.payload.find("clear ===> ") != std::string::npos; });
    // Has to stop the test here, since the next line dereferences the iterator.
    ASSERT_NE(failure, lines.end());
    EXPECT_EQ(failure->level, c.level);
  }
  commonPrint().setBufferSink(nullptr);
}

// ---- batchRun ----

struct batch_run : ::testing::Test {
  // Members are built in this order, and services takes the container, so cells must come before
  // it.
  testing_support::ScopedDialogs dialogs;
  state::Container cells;
  AppServices services{cells};
};

TEST_F(batch_run, StartsEveryJobAtOnceAndShowsTheFailuresOnceInJobOrder) {
  const std::vector<std::string> names = {"Home", "Work", "Lab", "Spare", "Gone"};
  // Sized once and not resized, because the jobs refer to it by reference and pick their completer
  // by index.
  std::vector<Completer<void>> done(names.size());
  std::vector<std::string> started;
  std::vector<BatchJob> jobs;
  for (std::size_t i = 0; i < names.size(); ++i)
    jobs.push_back({names[i], [&, i] {
                      started.push_back(names[i]);
                      return done[i].task();
                    }});
  // Not waited for yet: the jobs have to be seen as started while their completers are still open.
  Task<std::vector<FailedItem>> running = services.batchRun(std::move(jobs));
  // More than the four of the action runner's pool, all before any ends.
  EXPECT_EQ(started, names);
  // They end in another order than they started; a cancelled one is no failure.
  done[4].completeError(std::make_exception_ptr(TaskCancelled()));
  // Lab (index 2) fails before Work (index 1), yet Work is expected first, so the list follows the
  // order of the jobs and not that of the failures.
  done[3].complete();
  done[2].completeError(std::make_exception_ptr(std::runtime_error("Lab answered 500")));
  done[1].completeError(std::make_exception_ptr(std::runtime_error("Work answered 403")));
  EXPECT_TRUE(dialogs->failures.empty()) << "nothing is shown while a job still runs";
  done[0].complete();
  const std::vector<FailedItem> failures = waitFor(running);
  const std::vector<FailedItem> expected = {{"Work", "Work answered 403"}, {"Lab", "Lab answered 500"}};
  EXPECT_EQ(failures, expected);
  // One recorded entry holding two items means one display for the whole batch, not one for each
  // failure.
  ASSERT_EQ(dialogs->failures.size(), 1u);
  EXPECT_EQ(dialogs->failures[0], expected);
}

TEST_F(batch_run, AJobThatThrowsAtOnceStopsNoOtherAndNoJobsShowNothing) {
  std::vector<std::string> ran;
  std::vector<BatchJob> jobs;
  // This lambda is no coroutine, so the exception leaves the call itself before any task exists.
  // batchRun has to catch it there for the second job to run.
  jobs.push_back({"first", []() -> Task<void> { throw std::runtime_error("no file"); }});
  jobs.push_back({"second", [&]() -> Task<void> {
                    ran.push_back("second");
                    return Task<void>::done();
                  }});
  const std::vector<FailedItem> failures = waitFor(services.batchRun(std::move(jobs)));
  EXPECT_EQ(ran, std::vector<std::string>{"second"});
  EXPECT_EQ(failures, (std::vector<FailedItem>{{"first", "no file"}}));

  // The first batch has shown its failure by now; clearing the record makes the last check speak
  // for the empty batch alone.
  dialogs->failures.clear();
  EXPECT_TRUE(waitFor(services.batchRun({})).empty());
  EXPECT_TRUE(dialogs->failures.empty());
}

}  // namespace
}  // namespace quorvex::views
