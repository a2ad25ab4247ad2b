// The running toggle, the mode cycle, the traffic poll and the update
// download, installation and discard, on the virtual clock with recorded
// core, release and installer hooks.
#include "tests/support/recording_dialogs.h"
#include "app/common/task_wait.h"
#include "app/core/core_method.h"
#include "app/models/patch_config.h"
#include "app/net/http_client.h"
#include "app/net/release.h"
#include "app/providers/actions/action_context.h"
#include "app/providers/actions/common_action.h"
#include "app/providers/actions/theme_action.h"
#include "app/providers/state/record_buffers.h"
#include "app/providers/state/runtime_cells.h"
#include "app/providers/state/settings_cells.h"
#include "tests/app/actions_system/file_fixture.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <filesystem>

using namespace quorvex;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

Traffic traffic(int up, int down) {
  Traffic t;
  t.up = up;
  t.down = down;
  return t;
}

struct CommonActionTest : ::testing::Test {
  VirtualScheduler vs;
  // Declared right after the clock and before everything that may set timers, so those run on
  // virtual time. Members are destroyed in reverse, so the clock outlasts its registration.
  ScopedScheduler scope{vs};
  QTemporaryDir dir;
  fs::path updateDir;
  std::unique_ptr<state::Container> container;
  testing_support::ScopedDialogs recordedDialogs;
  std::unique_ptr<ActionContext> context;
  std::unique_ptr<CommonAction> action;
  // make hands this to the action, so a test that replaces or clears a field has to do so before
  // make. Values the hooks read from the fixture, such as release or elevationStarts, can change
  // later.
  CommonEnvironment env;

  std::vector<std::pair<bool, bool>> runs;  // (running, initialize)
  std::vector<std::string> banners;
  std::vector<std::string> dialogs;
  bool confirm = false;
  int pageOpened = 0;
  int exits = 0;
  std::vector<std::string> elevated;
  bool elevationStarts = true;

  // Traffic requests wait on these when set.
  std::vector<Completer<Traffic>> trafficAnswers;
  int trafficCalls = 0;

  // The release and its download.
  Json release = Json{{"tag_name", "v1.2.3"}};
  int releaseLookups = 0;
  // Empty until the action really asks for a download, which lets tests tell a refused update from
  // a started one.
  std::optional<Completer<QString>> download;
  std::function<void(qint64, qint64)> progress;
  std::optional<CancelToken> token;

  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    updateDir = fs::path(dir.path().toStdString()) / "cache/update";
    container = std::make_unique<state::Container>(state::buildAppStateOverrides(state::AppState{}));
    context = std::make_unique<ActionContext>(*container);
    recordedDialogs->onBanner = [this](const std::string& text, BannerLevel) { banners.push_back(text); };
    recordedDialogs->onAlert = [this](const std::string& title, const std::string& text, const std::string& button) {
      dialogs.push_back(title + " | " + text + " | " + button);
      // Read when the alert appears, so a test may set confirm at any time before that.
      recordedDialogs->messageAnswer = confirm;
    };
    env.setRunning = [this](bool running, bool initialize) {
      runs.emplace_back(running, initialize);
      return Task<bool>::fromValue(true);
    };
    env.currentTraffic = [this](bool) {
      ++trafficCalls;
      return trafficAnswers.emplace_back().task();
    };
    env.totalTraffic = [this](bool) {
      ++trafficCalls;
      return trafficAnswers.emplace_back().task();
    };
    env.assetSuffix = "windows-amd64-setup.exe";
    env.latestRelease = [this] {
      ++releaseLookups;
      return Task<Json>::fromValue(release);
    };
    env.downloadVerifiedRelease = [this](CancelToken t, QString, QString, std::function<void(qint64, qint64)> p, QString) {
      token = t;
      progress = std::move(p);
      // The completer must exist before the cancel callback is registered, because that callback
      // completes it. Cancelling thus ends the download with a cancel failure, as an aborted
      // transfer would.
      download.emplace();
      t.onCancel([this] {
        if (download) download->completeError(std::make_exception_ptr(HttpFailure(HttpFailureKind::cancel, "cancelled")));
      });
      return download->task();
    };
    env.updateDir = [this] { return Task<std::string>::fromValue(updateDir.string()); };
    env.clearUpdateDownloads = [](std::string folder) {
      std::error_code ec;
      // The error code overload keeps a folder that is absent or cannot be removed from throwing.
      fs::remove_all(folder, ec);
      return Task<void>::done();
    };
    env.runElevated = [this](const std::string& path, const std::string& args) {
      // Recorded before the answer is given, so a refused start is listed too.
      elevated.push_back(path + " " + args);
      return elevationStarts;
    };
    // A fixed number, so the complete installer command line can be compared as text.
    env.processId = [] { return std::int64_t{4242}; };
    env.exitApp = [this] {
      ++exits;
      return Task<void>::done();
    };
    env.openReleasePage = [this] { ++pageOpened; };
  }
  // Calling it again replaces the action, which then sees the present state of env.
  void make() { action = std::make_unique<CommonAction>(*context, env); }
  void TearDown() override {
    // The action goes first, then an hour of virtual time lets leftover timers run out while the
    // context and the container still exist. Resetting those before the advance would leave such
    // timers working on destroyed objects.
    action.reset();
    vs.advance(std::chrono::hours(1));
    context.reset();
    container.reset();
  }
  const UpdateDownload& updateState() const { return container->read(state::updateDownloadStateProvider); }

  // Starts a download and lets the fake deliver an installer file.
  std::string finishDownload() {
    auto running = action->testUpdateDownload();
    // Carries the action through the release lookup to the point where it waits for the download;
    // before that there is no completer to complete.
    vs.runUntilIdle();
    EXPECT_TRUE(download.has_value());
    const std::string path = (updateDir / "Quorvex_Vimo-1.2.3-windows-amd64-setup.exe").string();
    // The file has to be in place before the completion, because the action computes its digest
    // from the disk once the download reports success.
    actions_testing::spit(path, "installer bytes");
    download->complete(QString::fromStdString(path));
    waitFor(running);
    return path;
  }
};

