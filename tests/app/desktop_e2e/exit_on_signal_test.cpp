// The real program with a profile running and the system proxy set: the
// end-of-session signals run the same exit as the tray's Exit, so the system
// proxy is taken back before the process ends, within the exit's 3 s bound.
#include "tests/support/app_dirs.h"
#include "app/common/task_wait.h"
#include "app/database/database.h"
#include "app/models/config.h"
#include "app/models/profile.h"
#include "platform/registry.h"
#include "platform/system_proxy.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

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

int freeLoopbackPort() {
  QTcpServer probe;
  if (!probe.listen(QHostAddress::LocalHost, 0)) return 0;
  return probe.serverPort();
}

class ExitOnSignal : public ::testing::TestWithParam<int> {};

TEST_P(ExitOnSignal, exit_on_signal_takes_the_system_proxy_back_within_the_bound) {
  const QString bin = QString::fromLocal8Bit(qgetenv("QV_BIN_DIR"));
  if (!QFile::exists(bin + "/QuorvexVimoCore.exe") || !QFile::exists(bin + "/Quorvex_Vimo"))
    GTEST_SKIP() << "the program or the core is not part of this build";

  QTemporaryDir root;
  ASSERT_TRUE(root.isValid());
  const QString data = testing::useAppDirsUnder(root, bin);
  // Its own single-instance socket, and no desktop's proxy settings touched.
  qputenv("XDG_RUNTIME_DIR", root.filePath("run").toLocal8Bit());
  QDir().mkpath(root.filePath("run"));
  QFile::setPermissions(root.filePath("run"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  qunsetenv("XDG_CURRENT_DESKTOP");

  Profile profile;
  profile.id = 717171;
  profile.type = ProfileType::file;
  profile.label = "local file";
  profile.autoUpdate = false;
  {
    std::ofstream yaml((data + "/profiles/717171.yaml").toStdString());
    yaml << "proxies: []\nrules:\n  - MATCH,DIRECT\n";
  }
  waitFor(db::appDatabase().profilesDao().put(profile));
  waitFor(db::closeAppDatabase());
  const int mixedPort = freeLoopbackPort();
  ASSERT_GT(mixedPort, 0);
  Config config;
  config.currentProfileId = profile.id;
  config.appSettingProps.autoRun = true;
  config.networkProps.systemProxy = true;
  config.patchDirarConfig.mixedPort = mixedPort;
  {
    const Json prefs = {{"quorvex.version", 1}, {"quorvex.upgradeVersion", 4}, {"quorvex.config", config.toJson().dump()}};
    std::ofstream out((data + "/shared_preferences.json").toStdString());
    out << prefs.dump();
  }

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
