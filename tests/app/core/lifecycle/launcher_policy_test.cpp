// Launcher choice and fallback, helper leases, and the launch policy.
#include "app/common/common_print.h"
#include "app/common/task_wait.h"
#include "app/core/desktop/core_launcher.h"
#include "app/core/desktop/desktop_core_lifecycle.h"
#include "app/core/desktop/launch_policy.h"
#include "platform/registry.h"

#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

using namespace quorvex;
using namespace std::chrono_literals;

namespace {

const std::string kSession = "0123456789abcdef0123456789abcdef";

// Answers at once with finished tasks and notes each call. Sessions are recorded before the
// scripted error is looked at, so refused starts and stops show up in the lists too.
class FakeHelper : public HelperServiceClient {
 public:
  Task<HelperReadiness> readiness(std::optional<Duration>, bool) override {
    ++pings;
    return Task<HelperReadiness>::fromValue(ready);
  }
  Task<HelperStartResponse> start(std::string, std::string sessionId) override {
    startedSessions.push_back(sessionId);
    if (startError) return Task<HelperStartResponse>::fromError(std::make_exception_ptr(*startError));
    return Task<HelperStartResponse>::fromValue({sessionId, 777});
  }
  Task<HelperStopResponse> stop(std::string sessionId) override {
    stoppedSessions.push_back(sessionId);
    if (stopError) return Task<HelperStopResponse>::fromError(std::make_exception_ptr(*stopError));
    return Task<HelperStopResponse>::fromValue({true});
  }
  HelperReadiness ready = HelperReadiness::ready;
  int pings = 0;
  std::optional<HelperException> startError;
  std::optional<HelperException> stopError;
  std::vector<std::string> startedSessions;
  std::vector<std::string> stoppedSessions;
};

// A direct launcher whose process start the system refuses with `code`.
std::shared_ptr<DirectCoreLauncher> refusingDirect(std::vector<std::vector<std::string>>& calls, std::uint32_t code) {
  return std::make_shared<DirectCoreLauncher>("/opt/quorvex/QuorvexVimoCore.exe",
                                              [&calls, code](const platform::ProcessStartOptions& o)
                                                  -> platform::Result<platform::ChildProcess> {
                                                calls.push_back(o.arguments);
                                                return platform::SystemError{code, "blocked"};
                                              });
}

// Gives back the exception itself so that it can be passed to launchOsError, or null when the task
// succeeded.
std::exception_ptr errorOf(const Task<std::shared_ptr<CoreProcessLease>>& t) {
  try {
    waitFor(t);
  } catch (...) {
    return std::current_exception();
  }
  return nullptr;
}

TEST(CoreLaunchers, ResolverPicksTheHelperOnlyWhenReady) {
  FakeHelper helper;
  std::vector<std::vector<std::string>> calls;
  auto direct = refusingDirect(calls, 2);
  auto viaHelper = std::make_shared<HelperLauncher>(helper);
  // Readiness is asked for through a callback on every resolve, so a changed answer takes effect
  // at the next one. Two resolves make two pings.
  HelperLauncherResolver resolver(direct, viaHelper, [&helper] { return helper.readiness(std::nullopt, true); });
  auto readyLauncher = waitFor(resolver.resolve());
  // Even a ready helper is not used bare: it comes wrapped in a launcher that can still fall back
  // to the direct one.
  EXPECT_NE(dynamic_cast<FallbackCoreLauncher*>(readyLauncher.get()), nullptr);
  helper.ready = HelperReadiness::notReady;
  // Compares pointers: the resolver hands out the very launcher it was given. Resolving alone must
  // not start any session.
  EXPECT_EQ(waitFor(resolver.resolve()), direct);
  EXPECT_TRUE(helper.startedSessions.empty());
  EXPECT_EQ(helper.pings, 2);
}

TEST(CoreLaunchers, FallbackToDirectOnlyForVerificationAndLaunchFailures) {
  struct Case {
    std::string code;
    bool fallsBack;
  };
  // The first two codes say that the helper could not verify or launch the core, which a direct
  // start may still manage. The other two concern the session itself, so they go straight to the
  // caller.
  for (const Case& c : {Case{"processLaunchFailed", true}, Case{"coreVerificationFailed", true},
                        Case{"invalidSessionId", false}, Case{"sessionMismatch", false}}) {
    FakeHelper helper;
    helper.startError = HelperException(c.code, "no");
    std::vector<std::vector<std::string>> calls;
    // The direct launcher refuses as well, so start fails in every case, and the error that comes
    // out shows which path was taken.
    FallbackCoreLauncher launcher(std::make_shared<HelperLauncher>(helper), refusingDirect(calls, 1260));
    const auto error = errorOf(launcher.start("\\\\.\\pipe\\QuorvexVimoCore_1", kSession));
    // A failed helper start releases whatever the helper may have started.
    EXPECT_EQ(helper.stoppedSessions, std::vector<std::string>{kSession}) << c.code;
    if (c.fallsBack) {
      EXPECT_EQ(calls, std::vector<std::vector<std::string>>{{"\\\\.\\pipe\\QuorvexVimoCore_1"}}) << c.code;
      // After a fallback the caller sees the direct launcher's error, 1260, and not the helper's,
      // which carries no system error number.
      EXPECT_EQ(launchOsError(error), 1260);
    } else {
      EXPECT_TRUE(calls.empty()) << c.code;
      EXPECT_FALSE(launchOsError(error).has_value());
    }
  }
}

TEST(CoreLaunchers, HelperLeaseStopsThroughTheHelperOrReleasesADeadCore) {
  FakeHelper helper;
  bool alive = false;
  // The second argument decides whether a pid is still alive. It reads the local flag, so the test
  // can let the core die between two stops.
  HelperLauncher launcher(helper, [&alive](std::int64_t) { return Task<bool>::fromValue(alive); });
  auto lease = waitFor(launcher.start("p", kSession));
  EXPECT_EQ(lease->pid(), 777);
  EXPECT_EQ(lease->owner(), CoreProcessOwner::helper);

  helper.stopError = HelperException("transportError", "Helper stop request failed");
  // The helper cannot be reached and the core still lives, so nobody can vouch for its end and the
  // stop has to fail.
  alive = true;
  EXPECT_THROW(waitFor(lease->stop(10s)), HelperException);
  // A failed stop is forgotten; with the core gone the session is released.
  alive = false;
  // The helper still fails, but the probe now finds the process gone, which confirms the exit. The
  // second call repeats that result without asking the helper, so three stops leave only two
  // recorded sessions.
  EXPECT_EQ(waitFor(lease->stop(10s)), (CoreProcessStopResult{false, true}));
  EXPECT_EQ(waitFor(lease->stop(10s)), (CoreProcessStopResult{false, true}));
  EXPECT_EQ(helper.stoppedSessions.size(), 2u);

  // A refusal is passed on even though the probe would report the core as dead; only the failed
  // transport above is settled by the probe.
  helper.stopError = HelperException("sessionMismatch", "refused");
  auto other = waitFor(launcher.start("p", kSession));
  EXPECT_THROW(waitFor(other->stop(10s)), HelperException);
}

TEST(CoreLaunchers, ProbeAndDirectStartErrors) {
  // In POSIX calls such as kill, 0 and negative numbers address process groups, so they must not
  // count as a live process.
  EXPECT_FALSE(waitFor(isProcessAlive(0)));
  EXPECT_FALSE(waitFor(isProcessAlive(-5)));
  EXPECT_TRUE(waitFor(isProcessAlive(::getpid())));
  DirectCoreLauncher missing("/nonexistent-quorvex-folder/QuorvexVimoCore.exe");
  const auto error = errorOf(missing.start("p", kSession));
  EXPECT_EQ(launchOsError(error), ENOENT);
}

// Output that is not one of the core's log lines (those come as its log
// events) is logged, without its line breaks.
TEST(CoreLaunchers, CoreOutputIsLoggedWithoutItsLineBreaks) {
  QTemporaryDir dir;
  const std::string script = dir.filePath("core.sh").toStdString();
  // The doubled backslashes reach the script as \r\n, which printf turns into a carriage return
  // and a line feed. Both lines go to the error output, the log line first.
  std::ofstream(script) << "#!/bin/sh\nprintf '[info] Core initialised\\r\\n' >&2\nprintf 'panic: out of memory\\r\\n' >&2\n";
  // Without the execute permission the system would refuse to start the script.
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  Completer<std::string> seen;
  std::vector<std::string> buffered;
  commonPrint().setBufferSink([seen, &buffered](const LogLine& l) {
    buffered.push_back(l.payload);
    // A Completer takes one result, so later lines that also contain the word must not complete it
    // again.
    if (l.payload.find("panic") != std::string::npos && !seen.task().isDone()) seen.complete(l.payload);
  });
  DirectCoreLauncher launcher(script);
  auto lease = waitFor(launcher.start("p", kSession));
  // The log ends every entry itself: a line break of the core's would print an empty line.
  EXPECT_EQ(waitFor(seen.task(), 5s), "[APP] panic: out of memory");
  // The script prints this line before the panic line, so it would already be in the buffer by now
  // if it had been logged.
  for (const auto& line : buffered) EXPECT_EQ(line.find("Core initialised"), std::string::npos) << line;
  // The sink refers to the local vector, so it has to be removed before the test ends.
  commonPrint().setBufferSink(nullptr);
}

TEST(LaunchPolicy, OsErrorsOfFailedLaunches) {
  // Wraps a cause the way a failed start reports it, so the checks show that the system error is
  // found beneath one or more such layers.
  auto startFailed = [](std::exception_ptr cause) {
    return std::make_exception_ptr(DesktopCoreFailure("start_failed", DesktopCorePhase::starting, 1, std::nullopt,
                                                      std::nullopt, std::nullopt, std::nullopt, cause));
  };
  const auto blocked = std::make_exception_ptr(ProcessStartException(platform::SystemError{1260, "blocked"}));
  EXPECT_TRUE(isPolicyBlockedLaunch(startFailed(blocked)));
  EXPECT_TRUE(isPolicyBlockedLaunch(startFailed(startFailed(blocked))));
  // Code 0 stands for no error, so no number is reported.
  EXPECT_FALSE(launchOsError(std::make_exception_ptr(ProcessStartException(platform::SystemError{0, "ok"}))));

  // Without details the number is taken from the message text: "(os error 577)" gives 577.
  const auto byMessage = std::make_exception_ptr(HelperException("processLaunchFailed", "failed (os error 577)"));
  EXPECT_TRUE(isPolicyBlockedLaunch(byMessage));
  const auto byDetails = std::make_exception_ptr(
      HelperException("processLaunchFailed", "failed (os error 577)", nlohmann::json{{"osError", 5}}));
  // A number in the details wins over the one in the message: 5 is reported, not 577, and 5 does
  // not count as blocked by policy.
  EXPECT_EQ(launchOsError(byDetails), 5);
  EXPECT_FALSE(isPolicyBlockedLaunch(byDetails));
  // The text is searched only for processLaunchFailed. The same words under another code, or in a
  // plain runtime_error, give nothing, although 225 from a real system error counts as blocked
  // below.
  EXPECT_FALSE(launchOsError(std::make_exception_ptr(HelperException("transportError", "os error 225"))));
  EXPECT_FALSE(launchOsError(std::make_exception_ptr(std::runtime_error("os error 225"))));
  EXPECT_TRUE(isPolicyBlockedLaunch(std::make_exception_ptr(ProcessStartException(platform::SystemError{225, ""}))));
}

TEST(LaunchPolicy, SmartAppControlStateFromTheRegistry) {
  QTemporaryDir root;
  platform::RegistryOptions options;
  // The registry is kept in a temporary folder, so the test neither depends on the machine's
  // settings nor changes them.
  options.root = root.path().toStdString();
  options.isPrivileged = [] { return true; };
  options.bootId = [] { return std::string("boot"); };
  platform::Registry registry(options);
  // Nothing has been written yet: a missing value reads as unknown, not as off.
  EXPECT_EQ(readSmartAppControlState(registry), SmartAppControlState::unknown);
  const char* key = "SYSTEM\\CurrentControlSet\\Control\\CI\\Policy";
  for (auto [value, state] : std::vector<std::pair<std::uint32_t, SmartAppControlState>>{
           {0, SmartAppControlState::off},
           {1, SmartAppControlState::on},
           {2, SmartAppControlState::evaluation},
           {3, SmartAppControlState::unknown}}) {
    ASSERT_TRUE(registry.setValue(platform::RegistryHive::localMachine, key, "VerifiedAndReputablePolicyState", value));
    EXPECT_EQ(readSmartAppControlState(registry), state) << value;
  }
  // The same value name now holds text. "1" is not converted to the number 1, which would mean on,
  // so the state is unknown.
  ASSERT_TRUE(registry.setValue(platform::RegistryHive::localMachine, key, "VerifiedAndReputablePolicyState",
                                std::string("1")));
  EXPECT_EQ(readSmartAppControlState(registry), SmartAppControlState::unknown);
  EXPECT_EQ(toString(SmartAppControlState::evaluation), "SmartAppControlState.evaluation");
}

TEST(HelperPort, OnlyAPublishedPortOnASystemListenerIsTrusted) {
  QTemporaryDir root;
  // The environment belongs to the whole process, so the variable is removed again at the end;
  // otherwise later tests would read this folder.
  qputenv("QUORVEX_SYSTEM_ROOT", root.path().toLocal8Bit());
  EXPECT_FALSE(readPublishedHelperPort().has_value());
  QTcpServer listener;
  ASSERT_TRUE(listener.listen(QHostAddress::LocalHost, 0));
  // When the value cannot be written, the checks inside are skipped and only the unpublished case
  // above has been tested.
  if (platform::systemRegistry().setValue(platform::RegistryHive::localMachine, kHelperRuntimeKey, "Port",
                                          std::uint32_t{listener.serverPort()})) {
    // The listener is this test's: trusted only when the test runs as root.
    const auto port = readPublishedHelperPort();
    if (::geteuid() == 0) {
      EXPECT_EQ(port, listener.serverPort());
    } else {
      EXPECT_FALSE(port.has_value());
    }
    listener.close();
    // The port is still published, but nothing listens on it any more, so the published value
    // alone is not enough.
    EXPECT_FALSE(readPublishedHelperPort().has_value());
  }
  qunsetenv("QUORVEX_SYSTEM_ROOT");
}

}  // namespace
