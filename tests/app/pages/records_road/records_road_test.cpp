// The record roads of the whole app against the stand-in core, driven as a
// user does: the Requests page opened from the navigation lists a download
// while it runs and, once it has ended, among the recent requests; the
// logs page shows one routing line per request and no doubled line; the
// "Close connections" button ends a running download; pinning a member of
// a URLTest group and clearing the pin go through the core and back. The
// core is a real process, so every wait is a bounded wait on its answers.
#include "app/common/task_wait.h"
#include "app/database/database.h"
#include "app/global_state.h"
#include "app/main.h"
#include "app/models/config.h"
#include "app/models/profile.h"
#include "app/pages/records/logs_view.h"
#include "app/pages/records/requests_view.h"
#include "app/providers/actions/action_providers.h"
#include "app/providers/actions/common_action.h"
#include "app/providers/actions/proxies_action.h"
#include "app/providers/state/record_buffers.h"
#include "app/providers/state/runtime_cells.h"
#include "app/providers/state/settings_cells.h"
#include "app/providers/state/setup_values.h"
#include "app/ui_toolkit/buttons/styled_button.h"
#include "app/ui_toolkit/buttons/tooltip.h"
#include "app/views/record_table.h"
#include "app/views/record_views.h"
#include "tests/support/e2e_app.h"
#include "tests/support/find_view.h"
#include "tests/support/recording_dialogs.h"
#include "tests/support/tap.h"

#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <map>
#include <optional>
#include <thread>

namespace quorvex {
namespace records_road {

using e2e::cells;
using e2e::pumpUntil;
using namespace std::chrono_literals;

using testing_support::findShownView;

const TrackerInfo* connectionTo(const std::shared_ptr<const std::vector<TrackerInfoPtr>>& shown, int port) {
  if (!shown) return nullptr;
  for (const auto& t : *shown)
    if (t->metadata.destinationPort == std::to_string(port)) return t.get();
  return nullptr;
}

// The rows a person sees on the page: table rows or cards.
int visibleRows(QWidget* page) {
  int n = 0;
  for (QWidget* w : page->findChildren<QWidget*>())
    if ((dynamic_cast<views::RecordTableRow*>(w) || dynamic_cast<views::RecordListItem*>(w)) && w->isVisible()) ++n;
  return n;
}

// The button of the page's bar with that tooltip.
ui::StyledButton* barButton(QWidget* page, const QString& tooltip) {
  for (QWidget* w : page->findChildren<QWidget*>())
    if (auto* b = dynamic_cast<ui::StyledButton*>(w); b && b->isVisible() && b->tooltip() && b->tooltip()->message() == tooltip)
      return b;
  return nullptr;
}

std::string groupNow(const std::string& group) {
  for (const auto& g : *cells().read(state::groupsProvider))
    if (g.name == group) return g.now.value_or("");
  return "?";
}

// An origin on loopback: "/short" answers at once; "/stream" sends slowly
// until it is told to stop or its client goes.
struct Origin {
  std::atomic<bool> stop{false};
  e2e::Origin http;
  int port = 0;
  Origin() {
    http.server.Get("/short", [](const httplib::Request&, httplib::Response& res) { res.set_content("ok", "text/plain"); });
    http.stream("/stream", stop, 16 * 1024, 64u * 1024 * 1000);
    port = http.serve();
  }
  // A stream under way ends first.
  ~Origin() { stop = true; }
};

// A download through the mixed port on a thread of its own.
struct Download {
  std::thread thread;
  std::atomic<std::size_t> received{0};
  std::atomic<bool> done{false};
  Download(int originPort, int mixedPort) {
    thread = std::thread([this, originPort, mixedPort] {
      httplib::Client c("127.0.0.1", originPort);
      c.set_proxy("127.0.0.1", mixedPort);
      c.set_read_timeout(30, 0);
      c.Get("/stream", [this](const char*, size_t n) {
        received += n;
        return true;
      });
      done = true;
    });
  }
  ~Download() {
    if (thread.joinable()) thread.join();
  }
};

std::string fetchShort(int originPort, int mixedPort) {
  httplib::Client c("127.0.0.1", originPort);
  c.set_proxy("127.0.0.1", mixedPort);
  c.set_connection_timeout(5, 0);
  auto r = c.Get("/short");
  return r ? r->body : std::string();
}

class RecordsRoad : public ::testing::Test {
 protected:
  // Each test starts the app: the body hands it to a process of its own
  // (QV_OWN_PROCESS) unless it runs here.
  void SetUp() override {
    if (!testing_support::runsHere()) return;
    if (!e2e::coreBuilt()) GTEST_SKIP() << "the core is not part of this build";
    folders_.emplace();
    origin_.emplace();
    ASSERT_TRUE(folders_->valid());
    ASSERT_GT(origin_->port, 0);
    const Profile profile = e2e::fileProfile(919191, "road");
    // Two members nothing answers: the group is only pinned, never dialled.
    Config config;
    config.networkProps.systemProxy = false;
    config.patchDirarConfig.logLevel = LogLevel::info;
    config.appSettingProps.openLogs = true;
    config.appSettingProps.requestFeed = startFeed();
    ASSERT_TRUE(folders_->storeStart(
        profile,
        "proxies:\n"
        "  - {name: a, type: socks5, server: 127.0.0.1, port: 9}\n"
        "  - {name: b, type: socks5, server: 127.0.0.1, port: 9}\n"
        "proxy-groups:\n"
        "  - {name: Auto, type: url-test, proxies: [a, b], url: 'http://127.0.0.1:9/generate_204'}\n"
        "rules:\n  - MATCH,DIRECT\n",
        config));
    mixedPort_ = folders_->mixedPort();

    app_.emplace();
    app_->window().resize(1280, 720);
    app_->window().show();
    view_ = app_->view();
    ASSERT_TRUE(app_->start());
    // The window takes its size as the runner's does once it shows: the
    // home page is laid out from that.
    view_->resize(app_->window().size());
    ASSERT_TRUE(e2e::startCore(mixedPort_));
  }

