#include "app/manager/auto_launch.h"
#include "app/manager/system_facade.h"

#include "app/common/task_wait.h"
#include "platform/registry.h"
#include "platform/service_control.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace quorvex {
namespace {

using namespace std::chrono_literals;

// Answers ready from `readyAt` on; records when and with which limit it was asked.
class FakeHelper : public HelperServiceClient {
 public:
  HelperReadiness answer = HelperReadiness::notReady;
  std::optional<Duration> readyAt;
  std::vector<Duration> askedAt;
  std::vector<std::optional<Duration>> limits;

  Task<HelperReadiness> readiness(std::optional<Duration> timeout, bool) override {
    askedAt.push_back(scheduler().now());
    limits.push_back(timeout);
    if (readyAt && scheduler().now() >= *readyAt) return Task<HelperReadiness>::fromValue(HelperReadiness::ready);
    return Task<HelperReadiness>::fromValue(answer);
  }
  Task<HelperStartResponse> start(std::string, std::string) override { return Task<HelperStartResponse>::fromValue({}); }
  Task<HelperStopResponse> stop(std::string) override { return Task<HelperStopResponse>::fromValue({}); }
};

class HelperRegistration : public ::testing::Test {
 protected:
  VirtualScheduler clock_;
  ScopedScheduler scoped_{clock_};
  FakeHelper helper_;
  int installs_ = 0;
  int banners_ = 0;

  AuthorizeCode run(bool launched) {
    return waitFor(registerHelperService(
                       helper_,
                       [this, launched] {
                         ++installs_;
                         return Task<bool>::fromValue(launched);
                       },
                       [this] { ++banners_; }),
                   60s);
  }
};

TEST_F(HelperRegistration, ReadyHelperNeedsNothing) {
  helper_.answer = HelperReadiness::ready;
  EXPECT_EQ(run(true), AuthorizeCode::none);
  EXPECT_EQ(installs_, 0);
}

TEST_F(HelperRegistration, MissingManifestShowsTheBannerAndInstallsNothing) {
  helper_.answer = HelperReadiness::manifestMissing;
  EXPECT_EQ(run(true), AuthorizeCode::error);
  EXPECT_EQ(installs_, 0);
  EXPECT_EQ(banners_, 1);
}

TEST_F(HelperRegistration, DeclinedElevationFails) {
  EXPECT_EQ(run(false), AuthorizeCode::error);
  EXPECT_EQ(installs_, 1);
  EXPECT_EQ(helper_.askedAt.size(), 1u);
}

TEST_F(HelperRegistration, WaitsForTheInstalledHelper) {
  helper_.readyAt = 2500ms;
  EXPECT_EQ(run(true), AuthorizeCode::success);
  // The first probe, then pings at 0, 1, 2 and 3 s of the wait.
  EXPECT_EQ(helper_.askedAt, (std::vector<Duration>{0ms, 0ms, 1000ms, 2000ms, 3000ms}));
  EXPECT_EQ(helper_.limits[1], std::optional<Duration>(6000ms));
  EXPECT_EQ(helper_.limits[4], std::optional<Duration>(3000ms));
}

TEST_F(HelperRegistration, GivesUpAfterSixSeconds) {
  const Duration started = clock_.now();
  EXPECT_EQ(run(true), AuthorizeCode::error);
  EXPECT_LE(clock_.now() - started, 6000ms);
  EXPECT_EQ(helper_.askedAt.size(), 7u);
  EXPECT_EQ(installArguments(4242), "install --owner-pid 4242");
}

TEST(HelperServiceLog, TheTailOfWhatTheServiceWroteIsRead) {
  QTemporaryDir root;
  const QByteArray before = qgetenv("QUORVEX_SYSTEM_ROOT");
  qputenv("QUORVEX_SYSTEM_ROOT", root.path().toLocal8Bit());
  EXPECT_FALSE(helperServiceLogTail()) << "no log yet";
  const std::filesystem::path log = platform::serviceLogPath("QuorvexVimoHelperService");
  std::filesystem::create_directories(log.parent_path());
  {
    std::ofstream out(log);
    out << std::string(5000, 'x') << "\nError: bind 127.0.0.1:47890: Address already in use\n";
  }
  const auto tail = helperServiceLogTail(64);
  ASSERT_TRUE(tail);
  EXPECT_LE(tail->size(), 64u);
  EXPECT_TRUE(tail->ends_with("Address already in use")) << *tail;
  if (before.isNull()) {
    qunsetenv("QUORVEX_SYSTEM_ROOT");
  } else {
    qputenv("QUORVEX_SYSTEM_ROOT", before);
  }
}

class AutoLaunchTest : public ::testing::Test {
 protected:
  AutoLaunchTest() {
    char pattern[] = "/tmp/qv-autolaunch-XXXXXX";
    root_ = ::mkdtemp(pattern);
    registry_ = std::make_unique<platform::Registry>(
        platform::RegistryOptions{root_, [] { return std::string("boot"); }, [] { return false; }});
  }
  ~AutoLaunchTest() override { std::filesystem::remove_all(root_); }

  bool enabled(AutoLaunch& a) { return waitFor(a.isEnable()); }

  VirtualScheduler clock_;
  ScopedScheduler scoped_{clock_};
  std::filesystem::path root_;
  std::unique_ptr<platform::Registry> registry_;
};

TEST_F(AutoLaunchTest, FollowsTheSettingAndTheSystemSwitch) {
  AutoLaunch launch("Quorvex_Vimo", "/opt/qv/app", registry_.get());
  EXPECT_FALSE(enabled(launch));
  waitFor(launch.updateStatus(false));
  EXPECT_FALSE(registry_->keyExists(platform::RegistryHive::currentUser, kRunKey));

  waitFor(launch.updateStatus(true));
  clock_.runUntilIdle();
  EXPECT_TRUE(enabled(launch));
  EXPECT_EQ(registry_->stringValue(platform::RegistryHive::currentUser, kRunKey, "Quorvex_Vimo").value(), "/opt/qv/app");
  auto approval = registry_->binaryValue(platform::RegistryHive::currentUser, kStartupApprovedKey, "Quorvex_Vimo");
  ASSERT_TRUE(approval);
  EXPECT_EQ(approval->size(), 12u);
  EXPECT_EQ(approval->front(), 2);

  // Switched off in the system's start-up settings: the odd first byte.
  std::vector<std::uint8_t> off(12, 0);
  off[0] = 3;
  registry_->setValue(platform::RegistryHive::currentUser, kStartupApprovedKey, "Quorvex_Vimo", off);
  EXPECT_FALSE(enabled(launch));
  waitFor(launch.updateStatus(true));
  clock_.runUntilIdle();
  EXPECT_TRUE(enabled(launch));

  // Moved elsewhere: the stored path no longer matches.
  AutoLaunch moved("Quorvex_Vimo", "/srv/qv/app", registry_.get());
  EXPECT_FALSE(enabled(moved));
  waitFor(moved.updateStatus(true));
  clock_.runUntilIdle();
  EXPECT_TRUE(enabled(moved));

  AutoLaunch spaced("Quorvex_Vimo", "/opt/Quorvex Vimo/app", registry_.get());
  waitFor(spaced.enable());
  EXPECT_EQ(registry_->stringValue(platform::RegistryHive::currentUser, kRunKey, "Quorvex_Vimo").value(),
            "\"/opt/Quorvex Vimo/app\"");
  EXPECT_TRUE(enabled(spaced));

  waitFor(moved.disable());
  EXPECT_FALSE(enabled(moved));
}

}  // namespace
}  // namespace quorvex
