/*
 * Checks what starting and stopping through setRunning() does to the core and to the app state.
 * The fixture's core records each command and can be told to refuse one, pump() runs a task to its
 * answer or rethrows its failure, and virtual time moves only through vs.advance(). Tests compare
 * the commands sent with the run time, which doubles as the sign that the proxy counts as running.
 */
#include "tests/app/providers_actions/action_fixture.h"

#include "app/providers/state/record_buffers.h"

using namespace quorvex;
using namespace quorvex::testing;

namespace {

using RunningTest = ActionFixture;

// Empty means stopped, while 0 means just started. EXPECT_FALSE on the result therefore tests for
// a missing value and would fail on a run time of 0.
std::optional<Int> runTime(state::Container& c) { return c.read(state::runTimeProvider); }

TEST_F(RunningTest, StartAndStopSwitchTheListenersAndTheRunTime) {
  EXPECT_TRUE(pump(setup->setRunning(true)));
  EXPECT_EQ(core.methods(), (std::vector<CoreMethod>{CoreMethod::listenerStart}));
  EXPECT_EQ(runTime(*container), 0);
  EXPECT_TRUE(container->read(state::runningVpnOptionsProvider));
  vs.advance(3000ms);
  EXPECT_EQ(runTime(*container), 3000) << "the ticker runs while the window is visible";
  container->notifier(state::appVisibleProvider).setValue(false);
  vs.advance(2000ms);
  EXPECT_EQ(runTime(*container), 3000) << "hidden: the figure stays";
  container->notifier(state::appVisibleProvider).setValue(true);
  // 3000 ms visible plus 2000 ms hidden gives 5000, so the figure comes from the start time and
  // not from counting ticks, which stood still while hidden.
  EXPECT_EQ(runTime(*container), 5000) << "shown again: brought up to date at once";

  EXPECT_TRUE(pump(setup->setRunning(false)));
  EXPECT_EQ(core.count(CoreMethod::listenerStop), 1);
  EXPECT_EQ(core.count(CoreMethod::trafficReset), 1);
  EXPECT_FALSE(runTime(*container));
  EXPECT_FALSE(container->read(state::runningVpnOptionsProvider));
}

TEST_F(RunningTest, StartThenStopAtOnceSendsOnlyTheStop) {
  auto starting = setup->setRunning(true);
  // Asked before the loop gets a turn, so the start has not sent its command yet. Both tasks still
  // answer true, and listenerStart never appears in the record.
  auto stopping = setup->setRunning(false);
  EXPECT_TRUE(pump(starting));
  EXPECT_TRUE(pump(stopping));
  EXPECT_EQ(core.methods(), (std::vector<CoreMethod>{CoreMethod::listenerStop, CoreMethod::trafficReset}));
  EXPECT_FALSE(runTime(*container));
}

TEST_F(RunningTest, FailuresRollTheLocalStateBack) {
  // A refused start shows stopped again and reaches the caller.
  core.fail(CoreMethod::listenerStart, "listen_failed", "port 7890 in use");
  EXPECT_THROW(pump(setup->setRunning(true)), CoreMethodException);
  EXPECT_FALSE(runTime(*container));

  // A refused stop shows running again, with the start time it had.
  core.answers.erase(CoreMethod::listenerStart);
  // With the failing answer erased the core accepts the start again, which gives the refused stop
  // below a running state to return to.
  EXPECT_TRUE(pump(setup->setRunning(true)));
  vs.advance(4000ms);
  core.fail(CoreMethod::listenerStop, "listen_failed", "busy");
  EXPECT_THROW(pump(setup->setRunning(false)), CoreMethodException);
  // A value of 4000 shows that the old start time was put back; a rollback that started afresh
  // would read 0.
  EXPECT_EQ(runTime(*container), 4000);

  // A stop the core never answers leaves the app stopped.
  core.fail(CoreMethod::listenerStop, "no_response", "no answer");
  // The error code decides the outcome: after listen_failed the run time came back, but after
  // no_response it stays empty and the traffic totals are cleared.
  EXPECT_THROW(pump(setup->setRunning(false)), CoreMethodException);
  EXPECT_FALSE(runTime(*container));
  EXPECT_FALSE(container->read(state::runningVpnOptionsProvider));
  EXPECT_EQ(container->read(state::totalTrafficProvider), Traffic{});
}

TEST_F(RunningTest, SuspendedOrSafeStartsSendNoListenerCommand) {
  setup->environment().suspended = [] { return true; };
  EXPECT_TRUE(pump(setup->setRunning(true)));
  EXPECT_EQ(core.count(CoreMethod::listenerStart), 0);
  EXPECT_EQ(runTime(*container), 0) << "the proxy counts as running while suspended";
  setup->environment().suspended = [] { return false; };
  setup->syncSuspend();
  // The listener start follows the end of the suspension on a delay, so virtual time has to pass
  // before settle() can finish the work.
  vs.advance(600ms);
  settle();
  EXPECT_EQ(core.count(CoreMethod::listenerStart), 1) << "the end of the suspension switches the listeners on";
}

TEST_F(RunningTest, PlainStartBeforeInitialisationDoesNothing) {
  container->notifier(state::initProvider).setValue(false);
  // A start that is skipped answers true, so the caller can't tell it from a real one by the
  // answer; the empty call record and run time show the difference.
  EXPECT_TRUE(pump(setup->setRunning(true)));
  EXPECT_TRUE(core.calls.empty());
  EXPECT_FALSE(runTime(*container));
  EXPECT_TRUE(pump(setup->fullSetup())) << "nor does a full set-up";
  EXPECT_TRUE(core.calls.empty());
}

TEST_F(RunningTest, StartWithInitializeAppliesAndStopsAgainOnFailure) {
  addProfile(ProfileType::custom);
  EXPECT_TRUE(pump(setup->setRunning(true, true)));
  EXPECT_EQ(core.count(CoreMethod::configSetup), 1);
  EXPECT_EQ(core.count(CoreMethod::listenerStart), 1);
  EXPECT_FALSE(ctx->initialRunPending);

  core.fail(CoreMethod::listenerStart, "listen_failed", "port in use");
  // Here the refused listener start comes back as false, whereas the plain setRunning(true) in the
  // rollback test throws CoreMethodException.
  EXPECT_FALSE(pump(setup->run(true, true)));
  EXPECT_FALSE(runTime(*container)) << "a failed start with the apply stops the proxy again";
  EXPECT_GE(core.count(CoreMethod::listenerStop), 1);
}

TEST_F(RunningTest, PlainStartWithChangedInputsSchedulesAForcedApply) {
  addProfile(ProfileType::custom);
  EXPECT_TRUE(pump(setup->applyProfile()));
  container->notifier(state::networkSettingProvider).update([](NetworkProps n) {
    // Flipping the value makes the inputs differ from the applied ones whatever the default is.
    n.appendSystemDns = !n.appendSystemDns;
    return n;
  });
  EXPECT_TRUE(pump(setup->setRunning(true)));
  // The start itself only marks a forced apply as pending. The set-up count goes from 1 to 2 once
  // the 2000 ms have passed.
  EXPECT_TRUE(setup->pendingForce());
  vs.advance(2000ms);
  settle();
  EXPECT_EQ(core.count(CoreMethod::configSetup), 2);
}

TEST_F(RunningTest, GlobalModeAlsoSelectsTheGlobalGroup) {
  std::string current;
  setup->environment().updateCurrentGroupName = [&current](const std::string& name) { current = name; };
  setup->changeMode(Mode::direct);
  EXPECT_EQ(current, "");
  setup->changeMode(Mode::global);
  // The mode is stored in the configuration as well as passed on through the group name hook,
  // which direct mode left untouched.
  EXPECT_EQ(container->read(state::patchDirarConfigProvider).mode, Mode::global);
  EXPECT_EQ(current, "GLOBAL");
}

TEST_F(RunningTest, FullSetupClearsTheRecordBuffers) {
  addProfile(ProfileType::custom);
  container->notifier(state::logsProvider).add(Log::app("old"));
  container->notifier(state::requestCountProvider).setValue(5);
  EXPECT_TRUE(pump(setup->fullSetup()));
  EXPECT_EQ(container->read(state::logsProvider).size(), 0u);
  EXPECT_EQ(container->read(state::requestCountProvider), 0);
  EXPECT_EQ(core.count(CoreMethod::configSetup), 1);
}

}  // namespace