TEST_F(CommonActionTest, ToggleRunningStartsWithInitialisationFirstAndStopsWhenRunning) {
  // Three states in a row: not initialised gives (true, true), initialised but stopped gives
  // (true, false), and a set run time counts as running and gives (false, false).
  make();
  waitFor(action->toggleRunning());
  container->notifier(state::initProvider).setValue(true);
  waitFor(action->toggleRunning());
  container->notifier(state::runTimeProvider).setValue(Int{5});
  waitFor(action->toggleRunning());
  EXPECT_EQ(runs, (std::vector<std::pair<bool, bool>>{{true, true}, {true, false}, {false, false}}));
}

TEST_F(CommonActionTest, ThreeModeSwitchesComeBackAndLeaveTheRest) {
  make();
  const PatchDirarConfig before = container->read(state::patchDirarConfigProvider);
  action->updateMode();
  EXPECT_EQ(container->read(state::patchDirarConfigProvider).mode, nextMode(before.mode));
  // With three modes, two more switches close the circle. Comparing the whole configuration shows
  // that nothing but the mode was touched on the way.
  action->updateMode();
  action->updateMode();
  EXPECT_EQ(container->read(state::patchDirarConfigProvider), before);
}

TEST_F(CommonActionTest, ATrafficPollAsksBothAtOnceSkipsWhilePendingAndKeepsWhatArrived) {
  make();
  auto polling = action->updateTraffic();
  vs.runUntilIdle();
  // Both requests are out although neither has an answer, so they are not sent one after the
  // other.
  EXPECT_EQ(trafficCalls, 2);
  // A tick while the core has not answered adds no requests.
  waitFor(action->updateTraffic());
  EXPECT_EQ(trafficCalls, 2);
  trafficAnswers[0].complete(traffic(3, 4));
  // One request succeeds and one fails in the same poll. The sample must be kept, and the failure
  // must neither escape from the poll nor leave it marked as running.
  trafficAnswers[1].completeError(std::make_exception_ptr(CoreMethodException("core_unavailable", "Core not running")));
  waitFor(polling);
  EXPECT_FALSE(action->trafficPollRunning());
  const auto& samples = container->read(state::trafficsProvider);
  ASSERT_EQ(samples.size(), 1u);
  EXPECT_EQ(container->read(state::totalTrafficProvider), Traffic{});  // the failed total gave nothing
  auto next = action->updateTraffic();
  vs.runUntilIdle();
  // Two more calls on top of the first two: the poll skipped in between sent none, and the
  // finished one no longer blocks.
  EXPECT_EQ(trafficCalls, 4);
  trafficAnswers[2].complete(traffic(1, 1));
  trafficAnswers[3].complete(traffic(10, 20));
  waitFor(next);
  EXPECT_EQ(container->read(state::totalTrafficProvider), traffic(10, 20));
}

