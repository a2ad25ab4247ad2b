/*
 * Drives CoreAction with a scripted core and restarts that finish only when a test completes them.
 * A restart runs in two stages: the lifecycle restart, held open through a completer, then a pass
 * that re-applies the profile and shows up as a configSetup call. The tests place further
 * requests, losses and failures between those stages and check how many restarts and passes
 * follow, what each caller is answered and which status remains.
 */
#include "tests/app/providers_actions/action_fixture.h"

using namespace quorvex;
using namespace quorvex::testing;

namespace {

// Adds a CoreAction to the shared fixture. Each lifecycle restart appends one completer to
// restarting, so restarting[n] controls the n-th restart and its size tells how many have begun.
struct CoreActionTest : ActionFixture {
  std::unique_ptr<CoreAction> action;
  int lifecycleRestarts = 0;
  std::vector<Completer<CoreLifecycleResult>> restarting;
  CoreLifecycleOutcome outcome = CoreLifecycleOutcome::applied;
  std::vector<Int> initialised;

  void SetUp() override {
    // The base builds container, ctx and setup, which the action below refers to.
    ActionFixture::SetUp();
    CoreActionEnvironment env;
    env.startLifecycle = [this] { return Task<CoreLifecycleResult>::fromValue({outcome}); };
    env.restartLifecycle = [this] {
      ++lifecycleRestarts;
      restarting.emplace_back();
      return restarting.back().task();
    };
    env.initCore = [this](Int v) {
      initialised.push_back(v);
      return Task<void>::done();
    };
    env.refreshGroups = [] { return Task<void>::done(); };
    action = std::make_unique<CoreAction>(*ctx, *setup, std::move(env));
    // The re-apply needs a current profile. A custom one carries its proxies in the state, so no
    // profile file has to be written.
    addProfile(ProfileType::custom);
  }
  void TearDown() override {
    // The action refers to *ctx and *setup, which the base destroys, so it has to go first.
    action.reset();
    ActionFixture::TearDown();
  }
  CoreStatus status() { return container->read(state::coreStatusProvider); }
};

// Both requests arrive before the lifecycle restart has ended, so the second joins the first. The
// status stays connecting until the completer is fired.
TEST_F(CoreActionTest, ConcurrentRestartsShareOneRestartAndOnePass) {
  auto a = action->restartCore();
  auto b = action->restartCore();
  settle();
  EXPECT_EQ(status(), CoreStatus::connecting);
  ASSERT_EQ(restarting.size(), 1u);
  restarting[0].complete({CoreLifecycleOutcome::applied});
  EXPECT_TRUE(pump(a));
  EXPECT_TRUE(pump(b));
  EXPECT_EQ(lifecycleRestarts, 1);
  EXPECT_EQ(core.count(CoreMethod::configSetup), 1) << "one forced re-apply for both requests";
  EXPECT_EQ(status(), CoreStatus::connected);
}

// A request made while the pass is running may come too late for the inputs already sent, so it is
// owed another pass, but not another lifecycle restart. Here b and c share the second pass: 2
// set-ups, 1 restart.
TEST_F(CoreActionTest, ARequestDuringThePassCausesOneMorePass) {
  std::vector<Completer<CoreResult>> setups;
  // Holding the set-up answer open keeps the worker inside its pass, so the later requests surely
  // land during it.
  core.answers[CoreMethod::configSetup] = [&setups](const Json&) {
    setups.emplace_back();
    return setups.back().task();
  };
  auto a = action->restartCore();
  settle();
  restarting[0].complete({CoreLifecycleOutcome::applied});
  settle();
  ASSERT_EQ(setups.size(), 1u);
  auto b = action->restartCore();
  auto c = action->restartCore();
  setups[0].complete(CoreResult{});
  settle();
  ASSERT_EQ(setups.size(), 2u) << "two requests during the pass: exactly one more pass";
  setups[1].complete(CoreResult{});
  EXPECT_TRUE(pump(a));
  EXPECT_TRUE(pump(b));
  EXPECT_TRUE(pump(c));
  EXPECT_EQ(lifecycleRestarts, 1);
}

// Differs from a plain request during the pass in the status: with the core disconnected, another
// pass is not enough and the lifecycle restart has to run again.
TEST_F(CoreActionTest, ACoreLostAgainDuringThePassIsRestartedOnceMore) {
  std::vector<Completer<CoreResult>> setups;
  core.answers[CoreMethod::configSetup] = [&setups](const Json&) {
    setups.emplace_back();
    return setups.back().task();
  };
  auto a = action->restartCore();
  settle();
  restarting[0].complete({CoreLifecycleOutcome::applied});
  settle();
  ASSERT_EQ(setups.size(), 1u);
  // The core dies while the worker re-applies; the user starts it again.
  container->notifier(state::coreStatusProvider).setValue(CoreStatus::disconnected);
  auto b = action->restartCore();
  setups[0].completeError(std::make_exception_ptr(CoreMethodException("transport_disconnected", "gone")));
  // Only the end of the first request is awaited; its answer is left unchecked, as its set-up was
  // failed on purpose.
  pump(a);
  settle();
  ASSERT_EQ(lifecycleRestarts, 2) << "joining the finishing worker would leave the core down";
  restarting[1].complete({CoreLifecycleOutcome::applied});
  settle();
  ASSERT_EQ(setups.size(), 2u);
  setups[1].complete(CoreResult{});
  EXPECT_TRUE(pump(b));
  EXPECT_EQ(status(), CoreStatus::connected);
}

// One listenerStart belongs to setRunning(true) and the second to the pass after the restart,
// because a restarted core has no listeners of its own.
TEST_F(CoreActionTest, RestartWhileRunningStartsTheListenersWithTheApply) {
  EXPECT_TRUE(pump(setup->setRunning(true)));
  auto a = action->restartCore();
  settle();
  restarting[0].complete({CoreLifecycleOutcome::applied});
  EXPECT_TRUE(pump(a));
  EXPECT_EQ(core.count(CoreMethod::configSetup), 1);
  EXPECT_EQ(core.count(CoreMethod::listenerStart), 2);
}

// A superseded restart is not an error: the caller gets false, no pass runs, and the status is
// left at connecting rather than being set by the loser.
TEST_F(CoreActionTest, SupersededRestartAnswersFalseAndAppliesNothing) {
  auto a = action->restartCore();
  settle();
  restarting[0].complete({CoreLifecycleOutcome::superseded});
  EXPECT_FALSE(pump(a));
  EXPECT_EQ(core.count(CoreMethod::configSetup), 0);
  EXPECT_EQ(status(), CoreStatus::connecting);
  auto again = action->restartCore();
  settle();
  EXPECT_EQ(lifecycleRestarts, 2) << "a finished worker is not joined again";
  restarting[1].complete({CoreLifecycleOutcome::applied});
  EXPECT_TRUE(pump(again));
}

// The error must reach the caller that joined as well as the one that began the restart, and no
// one may be left waiting.
TEST_F(CoreActionTest, FailedRestartReachesEveryCallerAndDisconnects) {
  auto a = action->restartCore();
  auto b = action->restartCore();
  settle();
  restarting[0].completeError(std::make_exception_ptr(StateError("launch failed")));
  EXPECT_THROW(pump(a), StateError);
  EXPECT_THROW(pump(b), StateError);
  EXPECT_EQ(status(), CoreStatus::disconnected);
}

// The scripted core answers false to coreInitialized by default, so the first start takes the
// initialising branch and hands over the version, 10. Once the answer is true, the other branch
// fetches the provider list instead.
TEST_F(CoreActionTest, StartInitialisesAFreshCoreAndRefreshesAnInitialisedOne) {
  container->notifier(state::versionProvider).setValue(10);
  pump(action->startCore());
  EXPECT_EQ(initialised, (std::vector<Int>{10}));
  EXPECT_EQ(status(), CoreStatus::connected);
  core.answer(CoreMethod::coreInitialized, true);
  // The start above may have listed providers already, so the check is on the increase.
  const int lists = core.count(CoreMethod::providerList);
  pump(action->initCore());
  EXPECT_EQ(initialised.size(), 1u) << "an initialised core is not initialised again";
  EXPECT_EQ(core.count(CoreMethod::providerList), lists + 1);

  // A failing start shows a banner and leaves the core disconnected.
  core.fail(CoreMethod::coreInitialized, "core_unavailable", "gone");
  // The failure ends in a banner and does not throw out of pump.
  pump(action->startCore());
  EXPECT_EQ(status(), CoreStatus::disconnected);
  EXPECT_FALSE(banners.empty());
}

// While connecting, no call is made at all. While connected the call is made once, and its failure
// is swallowed, so the caller need not handle it.
TEST_F(CoreActionTest, NetworkChangeIsReportedOnlyWhileConnected) {
  container->notifier(state::coreStatusProvider).setValue(CoreStatus::connecting);
  pump(action->reportNetworkChange());
  EXPECT_EQ(core.count(CoreMethod::networkChanged), 0);
  container->notifier(state::coreStatusProvider).setValue(CoreStatus::connected);
  core.fail(CoreMethod::networkChanged, "transport_error", "broken pipe");
  EXPECT_NO_THROW(pump(action->reportNetworkChange()));
  EXPECT_EQ(core.count(CoreMethod::networkChanged), 1);
}

}  // namespace