  void TearDown() override {
    if (!view_) return;
    e2e::stopCore(mixedPort_);
  }

  // The page of that navigation destination, once it shows.
  template <class T>
  T* openDestination(PageLabel label) {
    cells().notifier(state::currentPageLabelProvider).setValue(label);
    T* page = nullptr;
    pumpUntil([&] { return (page = findShownView<T>(view_)) != nullptr; }, 10s);
    return page;
  }

  virtual RequestFeed startFeed() const { return RequestFeed::live; }
  views::AppServices services() { return views::AppServices{cells(), &dialogs_}; }

  testing_support::RecordingDialogs dialogs_;
  std::optional<e2e::AppFolders> folders_;
  std::optional<Origin> origin_;
  int mixedPort_ = 0;
  std::optional<e2e::App> app_;
  QWidget* view_ = nullptr;
};

TEST_F(RecordsRoad, the_requests_destination_lists_a_download_live_then_in_recent_requests) {
  QV_OWN_PROCESS();
  auto* page = openDestination<pages::RequestsView>(PageLabel::requests);
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(page->feed(), RequestFeed::live);

  Download download(origin_->port, mixedPort_);
  ASSERT_TRUE(pumpUntil(
      [&] {
        const TrackerInfo* t = connectionTo(page->shown(), origin_->port);
        return t && t->downloadSpeed.value_or(0) > 0;
      },
      15s))
      << "the download shows in the live feed with its speed";
  EXPECT_TRUE(page->contentShown());
  EXPECT_TRUE(pumpUntil([&] { return visibleRows(page) >= 1; }, 5s)) << "a row shows, not the empty panel";

  // Once it has ended it is among the recent requests.
  origin_->stop = true;
  ASSERT_TRUE(pumpUntil([&] { return download.done.load(); }, 15s));
  EXPECT_TRUE(pumpUntil([&] { return page->shown() && !connectionTo(page->shown(), origin_->port); }, 10s));
  page->switchFeed(RequestFeed::recent);
  EXPECT_TRUE(pumpUntil([&] { return connectionTo(page->shown(), origin_->port) != nullptr; }, 10s));
  EXPECT_EQ(cells().read(state::appSettingProvider).requestFeed, RequestFeed::recent);

  // Away and back: what came meanwhile is listed too.
  cells().notifier(state::currentPageLabelProvider).setValue(PageLabel::dashboard);
  ASSERT_TRUE(pumpUntil([&] { return !page->isVisible(); }, 10s));
  const std::size_t before = page->shown()->size();
  ASSERT_EQ(fetchShort(origin_->port, mixedPort_), "ok");
  ASSERT_TRUE(pumpUntil([&] { return cells().read(state::requestsProvider).size() > before; }, 10s));
  ASSERT_EQ(openDestination<pages::RequestsView>(PageLabel::requests), page);
  EXPECT_TRUE(pumpUntil([&] { return page->shown()->size() > before; }, 10s));
}

class RecordsRoadRecent : public RecordsRoad {
  RequestFeed startFeed() const override { return RequestFeed::recent; }
};

TEST_F(RecordsRoadRecent, the_recent_requests_destination_lists_requests_as_they_come) {
  QV_OWN_PROCESS();
  auto* page = openDestination<pages::RequestsView>(PageLabel::requests);
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(page->feed(), RequestFeed::recent);
  for (int i = 0; i < 2; ++i) ASSERT_EQ(fetchShort(origin_->port, mixedPort_), "ok");
  EXPECT_TRUE(pumpUntil([&] { return page->shown()->size() >= 2; }, 10s));
  EXPECT_NE(connectionTo(page->shown(), origin_->port), nullptr);
  EXPECT_TRUE(pumpUntil([&] { return visibleRows(page) >= 2; }, 5s)) << "rows show, not the empty panel";
}

TEST_F(RecordsRoad, the_logs_show_one_routing_line_per_request_and_no_doubled_line) {
  QV_OWN_PROCESS();
  auto* logs = openDestination<pages::LogsView>(PageLabel::logs);
  ASSERT_NE(logs, nullptr);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(fetchShort(origin_->port, mixedPort_), "ok");

  const std::string destination = " --> 127.0.0.1:" + std::to_string(origin_->port) + " match Match using DIRECT";
  auto routes = [&] {
    int n = 0;
    for (const auto& l : *logs->shown())
      if (l->payload.find(destination) != std::string::npos) ++n;
    return n;
  };
  EXPECT_TRUE(pumpUntil(
      [&] {
        logs->refresh();
        return routes() >= 3;
      },
      10s));
  // Let any late copy arrive before counting.
  pumpUntil([] { return false; }, 500ms);
  logs->refresh();
  EXPECT_EQ(routes(), 3);
  std::map<std::string, int> seen;
  for (const auto& l : *logs->shown()) {
    EXPECT_EQ(l->payload.rfind("[APP] [", 0), std::string::npos) << "a copy of the core's output: " << l->payload;
    if (l->payload.find(destination) != std::string::npos) {
      EXPECT_EQ(l->logLevel, LogLevel::info) << l->payload;
      EXPECT_EQ(++seen[l->payload + "@" + l->dateTime], 1) << "twice: " << l->payload;
    }
  }
}

TEST_F(RecordsRoad, close_connections_ends_a_running_download) {
  QV_OWN_PROCESS();
  auto* page = openDestination<pages::RequestsView>(PageLabel::requests);
  ASSERT_NE(page, nullptr);
  Download download(origin_->port, mixedPort_);
  ASSERT_TRUE(pumpUntil([&] { return connectionTo(page->shown(), origin_->port) != nullptr; }, 15s));

  ui::StyledButton* close = barButton(page, QStringLiteral("Close connections"));
  ASSERT_NE(close, nullptr);
  testing_support::tapCentre(close);
  EXPECT_TRUE(pumpUntil([&] { return download.done.load(); }, 10s)) << "the download goes on";
  EXPECT_LT(download.received.load(), 64u * 1024 * 1000) << "it ended early, not by running out";
  EXPECT_TRUE(pumpUntil([&] { return page->shown() && !connectionTo(page->shown(), origin_->port); }, 10s));
}

TEST_F(RecordsRoad, a_url_test_pin_and_its_clearing_go_through_the_core) {
  QV_OWN_PROCESS();
  ASSERT_TRUE(pumpUntil([] { return groupNow("Auto") == "a"; }, 10s)) << "untested, the group uses its first member";
  auto& proxies = services().action(state::proxiesActionProvider);
  proxies.changeProxyDebounce("Auto", "b");
  EXPECT_TRUE(pumpUntil([] { return groupNow("Auto") == "b"; }, 10s)) << "the core took the pin";
  proxies.changeProxyDebounce("Auto", "");
  EXPECT_TRUE(pumpUntil([] { return groupNow("Auto") == "a"; }, 10s)) << "the core dropped the pin";
}

}  // namespace records_road
}  // namespace quorvex
