// Closing, quitting through the exit coordinator and the small switches, on
// the virtual clock with recorded window, tray and core hooks.
#include "app/common/task_wait.h"
#include "app/models/config.h"
#include "app/providers/actions/system_action.h"
#include "app/providers/state/runtime_cells.h"
#include "app/providers/state/settings_cells.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using namespace quorvex;
using namespace std::chrono_literals;

namespace {

// Drives SystemAction through hooks that mostly append a short name to events, so a test can
// compare the order of the steps as one list. make builds a new action with or without a window,
// and the failure switches and return values are fields that the hooks read when they are called.
// A test can therefore change them after make. The closing tests follow handleClose into the same
// steps as handleExit, while the later tests check settings and the local address in the
// container.
struct SystemActionTest : ::testing::Test {
  VirtualScheduler vs;
  ScopedScheduler scope{vs};
  std::unique_ptr<state::Container> container;
  std::unique_ptr<SystemAction> action;
  std::vector<std::string> events;
  int ended = 0;
  // A core that never finishes stopping when set.
  std::optional<Completer<void>> slowCore;
  bool trayFails = false;
  WindowReturn windowReturn = WindowReturn::tray;
  std::optional<WindowProps> captured;
  std::string clipboard;

  void SetUp() override {
    container = std::make_unique<state::Container>(state::buildAppStateOverrides(state::AppState{}));
    make(true);
  }
  void TearDown() override {
    // The action is destroyed before the queued work runs, and the container only after it, so
    // leftover tasks can still reach the container.
    action.reset();
    vs.runUntilIdle();
    container.reset();
  }
  std::optional<std::string> ipFound = std::string("192.168.1.5");
  bool ipFails = false;
  // The former action is replaced but events is kept, which is why tests that call this in a loop
  // clear the list themselves.
  void make(bool hasWindow) {
    SystemEnvironment env;
    // Captured by value, so a different answer needs another call of make.
    env.hasWindow = [hasWindow] { return hasWindow; };
    env.hideWindow = [this] { return record("hide"); };
    env.windowReturn = [this] { return Task<WindowReturn>::fromValue(windowReturn); };
    env.closeWindow = [this] { return record("closeWindow"); };
    env.toggleWindow = [this] { return record("toggle"); };
    env.captureNormalGeometry = [this](const WindowProps&) {
      // Empty by default, which leaves a save without new geometry to take over.
      return Task<std::optional<WindowProps>>::fromValue(captured);
    };
    env.shutdownTray = [this]() -> Task<void> {
      // Recorded before the failure is returned, so a failing step still shows in the sequence.
      events.push_back("tray");
      if (trayFails) return Task<void>::fromError(std::make_exception_ptr(std::runtime_error("tray gone")));
      return Task<void>::done();
    };
    env.saveConfig = [this] { return record("save"); };
    env.closeSystemProxyQueue = [this] { return record("proxyQueue"); };
    env.closeCore = [this]() -> Task<void> {
      events.push_back("core");
      // The task stays open until the test completes it, which stands for a core that is slow to
      // stop.
      if (slowCore) return slowCore->task();
      return Task<void>::done();
    };
    env.endProcess = [this] {
      // Counted apart from events because the coordinator built directly in one test has an exit
      // step that raises only this number.
      ++ended;
      events.push_back("end");
    };
    env.proxyEnvCommand = [](int port) { return "proxy " + std::to_string(port); };
    env.setClipboardText = [this](const std::string& t) { clipboard = t; };
    env.localIpAddress = [this] {
      if (ipFails) return Task<std::optional<std::string>>::fromError(std::make_exception_ptr(std::runtime_error("no list")));
      return Task<std::optional<std::string>>::fromValue(ipFound);
    };
    action = std::make_unique<SystemAction>(*container, std::move(env));
  }
  Task<void> record(const char* what) {
    events.push_back(what);
    return Task<void>::done();
  }
  void setMinimizeOnExit(bool on) {
    container->notifier(state::appSettingProvider).update([on](AppSettingProps p) {
      p.minimizeOnExit = on;
      return p;
    });
  }
  int count(const std::string& what) const { return static_cast<int>(std::count(events.begin(), events.end(), what)); }
};

TEST_F(SystemActionTest, CloseHidesOrQuitsByTheSettingAndTheHotKeyOnlyHides) {
  struct Case {
    bool minimizeOnExit;
    bool allowQuit;
    std::vector<std::string> expected;
  };
  // Settings are saved while everything still runs, and ending the process must be last, since
  // nothing can follow it.
  const std::vector<std::string> quit = {"save", "tray", "proxyQueue", "closeWindow", "core", "end"};
  // Only a cleared minimizeOnExit together with allowQuit quits. With allowQuit false the window
  // hides whatever the setting says.
  for (const Case& c : {Case{true, true, {"save", "hide"}}, Case{false, true, quit}, Case{false, false, {"save", "hide"}},
                        Case{true, false, {"save", "hide"}}}) {
    SCOPED_TRACE(std::to_string(c.minimizeOnExit) + "/" + std::to_string(c.allowQuit));
    // An action runs its exit steps only once, so a case that follows a quit needs a fresh one.
    make(true);
    events.clear();
    setMinimizeOnExit(c.minimizeOnExit);
    waitFor(action->handleClose(c.allowQuit));
    EXPECT_EQ(events, c.expected);
  }
}

// Hidden with no tray icon and no hand-over of later starts, the window
// could never be shown again: the close quits and the hot key keeps it.
TEST_F(SystemActionTest, CloseHidesOnlyAWindowThatCanBeBroughtBack) {
  struct Case {
    WindowReturn back;
    bool allowQuit;
    std::vector<std::string> expected;
  };
  const std::vector<std::string> quit = {"save", "tray", "proxyQueue", "closeWindow", "core", "end"};
  // minimizeOnExit is on throughout, so the outcome depends on the way back. With none, an allowed
  // close quits, and a disallowed one does nothing at all, not even a save.
  for (const Case& c : {Case{WindowReturn::tray, true, {"save", "hide"}}, Case{WindowReturn::secondStart, true, {"save", "hide"}},
                        Case{WindowReturn::none, true, quit}, Case{WindowReturn::secondStart, false, {"save", "hide"}},
                        Case{WindowReturn::none, false, {}}}) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.back)) + "/" + std::to_string(c.allowQuit));
    windowReturn = c.back;
    make(true);
    events.clear();
    setMinimizeOnExit(true);
    waitFor(action->handleClose(c.allowQuit));
    EXPECT_EQ(events, c.expected);
  }
}