TEST(UpdateProgress, PublishesEveryMebibyteOrPercentAndAtTheEnd) {
  struct Case {
    std::int64_t total;
    std::vector<std::int64_t> received;
    std::vector<bool> published;
  };
  const std::int64_t mib = 1'048'576;
  // With a total of 1000 the step is 10 bytes: 5 is held back, 10 goes out, 15 is only 5 further
  // and is held back, 20 goes out. 1000 follows 999 by a single byte and still goes out, because
  // it completes the download.
  const Case cases[] = {
      // No size: every MiB, and the last call only when it completes (never here).
      {0, {mib / 2, mib - 1, mib, mib + 10, 2 * mib, 2 * mib + 5}, {false, false, true, false, true, false}},
      {-1, {3 * mib}, {true}},
      // 1000 bytes: every 10, and the completion even inside a step.
      {1000, {5, 10, 15, 20, 999, 1000}, {false, true, false, true, true, true}},
      {1000, {995, 1000}, {true, true}},
  };
  for (const Case& c : cases) {
    // The gate remembers what it last let through, so each case needs a fresh one.
    UpdateProgressGate gate;
    for (std::size_t i = 0; i < c.received.size(); ++i)
      EXPECT_EQ(gate.shouldPublish(c.received[i], c.total), c.published[i]) << c.total << " at " << c.received[i];
  }
}

TEST_F(CommonActionTest, ADownloadGoesReadyWithItsDigestAndTheBannerInstallsIt) {
  make();
  const std::string path = finishDownload();
  const auto* ready = std::get_if<UpdateReady>(&updateState());
  ASSERT_NE(ready, nullptr);
  EXPECT_EQ(ready->tagName, "v1.2.3");
  EXPECT_EQ(ready->path, path);
  // Compared with the digest of the file on disk, which installUpdate later relies on to notice a
  // change.
  EXPECT_EQ(ready->sha256, fileSha256Sync(QString::fromStdString(path)));
  EXPECT_EQ(banners, (std::vector<std::string>{"Downloading the update. Follow its progress on the dashboard.",
                                               "The update has downloaded. Tap to install it."}));
  // The folder that holds the installer is the user's alone.
  EXPECT_EQ(fs::status(updateDir).permissions() & (fs::perms::group_write | fs::perms::others_write), fs::perms::none);
  ASSERT_FALSE(recordedDialogs->bannerTaps.empty());
  // The last banner is the one announcing the finished download; its tap starts the installation
  // without a further call from the test.
  recordedDialogs->bannerTaps.back()();
  vs.runUntilIdle();
  EXPECT_EQ(elevated, (std::vector<std::string>{path + " /SILENT /SUPPRESSMSGBOXES /NORESTART /SP- /updatefrom=4242"}));
  EXPECT_EQ(exits, 1);
}

TEST_F(CommonActionTest, ProgressReachesTheStateAndASecondRequestWhileBusyIsIgnored) {
  make();
  auto running = action->testUpdateDownload();
  vs.runUntilIdle();
  ASSERT_TRUE(progress);
  progress(500, 1000);
  EXPECT_EQ(updateState(), UpdateDownload(UpdateDownloading{"v1.2.3", 500, 1000}));
  // Returns while the first download is still pending. The lookup count stays at 1, so the second
  // request stopped before asking for a release.
  waitFor(action->testUpdateDownload());
  EXPECT_EQ(releaseLookups, 1);
  // Without the cancel nothing would complete the fake download, and the wait below would have no
  // end.
  action->cancelUpdateDownload();
  waitFor(running);
}

TEST_F(CommonActionTest, ACancelledDownloadReturnsToIdleQuietly) {
  make();
  auto running = action->testUpdateDownload();
  vs.runUntilIdle();
  action->cancelUpdateDownload();
  waitFor(running);
  // monostate is the idle state. A cancel counts as the user's wish, so it shows no dialog, unlike
  // the other failures.
  EXPECT_TRUE(std::holds_alternative<std::monostate>(updateState()));
  EXPECT_TRUE(dialogs.empty());
  EXPECT_FALSE(fs::exists(updateDir));
}

