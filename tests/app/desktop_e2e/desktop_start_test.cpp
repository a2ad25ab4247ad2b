// The app in this process with the real stand-in core, started as a new
// user starts it: the start-up auto-update of a due subscription (validated
// by the core, so it waits for the core's first initialisation), and host
// names through the mixed port with a profile that sets no DNS.
#include "tests/support/e2e_app.h"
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
#include <QFile>
#include <QProcess>
#include <QWidget>
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>

namespace quorvex {
namespace desktop_start {

using Clock = std::chrono::steady_clock;

using e2e::pumpUntil;

std::optional<Profile> storedProfile(Int id) {
  for (const Profile& p : *globalState().container().read(state::profilesProvider))
    if (p.id == id) return p;
  return std::nullopt;
}

TEST(DesktopStart, startup_update_waits_for_the_core_and_moves_the_last_update_date) {
  QV_OWN_PROCESS();
  if (!e2e::coreBuilt()) GTEST_SKIP() << "the core is not part of this build";

  std::atomic<int> served{0};
  e2e::Origin origin;
  origin.server.Get("/sub", [&served](const httplib::Request&, httplib::Response& res) {
    ++served;
    res.set_content("proxies: []\nrules:\n  - MATCH,DIRECT\n", "text/yaml");
  });
  const int originPort = origin.serve();
  ASSERT_GT(originPort, 0);

  e2e::AppFolders folders;
  ASSERT_TRUE(folders.valid());

  // Due: updated two days ago, with a daily interval.
  const DateTime before{localNow().micros - 2 * kMicrosPerDay, false};
  Profile profile = Profile::normal("loopback", "http://127.0.0.1:" + std::to_string(originPort) + "/sub");
  profile.id = 616161;
  profile.autoUpdate = true;
  profile.lastUpdateDate = before;
  folders.storeProfile(profile, "proxies: []\nrules:\n  - MATCH,REJECT\n");
  Config config;
  config.currentProfileId = profile.id;
  folders.writePreferences(config);

  e2e::App app;
  ASSERT_TRUE(app.start());

  ASSERT_TRUE(pumpUntil(
      [&] {
        const auto now = storedProfile(profile.id);
        return now && now->lastUpdateDate && now->lastUpdateDate->micros > before.micros;
      },
      std::chrono::seconds(30)));
  EXPECT_EQ(served.load(), 1);  // one download, kept: no retry after a failed validation
  QFile written(folders.data() + "/profiles/616161.yaml");
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  EXPECT_TRUE(written.readAll().contains("MATCH,DIRECT"));
}

TEST(DesktopStart, localhost_passes_the_mixed_port_with_a_profile_that_sets_no_dns) {
  QV_OWN_PROCESS();
  if (!e2e::coreBuilt()) GTEST_SKIP() << "the core is not part of this build";

  e2e::OriginStart start;
  Config config;
  config.appSettingProps.autoRun = true;
  config.networkProps.systemProxy = false;
  ASSERT_TRUE(start.store(e2e::fileProfile(626262, "no dns"), "proxies: []\nrules:\n  - MATCH,DIRECT\n", config));
  const int originPort = start.originPort();
  const int mixedPort = start.mixedPort();

  e2e::App app;
  ASSERT_TRUE(
      app.start([] { return globalState().isReady() && globalState().container().read(state::runTimeProvider); }));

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
  QV_OWN_PROCESS();
  e2e::AppFolders folders;
  ASSERT_TRUE(folders.valid());
  folders.writePreferences(Config{});

  e2e::App app;
  app.window().resize(1000, 700);
  app.view()->resize(app.window().size());
  app.window().show();
  ASSERT_TRUE(app.start([] { return desktopManagersRunning() && ui::Navigator::root() != nullptr; }));
  ui::Navigator* navigator = ui::Navigator::root();
  const std::size_t before = navigator->routes().size();
  detach(navigator->push(new ui::PageRoute([] { return new QWidget; }, {})));
  ASSERT_TRUE(pumpUntil([&] { return navigator->routes().size() == before + 1; }, std::chrono::seconds(5)));

  QApplication::setActiveWindow(&app.window());
  QTest::keyClick(&app.window(), Qt::Key_Escape);
  EXPECT_TRUE(pumpUntil([&] { return navigator->routes().size() == before; }, std::chrono::seconds(5)));
}

// The location permission is read at start-up through the Wi-Fi plugin.
TEST(DesktopStart, the_location_permission_is_read_at_start_up) {
  QV_OWN_PROCESS();
  e2e::AppFolders folders;
  ASSERT_TRUE(folders.valid());
  folders.writePreferences(Config{});

  struct WifiOnlyHost final : AppHost {
    test::FakeChannel wifi{"wifi_ssid"};
    PlatformChannel* channel(const QString& name) override { return name == QLatin1String("wifi_ssid") ? &wifi : nullptr; }
    QStringList channelNames() const override { return {QStringLiteral("wifi_ssid")}; }
  } host;
  host.wifi.answers["checkPermission"] = [](const QVariant&) { return ChannelReply::success(0); };  // granted

  e2e::App app;
  ASSERT_TRUE(app.start(e2e::appReady, &host));
  EXPECT_TRUE(pumpUntil(
      [] { return globalState().container().read(state::locationPermissionsProvider) == WifiSsidPermission::granted; },
      std::chrono::seconds(5)));
  EXPECT_GE(host.wifi.count("checkPermission"), 1);
}

}  // namespace desktop_start
}  // namespace quorvex
