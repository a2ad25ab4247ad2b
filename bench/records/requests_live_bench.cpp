// The requests page's live feed at 2000 open connections, as the app runs
// it: a "connection.list" reply frame through the call client (read off the
// loop), the poll, the ranking and the rows on screen. Printed per poll:
// the UI thread's CPU time from the poll's start to its rows applied,
// against the bare nlohmann::json::parse of the same reply on the UI thread
// (what reading it there alone cost). Goal: at most 5 ms per poll.
//
// Then the memory the page holds for its live connections (heap in use,
// mallinfo2), per 1000 connections at 500, 1000 and 2000, after 5 and
// after 25 polls, and once they have closed; against the heap the parsed
// records themselves take. Goal: linear, at most 15 MB per 1000, flat over
// time, released when they close.
#include "app/core/core_handler.h"
#include "app/core/core_rpc_client.h"
#include "app/l10n/app_localizations.h"
#include "app/models/core_results.h"
#include "app/pages/records/requests_view.h"
#include "app/providers/state/runtime_cells.h"
#include "app/ui_toolkit/layout/context.h"
#include "app/ui_toolkit/scope.h"
#include "app/ui_toolkit/seeded_color_scheme.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/ui_localizations.h"

#include <QApplication>
#include <QEventLoop>
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <nlohmann/json.hpp>

#include <ctime>
#include <random>

namespace {

using namespace quorvex;

double threadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double heapMb() {
  const struct mallinfo2 m = mallinfo2();
  return double(m.uordblks + m.hblkhd) / (1024.0 * 1024.0);
}

// The reply of poll `step`: every connection has moved some bytes since.
std::string replyOf(std::size_t n, int step, const std::string& id) {
  std::mt19937 rng(11);
  Json list = Json::array();
  for (std::size_t i = 0; i < n; ++i) {
    TrackerInfo t;
    t.id = "c" + std::to_string(i);
    t.start = DateTime{Int(1767000000000000) + Int(rng() % 100000000), true};
    t.metadata.network = i % 4 ? "tcp" : "udp";
    t.metadata.host = "host" + std::to_string(rng() % 500) + ".example.com";
    t.metadata.destinationIP = "203.0.113." + std::to_string(i % 250);
    t.metadata.destinationPort = "443";
    t.metadata.sourceIP = "10.0.0.2";
    t.metadata.sourcePort = std::to_string(40000 + i);
    t.metadata.process = "app" + std::to_string(i % 30);
    t.chains = {"Node " + std::to_string(i % 12), "Proxy"};
    t.rule = "DomainSuffix";
    t.rulePayload = "example.com";
    t.download = Int(rng() % 50000000) + Int(step) * Int(1000 + i * 37);
    t.upload = Int(rng() % 5000000) + Int(step) * Int(100 + i * 3);
    list.push_back(t.toJson());
  }
  Json frame = Json::object();
  frame["id"] = id;
  frame["result"] = Json{{"connections", std::move(list)}};
  return frame.dump();
}

// A pipe whose core answers every call with the connection list.
class ListPipe : public CoreCallTransport {
 public:
  std::size_t count = 2000;
  int step = 0;
  bool empty = false;
  Task<void> waitUntilConnected(Duration) override { return Task<void>::done(); }
  void send(const std::string& frame) override {
    const std::string id = Json::parse(frame)["id"].get<std::string>();
    const std::string reply = replyOf(empty ? 0 : count, step++, id);
    scheduler().post([this, reply] {
      if (frames_) frames_(reply);
    });
  }
  void setFrameHandler(FrameHandler h) override { frames_ = std::move(h); }
  void setChangeHandler(ChangeHandler) override {}
  void setFrameErrorHandler(ErrorHandler) override {}

 private:
  FrameHandler frames_;
};

class PipeCore : public CoreHandlerInterface {
 public:
  explicit PipeCore(CoreRpcClient& client) : client_(client) {}
  Task<CoreResult> call(CoreMethod method, Json arguments, std::optional<Duration> timeout) override {
    return client_.invoke(std::move(arguments), method, timeout);
  }

 private:
  CoreRpcClient& client_;
};

void ensureApp() {
  static QApplication* app = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "bench_requests_live";
    static char* argv[] = {name, nullptr};
    auto* a = new QApplication(argc, argv);
    AppLocalizations::load({QStringLiteral("en"), {}, {}});
    return a;
  }();
  (void)app;
}

