// The real helper executable under the emulated service manager, in a
// temporary system root.
#include "helper/service/hub/helper_server.h"

#include "helper_test_support.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/service_control.h"

#include <gtest/gtest.h>

#include <thread>

namespace quorvex::helper {
namespace {

using namespace std::chrono_literals;
using testing::TempDir;

struct Run {
  int code = -1;
  std::string error;
};

Run runHelper(const std::filesystem::path& exe, std::vector<std::string> args) {
  platform::ProcessStartOptions options;
  options.program = exe;
  options.arguments = std::move(args);
  options.error = platform::ProcessStdio::pipe;
  auto child = platform::startProcess(options);
  if (!child) return {};
  Run run;
  char buf[1024];
  for (;;) {
    auto n = child->read(platform::ProcessStream::error, buf, sizeof buf);
    if (!n || *n == 0) break;
    run.error.append(buf, *n);
  }
  auto code = child->wait(30s);
  if (code && *code) run.code = **code;
  return run;
}

class HelperServiceEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "installs a service: needs root";
    exe_ = testing::binDir() / "QuorvexVimoHelperService.exe";
    if (!std::filesystem::exists(exe_)) GTEST_SKIP() << "the helper executable is not built";
    ::setenv("QUORVEX_SYSTEM_ROOT", root_.path().c_str(), 1);
  }
  void TearDown() override {
    if (::geteuid() != 0) return;
    runHelper(exe_, {"uninstall"});
    if (servicePid_ > 0) ::kill(servicePid_, SIGKILL);
    ::unsetenv("QUORVEX_SYSTEM_ROOT");
  }

  std::optional<std::uint16_t> port() const {
    auto v = platform::systemRegistry().dwordValue(platform::RegistryHive::localMachine, helperRuntimeKey, "Port");
    if (!v) return std::nullopt;
    return static_cast<std::uint16_t>(*v);
  }

  platform::ServiceStatus status() const {
    auto manager = platform::openServiceManager(platform::service_access::managerConnect);
    auto service = platform::openService(*manager, helperServiceName, platform::service_access::queryStatus);
    if (!service) return {};
    auto s = platform::queryServiceStatus(*service);
    return s ? *s : platform::ServiceStatus{};
  }

  TempDir root_;
  std::filesystem::path exe_;
  pid_t servicePid_ = 0;
};

TEST_F(HelperServiceEndToEnd, InstallServeUninstall) {
  const auto installed = runHelper(exe_, {"install", "--owner-pid", std::to_string(::getpid())});
  ASSERT_EQ(installed.code, 0) << installed.error;
  EXPECT_EQ(installed.error, "");
  auto s = status();
  EXPECT_EQ(s.currentState, static_cast<std::uint32_t>(platform::ServiceState::running));
  servicePid_ = static_cast<pid_t>(s.processId);
  const auto published = port();
  ASSERT_TRUE(published);

  const auto image = platform::systemRegistry().stringValue(
      platform::RegistryHive::localMachine, "SYSTEM\\CurrentControlSet\\Services\\QuorvexVimoHelperService", "ImagePath");
  ASSERT_TRUE(image);
  EXPECT_EQ(*image, exe_.string() + " --owner-sid S-1-22-1-0");

  const auto core = testing::binDir() / "QuorvexVimoCore.exe";
  const std::string digest = std::filesystem::exists(core) ? testing::sha256OfFile(core) : std::string(64, '0');
  const auto ping = testing::exchange(*published, "GET /ping?coreSha256=" + digest + " HTTP/1.1\r\nConnection: close\r\n\r\n");
  if (std::filesystem::exists(core)) {
    EXPECT_EQ(testing::status(ping), 200) << ping;
    EXPECT_EQ(testing::body(ping), exe_.string());
  } else {
    EXPECT_EQ(testing::status(ping), 409) << ping;
  }

  // A second install replaces the running service.
  const auto again = runHelper(exe_, {"install", "--owner-pid", std::to_string(::getpid())});
  ASSERT_EQ(again.code, 0) << again.error;
  const auto replaced = status().processId;
  EXPECT_NE(static_cast<pid_t>(replaced), servicePid_);
  EXPECT_FALSE(platform::isProcessAlive(servicePid_));
  servicePid_ = static_cast<pid_t>(replaced);

  const auto removed = runHelper(exe_, {"uninstall"});
  EXPECT_EQ(removed.code, 0) << removed.error;
  EXPECT_FALSE(port());
  EXPECT_FALSE(platform::isProcessAlive(servicePid_));
  auto manager = platform::openServiceManager(platform::service_access::managerConnect);
  auto gone = platform::openService(*manager, helperServiceName, platform::service_access::queryStatus);
  ASSERT_FALSE(gone);
  EXPECT_EQ(gone.error().code, platform::service_code::serviceDoesNotExist);
  EXPECT_EQ(runHelper(exe_, {"uninstall"}).code, 0);
}