TEST_F(CommonActionTest, AChecksumMismatchShowsTheNotVerifiedFailureAndTheReleasePageOnConfirm) {
  make();
  confirm = true;
  auto running = action->testUpdateDownload();
  vs.runUntilIdle();
  download->completeError(std::make_exception_ptr(ReleaseNotVerifiedException("Quorvex_Vimo-1.2.3-windows-amd64-setup.exe")));
  waitFor(running);
  EXPECT_TRUE(std::holds_alternative<std::monostate>(updateState()));
  EXPECT_EQ(dialogs, (std::vector<std::string>{"Update failed | The downloaded update could not be verified. | Download"}));
  // The page opens only because confirm is true here; it is the answer to the Download button.
  EXPECT_EQ(pageOpened, 1);
}

TEST_F(CommonActionTest, UnplainTagsAndInstallationsWithoutASuffixDownloadNothing) {
  // Climbing, a double dot without a slash, a slash, a space and an empty tag. Each round builds a
  // new action and adds one dialog, hence five afterwards.
  for (const char* tag : {"../../evil", "v1..2", "v1/2", "v1 2", ""}) {
    release = Json{{"tag_name", tag}};
    make();
    waitFor(action->testUpdateDownload());
    EXPECT_FALSE(download.has_value()) << tag;
  }
  EXPECT_EQ(dialogs.size(), 5u);
  env.assetSuffix.reset();
  make();
  const int lookups = releaseLookups;
  waitFor(action->testUpdateDownload());
  // Without a suffix there is no asset to look for, so not even the release is asked for.
  EXPECT_EQ(releaseLookups, lookups);
}

TEST_F(CommonActionTest, AnInstallerChangedAfterItsCheckIsNeverStarted) {
  make();
  const std::string path = finishDownload();
  // Written after the digest was stored in the ready state. installUpdate has to hash the file
  // again right before the start, or it would run these bytes.
  actions_testing::spit(path, "swapped bytes");
  waitFor(action->installUpdate());
  EXPECT_TRUE(elevated.empty());
  EXPECT_EQ(exits, 0);
  EXPECT_TRUE(std::holds_alternative<std::monostate>(updateState()));
  EXPECT_EQ(dialogs, (std::vector<std::string>{"Update failed | The downloaded update could not be verified. | Download"}));
}

TEST_F(CommonActionTest, ARefusedElevationKeepsTheAppAndShowsTheInstallFailure) {
  make();
  finishDownload();
  elevationStarts = false;
  waitFor(action->installUpdate());
  EXPECT_EQ(elevated.size(), 1u);
  EXPECT_EQ(exits, 0);
  EXPECT_EQ(dialogs, (std::vector<std::string>{
                         "Update failed | The update could not be installed. You can download it from the release page "
                         "instead. | Download"}));
  // A refused start says nothing against the file, so the update stays ready for another try. A
  // changed file, in contrast, sends the state back to idle.
  EXPECT_TRUE(std::holds_alternative<UpdateReady>(updateState()));
  waitFor(action->discardUpdate());
  EXPECT_TRUE(std::holds_alternative<std::monostate>(updateState()));
  EXPECT_FALSE(fs::exists(updateDir));
}

TEST(ThemeActionTest, TheBrightnessChangesOnlyAfterTheFrame) {
  VirtualScheduler vs;
  ScopedScheduler scope{vs};
  state::Container container(state::buildAppStateOverrides(state::AppState{}));
  std::vector<std::function<void()>> frameEnd;
  ThemeEnvironment env;
  // Collects the callbacks instead of running them, so the test decides when the frame ends.
  env.afterFrame = [&](std::function<void()> f) { frameEnd.push_back(std::move(f)); };
  env.platformIsDark = [] { return false; };
  ThemeAction action(container, env);
  action.updateBrightness();
  vs.runUntilIdle();
  // The platform already reports light, but the cell still shows its earlier value, even with all
  // scheduled work done. Only running the collected callbacks changes it.
  EXPECT_EQ(container.read(state::systemBrightnessProvider), state::Brightness::dark);
  for (auto& f : frameEnd) f();
  EXPECT_EQ(container.read(state::systemBrightnessProvider), state::Brightness::light);
}

}  // namespace