TEST_F(SystemActionTest, QuitAskedTwiceRunsTheStepsOnceAndQuitAfterClearingDoesNotSave) {
  // The first call decides: it asks for no save, and the second joins the run already under way,
  // so its true has no effect.
  auto first = action->handleExit(false);
  auto second = action->handleExit(true);
  waitFor(first);
  waitFor(second);
  EXPECT_EQ(events, (std::vector<std::string>{"tray", "proxyQueue", "closeWindow", "core", "end"}));
  EXPECT_EQ(ended, 1);
  // The timer was cancelled: nothing more runs later.
  vs.advance(5s);
  // Five seconds is past the three-second forced exit, so a timer left running would have raised
  // the count to 2.
  EXPECT_EQ(ended, 1);
}

TEST_F(SystemActionTest, ASlowCoreStillEndsTheProcessAfterThreeSeconds) {
  slowCore.emplace();
  auto exiting = action->handleExit(true);
  // Brings the exit as far as the open core step; the forced exit is still ahead.
  vs.runUntilIdle();
  EXPECT_EQ(count("core"), 1);
  // One millisecond short of the limit the process must still run; the next one reaches 3000 ms
  // and ends it although the core task is open.
  vs.advance(2999ms);
  EXPECT_EQ(ended, 0);
  vs.advance(1ms);
  EXPECT_EQ(ended, 1);
  // The core stopping late does not run the exit step again.
  slowCore->complete();
  // The exit task finishes only now, and the count must stay at 1 because the forced exit has
  // already run that step.
  waitFor(exiting);
  EXPECT_EQ(ended, 1);
}

TEST_F(SystemActionTest, AFailingTrayIsLoggedAndTheWindowAndCoreStillCloseThenTheFailurePassesOn) {
  trayFails = true;
  auto exiting = action->handleExit(true);
  // The tray failure does not reach the caller of handleExit, and the steps after it appear in
  // their usual order.
  EXPECT_NO_THROW(waitFor(exiting));
  EXPECT_EQ(events, (std::vector<std::string>{"save", "tray", "proxyQueue", "closeWindow", "core", "end"}));

  // A failing step of its own passes on once the exit step ran.
  SystemExitCoordinator c(kForcedExitDelay, [] { return Task<void>::done(); },
                          [] { return Task<void>::fromError(std::make_exception_ptr(std::runtime_error("core"))); },
                          [this] {
                            ++ended;
                            return Task<void>::done();
                          });
  // This step and the core step both fail. The error that passes on is the earlier one, "first",
  // not "core".
  auto run = c.exit([] { return Task<void>::fromError(std::make_exception_ptr(std::runtime_error("first"))); });
  try {
    waitFor(run);
    ADD_FAILURE() << "the failure should pass on";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "first");
  }
  // One end comes from handleExit above and one from the coordinator, which ran its exit step
  // despite two failures.
  EXPECT_EQ(ended, 2);
}

