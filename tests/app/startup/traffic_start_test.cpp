// Runs the whole start-up in this process (the app library's entry, the real
// stand-in core) on a private data folder holding one profile imported from
// a local file, then sends traffic through the mixed port and reads what the
// app keeps of it in its connections buffer.
#include "tests/support/app_dirs.h"
#include "app/common/task_wait.h"
#include "app/database/database.h"
#include "app/global_state.h"
#include "app/main.h"
#include "app/models/config.h"
#include "app/models/profile.h"
#include "app/providers/state/record_buffers.h"
#include "app/providers/state/runtime_cells.h"
#include "app/providers/state/settings_cells.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace quorvex {
namespace {

template <class F>
bool pumpUntil(F condition, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (condition()) return true;
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
  }
  return condition();
}

int freeLoopbackPort() {
  QTcpServer probe;
  if (!probe.listen(QHostAddress::LocalHost, 0)) return 0;
  return probe.serverPort();
}

// curl through the proxy, with the event loop running meanwhile.
std::string fetchThrough(const QString& proxy, int port) {
  QProcess curl;
  curl.start("curl", {"-sS", "--max-time", "10", "--noproxy", "", "-x", proxy,
                      QString("http://127.0.0.1:%1/slow").arg(port)});
  if (!curl.waitForStarted(5000)) return "curl not started";
  pumpUntil([&] { return curl.state() == QProcess::NotRunning; }, std::chrono::seconds(15));
  return curl.readAllStandardOutput().toStdString() + curl.readAllStandardError().toStdString();
}

const FixedList<TrackerInfo>& requests() {
  return globalState().container().read(state::requestsProvider);
}

TEST(StartWithProfile, AppliesTheImportedProfileAndRecordsTrafficThroughTheMixedPort) {
  const QString bin = QString::fromLocal8Bit(qgetenv("QV_BIN_DIR"));
  if (!QFile::exists(bin + "/QuorvexVimoCore.exe")) GTEST_SKIP() << "the core is not part of this build";

  // The origin sends its reply in two parts a second and a half apart, so the
  // connection is still open when the core reports its byte counts.
  httplib::Server origin;
  origin.Get("/slow", [](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider("text/plain", [](size_t offset, httplib::DataSink& sink) {
      if (offset == 0) {
        sink.write("first-", 6);
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1500));
      sink.write("second", 6);
      sink.done();
      return true;
    });
  });
  const int originPort = origin.bind_to_any_port("127.0.0.1");
  ASSERT_GT(originPort, 0);
  std::thread serving([&] { origin.listen_after_bind(); });
  testing::StopServing<httplib::Server, std::thread> stop{origin, serving};

  QTemporaryDir root;
  ASSERT_TRUE(root.isValid());
  const QString data = testing::useAppDirsUnder(root, bin);
  ASSERT_TRUE(QDir(data + "/profiles").exists());

  // The imported profile: its file and its row, as an import leaves them.
  // The port rule is the profile's own, so its payload shows the core runs it.
  Profile profile;
  profile.id = 424242;
  profile.type = ProfileType::file;
  profile.label = "local file";
  profile.autoUpdate = false;
  {
    std::ofstream yaml((data + "/profiles/424242.yaml").toStdString());
    yaml << "proxies: []\nrules:\n  - DST-PORT," << originPort << ",DIRECT\n  - MATCH,DIRECT\n";
  }
  auto putting = db::appDatabase().profilesDao().put(profile);
  waitFor(putting);

  const int mixedPort = freeLoopbackPort();
  ASSERT_GT(mixedPort, 0);
  Config config;
  config.currentProfileId = profile.id;
  config.appSettingProps.autoRun = true;
  config.patchDirarConfig.mixedPort = mixedPort;
  {
    const Json prefs = {{"quorvex.version", 1}, {"quorvex.upgradeVersion", 4}, {"quorvex.config", config.toJson().dump()}};
    std::ofstream out((data + "/shared_preferences.json").toStdString());
    out << prefs.dump();
  }

  QWidget window;
  QWidget view(&window);
  const QuorvexAppEntry entry{sizeof(QuorvexAppEntry), &window, &view, 0, nullptr, nullptr};
  ASSERT_EQ(appMain(&entry), 0);

  ASSERT_TRUE(pumpUntil([] {
    return globalState().isReady() && globalState().container().read(state::runTimeProvider).has_value();
  })) << "start-up failure: " << initFailure();
  EXPECT_EQ(globalState().container().read(state::currentProfileIdProvider), profile.id);

  struct Road {
    const char* name;
    QString proxy;
  };
  const Road roads[] = {{"http", QString("http://127.0.0.1:%1").arg(mixedPort)},
                        {"socks5", QString("socks5://127.0.0.1:%1").arg(mixedPort)}};
  for (const Road& road : roads) {
    SCOPED_TRACE(road.name);
    const std::size_t before = requests().size();
    EXPECT_EQ(fetchThrough(road.proxy, originPort), "first-second");

    ASSERT_TRUE(pumpUntil([&] { return requests().size() > before; }, std::chrono::seconds(5)));
    const TrackerInfo& info = requests()[requests().size() - 1];
    EXPECT_EQ(info.metadata.destinationPort, std::to_string(originPort));
    EXPECT_EQ(info.chains, TextList{"DIRECT"});
    EXPECT_EQ(info.rulePayload, std::to_string(originPort));
    const std::string id = info.id;
    // The once-a-second counts reach the same record while the reply is under way.
    EXPECT_TRUE(pumpUntil([&] {
      for (std::size_t i = requests().size(); i-- > before;) {
        if (requests()[i].id == id) return requests()[i].download > 0 && requests()[i].upload > 0;
      }
      return false;
    }, std::chrono::seconds(5)));
  }
}

}  // namespace
}  // namespace quorvex
