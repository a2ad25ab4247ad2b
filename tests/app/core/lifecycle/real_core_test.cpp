// The lifecycle over the real pipe server with the stand-in core launched
// directly, as the app runs it.
#include "app/common/task_wait.h"
#include "app/core/desktop/core_launcher.h"
#include "app/core/desktop/desktop_core_lifecycle.h"
#include "app/core/desktop/pipe_name.h"
#include "app/native/native_lib.h"
#include "tests/support/pipe_client/pipe_client_process.h"
#include "tests/support/pipe_client/pipe_test_util.h"

#include <gtest/gtest.h>

#include <csignal>

using namespace quorvex;
using namespace std::chrono_literals;
using quorvex::testing::PipeClientProcess;
using quorvex::testing::pumpUntil;

namespace {

// The folder comes from QV_BIN_DIR. When that is unset, qEnvironmentVariable gives an empty string
// and the path becomes "/QuorvexVimoCore.exe".
std::string corePath() { return qEnvironmentVariable("QV_BIN_DIR").toStdString() + "/QuorvexVimoCore.exe"; }

// Counts starts and remembers every lease it handed out.
class RecordingLauncher : public CoreProcessLauncher {
 public:
  explicit RecordingLauncher(std::shared_ptr<CoreProcessLauncher> inner) : inner_(std::move(inner)) {}
  Task<std::shared_ptr<CoreProcessLease>> start(std::string pipeName, std::string sessionId) override {
    // Counted before the inner launch is awaited, so a launch that throws still counts here but
    // adds nothing to leases.
    ++starts;
    auto starting = inner_->start(pipeName, sessionId);
    auto lease = co_await starting;
    // Keeps shared ownership of the lease, so a test can read its pid after the lifecycle has
    // given the session up.
    leases.push_back(lease);
    co_return lease;
  }
  int starts = 0;
  std::vector<std::shared_ptr<CoreProcessLease>> leases;

 private:
  std::shared_ptr<CoreProcessLauncher> inner_;
};

// Turns the outcome into one comparable string. Only DesktopCoreFailure is caught; another
// exception, such as one from the wait itself, escapes and fails the test.
std::string failureCode(const Task<CoreLifecycleResult>& t) {
  try {
    waitFor(t, 30s);
  } catch (const DesktopCoreFailure& f) {
    return f.code();
  }
  return "no failure";
}

class RealCoreLifecycleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Tests that share a process find the library already initialized by the first of them.
    if (!isNativeLibInitialized()) waitFor(NativeLib::instance().init());
  }
  void TearDown() override {
    // Runs after a failed ASSERT too, so a launched core does not outlive its test. A test that
    // closed the lifecycle itself closes it a second time here, which has to succeed as well.
    if (lifecycle_) waitFor(lifecycle_->close(), 30s);
  }

  std::shared_ptr<DesktopCoreLifecycle> make(std::shared_ptr<CoreProcessLauncher> inner) {
    launcher_ = std::make_shared<RecordingLauncher>(std::move(inner));
    DesktopCoreLifecycleOptions o;
    // The name is copied into the closure, so each transport it makes is created for this test's
    // one pipe name.
    o.transportFactory = [name = pipeName_] { return IpcCoreTransport::create(name); };
    o.resolveLauncher = [l = launcher_] { return Task<std::shared_ptr<CoreProcessLauncher>>::fromValue(l); };
    lifecycle_ = DesktopCoreLifecycle::create(std::move(o));
    failureSub_ = lifecycle_->failures().listen([this](const DesktopCoreFailure& f) { failures_.push_back(f); });
    return lifecycle_;
  }

  quorvex::testing::RuntimeFolder runtime_;
  // A fresh random id for each test object keeps tests that run side by side off each other's
  // pipe.
  const std::string pipeName_ = std::string(kWindowsPipePrefix) + randomPipeId();
  std::shared_ptr<RecordingLauncher> launcher_;
  std::shared_ptr<DesktopCoreLifecycle> lifecycle_;
  std::vector<DesktopCoreFailure> failures_;
  // Declared last and therefore destroyed first: the listener captures this and writes to
  // failures_, so it must go before that vector does.
  Subscription failureSub_;
};

TEST_F(RealCoreLifecycleTest, StartTwiceRunsOneCoreAndCloseWaitsForItsExit) {
  auto lc = make(std::make_shared<DirectCoreLauncher>(corePath()));
  auto first = lc->start();
  // Asked for before the first start is awaited, so the two overlap. The newer request is the one
  // reported as applied and the older one as coalesced, with a single launch behind both.
  auto second = lc->start();
  EXPECT_EQ(waitFor(first, 30s).outcome, CoreLifecycleOutcome::coalesced);
  EXPECT_EQ(waitFor(second, 30s).outcome, CoreLifecycleOutcome::applied);
  EXPECT_EQ(launcher_->starts, 1);
  ASSERT_EQ(lc->state().phase, DesktopCorePhase::running);
  // Copied out now because the process is checked by this number after the close.
  const std::int64_t pid = lc->state().session->pid();
  EXPECT_EQ(lc->state().session->owner(), CoreProcessOwner::direct);
  EXPECT_TRUE(platform::isProcessAlive(pid));
  EXPECT_TRUE(lc->binding()->current()->isConnectionAccepted());

  // A start while running keeps the session.
  EXPECT_EQ(waitFor(lc->start(), 30s).outcome, CoreLifecycleOutcome::applied);
  EXPECT_EQ(launcher_->starts, 1);

  auto closing = lc->close();
  EXPECT_EQ(waitFor(closing, 30s).outcome, CoreLifecycleOutcome::applied);
  // The close completes only once the exit is confirmed.
  EXPECT_FALSE(platform::isProcessAlive(pid));
  EXPECT_EQ(lc->state().phase, DesktopCorePhase::closed);
  EXPECT_EQ(failureCode(lc->start()), "lifecycle_closed");
  // Neither the requested close nor the refused start may appear on the failure stream.
  EXPECT_TRUE(failures_.empty());
}

