// The whole start-up in this process with the real stand-in core and a
// profile applied; the core is killed (SIGKILL) twenty times at moments drawn
// at random from the phases of its run, each time followed by a start: the
// tray menu's Start entry, or the app's core restart. Each crash shows within
// a second in the state and the log, calls made while the core is down fail
// at once, and after the start the core answers and traffic through the
// mixed port flows again.
#include "tests/support/e2e_app.h"
#include "app/action_wiring.h"
#include "app/providers/actions/app_actions.h"
#include "app/common/task_wait.h"
#include "app/core/core_service.h"
#include "app/database/database.h"
#include "app/desktop_wiring.h"
#include "app/global_state.h"
#include "app/main.h"
#include "app/manager/app_tray.h"
#include "app/models/config.h"
#include "app/models/profile.h"
#include "app/providers/state/record_buffers.h"
#include "app/providers/state/runtime_cells.h"
#include "app/providers/state/settings_cells.h"
#include "app/providers/state/tray_state.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QWidget>
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <cstdlib>
#include <random>

#include <signal.h>

namespace quorvex {
namespace {

using Clock = std::chrono::steady_clock;

using e2e::cells;
using e2e::pumpUntil;

// curl through the mixed port to the origin, the loop running meanwhile.
class Fetch {
 public:
  Fetch(int mixedPort, int originPort) {
    curl_.start("curl", {"-sS", "--max-time", "5", "--noproxy", "", "-x", QString("http://127.0.0.1:%1").arg(mixedPort),
                         QString("http://127.0.0.1:%1/hello").arg(originPort)});
  }
  std::string result() {
    if (!curl_.waitForStarted(5000)) return "curl not started";
    pumpUntil([&] { return curl_.state() == QProcess::NotRunning; }, std::chrono::seconds(8));
    return curl_.readAllStandardOutput().toStdString();
  }
  bool running() const { return curl_.state() != QProcess::NotRunning; }

 private:
  QProcess curl_;
};

bool loggedSince(std::size_t from, const std::string& text) {
  const auto& logs = cells().read(state::logsProvider);
  for (std::size_t i = from; i < logs.size(); ++i)
    if (logs[i].payload.find(text) != std::string::npos) return true;
  return false;
}

// The tray menu's Start entry, as a click on it runs it.
void tapTrayStart() {
  state::TrayState s = cells().read(state::trayStateProvider);
  if (cells().read(state::coreStatusProvider) == CoreStatus::disconnected) s.isStart = false;
  const auto menu = AppTray::buildMenu(desktopTrayActions(), s);
  const auto& start = std::get<TrayMenuCheckbox>(menu.at(1));
  ASSERT_EQ(start.label.toStdString(), "Start");
  start.onTap();
}

TEST(CoreCrash, EveryKillShowsAtOnceAndEveryStartBringsTrafficBack) {
  QV_OWN_PROCESS();
  if (!e2e::coreBuilt()) GTEST_SKIP() << "the core is not part of this build";
  {
    QProcess probe;
    probe.start("curl", {"--version"});
    if (!probe.waitForFinished(5000) || probe.exitCode() != 0) GTEST_SKIP() << "curl is not installed";
  }

  e2e::Origin origin;
  origin.answer("/hello", "hello");
  const int originPort = origin.serve();
  ASSERT_GT(originPort, 0);

  e2e::AppFolders folders;
  ASSERT_TRUE(folders.valid());
  ASSERT_TRUE(QDir(folders.data() + "/profiles").exists());
  const Profile profile = e2e::fileProfile(515151, "local file");
  Config config;
  config.appSettingProps.autoRun = true;
  ASSERT_TRUE(folders.storeStart(profile, "proxies: []\nrules:\n  - MATCH,DIRECT\n", config));
  const int mixedPort = folders.mixedPort();

  auto up = [] {
    return globalState().isReady() && cells().read(state::coreStatusProvider) == CoreStatus::connected &&
           cells().read(state::runTimeProvider).has_value();
  };
  e2e::App app;
  ASSERT_TRUE(app.start(up));
  ASSERT_TRUE(desktopManagersRunning());
  ASSERT_EQ(Fetch(mixedPort, originPort).result(), "hello");

  std::mt19937 random(20261227);
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    // The moment: as soon as traffic flows again, after a few more requests,
    // or while one is under way.
    const int moment = static_cast<int>(random() % 3);
    std::optional<Fetch> inFlight;
    if (moment == 1) {
      for (int n = static_cast<int>(random() % 4); n > 0; --n) ASSERT_EQ(Fetch(mixedPort, originPort).result(), "hello");
    }
    if (moment == 2) inFlight.emplace(mixedPort, originPort);

    const auto& session = coreService().lifecycle().state().session;
    ASSERT_TRUE(session.has_value());
    const std::size_t logsBefore = cells().read(state::logsProvider).size();
    const auto killed = Clock::now();
    ASSERT_EQ(::kill(static_cast<pid_t>(session->pid()), SIGKILL), 0);

    ASSERT_TRUE(pumpUntil([&] {
      return cells().read(state::coreStatusProvider) == CoreStatus::disconnected && loggedSince(logsBefore, "Core crashed");
    }, std::chrono::seconds(5)));
    EXPECT_LT(Clock::now() - killed, std::chrono::seconds(1));

    // Down: a call fails at once, with the reason.
    const auto asked = Clock::now();
    auto call = cells().read(state::coreHandlerProvider)->getExternalProviders();
    ASSERT_TRUE(pumpUntil([&] { return call.isDone(); }, std::chrono::seconds(5)));
    EXPECT_LT(Clock::now() - asked, std::chrono::milliseconds(500));
    try {
      call.result();
      ADD_FAILURE() << "a call to a dead core answered";
    } catch (const CoreMethodException& e) {
      EXPECT_EQ(e.code(), "core_unavailable");
    }
    inFlight.reset();

    // The start: the tray's Start, or the core restart (which resumes a proxy
    // that was running; one whose set-up the kill hit has stopped, and is
    // started again from the tray, as the user would).
    if (round % 2 == 0) {
      tapTrayStart();
    } else {
      auto restarting = wiredActions()->core.restartCore();
      ASSERT_TRUE(pumpUntil([&] { return restarting.isDone(); }, std::chrono::seconds(20)));
      if (!cells().read(state::runTimeProvider)) tapTrayStart();
    }
    ASSERT_TRUE(pumpUntil(up, std::chrono::seconds(20)));
    std::string got;
    ASSERT_TRUE(pumpUntil([&] { return (got = Fetch(mixedPort, originPort).result()) == "hello"; },
                          std::chrono::seconds(10)))
        << got;
  }
  EXPECT_EQ(Fetch(mixedPort, originPort).result(), "hello");
}

}  // namespace
}  // namespace quorvex
