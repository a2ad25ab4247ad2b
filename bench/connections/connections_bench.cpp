// The live connection feed's ranking, against a bare baseline:
// - ranking 2000 connections (samples, bands, copies) against a std::sort
//   of 2000 structs by one key;
// - re-ranking an unchanged list, which must hand back every object it
//   handed out before (counted, and a failure stops the bench);
// - a scroll frame (move by 40 px, lay out, paint) of the live feed's table
//   at 1280x800 over 2000 connections, against a plain QListView of the
//   same rows as one line of text each. The counter `frame_budget_share`
//   is the frame's time over 16.7 ms (below 1: at frame rate).
#include "app/features/records/tracker_info_model.h"
#include "app/pages/records/requests_view.h"
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/layout/context.h"
#include "app/ui_toolkit/rows/keyed_animated_list.h"
#include "app/ui_toolkit/seeded_color_scheme.h"
#include "app/ui_toolkit/theme.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QImage>
#include <QListView>
#include <QScrollBar>
#include <QStringListModel>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <random>

namespace {

using namespace quorvex;

std::vector<TrackerInfoPtr> connections(std::size_t n, Int step) {
  std::mt19937 rng(7);
  std::vector<TrackerInfoPtr> out;
  out.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    TrackerInfo t;
    t.id = "c" + std::to_string(i);
    t.upload = Int(rng() % 100000) * step;
    t.download = Int(rng() % 1000000) * step;
    t.start = DateTime{Int(rng() % 1000000) * 1000, true};
    t.metadata.host = "host" + std::to_string(i % 97) + ".example";
    t.chains = {"Proxy", "Auto"};
    out.push_back(std::make_shared<const TrackerInfo>(std::move(t)));
  }
  return out;
}

void BM_Rank2000(benchmark::State& state) {
  const auto a = connections(2000, 1), b = connections(2000, 2);
  TrackerSpeedRanker ranker;
  ranker.rank(a, Duration(0));
  Duration now(0);
  bool flip = false;
  for (auto _ : state) {
    now += Duration(1000);
    flip = !flip;
    benchmark::DoNotOptimize(ranker.rank(flip ? b : a, now));
  }
}
BENCHMARK(BM_Rank2000);

void BM_SortBaseline2000(benchmark::State& state) {
  struct Row {
    std::string id;
    Int total;
  };
  std::vector<Row> rows;
  for (const auto& c : connections(2000, 1)) rows.push_back({c->id, c->upload + c->download});
  for (auto _ : state) {
    auto copy = rows;
    std::sort(copy.begin(), copy.end(), [](const Row& x, const Row& y) { return x.total > y.total; });
    benchmark::DoNotOptimize(copy.data());
  }
}
BENCHMARK(BM_SortBaseline2000);

void BM_RerankUnchanged2000(benchmark::State& state) {
  const auto list = connections(2000, 1);
  TrackerSpeedRanker ranker;
  auto last = ranker.rank(list, Duration(0));
  Duration now(0);
  std::size_t kept = 0, total = 0;
  for (auto _ : state) {
    now += Duration(1000);
    auto next = ranker.rank(list, now);
    state.PauseTiming();
    for (std::size_t i = 0; i < next.size(); ++i) kept += next[i].get() == last[i].get();
    total += next.size();
    last = std::move(next);
    state.ResumeTiming();
  }
  state.counters["kept_share"] = total ? double(kept) / double(total) : 0;
  if (kept != total) state.SkipWithError("an unchanged connection got a new object");
}
BENCHMARK(BM_RerankUnchanged2000);

void ensureConnectionsApp() {
  static QApplication* app = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "bench_connections";
    static char* argv[] = {name, nullptr};
    return new QApplication(argc, argv);
  }();
  (void)app;
}

std::vector<TrackerInfo> tableConnections() {
  std::vector<TrackerInfo> out;
  for (const auto& c : connections(2000, 1)) {
    TrackerInfo t = *c;
    t.metadata.network = "tcp";
    t.metadata.destinationPort = "443";
    t.metadata.process = "browser";
    t.rule = "DomainSuffix";
    t.rulePayload = "example";
    out.push_back(std::move(t));
  }
  return out;
}

constexpr double kFrameBudgetMs = 1000.0 / 60;

void BM_LiveTableScrollFrame2000(benchmark::State& state) {
  ensureConnectionsApp();
  quorvex::ui::ScopedVirtualClock clock;
  QWidget window;
  new quorvex::ui::Theme(&window, quorvex::ui::ThemeData::make({.colorScheme = quorvex::ui::seededColorScheme(
                                                                   quorvex::ui::Brightness::light, 0xFF3E6FD8)}));
  new quorvex::ui::ViewScope(&window, quorvex::ui::ViewData{QSizeF(1280, 800), false, QSizeF()});
  state::Container cells;
  auto* page = new pages::RequestsView(views::AppServices{cells}, nullptr, RequestFeed::live, &window);
  window.resize(1280, 800);
  page->resize(1280, 800);
  window.show();
  page->showConnections(tableConnections());
  // From 200 connections the ranking runs on a worker: its hand-back comes
  // through the loop.
  for (QDeadlineTimer deadline(10000); page->live().records()->size() != 2000 && !deadline.hasExpired();) {
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    clock->pumpFor(std::chrono::milliseconds(5));
  }
  clock->pumpFor(std::chrono::milliseconds(1000));
  quorvex::ui::KeyedAnimatedList* list = nullptr;
  for (QWidget* w : page->findChildren<QWidget*>())
    if (!list) list = dynamic_cast<quorvex::ui::KeyedAnimatedList*>(w);
  if (!list || !list->isVisible() || list->liveRowCount() == 0) {
    state.SkipWithError("the live table shows no rows");
    return;
  }
  QImage image(list->size(), QImage::Format_ARGB32_Premultiplied);
  double step = 40;
  double total = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    const double at = list->position().pixels();
    if (at + step > list->position().maxScrollExtent() || at + step < 0) step = -step;
    list->scrollBy(step);
    list->render(&image);
    total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  }
  state.counters["liveRows"] = list->liveRowCount();
  state.counters["frame_budget_share"] = total / double(state.iterations()) / kFrameBudgetMs;
}
BENCHMARK(BM_LiveTableScrollFrame2000)->Unit(benchmark::kMillisecond);

void BM_QListViewScrollFrame2000(benchmark::State& state) {
  ensureConnectionsApp();
  QStringList rows;
  for (const auto& t : tableConnections())
    rows << QString::fromStdString(t.metadata.process + "  " + t.metadata.host + ":443  DomainSuffix example  " +
                                   std::to_string(t.download) + "  " + std::to_string(t.upload));
  QStringListModel model(rows);
  QListView view;
  view.setUniformItemSizes(true);
  view.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  view.setModel(&model);
  view.resize(1280, 760);
  view.show();
  QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
  view.render(&image);
  int step = 40;
  double total = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    QScrollBar* bar = view.verticalScrollBar();
    if (bar->value() + step > bar->maximum() || bar->value() + step < 0) step = -step;
    bar->setValue(bar->value() + step);
    view.render(&image);
    total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  }
  state.counters["frame_budget_share"] = total / double(state.iterations()) / kFrameBudgetMs;
}
BENCHMARK(BM_QListViewScrollFrame2000)->Unit(benchmark::kMillisecond);

}  // namespace