// The page in a 1280 x 720 window over the pipe.
struct LivePage {
  ListPipe pipe;
  SpilledResponses spills{std::filesystem::temp_directory_path() / "qv-bench-no-responses"};
  CoreRpcClient client{pipe, spills, nullptr};
  PipeCore core{client};
  state::Container cells;
  QWidget window;
  pages::RequestsView* page = nullptr;

  explicit LivePage(std::size_t count) {
    pipe.count = count;
    spills.setResultModel(CoreMethod::connectionList, [](const Json& r) { return std::any(trackerInfosOf(r)); });
    new ui::Theme(&window, ui::ThemeData::make({.colorScheme = ui::seededColorScheme(ui::Brightness::light, 0xFF3E6FD8)}));
    new ui::ViewScope(&window, ui::ViewData{QSizeF(1280, 720), false, QSizeF()});
    new ui::Scope<ui::UiLocalizations>(&window, std::shared_ptr<const ui::UiLocalizations>(
                                                    &ui::UiLocalizations::english(), [](const ui::UiLocalizations*) {}));
    window.resize(1280, 720);
    page = new pages::RequestsView(views::AppServices{cells}, nullptr, RequestFeed::live, &window);
    page->setGeometry(0, 0, 1280, 720);
    CoreHandlerInterface* c = &core;
    page->setReader([c] { return pages::readConnections(c, CoreStatus::connected); });
    window.show();
    QCoreApplication::processEvents();
    // Polls run when the bench says, not on the page's own timer.
    if (page->polling()) page->polling()->stopPolling();
  }
  // One poll to its rows on screen; the UI thread's CPU time it took.
  double poll() {
    const auto before = page->live().records();
    const double t0 = threadCpuMs();
    auto polling = page->poll([] { return true; });
    for (int i = 0; i < 2000 && (page->live().records() == before); ++i)
      QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    QCoreApplication::processEvents();
    return threadCpuMs() - t0;
  }
};

void BM_RequestsLivePoll2000(benchmark::State& state) {
  ensureApp();
  LivePage live(2000);
  for (int i = 0; i < 3; ++i) live.poll();  // first content, then the ranker's second sample
  double total = 0;
  std::int64_t polls = 0;
  for (auto _ : state) {
    total += live.poll();
    ++polls;
  }
  state.counters["ui_ms_per_poll"] = total / double(std::max<std::int64_t>(polls, 1));
  state.counters["rows"] = double(live.page->live().records()->size());
}
BENCHMARK(BM_RequestsLivePoll2000)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_AnchorRawJsonParse2000(benchmark::State& state) {
  const std::string reply = replyOf(2000, 1, "1");
  for (auto _ : state) {
    nlohmann::json value = nlohmann::json::parse(reply);
    benchmark::DoNotOptimize(value.size());
  }
}
BENCHMARK(BM_AnchorRawJsonParse2000)->Unit(benchmark::kMillisecond);

void BM_RequestsLiveMemory(benchmark::State& state) {
  ensureApp();
  const std::size_t n = static_cast<std::size_t>(state.range(0));
  double afterFew = 0, afterMany = 0, closed = 0, records = 0;
  for (auto _ : state) {
    malloc_trim(0);
    const double base = heapMb();
    {
      LivePage live(n);
      for (int i = 0; i < 5; ++i) live.poll();
      afterFew = heapMb() - base;
      for (int i = 0; i < 20; ++i) live.poll();
      afterMany = heapMb() - base;
      live.pipe.empty = true;
      live.poll();
      live.poll();
      closed = heapMb() - base;
    }
    const double before = heapMb();
    {
      const std::vector<TrackerInfo> parsed = trackerInfosOf(Json::parse(replyOf(n, 1, "1"))["result"]);
      records = heapMb() - before;
      benchmark::DoNotOptimize(parsed.data());
    }
  }
  const double per = 1000.0 / double(n);
  state.counters["mb_per_1000_after_5_polls"] = afterFew * per;
  state.counters["mb_per_1000_after_25_polls"] = afterMany * per;
  state.counters["mb_per_1000_once_closed"] = closed * per;
  state.counters["anchor_records_mb_per_1000"] = records * per;
}
BENCHMARK(BM_RequestsLiveMemory)->Arg(500)->Arg(1000)->Arg(2000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
