// Lifecycle decisions on virtual time, over a scripted pipe server and a
// launcher whose leases the test controls.
#include "app/common/task_wait.h"
#include "app/core/desktop/desktop_core_lifecycle.h"

#include <gtest/gtest.h>

using namespace quorvex;
using namespace std::chrono_literals;

namespace {

// Plays the pipe side of a transport: a test feeds connects and disconnects into the controller,
// and whatever the lifecycle sends is dropped.
class ScriptedServer : public TransportServer {
 public:
  EventStream<IpcEvent> events() override { return controller.stream(); }
  void send(const QByteArray&) override {}
  Task<void> close() override {
    controller.close();
    return Task<void>::done();
  }
  // Reports a connected peer. The pid is optional because a connection may come without a known
  // process, which the lifecycle has to reject.
  void connect(std::optional<std::uint32_t> pid) { controller.add(IpcEvent{IpcEventKind::connected, pid, {}, {}}); }
  StreamController<IpcEvent> controller;
};

class ScriptedLease : public CoreProcessLease {
 public:
  ScriptedLease(std::string id, std::int64_t pid) : id_(std::move(id)), pid_(pid) {}
  const std::string& sessionId() const override { return id_; }
  std::int64_t pid() const override { return pid_; }
  CoreProcessOwner owner() const override { return CoreProcessOwner::direct; }
  Task<CoreProcessStopResult> stop(Duration) override {
    ++stops;
    // The second field says whether the exit was confirmed. Setting confirmExit to false imitates
    // a process that was told to stop but may still be running.
    return Task<CoreProcessStopResult>::fromValue({true, confirmExit});
  }
  bool confirmExit = true;
  int stops = 0;

 private:
  std::string id_;
  std::int64_t pid_;
};

class ScriptedLauncher : public CoreProcessLauncher {
 public:
  Task<std::shared_ptr<CoreProcessLease>> start(std::string, std::string sessionId) override {
    // Pids follow from the number of leases handed out before: 4000 for the first, 4001 for the
    // second. Tests pass the same numbers to connect().
    auto lease = std::make_shared<ScriptedLease>(sessionId, 4000 + static_cast<std::int64_t>(leases.size()));
    leases.push_back(lease);
    std::shared_ptr<CoreProcessLease> given = lease;
    return Task<std::shared_ptr<CoreProcessLease>>::fromValue(given);
  }
  std::vector<std::shared_ptr<ScriptedLease>> leases;
};

class LifecycleTest : public ::testing::Test {
 protected:
  // The virtual clock is in force before the lifecycle is created, so its timers run on it. This
  // relies on clock_ being declared before scope_, since members are built in that order.
  LifecycleTest() : scope_(clock_) {
    DesktopCoreLifecycleOptions o;
    o.transportFactory = [this] {
      auto server = std::make_shared<ScriptedServer>();
      // Each new transport gets its own server, and server() returns the newest. It may be called
      // only after a start has created one.
      servers_.push_back(server);
      return IpcCoreTransport::create("\\\\.\\pipe\\QuorvexVimoCore_" + std::string(32, 'a'),
                                      [server](const std::string&) {
                                        return Task<std::shared_ptr<TransportServer>>::fromValue(server);
                                      });
    };
    o.resolveLauncher = [l = launcher_] { return Task<std::shared_ptr<CoreProcessLauncher>>::fromValue(l); };
    lifecycle_ = DesktopCoreLifecycle::create(std::move(o));
  }
  ~LifecycleTest() override {
    // Awaited to its end: stopping a running core waits a turn of the clock
    // for its disconnect, and a close left waiting keeps the lifecycle alive.
    auto closing = lifecycle_->close();
    EXPECT_NO_THROW(waitFor(closing, 60s));
  }

  ScriptedServer& server() { return *servers_.back(); }
  // Runs until the launcher has handed out `n` leases.
  void runUntilLaunched(std::size_t n) {
    // Advancing by 0 ms runs work that is due without using up any of the time-outs. The limit of
    // 8 rounds ends the loop when no launch comes.
    for (int i = 0; i < 8 && launcher_->leases.size() < n; ++i) clock_.advance(0ms);
    // A failed ASSERT leaves only this helper, not the test that called it, so the test goes on
    // after the failure is noted.
    ASSERT_EQ(launcher_->leases.size(), n);
  }
  // Returns the expected failure as a value; a task that succeeds ends in a runtime_error, so it
  // cannot pass unnoticed.
  template <class T>
  static DesktopCoreFailure failureOf(const Task<T>& t) {
    try {
      waitFor(t, 60s);
    } catch (const DesktopCoreFailure& f) {
      return f;
    }
    throw std::runtime_error("no failure");
  }