namespace {

// A page opened while the core starts waits for the start to settle, and no
// longer than its bound.
TEST_F(CoreActionTest, UntilCoreSettledWaitsForTheStartAndIsBounded) {
  container->notifier(state::coreStatusProvider).setValue(CoreStatus::connecting);
  auto waiting = untilCoreSettled(*container, std::chrono::seconds(60));
  // The status change is delivered through the virtual loop, so the loop has to run before the
  // task can be judged.
  vs.runUntilIdle();
  EXPECT_FALSE(waiting.isDone());
  container->notifier(state::coreStatusProvider).setValue(CoreStatus::connected);
  vs.runUntilIdle();
  ASSERT_TRUE(waiting.isDone());
  EXPECT_TRUE(waiting.result());
  // Its watch has gone: later changes reach nobody.
  container->notifier(state::coreStatusProvider).setValue(CoreStatus::disconnected);
  vs.runUntilIdle();

  // Already past the start: at once.
  auto now = untilCoreSettled(*container, std::chrono::seconds(60));
  // The status is disconnected at this point, so a core that is down counts as settled too; only
  // connecting makes the caller wait.
  ASSERT_TRUE(now.isDone());
  EXPECT_TRUE(now.result());

  // A start that never ends: false once the bound passes, not before.
  container->notifier(state::coreStatusProvider).setValue(CoreStatus::connecting);
  auto stuck = untilCoreSettled(*container, std::chrono::seconds(60));
  // The clock is virtual: 59 seconds stay under the bound of 60, and 2 more make 61, which passes
  // it.
  vs.advance(std::chrono::seconds(59));
  EXPECT_FALSE(stuck.isDone());
  vs.advance(std::chrono::seconds(2));
  ASSERT_TRUE(stuck.isDone());
  EXPECT_FALSE(stuck.result());
  // A start that gave up settles too.
  auto failed = untilCoreSettled(*container, std::chrono::seconds(60));
  container->notifier(state::coreStatusProvider).setValue(CoreStatus::disconnected);
  vs.runUntilIdle();
  ASSERT_TRUE(failed.isDone());
  // True says that the start is over, not that the core is connected.
  EXPECT_TRUE(failed.result());
}

}  // namespace