TEST_F(SystemActionTest, WithoutAWindowNothingReachesItAndTheProcessIsNotEnded) {
  // Without a window the toggle and close hooks must stay untouched, and handleExit completes
  // without calling endProcess.
  make(false);
  waitFor(action->updateVisible());
  waitFor(action->handleExit(true));
  EXPECT_EQ(count("closeWindow"), 0);
  EXPECT_EQ(count("toggle"), 0);
  EXPECT_EQ(ended, 0);
}

TEST_F(SystemActionTest, SavingTakesTheCapturedGeometryFirst) {
  WindowProps w;
  w.width = 1234;
  captured = w;
  waitFor(action->savePreferences());
  // The captured width has to reach the container, as that is where the window setting is read
  // from.
  EXPECT_EQ(container->read(state::windowSettingProvider).width, 1234);
  EXPECT_EQ(events, std::vector<std::string>{"save"});
}

TEST_F(SystemActionTest, SwitchesNegateTheirSettingAndLeaveTheRest) {
  // Values set beforehand reveal a switch that replaces the whole config instead of changing one
  // field.
  container->notifier(state::patchDirarConfigProvider).update([](PatchDirarConfig p) {
    p.tun.stack = TunStack::system;
    p.mixedPort = 7999;
    return p;
  });
  // Read before switching, so these two checks hold for either default. The check on tun.enable
  // expects true outright and so relies on it starting as false.
  const bool proxy = container->read(state::networkSettingProvider).systemProxy;
  const bool launch = container->read(state::appSettingProvider).autoLaunch;
  action->updateTun();
  action->updateSystemProxy();
  action->updateAutoLaunch();
  const PatchDirarConfig core = container->read(state::patchDirarConfigProvider);
  EXPECT_TRUE(core.tun.enable);
  EXPECT_EQ(core.tun.stack, TunStack::system);
  EXPECT_EQ(container->read(state::networkSettingProvider).systemProxy, !proxy);
  EXPECT_EQ(container->read(state::appSettingProvider).autoLaunch, !launch);
  action->copyProxyEnv();
  // The port in the command is the mixedPort set above, which must have survived the tun switch.
  EXPECT_EQ(clipboard, "proxy 7999");
}

TEST_F(SystemActionTest, LocalIpStaysEmptyFor300Milliseconds) {
  // An old address is stored first, so the check right after the call proves that refreshing
  // empties the cell at once.
  container->notifier(state::localIpProvider).setValue(std::string("10.0.0.1"));
  auto refreshing = action->updateLocalIp();
  EXPECT_EQ(container->read(state::localIpProvider), std::nullopt);
  // The hook has its answer ready immediately, so the remaining wait comes from updateLocalIp
  // itself: still empty at 299 ms, filled at 300 ms.
  vs.advance(299ms);
  EXPECT_EQ(container->read(state::localIpProvider), std::nullopt);
  vs.advance(1ms);
  waitFor(refreshing);
  EXPECT_EQ(container->read(state::localIpProvider), std::optional<std::string>("192.168.1.5"));
}

// An address that can't be found (none listed, or the listing failed) is
// stored as empty: the card leaves its placeholder for "No network".
TEST_F(SystemActionTest, LocalIpNotFoundIsStoredEmpty) {
  for (const bool fails : {false, true}) {
    SCOPED_TRACE(fails ? "listing fails" : "nothing found");
    ipFails = fails;
    ipFound = std::nullopt;
    auto refreshing = action->updateLocalIp();
    vs.advance(300ms);
    // A failed listing must not throw here; both passes finish normally and store the same result.
    waitFor(refreshing);
    EXPECT_EQ(container->read(state::localIpProvider), std::optional<std::string>(""));
  }
}

TEST(ModeCycle, ThreeSwitchesComeBack) {
  // Three steps from any mode return to it. Together with the two checks below this also fixes the
  // last step, from direct back to rule.
  for (Mode m : {Mode::rule, Mode::global, Mode::direct}) EXPECT_EQ(nextMode(nextMode(nextMode(m))), m);
  EXPECT_EQ(nextMode(Mode::rule), Mode::global);
  EXPECT_EQ(nextMode(Mode::global), Mode::direct);
}

}  // namespace