  VirtualScheduler clock_;
  ScopedScheduler scope_;
  std::vector<std::shared_ptr<ScriptedServer>> servers_;
  std::shared_ptr<ScriptedLauncher> launcher_ = std::make_shared<ScriptedLauncher>();
  std::shared_ptr<DesktopCoreLifecycle> lifecycle_;
};

TEST_F(LifecycleTest, CoreThatNeverConnectsFailsAfterTheConnectionTimeOut) {
  auto start = lifecycle_->start();
  runUntilLaunched(1);
  // The lease exists but no peer connects. The start still waits at 9999 ms and fails at 10
  // seconds.
  clock_.advance(9999ms);
  EXPECT_FALSE(start.isDone());
  clock_.advance(1ms);
  // The failure is delivered only after further turns of the clock, so those are run before the
  // result is read.
  clock_.runUntilIdle();
  const auto f = failureOf(start);
  EXPECT_EQ(f.code(), "start_failed");
  EXPECT_EQ(f.phase(), DesktopCorePhase::starting);
  EXPECT_NE(std::string(f.what()).find("cause: Core transport connection timed out"), std::string::npos) << f.what();
  // The process was already launched, so a start that fails must stop it or it would be left
  // running.
  EXPECT_EQ(launcher_->leases[0]->stops, 1);
  EXPECT_EQ(lifecycle_->state().phase, DesktopCorePhase::failed);
}

TEST_F(LifecycleTest, ConnectionWithoutPidIsAPeerPidMismatch) {
  auto start = lifecycle_->start();
  runUntilLaunched(1);
  // A peer that cannot be identified is treated like a wrong one: the launched core has pid 4000,
  // so a connection without a pid does not prove it is that core.
  server().connect(std::nullopt);
  const auto f = failureOf(start);
  EXPECT_EQ(f.code(), "peer_pid_mismatch");
  EXPECT_EQ(f.pid(), 4000);
  EXPECT_EQ(f.generation(), 1);
  EXPECT_NE(std::string(f.what()).find("Expected Core PID 4000, connected null"), std::string::npos) << f.what();
  EXPECT_EQ(launcher_->leases[0]->stops, 1);
}

TEST_F(LifecycleTest, CloseDuringStartAbandonsItAndReleasesTheLease) {
  auto start = lifecycle_->start();
  runUntilLaunched(1);
  auto close = lifecycle_->close();
  EXPECT_EQ(waitFor(close).outcome, CoreLifecycleOutcome::applied);
  // The interrupted start ends normally with superseded, not with an exception, and its lease is
  // stopped once.
  EXPECT_EQ(waitFor(start).outcome, CoreLifecycleOutcome::superseded);
  EXPECT_EQ(launcher_->leases[0]->stops, 1);
  EXPECT_EQ(lifecycle_->state().phase, DesktopCorePhase::closed);
  const auto late = failureOf(lifecycle_->restart());
  EXPECT_EQ(late.code(), "lifecycle_closed");
  EXPECT_EQ(late.phase(), DesktopCorePhase::closed);
  // The revision is 2 after the start, the close and the refused restart.
  EXPECT_EQ(late.revision(), 2);
  // The session, owner, pid and generation all print as null, because the lease was given up
  // before the restart was refused.
  EXPECT_EQ(std::string(late.what()),
            "DesktopCoreFailure(lifecycle_closed, DesktopCorePhase.closed, revision: 2, session: null, owner: null, "
            "pid: null, generation: null, cause: null)");
}

TEST_F(LifecycleTest, UnconfirmedExitIsRaisedAndStoppedAgainBeforeTheNextStart) {
  auto start = lifecycle_->start();
  runUntilLaunched(1);
  server().connect(4000);
  EXPECT_EQ(waitFor(start).outcome, CoreLifecycleOutcome::applied);
  ASSERT_EQ(lifecycle_->state().phase, DesktopCorePhase::running);
  auto& first = *launcher_->leases[0];
  // From here on the lease reports that its process may not have ended.
  first.confirmExit = false;

  const auto f = failureOf(lifecycle_->restart());
  EXPECT_EQ(f.code(), "process_exit_unconfirmed");
  EXPECT_EQ(f.phase(), DesktopCorePhase::stopping);
  EXPECT_EQ(f.pid(), 4000);
  EXPECT_EQ(first.stops, 1);
  // No second core may be launched while the first may still be alive, so the restart fails
  // between stopping and starting.
  EXPECT_EQ(launcher_->leases.size(), 1u);

  // The session is kept; the next start stops it again before starting anew.
  first.confirmExit = true;
  auto again = lifecycle_->start();
  runUntilLaunched(2);
  // The kept session makes the new start call stop a second time, now with a confirmed exit, and
  // only then is lease 4001 handed out.
  EXPECT_EQ(first.stops, 2);
  server().connect(4001);
  EXPECT_EQ(waitFor(again).outcome, CoreLifecycleOutcome::applied);
  EXPECT_EQ(lifecycle_->state().session->pid(), 4001);
}

TEST_F(LifecycleTest, DisconnectWhileRunningPublishesOneFailureAndStopsTheLease) {
  std::vector<std::string> codes;
  std::vector<DesktopCorePhase> phases;
  auto f = lifecycle_->failures().listen([&](const DesktopCoreFailure& x) { codes.push_back(x.code()); });
  auto s = lifecycle_->states().listen([&](const DesktopCoreState& x) { phases.push_back(x.phase); });
  auto start = lifecycle_->start();
  runUntilLaunched(1);
  server().connect(4000);
  waitFor(start);
  server().controller.add(IpcEvent{IpcEventKind::disconnected, {}, {}, std::string("pipe broke")});
  // Both disconnects are queued before the loop runs. The first ends the session, so the second
  // finds none to fail and adds no code, stop or phase.
  server().controller.add(IpcEvent{IpcEventKind::disconnected, {}, {}, std::string("again")});
  clock_.runUntilIdle();
  EXPECT_EQ(codes, std::vector<std::string>{"unexpected_disconnect"});
  EXPECT_EQ(launcher_->leases[0]->stops, 1);
  // The listener joined before the start and receives changes only, so the list begins with
  // starting. Stopping the lease after the disconnect publishes no phase of its own.
  EXPECT_EQ(phases, (std::vector<DesktopCorePhase>{DesktopCorePhase::starting, DesktopCorePhase::running,
                                                   DesktopCorePhase::failed}));
}

}  // namespace
