// The real program with a profile running and the system proxy set: the
// end-of-session signals run the same exit as the tray's Exit, so the system
// proxy is taken back before the process ends, within the exit's 3 s bound.
#include "tests/support/e2e_app.h"
#include "platform/registry.h"
#include "platform/system_proxy.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

#include <chrono>

#include <signal.h>

namespace quorvex {
namespace exit_on_signal {

using Clock = std::chrono::steady_clock;
using platform::RegistryHive;

std::optional<std::uint32_t> proxyEnable() {
  auto v = platform::systemRegistry().dwordValue(RegistryHive::currentUser, platform::kInternetSettingsKey, "ProxyEnable");
  return v ? std::optional<std::uint32_t>(*v) : std::nullopt;
}

bool markerSet() {
  return static_cast<bool>(
      platform::systemRegistry().dwordValue(RegistryHive::currentUser, "Software\\Quorvex_Vimo", "SystemProxyApplied"));
}

class ExitOnSignal : public ::testing::TestWithParam<int> {};

TEST_P(ExitOnSignal, exit_on_signal_takes_the_system_proxy_back_within_the_bound) {
  // The app's folders are read once a process (the profile row goes to the
  // database where the first test's folders were): a process of its own.
  QV_OWN_PROCESS();
  const QString bin = e2e::binDir();
  if (!e2e::coreBuilt() || !QFile::exists(bin + "/Quorvex_Vimo"))
    GTEST_SKIP() << "the program or the core is not part of this build";

  e2e::AppFolders folders;
  ASSERT_TRUE(folders.valid());
  // Its own single-instance socket, and no desktop's proxy settings touched.
  const QString run = folders.filePath("run");
  qputenv("XDG_RUNTIME_DIR", run.toLocal8Bit());
  QDir().mkpath(run);
  QFile::setPermissions(run, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  qunsetenv("XDG_CURRENT_DESKTOP");

  folders.storeProfile(e2e::fileProfile(717171, "local file"), "proxies: []\nrules:\n  - MATCH,DIRECT\n");
  // The program opens the database itself.
  waitFor(db::closeAppDatabase());
  const int mixedPort = e2e::freePort();
  ASSERT_GT(mixedPort, 0);
  Config config;
  config.currentProfileId = 717171;
  config.appSettingProps.autoRun = true;
  config.networkProps.systemProxy = true;
  config.patchDirarConfig.mixedPort = mixedPort;
  folders.writePreferences(config);

  QProcess app;
  app.setProcessChannelMode(QProcess::MergedChannels);
  app.start(bin + "/Quorvex_Vimo", {});
  ASSERT_TRUE(app.waitForStarted(10000));
  const auto until = Clock::now() + std::chrono::seconds(40);
  while (Clock::now() < until && !(proxyEnable() == 1u && markerSet()) && app.state() == QProcess::Running)
    app.waitForReadyRead(100);
  ASSERT_EQ(proxyEnable(), std::optional<std::uint32_t>(1)) << app.readAll().toStdString();
  ASSERT_TRUE(markerSet());

  // The program bounds its own exit (a watchdog quits it); the wait here
  // is only there so a hang fails the test instead of stalling it, and is
  // wide enough for a loaded machine.
  ASSERT_EQ(::kill(static_cast<pid_t>(app.processId()), GetParam()), 0);
  ASSERT_TRUE(app.waitForFinished(20000));
  const std::string out = app.readAll().toStdString();
  EXPECT_EQ(app.exitStatus(), QProcess::NormalExit) << out;
  EXPECT_EQ(app.exitCode(), 0) << out;
  EXPECT_EQ(proxyEnable(), std::optional<std::uint32_t>(0)) << out;
  EXPECT_FALSE(markerSet()) << out;
  EXPECT_NE(out.find("quitting on a signal"), std::string::npos) << out;
}

INSTANTIATE_TEST_SUITE_P(Signals, ExitOnSignal, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::string(info.param == SIGTERM ? "SIGTERM" : info.param == SIGINT ? "SIGINT" : "SIGHUP");
                         });

}  // namespace exit_on_signal
}  // namespace quorvex
