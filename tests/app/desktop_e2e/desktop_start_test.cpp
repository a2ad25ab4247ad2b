// The app in this process with the real stand-in core, started as a new
// user starts it: the start-up auto-update of a due subscription (validated
// by the core, so it waits for the core's first initialisation), and host
// names through the mixed port with a profile that sets no DNS.
#include "tests/app/desktop_e2e/e2e_support.h"
#include "tests/support/app_dirs.h"
#include "app/common/task_wait.h"
#include "app/desktop_wiring.h"
#include "app/providers/state/location_permissions.h"
#include "tests/app/startup/fake_channel.h"
#include "app/ui_toolkit/navigator/navigator.h"
#include "app/ui_toolkit/navigator/page_routes.h"
#include "app/database/database.h"
#include "app/global_state.h"
#include "app/main.h"
#include "app/models/config.h"
#include "app/models/profile.h"
#include "app/providers/state/profiles.h"
#include "app/providers/state/runtime_cells.h"

#include <QApplication>
#include <QCoreApplication>
#include <QTest>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

namespace quorvex {
namespace desktop_start {

using Clock = std::chrono::steady_clock;

using e2e::pumpUntil;

void writePreferences(const QString& data, const Config& config) {
  const Json prefs = {{"quorvex.version", 1}, {"quorvex.upgradeVersion", 4}, {"quorvex.config", config.toJson().dump()}};
  std::ofstream out((data + "/shared_preferences.json").toStdString());
  out << prefs.dump();
}

std::optional<Profile> storedProfile(Int id) {
  for (const Profile& p : *globalState().container().read(state::profilesProvider))
    if (p.id == id) return p;
  return std::nullopt;
}

// Binds `origin` to a free loopback port (0 or less when none). One request
// a connection: a kept-alive connection holds stop() for the keep-alive
// time-out (5 s) after the test is done.
int bindOrigin(httplib::Server& origin) {
  origin.set_keep_alive_max_count(1);
  return origin.bind_to_any_port("127.0.0.1");
}

TEST(DesktopStart, startup_update_waits_for_the_core_and_moves_the_last_update_date) {
  const QString bin = QString::fromLocal8Bit(qgetenv("QV_BIN_DIR"));
  if (!QFile::exists(bin + "/QuorvexVimoCore.exe")) GTEST_SKIP() << "the core is not part of this build";

  std::atomic<int> served{0};
  httplib::Server origin;
  origin.Get("/sub", [&served](const httplib::Request&, httplib::Response& res) {
    ++served;
    res.set_content("proxies: []\nrules:\n  - MATCH,DIRECT\n", "text/yaml");
  });
  const int originPort = bindOrigin(origin);
  ASSERT_GT(originPort, 0);
  std::thread serving([&] { origin.listen_after_bind(); });
  testing::StopServing<httplib::Server, std::thread> stop{origin, serving};

  QTemporaryDir root;
  ASSERT_TRUE(root.isValid());
  const QString data = testing::useAppDirsUnder(root, bin);

  // Due: updated two days ago, with a daily interval.
  const DateTime before{localNow().micros - 2 * kMicrosPerDay, false};
  Profile profile = Profile::normal("loopback", "http://127.0.0.1:" + std::to_string(originPort) + "/sub");
  profile.id = 616161;
  profile.autoUpdate = true;
  profile.lastUpdateDate = before;
  {
    std::ofstream yaml((data + "/profiles/616161.yaml").toStdString());
    yaml << "proxies: []\nrules:\n  - MATCH,REJECT\n";
  }
  waitFor(db::appDatabase().profilesDao().put(profile));
  Config config;
  config.currentProfileId = profile.id;
  writePreferences(data, config);

  QWidget window;
  QWidget view(&window);
  const QuorvexAppEntry entry{sizeof(QuorvexAppEntry), &window, &view, 0, nullptr, nullptr};
  ASSERT_EQ(appMain(&entry), 0);
  ASSERT_TRUE(pumpUntil([] { return globalState().isReady(); }, std::chrono::seconds(30)))
      << "start-up failure: " << initFailure();

  ASSERT_TRUE(pumpUntil(
      [&] {
        const auto now = storedProfile(profile.id);
        return now && now->lastUpdateDate && now->lastUpdateDate->micros > before.micros;
      },
      std::chrono::seconds(30)));
  EXPECT_EQ(served.load(), 1);  // one download, kept: no retry after a failed validation
  QFile written(data + "/profiles/616161.yaml");
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  EXPECT_TRUE(written.readAll().contains("MATCH,DIRECT"));
}

TEST(DesktopStart, localhost_passes_the_mixed_port_with_a_profile_that_sets_no_dns) {
  const QString bin = QString::fromLocal8Bit(qgetenv("QV_BIN_DIR"));
  if (!QFile::exists(bin + "/QuorvexVimoCore.exe")) GTEST_SKIP() << "the core is not part of this build";

  httplib::Server origin;
  origin.Get("/", [](const httplib::Request&, httplib::Response& res) { res.set_content("origin", "text/plain"); });
  const int originPort = bindOrigin(origin);
  ASSERT_GT(originPort, 0);
  std::thread serving([&] { origin.listen_after_bind(); });
  testing::StopServing<httplib::Server, std::thread> stop{origin, serving};

  QTemporaryDir root;
  ASSERT_TRUE(root.isValid());
  const QString data = testing::useAppDirsUnder(root, bin);
  Profile profile;
  profile.id = 626262;
  profile.type = ProfileType::file;
  profile.label = "no dns";
  profile.autoUpdate = false;
  {
    std::ofstream yaml((data + "/profiles/626262.yaml").toStdString());
    yaml << "proxies: []\nrules:\n  - MATCH,DIRECT\n";
  }
  waitFor(db::appDatabase().profilesDao().put(profile));
  int mixedPort = 0;
  {
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    mixedPort = probe.serverPort();
  }
  Config config;
  config.currentProfileId = profile.id;
  config.appSettingProps.autoRun = true;
  config.networkProps.systemProxy = false;
  config.patchDirarConfig.mixedPort = mixedPort;
  writePreferences(data, config);

  QWidget window;
  QWidget view(&window);
  const QuorvexAppEntry entry{sizeof(QuorvexAppEntry), &window, &view, 0, nullptr, nullptr};
  ASSERT_EQ(appMain(&entry), 0);
  ASSERT_TRUE(pumpUntil([] { return globalState().isReady() && globalState().container().read(state::runTimeProvider); },
                        std::chrono::seconds(30)))
      << "start-up failure: " << initFailure();

  QProcess curl;
  curl.start("curl", {"-sS", "--max-time", "5", "--noproxy", "", "-o", "/dev/null", "-w", "%{http_code}", "-x",
                      QString("http://127.0.0.1:%1").arg(mixedPort), QString("http://localhost:%1/").arg(originPort)});
  if (!curl.waitForStarted(5000)) GTEST_SKIP() << "curl is not installed";
  ASSERT_TRUE(pumpUntil([&] { return curl.state() == QProcess::NotRunning; }, std::chrono::seconds(8)));
  EXPECT_EQ(curl.readAllStandardOutput().toStdString(), "200") << curl.readAllStandardError().toStdString();
}

// Escape anywhere in the window goes back: the window's shortcut pops the
// root navigator's top route (it used to take the key and do nothing).
TEST(DesktopStart, escape_pops_the_top_route_of_the_root_navigator) {
  const QString bin = QString::fromLocal8Bit(qgetenv("QV_BIN_DIR"));
  QTemporaryDir root;
  ASSERT_TRUE(root.isValid());
  const QString data = testing::useAppDirsUnder(root, bin);
  writePreferences(data, Config{});

  QWidget window;
  window.resize(1000, 700);
  QWidget view(&window);
  view.resize(window.size());
  window.show();
  const QuorvexAppEntry entry{sizeof(QuorvexAppEntry), &window, &view, 0, nullptr, nullptr};
  ASSERT_EQ(appMain(&entry), 0);
  ASSERT_TRUE(pumpUntil([] { return desktopManagersRunning() && ui::Navigator::root() != nullptr; },
                        std::chrono::seconds(30)))
      << "start-up failure: " << initFailure();
  ui::Navigator* navigator = ui::Navigator::root();
  const std::size_t before = navigator->routes().size();
  detach(navigator->push(new ui::PageRoute([] { return new QWidget; }, {})));
  ASSERT_TRUE(pumpUntil([&] { return navigator->routes().size() == before + 1; }, std::chrono::seconds(5)));

  QApplication::setActiveWindow(&window);
  QTest::keyClick(&window, Qt::Key_Escape);
  EXPECT_TRUE(pumpUntil([&] { return navigator->routes().size() == before; }, std::chrono::seconds(5)));
}

// The location permission is read at start-up through the Wi-Fi plugin.
TEST(DesktopStart, the_location_permission_is_read_at_start_up) {
  const QString bin = QString::fromLocal8Bit(qgetenv("QV_BIN_DIR"));
  QTemporaryDir root;
  ASSERT_TRUE(root.isValid());
  const QString data = testing::useAppDirsUnder(root, bin);
  writePreferences(data, Config{});

  struct WifiOnlyHost final : AppHost {
    test::FakeChannel wifi{"wifi_ssid"};
    PlatformChannel* channel(const QString& name) override { return name == QLatin1String("wifi_ssid") ? &wifi : nullptr; }
    QStringList channelNames() const override { return {QStringLiteral("wifi_ssid")}; }
  } host;
  host.wifi.answers["checkPermission"] = [](const QVariant&) { return ChannelReply::success(0); };  // granted

  QWidget window;
  QWidget view(&window);
  const QuorvexAppEntry entry{sizeof(QuorvexAppEntry), &window, &view, 0, nullptr, &host};
  ASSERT_EQ(appMain(&entry), 0);
  ASSERT_TRUE(pumpUntil([] { return globalState().isReady(); }, std::chrono::seconds(30)))
      << "start-up failure: " << initFailure();
  EXPECT_TRUE(pumpUntil(
      [] { return globalState().container().read(state::locationPermissionsProvider) == WifiSsidPermission::granted; },
      std::chrono::seconds(5)));
  EXPECT_GE(host.wifi.count("checkPermission"), 1);
}

}  // namespace desktop_start
}  // namespace quorvex
