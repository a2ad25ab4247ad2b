// The emulated service manager's answers, and the helper's control handler.
#include "helper/service/windows/service_install.h"
#include "helper/service/windows/service_run.h"

#include "helper_test_support.h"
#include "platform/privilege.h"
#include "platform/process.h"
#include "platform/service_control.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/wait.h>
#include <thread>

namespace quorvex::helper {
namespace {

using namespace platform;
using namespace std::chrono_literals;
using testing::TempDir;

class ServiceControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "the machine registry needs root";
    ::setenv("QUORVEX_SYSTEM_ROOT", root_.path().c_str(), 1);
  }
  void TearDown() override {
    setPrivilegedOverride(std::nullopt);
    if (sleeper_ > 0) ::kill(sleeper_, SIGKILL);
    ::unsetenv("QUORVEX_SYSTEM_ROOT");
  }

  // A "service" that never talks to the manager: it stays start-pending.
  ServiceHandle createSleeper() {
    auto manager = openServiceManager(service_access::managerConnect | service_access::managerCreateService);
    ServiceConfig config;
    config.name = "QuorvexVimoHelperService";
    config.binaryPathName = "/bin/sleep 30";
    auto service = createService(*manager, config,
                                 service_access::start | service_access::stop | service_access::queryStatus |
                                     service_access::remove);
    EXPECT_TRUE(service.ok());
    return std::move(*service);
  }

  TempDir root_;
  pid_t sleeper_ = 0;
};

TEST_F(ServiceControlTest, AnswersWithTheWindowsCodes) {
  auto manager = openServiceManager(service_access::managerConnect);
  ASSERT_TRUE(manager);
  auto missing = openService(*manager, "QuorvexVimoHelperService", service_access::queryStatus);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().code, service_code::serviceDoesNotExist);
  EXPECT_TRUE(uninstallHelperService().ok());

  auto service = createSleeper();
  auto status = queryServiceStatus(service);
  ASSERT_TRUE(status);
  EXPECT_EQ(status->currentState, static_cast<std::uint32_t>(ServiceState::stopped));
  EXPECT_EQ(controlService(service, service_control::stop).error().code, service_code::serviceNotActive);

  ASSERT_TRUE(startService(service).ok());
  status = queryServiceStatus(service);
  ASSERT_TRUE(status);
  sleeper_ = static_cast<pid_t>(status->processId);
  EXPECT_EQ(status->currentState, static_cast<std::uint32_t>(ServiceState::startPending));
  EXPECT_GT(sleeper_, 0);
  EXPECT_EQ(startService(service).error().code, service_code::alreadyRunning);
  EXPECT_EQ(controlService(service, service_control::stop).error().code, service_code::cannotAcceptControl);

  // Without administrator rights the running service cannot be removed.
  setPrivilegedOverride(false);
  const auto denied = uninstallHelperService();
  ASSERT_FALSE(denied.ok());
  EXPECT_EQ(denied.error().report(),
            "Error: open existing helper service\n\nCaused by:\n    0: IO error in winapi call\n    1: Access is denied. "
            "(os error 5)\n");
  setPrivilegedOverride(std::nullopt);

  // Deleting a running service marks it; it goes once its process has.
  ASSERT_TRUE(deleteService(service).ok());
  auto marked = openService(*manager, "QuorvexVimoHelperService", service_access::queryStatus);
  ASSERT_FALSE(marked);
  EXPECT_EQ(marked.error().code, service_code::markedForDelete);
  ::kill(sleeper_, SIGKILL);
  ::waitpid(sleeper_, nullptr, 0);  // not our child: harmless when it fails
  for (int i = 0; i < 100 && platform::isProcessAlive(sleeper_); ++i) std::this_thread::sleep_for(10ms);
  sleeper_ = 0;
  auto gone = openService(*manager, "QuorvexVimoHelperService", service_access::queryStatus);
  ASSERT_FALSE(gone);
  EXPECT_EQ(gone.error().code, service_code::serviceDoesNotExist);
}

TEST_F(ServiceControlTest, WhatAStartedServiceWritesIsKeptInItsLog) {
  auto manager = openServiceManager(service_access::managerConnect | service_access::managerCreateService);
  ServiceConfig config;
  config.name = "QuorvexVimoHelperService";
  config.binaryPathName = "/bin/ls /no-such-folder-for-the-service";
  auto service = createService(*manager, config, service_access::start | service_access::queryStatus);
  ASSERT_TRUE(service.ok());
  ASSERT_TRUE(startService(*service).ok());
  const std::string log = serviceLogPath("QuorvexVimoHelperService");
  EXPECT_EQ(log, (root_.path() / "services/quorvexvimohelperservice/service.log").string());
  auto read = [&log] {
    std::ifstream in(log);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  for (int i = 0; i < 500 && read().find("no-such-folder-for-the-service") == std::string::npos; ++i)
    std::this_thread::sleep_for(10ms);
  EXPECT_NE(read().find("no-such-folder-for-the-service"), std::string::npos) << read();
  EXPECT_EQ(std::filesystem::status(log).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST_F(ServiceControlTest, OnlyAdministratorsCreateServices) {
  setPrivilegedOverride(false);
  auto manager = openServiceManager(service_access::managerConnect | service_access::managerCreateService);
  ASSERT_FALSE(manager);
  EXPECT_EQ(manager.error().code, service_code::accessDenied);
  EXPECT_EQ(installHelperService(static_cast<std::uint32_t>(::getpid())).error().report(),
            "Error: open Windows service manager\n\nCaused by:\n    0: IO error in winapi call\n    1: Access is denied. "
            "(os error 5)\n");
}

TEST(HelperControlHandler, AcceptsOnlyStopAndInterrogate) {
  ShutdownSignal signal;
  EXPECT_EQ(serviceControlHandler(4, signal), 0u);
  for (std::uint32_t control : {2u, 3u, 5u, 15u, 6u, 128u, 255u, 9999u})
    EXPECT_EQ(serviceControlHandler(control, signal), 120u) << control;
  EXPECT_FALSE(signal.isSet());
  EXPECT_EQ(serviceControlHandler(1, signal), 0u);
  EXPECT_EQ(serviceControlHandler(1, signal), 0u);
  EXPECT_TRUE(signal.isSet());
  EXPECT_EQ(signal.changes(), 1u);
  EXPECT_EQ(serviceStateName(2), "StartPending");
  EXPECT_EQ(serviceStateName(8), "");
}

}  // namespace
}  // namespace quorvex::helper