TEST_F(HelperServiceEndToEnd, KillingTheServiceEndsItsCore) {
  const auto core = testing::binDir() / "QuorvexVimoCore.exe";
  if (!std::filesystem::exists(core)) GTEST_SKIP() << "no core built beside the helper";
  ASSERT_EQ(runHelper(exe_, {"install", "--owner-pid", std::to_string(::getpid())}).code, 0);
  servicePid_ = static_cast<pid_t>(status().processId);
  const auto published = port();
  ASSERT_TRUE(published);
  const std::string session = "00112233445566778899aabbccddeeff";
  const std::string body = "[\"\\\\\\\\.\\\\pipe\\\\QuorvexVimoCore_" + session + "\",\"" + session + "\"]";
  const auto started = testing::exchange(*published, "POST /start HTTP/1.1\r\nConnection: close\r\nContent-Length: " +
                                                         std::to_string(body.size()) + "\r\n\r\n" + body);
  ASSERT_EQ(testing::status(started), 200) << started;
  const auto at = started.find("\"pid\":");
  ASSERT_NE(at, std::string::npos);
  const pid_t corePid = std::atoi(started.c_str() + at + 6);
  // The core of this build may end at once without an app to talk to.
  if (!platform::isProcessAlive(corePid)) GTEST_SKIP() << "the core ended by itself before the service was killed";
  ::kill(servicePid_, SIGKILL);
  bool ended = false;
  for (int i = 0; i < 300 && !ended; ++i) {
    ended = !platform::isProcessAlive(corePid);
    std::this_thread::sleep_for(10ms);
  }
  EXPECT_TRUE(ended);
  // The killed service reads as running until its process is reaped, which
  // a busy machine can put off past the core's end: wait for that state.
  const auto stopped = static_cast<std::uint32_t>(platform::ServiceState::stopped);
  for (int i = 0; i < 1000 && status().currentState != stopped; ++i) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(status().currentState, stopped);
  // Uninstalling the killed service removes its key, with the port it never withdrew.
  EXPECT_EQ(runHelper(exe_, {"uninstall"}).code, 0);
  EXPECT_FALSE(platform::systemRegistry().keyExists(platform::RegistryHive::localMachine, helperRuntimeKey));
  EXPECT_FALSE(platform::systemRegistry().keyExists(platform::RegistryHive::localMachine,
                                                    "SYSTEM\\CurrentControlSet\\Services\\QuorvexVimoHelperService"));
}

TEST_F(HelperServiceEndToEnd, FailuresReportTheirCauseChain) {
  const auto none = runHelper(exe_, {});
  EXPECT_EQ(none.code, 1);
  EXPECT_EQ(none.error, "Error: the helper service was registered without an owner; reinstall it\n");
  const auto byHand = runHelper(exe_, {"--owner-sid", "S-1-5-18"});
  EXPECT_EQ(byHand.code, 1);
  EXPECT_EQ(byHand.error,
            "Error: IO error in winapi call\n\nCaused by:\n    The service process could not connect to the service "
            "controller. (os error 1063)\n");
  const auto noProcess = runHelper(exe_, {"install", "--owner-pid", "4294967295"});
  EXPECT_EQ(noProcess.code, 1);
  EXPECT_EQ(noProcess.error, "Error: read the account of process 4294967295\n\nCaused by:\n    No such process (os error 3)\n");

  // A helper that anyone may replace is not installed to run as root.
  TempDir open;
  std::filesystem::permissions(open.path(), std::filesystem::perms(0777));
  const auto copy = open.path() / "QuorvexVimoHelperService.exe";
  std::filesystem::copy_file(exe_, copy);
  const auto refused = runHelper(copy, {"install", "--owner-pid", std::to_string(::getpid())});
  EXPECT_EQ(refused.code, 1);
  EXPECT_EQ(refused.error, "Error: check helper executable location\n\nCaused by:\n    " + open.path().string() +
                               " can be changed by accounts other than administrators\n");
}

}  // namespace
}  // namespace quorvex::helper
