// Runs the whole start-up in this process (the app library's entry, the real
// stand-in core) on a private data folder holding one profile imported from
// a local file, then sends traffic through the mixed port and reads what the
// app keeps of it in its connections buffer.
#include "tests/support/e2e_app.h"
#include "app/common/task_wait.h"
#include "app/database/database.h"
#include "app/global_state.h"
#include "app/main.h"
#include "app/models/config.h"
#include "app/models/profile.h"
#include "app/providers/state/mitm_cells.h"
#include "app/providers/state/record_buffers.h"
#include "app/providers/state/runtime_cells.h"
#include "app/providers/state/settings_cells.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTimer>
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace quorvex {
namespace {

using e2e::pumpUntil;

// curl through the proxy, with the event loop running meanwhile; `underWay`
// runs once curl has started.
std::string fetchThrough(const QString& proxy, int port, const std::function<void()>& underWay) {
  QProcess curl;
  curl.start("curl", {"-sS", "--max-time", "10", "--noproxy", "", "-x", proxy,
                      QString("http://127.0.0.1:%1/slow").arg(port)});
  if (!curl.waitForStarted(5000)) return "curl not started";
  underWay();
  pumpUntil([&] { return curl.state() == QProcess::NotRunning; }, std::chrono::seconds(15));
  return curl.readAllStandardOutput().toStdString() + curl.readAllStandardError().toStdString();
}

// Holds the second part of the origin's reply until opened (at most 10 s).
class Gate {
 public:
  void open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    cv_.notify_all();
  }
  void close() {
    std::lock_guard lock(mutex_);
    open_ = false;
  }
  void pass() {
    std::unique_lock lock(mutex_);
    cv_.wait_for(lock, std::chrono::seconds(10), [this] { return open_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool open_ = false;
};

const FixedList<TrackerInfo>& requests() {
  return globalState().container().read(state::requestsProvider);
}

bool coreRunning() {
  return globalState().isReady() && globalState().container().read(state::runTimeProvider).has_value();
}

TEST(StartWithProfile, AppliesTheImportedProfileAndRecordsTrafficThroughTheMixedPort) {
  QV_OWN_PROCESS();
  if (!e2e::coreBuilt()) GTEST_SKIP() << "the core is not part of this build";

  // The origin sends its reply in two parts and holds the second until the
  // test has seen the core's byte counts of the open connection.
  Gate second;
  e2e::Origin origin;
  origin.server.Get("/slow", [&second](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider("text/plain", [&second](size_t offset, httplib::DataSink& sink) {
      if (offset == 0) {
        sink.write("first-", 6);
        return true;
      }
      second.pass();
      sink.write("second", 6);
      sink.done();
      return true;
    });
  });
  const int originPort = origin.serve();
  ASSERT_GT(originPort, 0);

  e2e::AppFolders folders;
  ASSERT_TRUE(folders.valid());
  ASSERT_TRUE(QDir(folders.data() + "/profiles").exists());

  // The imported profile: its file and its row, as an import leaves them.
  // The port rule is the profile's own, so its payload shows the core runs it.
  const Profile profile = e2e::fileProfile(424242, "local file");
  Config config;
  config.appSettingProps.autoRun = true;
  ASSERT_TRUE(folders.storeStart(
      profile, "proxies: []\nrules:\n  - DST-PORT," + std::to_string(originPort) + ",DIRECT\n  - MATCH,DIRECT\n", config));
  const int mixedPort = folders.mixedPort();

  e2e::App app;
  ASSERT_TRUE(app.start(coreRunning));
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
    second.close();
    std::string counted;
    const std::string reply = fetchThrough(road.proxy, originPort, [&] {
      // The once-a-second counts reach the record while the reply is under way.
      EXPECT_TRUE(pumpUntil([&] {
        for (std::size_t i = requests().size(); i-- > before;) {
          if (requests()[i].download > 0 && requests()[i].upload > 0) counted = requests()[i].id;
        }
        return !counted.empty();
      }, std::chrono::seconds(5)));
      second.open();
    });
    EXPECT_EQ(reply, "first-second");

    ASSERT_TRUE(pumpUntil([&] { return requests().size() > before; }, std::chrono::seconds(5)));
    const TrackerInfo& info = requests()[requests().size() - 1];
    EXPECT_EQ(info.metadata.destinationPort, std::to_string(originPort));
    EXPECT_EQ(info.chains, TextList{"DIRECT"});
    EXPECT_EQ(info.rulePayload, std::to_string(originPort));
    EXPECT_EQ(info.id, counted) << "the counts were of this request";
  }
}

// With the MITM screens and capture on, a plain request through the mixed
// port reaches the capture cells the screens read, heads and body included.
TEST(StartWithProfile, MitmCaptureRecordsExchangesThatTheCellsRead) {
  QV_OWN_PROCESS();
  if (!e2e::coreBuilt()) GTEST_SKIP() << "the core is not part of this build";
  // Read once, at the first look: this test process is its own.
  qputenv("QV_MITM_FEATURE", "1");

  e2e::Origin origin;
  origin.server.Get("/page", [](const httplib::Request&, httplib::Response& res) {
    res.set_header("X-Origin", "page");
    res.set_content("page body", "text/plain");
  });
  const int originPort = origin.serve();
  ASSERT_GT(originPort, 0);

  e2e::AppFolders folders;
  ASSERT_TRUE(folders.valid());
  const Profile profile = e2e::fileProfile(424243, "capture");
  Config config;
  config.appSettingProps.autoRun = true;
  config.patchDirarConfig.mitm.enable = true;
  config.patchDirarConfig.mitm.capture = true;
  ASSERT_TRUE(folders.storeStart(profile, "proxies: []\nrules:\n  - MATCH,DIRECT\n", config));
  const int mixedPort = folders.mixedPort();

  e2e::App app;
  ASSERT_TRUE(app.start(coreRunning));

  const std::size_t before = requests().size();
  QProcess curl;
  curl.start("curl", {"-sS", "--max-time", "10", "--noproxy", "", "-x", QString("http://127.0.0.1:%1").arg(mixedPort),
                      QString("http://127.0.0.1:%1/page").arg(originPort)});
  ASSERT_TRUE(curl.waitForStarted(5000));
  pumpUntil([&] { return curl.state() == QProcess::NotRunning; }, std::chrono::seconds(15));
  EXPECT_EQ(curl.readAllStandardOutput().toStdString(), "page body");
  ASSERT_TRUE(pumpUntil([&] { return requests().size() > before; }, std::chrono::seconds(5)));
  const std::string connection = requests()[requests().size() - 1].id;

  state::Container& c = globalState().container();
  std::optional<MitmExchangeList> list;
  auto sub = c.listen(
      state::mitmExchangesProvider(connection),
      [&](const state::AsyncValue<MitmExchangeList>*, const state::AsyncValue<MitmExchangeList>& v) {
        if (v.data && !v.data->exchanges.empty() && !v.data->exchanges[0].pending) list = v.data;
      },
      true);
  // The cell reads the core again every 2 s until the exchange has ended.
  ASSERT_TRUE(pumpUntil([&] { return list.has_value(); }, std::chrono::seconds(10)));
  EXPECT_TRUE(list->capturing);
  ASSERT_EQ(list->exchanges.size(), 1u);
  EXPECT_EQ(list->exchanges[0].method, "GET");
  EXPECT_EQ(list->exchanges[0].status, 200);

  std::optional<MitmExchange> detail;
  auto detailSub = c.listen(
      state::mitmExchangeProvider(list->exchanges[0].id),
      [&](const state::AsyncValue<std::optional<MitmExchange>>*, const state::AsyncValue<std::optional<MitmExchange>>& v) {
        if (v.data && *v.data) detail = **v.data;
      },
      true);
  ASSERT_TRUE(pumpUntil([&] { return detail.has_value(); }, std::chrono::seconds(10)));
  EXPECT_EQ(detail->url, "http://127.0.0.1:" + std::to_string(originPort) + "/page");
  const TextList* sent = detail->responseHeader.find("X-Origin");
  ASSERT_TRUE(sent);
  EXPECT_EQ(*sent, TextList{"page"});
}

}  // namespace
}  // namespace quorvex