TEST_F(RealCoreLifecycleTest, RestartDuringStartIsSatisfiedByTheFreshSession) {
  auto lc = make(std::make_shared<DirectCoreLauncher>(corePath()));
  auto start = lc->start();
  // Issued while the start is still in flight. No core is running yet that would need replacing,
  // so one launch serves both requests.
  auto restart = lc->restart();
  EXPECT_EQ(waitFor(start, 30s).outcome, CoreLifecycleOutcome::coalesced);
  EXPECT_EQ(waitFor(restart, 30s).outcome, CoreLifecycleOutcome::applied);
  EXPECT_EQ(launcher_->starts, 1);

  // A restart of a running core makes a new session and ends the old process.
  const auto before = *lc->state().session;
  EXPECT_EQ(waitFor(lc->restart(), 30s).outcome, CoreLifecycleOutcome::applied);
  ASSERT_EQ(lc->state().phase, DesktopCorePhase::running);
  // The old session was copied by value, so its id and pid are still there to compare after the
  // state moved on to the new one.
  EXPECT_NE(lc->state().session->sessionId, before.sessionId);
  EXPECT_NE(lc->state().session->pid(), before.pid());
  EXPECT_FALSE(platform::isProcessAlive(before.pid()));
}

// The launched core cannot reach the pipe; another process connects in its place.
class ImpostorLauncher : public CoreProcessLauncher {
 public:
  Task<std::shared_ptr<CoreProcessLease>> start(std::string pipeName, std::string sessionId) override {
    // The starter passed in replaces the arguments only, so a real process with a real pid comes
    // up but is pointed at a socket path that does not exist.
    DirectCoreLauncher direct(corePath(), [](const platform::ProcessStartOptions& options) {
      auto elsewhere = options;
      elsewhere.arguments = {"/nonexistent-quorvex-folder/socket"};
      return platform::startProcess(elsewhere);
    });
    auto starting = direct.start(pipeName, sessionId);
    auto lease = co_await starting;
    // Started after the launch has returned its lease, so the launched core's pid is known before
    // the wrong process connects.
    impostor.start(pipeName, {"hold"});
    co_return lease;
  }
  PipeClientProcess impostor;
};

TEST_F(RealCoreLifecycleTest, ConnectionFromAnotherPidIsRefusedAndTheLaunchedCoreStopped) {
  auto impostor = std::make_shared<ImpostorLauncher>();
  auto lc = make(impostor);
  auto start = lc->start();
  try {
    waitFor(start, 30s);
    FAIL() << "the start succeeded";
  } catch (const DesktopCoreFailure& f) {
    EXPECT_EQ(f.code(), "peer_pid_mismatch");
    EXPECT_EQ(f.phase(), DesktopCorePhase::starting);
    ASSERT_EQ(launcher_->leases.size(), 1u);
    const std::int64_t pid = launcher_->leases[0]->pid();
    EXPECT_EQ(f.pid(), pid);
    // The text has to name both processes: with a launched pid of 4100 and an impostor of 4200 it
    // contains "Expected Core PID 4100, connected 4200".
    EXPECT_NE(std::string(f.what()).find("Expected Core PID " + std::to_string(pid) + ", connected " +
                                          std::to_string(impostor->impostor.pid())),
              std::string::npos)
        << f.what();
    // By the time the start reports its failure, the launched process must already be gone.
    EXPECT_FALSE(platform::isProcessAlive(pid));
  }
  EXPECT_EQ(lc->state().phase, DesktopCorePhase::failed);
  EXPECT_FALSE(lc->binding()->current()->isConnectionAccepted());
}

TEST_F(RealCoreLifecycleTest, KilledCoreGivesOneCrashAndTheNextStartANewSession) {
  auto lc = make(std::make_shared<DirectCoreLauncher>(corePath()));
  waitFor(lc->start(), 30s);
  const auto first = *lc->state().session;
  // SIGKILL cannot be caught, so the core gets no chance to announce its exit and the lifecycle
  // has to notice the loss by itself.
  ASSERT_EQ(::kill(static_cast<pid_t>(first.pid()), SIGKILL), 0);
  ASSERT_TRUE(pumpUntil([&] { return !failures_.empty(); }));
  // Let any duplicate report arrive before counting.
  pumpUntil([] { return false; }, 300);
  ASSERT_EQ(failures_.size(), 1u);
  EXPECT_EQ(failures_[0].code(), "unexpected_disconnect");
  EXPECT_EQ(failures_[0].phase(), DesktopCorePhase::running);
  EXPECT_EQ(failures_[0].sessionId(), first.sessionId);
  EXPECT_EQ(lc->state().phase, DesktopCorePhase::failed);

  // A plain start is enough to leave the failed phase; no restart or new lifecycle object is
  // needed.
  EXPECT_EQ(waitFor(lc->start(), 30s).outcome, CoreLifecycleOutcome::applied);
  ASSERT_EQ(lc->state().phase, DesktopCorePhase::running);
  EXPECT_NE(lc->state().session->sessionId, first.sessionId);
  EXPECT_NE(lc->state().session->pid(), first.pid());
  // The count stays at 1, so recovering reports nothing further.
  EXPECT_EQ(failures_.size(), 1u);
}

}  // namespace
