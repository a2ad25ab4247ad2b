// The dashboard table card's poll at 2000 live connections, as the app runs
// it: a "connection.list" reply frame, made off the loop as the real pipe
// reads it, through the call client (parsed off the loop), the sort on a
// worker (newest first with the TCP and UDP counts, then the table's
// column), and on the UI thread the card applying the list (the diff of
// its 100 rows) and the repaint of the poll before, whose frame falls in
// this poll's wait. Printed per poll, in one run:
//   - ui_ms_per_poll: the UI thread's CPU time from the poll's start to the
//     card showing the new list (goal: at most 5 ms), unsorted and sorted
//     by download (loop_sorts: the sorts the table made on the loop);
//   - check_ms_per_poll: what of that the bench's own 1 ms check costs,
//     measured alone over the same waits;
//   - worker_ms_parse_and_sort: what the workers do per poll (the same
//     parse and sort timed here on one thread);
//   - the anchor: a bare nlohmann::json::parse of the same reply on the UI
//     thread, what reading it there alone would cost.
#include "bench/support/live_connections.h"

#include "app/core/core_handler.h"
#include "app/core/core_rpc_client.h"
#include "app/core/core_service.h"
#include "app/l10n/app_localizations.h"
#include "app/models/core_results.h"
#include "app/pages/dashboard/connection_stats_card.h"
#include "app/pages/dashboard/connections_table_card.h"
#include "app/providers/state/runtime_cells.h"
#include "app/ui_toolkit/layout/context.h"
#include "app/ui_toolkit/seeded_color_scheme.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/ui_localizations.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cmath>
#include <ctime>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace quorvex;
using bench::ListPipe;
using bench::PipeCore;
using bench::threadCpuMs;

constexpr std::size_t kConnections = 2000;


// The table card in a 1280 x 720 window over the pipe.
struct LiveCard {
  ListPipe pipe{kConnections};
  SpilledResponses spills{std::filesystem::temp_directory_path() / "qv-bench-no-responses"};
  CoreRpcClient client{pipe, spills, nullptr};
  PipeCore core{client};
  state::Container cells{{{&state::coreHandlerProvider, [this]() -> std::any { return static_cast<CoreHandlerInterface*>(&core); }},
                          {&state::coreStatusProvider, []() -> std::any { return CoreStatus::connected; }}}};
  QWidget window;
  pages::ConnectionsTableCard* card = nullptr;

  LiveCard() {
    spills.setResultModel(CoreMethod::connectionList, connectionListResultModel());
    new ui::Theme(&window, ui::ThemeData::make({.colorScheme = ui::seededColorScheme(ui::Brightness::light, 0xFF3E6FD8)}));
    new ui::ViewScope(&window, ui::ViewData{QSizeF(1280, 720), false, QSizeF()});
    new ui::Scope<ui::UiLocalizations>(&window, std::shared_ptr<const ui::UiLocalizations>(
                                                    &ui::UiLocalizations::english(), [](const ui::UiLocalizations*) {}));
    window.resize(1280, 720);
    card = new pages::ConnectionsTableCard(views::AppServices{cells}, &window);
    card->setGeometry(0, 0, 1280, 480);
    window.show();
    QCoreApplication::processEvents();
    // Polls run when the bench says, not on the card's own timer.
    card->connections().polling().stopPolling();
  }

  // Sorts the table by a column, as a tap on its header does.
  void sortBy(const char* id) {
    auto* table = card->table();
    const auto& columns = table->tableColumns();
    for (std::size_t i = 0; i < columns.size(); ++i)
      if (columns[i].id == QLatin1String(id)) table->tapHeader(i);
  }

  // One poll: the UI thread's CPU time from its start until the card holds
  // the new list (the loop sleeps while the workers parse and sort).
  double poll() {
    const std::vector<TrackerInfo> before = card->connectionList();
    auto changed = [&] {
      const auto& now = card->connectionList();
      return now.size() != before.size() || (!now.empty() && now.front().download != before.front().download);
    };
    const double t0 = threadCpuMs();
    const auto wall0 = std::chrono::steady_clock::now();
    auto polling = card->connections().poll([] { return true; });
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
      if (changed()) loop.quit();
    });
    check.start(1);
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    if (!changed()) loop.exec();
    lastWallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wall0).count();
    return threadCpuMs() - t0;
  }
  double lastWallMs = 0;
};

// The UI thread's CPU time of the poll's 1 ms check alone over a wait of
// `wallMs` with nothing else to do: the share of ui_ms_per_poll that is
// the bench's own waking, not the app's.
double checkOnlyMs(double wallMs) {
  const double t0 = threadCpuMs();
  QEventLoop loop;
  QTimer check;
  int ticks = 0;
  QObject::connect(&check, &QTimer::timeout, &loop, [&] { benchmark::DoNotOptimize(++ticks); });
  check.start(1);
  QTimer::singleShot(static_cast<int>(std::lround(wallMs)), &loop, &QEventLoop::quit);
  loop.exec();
  return threadCpuMs() - t0;
}

// state.range(0): 1 with the table sorted by its download column.
void BM_DashboardLivePoll2000(benchmark::State& state) {
  bench::ensureBenchApp("bench_dashboard_live");
  LiveCard live;
  if (state.range(0)) live.sortBy("download");
  for (int i = 0; i < 3; ++i) live.poll();
  double total = 0;
  std::int64_t polls = 0;
  std::vector<double> waits;
  for (auto _ : state) {
    total += live.poll();
    waits.push_back(live.lastWallMs);
    ++polls;
  }
  double check = 0;
  for (const double wall : waits) check += checkOnlyMs(wall);
  state.counters["ui_ms_per_poll"] = total / double(std::max<std::int64_t>(polls, 1));
  state.counters["check_ms_per_poll"] = check / double(std::max<std::int64_t>(polls, 1));
  state.counters["rows_listed"] = double(live.card->connectionList().size());
  state.counters["loop_sorts"] = double(live.card->table()->loopSorts());
  state.SetLabel("reply frames made off the loop");
}
BENCHMARK(BM_DashboardLivePoll2000)->ArgName("sorted")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(20);

// What the workers do per poll, on one thread: the reply's parse into
// records and the sort with its counts.
void BM_DashboardLiveWorkerParseAndSort2000(benchmark::State& state) {
  const std::string result = bench::connectionListResult(kConnections, 1);
  for (auto _ : state) {
    const std::vector<TrackerInfo> list = trackerInfosOf(Json::parse(result));
    pages::SortedConnections sorted = pages::sortConnections(list);
    benchmark::DoNotOptimize(sorted.list.data());
    benchmark::DoNotOptimize(sorted.tcp);
  }
}
BENCHMARK(BM_DashboardLiveWorkerParseAndSort2000)->Unit(benchmark::kMillisecond);

void BM_AnchorRawJsonParse2000(benchmark::State& state) {
  const std::string reply = bench::replyFrame("1", bench::connectionListResult(kConnections, 1));
  for (auto _ : state) {
    nlohmann::json value = nlohmann::json::parse(reply);
    benchmark::DoNotOptimize(value.size());
  }
}
BENCHMARK(BM_AnchorRawJsonParse2000)->Unit(benchmark::kMillisecond);

}  // namespace
