// The record pages against the stand-in core in the whole app: a download
// through the mixed port shows in the live feed with a speed and in the
// recent requests; "Close connections" empties the live feed; a refused
// request shows its line on the logs page; clearing the DNS cache tells
// how it went. The core is a real process,
// so the waits are bounded waits on its answers.
#include "app/common/task_wait.h"
#include "app/database/database.h"
#include "app/global_state.h"
#include "app/main.h"
#include "app/models/config.h"
#include "app/models/profile.h"
#include "app/pages/records/dns_queries_view.h"
#include "app/pages/records/logs_view.h"
#include "app/pages/records/requests_view.h"
#include "app/providers/actions/action_providers.h"
#include "app/providers/actions/common_action.h"
#include "app/providers/state/runtime_cells.h"
#include "app/providers/state/settings_cells.h"
#include "app/providers/state/setup_values.h"
#include "tests/support/e2e_app.h"
#include "tests/support/recording_dialogs.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <thread>

namespace quorvex {
namespace records_e2e {

using e2e::cells;
using e2e::pumpUntil;
using namespace std::chrono_literals;

const TrackerInfo* connectionTo(const std::shared_ptr<const std::vector<TrackerInfoPtr>>& shown, int port) {
  if (!shown) return nullptr;
  for (const auto& t : *shown)
    if (t->metadata.destinationPort == std::to_string(port)) return t.get();
  return nullptr;
}

TEST(RecordsE2e, traffic_through_the_mixed_port_on_the_record_pages) {
  QV_OWN_PROCESS();
  if (!e2e::coreBuilt()) GTEST_SKIP() << "the core is not part of this build";

  // The origin streams a body slowly until the client goes or 20 s pass.
  std::atomic<bool> stopStreaming{false};
  e2e::Origin origin;
  origin.stream("/stream", stopStreaming, 64 * 1024, 64u * 1024 * 400);
  const int originPort = origin.serve();
  ASSERT_GT(originPort, 0);

  e2e::AppFolders folders;
  ASSERT_TRUE(folders.valid());
  const Profile profile = e2e::fileProfile(818181, "records");
  Config config;
  config.networkProps.systemProxy = false;
  config.patchDirarConfig.logLevel = LogLevel::info;
  config.appSettingProps.openLogs = true;
  ASSERT_TRUE(folders.storeStart(profile, "proxies: []\nrules:\n  - DOMAIN,refused.example,REJECT\n  - MATCH,DIRECT\n", config));
  const int mixedPort = folders.mixedPort();

  e2e::App app;
  ASSERT_TRUE(app.start());
  testing_support::RecordingDialogs dialogs;
  std::vector<std::pair<std::string, BannerLevel>> banners;
  dialogs.onBanner = [&](const std::string& text, BannerLevel level) { banners.push_back({text, level}); };
  const views::AppServices services{cells(), &dialogs};

  ASSERT_TRUE(e2e::startCore(mixedPort));

  pages::RequestsView live(services, nullptr, RequestFeed::live);
  live.resize(1280, 720);
  live.show();

  // A download through the mixed port, on a thread of its own.
  std::atomic<std::size_t> received{0};
  std::thread client([&] {
    httplib::Client c("127.0.0.1", originPort);
    c.set_proxy("127.0.0.1", mixedPort);
    c.set_read_timeout(30, 0);
    c.Get("/stream", [&](const char*, size_t n) {
      received += n;
      return true;
    });
  });
  struct JoinClient {
    std::atomic<bool>& stop;
    std::thread& t;
    ~JoinClient() {
      stop = true;
      if (t.joinable()) t.join();
    }
  } joinClient{stopStreaming, client};

  ASSERT_TRUE(pumpUntil(
      [&] {
        const TrackerInfo* t = connectionTo(live.shown(), originPort);
        return t && t->downloadSpeed.value_or(0) > 0;
      },
      15s))
      << "the download shows in the live feed with a speed";
  EXPECT_TRUE(live.contentShown());
  EXPECT_GT(received.load(), 0u);

  // The recent feed has it too.
  pages::RequestsView recent(services, nullptr, RequestFeed::recent);
  recent.resize(1280, 720);
  recent.show();
  ASSERT_TRUE(pumpUntil([&] { return connectionTo(recent.shown(), originPort) != nullptr; }, 10s));

  // "Close connections" ends the download and empties the live feed.
  live.closeAll();
  ASSERT_TRUE(pumpUntil([&] { return live.shown() && connectionTo(live.shown(), originPort) == nullptr; }, 10s));
  client.join();
  EXPECT_TRUE(pumpUntil([&] { return live.shown() && live.shown()->empty(); }, 10s));

  // A refused request logs its line; the logs page shows it.
  pages::LogsView logs(services);
  logs.resize(500, 900);
  logs.show();
  {
    httplib::Client c("refused.example", 80);
    c.set_proxy("127.0.0.1", mixedPort);
    c.set_connection_timeout(5, 0);
    c.Get("/");
  }
  const QString refused = QStringLiteral("refused.example:80 rejected by DOMAIN(refused.example)");
  EXPECT_TRUE(pumpUntil(
      [&] {
        logs.refresh();
        for (const auto& l : *logs.shown())
          if (QString::fromStdString(l->parsed().text) == refused && l->parsed().tag == "TCP") return true;
        return false;
      },
      10s))
      << [&] {
           std::string all;
           for (const auto& l : *logs.shown()) all += l->payload + "\n";
           return all;
         }();

  // Clearing the DNS cache while the core runs, then once it is stopped.
  pages::DnsQueriesView dns(services, nullptr);
  dns.clearDnsCache();
  ASSERT_TRUE(pumpUntil([&] { return !banners.empty(); }, 10s));
  EXPECT_EQ(banners.back(), (std::pair<std::string, BannerLevel>{"DNS cache cleared", BannerLevel::success}));

  EXPECT_TRUE(e2e::stopCore(mixedPort));
}

}  // namespace records_e2e
}  // namespace quorvex
