// The requests page's live feed at 2000 open connections, as the app runs
// it: a "connection.list" reply frame through the call client (read off the
// loop), the poll, the ranking and the rows on screen. Printed per poll:
// the UI thread's CPU time from the poll's start to its rows applied,
// against the bare nlohmann::json::parse of the same reply on the UI thread
// (what reading it there alone cost). Goal: at most 5 ms per poll.
//
// Then the memory the page holds for its live connections (resident,
// after malloc_trim), per 1000 connections at 500, 1000 and 2000, after 5 and
// after 25 polls, and once they have closed; against the heap the parsed
// records themselves take; and the resident size untrimmed after 50 and
// 100 polls, as the app would show it. Goal: linear, at most 15 MB per
// 1000, flat over time, released when they close.
#include "bench/support/live_connections.h"

#include "app/core/core_handler.h"
#include "app/core/core_rpc_client.h"
#include "app/core/core_service.h"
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
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstring>
#include <ctime>
#include <cstdio>
#include <unistd.h>
#include <map>
#include <typeinfo>
#include <random>

namespace {

using namespace quorvex;
using bench::ListPipe;
using bench::PipeCore;
using bench::threadCpuMs;

// Resident memory after giving freed memory of every arena back: what the
// workers allocate counts too. The page's jobs are let finish first: right
// after its rows are applied it frees the list they replaced on a worker,
// and a reading taken before that job ran counted both lists and the
// garbage of the reading, by how soon a loaded machine ran it.
double heapMb(bool trim = true) {
  QThreadPool::globalInstance()->waitForDone();
  if (trim) malloc_trim(0);
  long size = 0, resident = 0;
  if (FILE* f = fopen("/proc/self/statm", "r")) {
    if (fscanf(f, "%ld %ld", &size, &resident) != 2) resident = 0;
    fclose(f);
  }
  return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Where the resident memory is (QV_BENCH_MALLOC_INFO set): the loop's
// heap, the workers' arenas (64 MB-aligned heaps), other anonymous maps
// (thread stacks, mmapped blocks), and the allocator's own in-use / free.
void memoryReport(const char* when, std::size_t n) {
  long heap = 0, arenas = 0, arenaCount = 0, otherAnon = 0, files = 0;
  if (FILE* f = fopen("/proc/self/smaps", "r")) {
    char line[512];
    unsigned long from = 0, to = 0;
    enum { kHeap, kArena, kAnon, kFile } kind = kAnon;
    while (fgets(line, sizeof line, f)) {
      char path[256] = "";
      if (sscanf(line, "%lx-%lx %*s %*s %*s %*s %255s", &from, &to, path) >= 2 && strchr(line, '-') < strchr(line, ' ')) {
        if (!strcmp(path, "[heap]")) kind = kHeap;
        else if (path[0] == '/') kind = kFile;
        else if (path[0] == 0 && from % (64ul << 20) == 0) { kind = kArena; ++arenaCount; }
        else kind = kAnon;
        continue;
      }
      long kb = 0;
      if (sscanf(line, "Rss: %ld kB", &kb) == 1)
        (kind == kHeap ? heap : kind == kArena ? arenas : kind == kAnon ? otherAnon : files) += kb;
    }
    fclose(f);
  }
  const struct mallinfo2 m = mallinfo2();
  fprintf(stderr, "%zu %-16s rss KB: heap %ld arenas %ld (%ld) anon %ld files %ld | malloc MB: used %.1f free %.1f mmapped %.1f\n",
          n, when, heap, arenas, arenaCount, otherAnon, files, double(m.uordblks) / 1048576.0, double(m.fordblks) / 1048576.0,
          double(m.hblkhd) / 1048576.0);
}

// With QV_BENCH_PERF_CTL naming perf's control fifo (perf record
// --control fifo:PATH -D -1), only the measured polls are recorded.
bool perfMeasuring = false;
void perfControl(bool on) {
  if (!perfMeasuring) return;
  static FILE* fifo = [] {
    const char* path = getenv("QV_BENCH_PERF_CTL");
    return path ? fopen(path, "w") : nullptr;
  }();
  if (!fifo) return;
  fputs(on ? "enable\n" : "disable\n", fifo);
  fflush(fifo);
}

// The page in a 1280 x 720 window over the pipe (QV_BENCH_WIDTH: another
// width, for pictures of the narrower tables).
int pageWidth() {
  const char* w = getenv("QV_BENCH_WIDTH");
  return w ? std::max(320, atoi(w)) : 1280;
}
struct LivePage {
  ListPipe pipe;
  SpilledResponses spills{std::filesystem::temp_directory_path() / "qv-bench-no-responses"};
  CoreRpcClient client{pipe, spills, nullptr};
  PipeCore core{client};
  state::Container cells{{{&state::coreHandlerProvider, [this]() -> std::any { return static_cast<CoreHandlerInterface*>(&core); }},
                          {&state::coreStatusProvider, []() -> std::any { return CoreStatus::connected; }}}};
  QWidget window;
  pages::RequestsView* page = nullptr;

  explicit LivePage(std::size_t count, bool churning = false) : pipe(count, churning) { open(); }
  LivePage(std::size_t count, int steps, const ListPipe::Reply& reply) : pipe(count, steps, reply) { open(); }
  void open() {
    spills.setResultModel(CoreMethod::connectionList, connectionListResultModel());
    // QV_BENCH_DARK: in the dark theme (for pictures of the table).
    const ui::Brightness brightness = getenv("QV_BENCH_DARK") ? ui::Brightness::dark : ui::Brightness::light;
    new ui::Theme(&window, ui::ThemeData::make({.colorScheme = ui::seededColorScheme(brightness, 0xFF3E6FD8)}));
    new ui::ViewScope(&window, ui::ViewData{QSizeF(pageWidth(), 720), false, QSizeF()});
    new ui::Scope<ui::UiLocalizations>(&window, std::shared_ptr<const ui::UiLocalizations>(
                                                    &ui::UiLocalizations::english(), [](const ui::UiLocalizations*) {}));
    window.resize(pageWidth(), 720);
    page = new pages::RequestsView(views::AppServices{cells}, nullptr, RequestFeed::live, &window);
    page->setGeometry(0, 0, pageWidth(), 720);
    window.show();
    QCoreApplication::processEvents();
    // Polls run when the bench says, not on the page's own timer.
    if (page->polling()) page->polling()->stopPolling();
  }
  // One poll: the UI thread's CPU time from its start to its rows applied,
  // and then for the frame that paints them.
  // The UI thread's CPU time for the frames in the next 400 ms (the
  // changed rows repainted, the moved ones sliding); the loop sleeps
  // between events.
  double settle() {
    const double t0 = threadCpuMs();
    QEventLoop loop;
    QTimer::singleShot(400, &loop, &QEventLoop::quit);
    loop.exec();
    return threadCpuMs() - t0;
  }
  // With QV_BENCH_GRAB naming a file prefix, a picture of the window as it
  // stands, to compare the table's pixels between builds.
  void grab(const char* name) {
    const char* prefix = getenv("QV_BENCH_GRAB");
    if (!prefix) return;
    window.grab().save(QString::fromUtf8(prefix) + QString::fromUtf8(name) + QStringLiteral(".png"));
  }
  struct Cost {
    double poll = 0;
    double frame = 0;  // to the frame that paints the rows (`withFrame`)
  };
  // One poll: the UI thread's CPU time from its start to its rows applied
  // and, with `withFrame`, on to the frame that paints them.
  Cost poll(bool withFrame = false) {
    // By address: a reference held here would keep the last list alive and
    // free it on this thread, where the page frees it on a worker.
    const void* before = page->live().records().get();
    QEventLoop loop;
    QObject owner;
    // Quits once the handler that applies the rows has returned: their
    // repaint is left to the frames after.
    page->live().addListener([&] { loop.quit(); }, &owner);
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    perfControl(true);
    const double t0 = threadCpuMs();
    auto polling = page->poll([] { return true; });
    if (page->live().records().get() == before) loop.exec();
    const double spent = threadCpuMs() - t0;
    if (withFrame) QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    const double framed = threadCpuMs() - t0;
    perfControl(false);
    return {spent, framed};
  }
};

void BM_RequestsLivePoll2000(benchmark::State& state) {
  bench::ensureBenchApp("bench_requests_live");
  LivePage live(2000);
  for (int i = 0; i < 3; ++i) live.poll();  // first content, then the ranker's second sample
  double total = 0, frames = 0;
  std::int64_t polls = 0;
  live.settle();
  live.grab("steady-warm");
  for (auto _ : state) {
    total += live.poll().poll;
    // As between the app's polls, a second apart: the rows that moved have
    // finished sliding before the next one.
    state.PauseTiming();
    frames += live.settle();
    state.ResumeTiming();
    ++polls;
  }
  state.counters["ui_ms_per_poll"] = total / double(std::max<std::int64_t>(polls, 1));
  state.counters["ui_ms_frames_in_400ms_after"] = frames / double(std::max<std::int64_t>(polls, 1));
  state.counters["rows"] = double(live.page->live().records()->size());
  state.counters["widgets"] = double(live.page->findChildren<QWidget*>().size());
  if (getenv("QV_BENCH_WIDGETS")) {
    std::map<std::string, int> kinds;
    for (QWidget* w : live.page->findChildren<QWidget*>()) ++kinds[typeid(*w).name()];
    for (auto& [k, n] : kinds) fprintf(stderr, "%5d %s\n", n, k.c_str());
  }
}
BENCHMARK(BM_RequestsLivePoll2000)->Unit(benchmark::kMillisecond)->Iterations(30);

// The same with replies as real traffic gives them: connections closing
// and opening, speeds that tie and change, at 1000 and 2000. Goal: at most
// 5 ms per poll, and rows destroyed only for connections that closed (a row
// scrolled away is taken over for the connection that needs one).
void livePollChurning(benchmark::State& state, std::size_t count) {
  bench::ensureBenchApp("bench_requests_live");
  LivePage live(count, true);
  for (int i = 0; i < 3; ++i) live.poll();
  live.settle();
  live.grab("churning-warm");
  perfMeasuring = true;
  double total = 0;
  std::int64_t polls = 0;
  auto destroyed = std::make_shared<std::size_t>(0);
  for (auto _ : state) {
    state.PauseTiming();
    QObject counting;
    for (QWidget* w : live.page->findChildren<QWidget*>())
      QObject::connect(w, &QObject::destroyed, &counting, [destroyed] { ++*destroyed; });
    state.ResumeTiming();
    total += live.poll().poll;
    state.PauseTiming();
    live.settle();
    state.ResumeTiming();
    ++polls;
  }
  state.counters["ui_ms_per_poll"] = total / double(std::max<std::int64_t>(polls, 1));
  perfMeasuring = false;
  live.grab("churning-end");
  state.counters["widgets_destroyed_per_poll"] = double(*destroyed) / double(std::max<std::int64_t>(polls, 1));
  state.counters["rows"] = double(live.page->live().records()->size());
  if (live.page->live().records()->empty()) state.SkipWithError("the live feed shows no connections");
}
void BM_RequestsLivePollChurning1000(benchmark::State& state) { livePollChurning(state, 1000); }
BENCHMARK(BM_RequestsLivePollChurning1000)->Unit(benchmark::kMillisecond)->Iterations(20);
void BM_RequestsLivePollChurning2000(benchmark::State& state) { livePollChurning(state, 2000); }
BENCHMARK(BM_RequestsLivePollChurning2000)->Unit(benchmark::kMillisecond)->Iterations(20);

// The same connections at every step, as the tester's echo tunnels give
// them: only their byte counts move.
TrackerInfo tunnel(std::size_t i) {
  TrackerInfo t;
  t.id = "t" + std::to_string(i);
  t.start = DateTime{Int(1767000000000000) + Int(i) * 1000000, true};
  t.metadata.network = "tcp";
  t.metadata.host = "echo" + std::to_string(i % 500) + ".example.com";
  t.metadata.destinationIP = "203.0.113." + std::to_string(i % 250);
  t.metadata.destinationPort = std::to_string(7000 + i % 1000);
  t.metadata.sourceIP = "10.0.0.2";
  t.metadata.sourcePort = std::to_string(40000 + i);
  t.metadata.process = "echo";
  t.chains = {"Node " + std::to_string(i % 12), "Proxy"};
  t.rule = "Match";
  return t;
}

// Every connection moves a different amount each second, drawn afresh and
// spread over twenty doublings: every poll ranks the same connections in a
// new order, whose speed bands (the ranking keeps its order within one)
// change for nearly all of them.
std::string reorderedConnectionListResult(std::size_t n, int step) {
  Json list = Json::array();
  for (std::size_t i = 0; i < n; ++i) {
    TrackerInfo t = tunnel(i);
    for (int k = 0; k <= step; ++k) {
      // A permutation of 0..n-1 of its own per step (the multipliers are
      // primes other than 2 and 5, so coprime with these counts).
      static constexpr std::size_t primes[] = {7919, 7927, 7933, 7937, 7949, 7951, 7963, 7993};
      const std::size_t rank = (i * primes[std::size_t(k) % 8] + std::size_t(k) * 31) % n;
      t.download += Int(64 + rank % 64) << (rank % 20);
      t.upload += Int(64) << (rank % 10);
    }
    list.push_back(t.toJson());
  }
  return Json{{"connections", std::move(list)}}.dump();
}

// Every connection echoes 64 bytes every other second, half of them on the
// even seconds: every speed is tied (64 B/s or none) and the two halves
// trade the top at every poll.
std::string tiedConnectionListResult(std::size_t n, int step) {
  Json list = Json::array();
  for (std::size_t i = 0; i < n; ++i) {
    TrackerInfo t = tunnel(i);
    for (int k = 0; k <= step; ++k)
      if ((std::size_t(k) + i) % 2 == 0) {
        t.download += 64;
        t.upload += 64;
      }
    list.push_back(t.toJson());
  }
  return Json{{"connections", std::move(list)}}.dump();
}

// Polls of replies that keep every connection and reorder them: no row is
// destroyed (the rows on screen are rebound or moved), and the UI time per
// poll grows with the count, at most 5 ms at 2000.
void livePollReplies(benchmark::State& state, const ListPipe::Reply& reply, const char* picture) {
  bench::ensureBenchApp("bench_requests_live");
  const std::size_t count = static_cast<std::size_t>(state.range(0));
  LivePage live(count, 24, reply);
  for (int i = 0; i < 3; ++i) live.poll();
  live.settle();
  double total = 0;
  std::int64_t polls = 0;
  auto destroyed = std::make_shared<std::size_t>(0);
  // QV_BENCH_WIDGETS: the kinds of the widgets destroyed, printed at the end.
  auto kinds = std::make_shared<std::map<std::string, int>>();
  const bool byKind = getenv("QV_BENCH_WIDGETS") != nullptr;
  for (auto _ : state) {
    state.PauseTiming();
    QObject counting;
    for (QWidget* w : live.page->findChildren<QWidget*>()) {
      std::string kind = byKind ? typeid(*w).name() : std::string();
      QObject::connect(w, &QObject::destroyed, &counting, [destroyed, kinds, kind] {
        ++*destroyed;
        if (!kind.empty()) ++(*kinds)[kind];
      });
    }
    state.ResumeTiming();
    total += live.poll().poll;
    state.PauseTiming();
    live.settle();
    state.ResumeTiming();
    ++polls;
  }
  for (const auto& [kind, n] : *kinds) fprintf(stderr, "destroyed %5d %s\n", n, kind.c_str());
  live.grab(picture);
  state.counters["ui_ms_per_poll"] = total / double(std::max<std::int64_t>(polls, 1));
  state.counters["widgets_destroyed_per_poll"] = double(*destroyed) / double(std::max<std::int64_t>(polls, 1));
  state.counters["rows"] = double(live.page->live().records()->size());
  if (live.page->live().records()->size() != count) state.SkipWithError("the live feed does not show every connection");
}
void BM_RequestsLivePollReordered(benchmark::State& state) {
  livePollReplies(state, reorderedConnectionListResult, "reordered-end");
}
BENCHMARK(BM_RequestsLivePollReordered)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(20);
void BM_RequestsLivePollTied(benchmark::State& state) { livePollReplies(state, tiedConnectionListResult, "tied-end"); }
BENCHMARK(BM_RequestsLivePollTied)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(20);

// The page fed as the core feeds it: a reply over the core's spill size
// goes into a file of the responses folder and through SpilledResponses, a
// smaller one comes as a frame. Printed per poll: the UI thread's CPU time
// from the poll's start (the reply's arrival included) to the frame that
// paints its rows, and to its rows applied; beside it, in the same run, the
// bare parse of the same reply on this thread. Goal: under 5 ms per poll,
// growing no faster than the count.
// The core's spill size (its default "spillBytes"; its header cannot be
// included beside Qt's, whose "emit" it uses as a name).
constexpr std::size_t kCoreSpillBytes = 1024 * 1024;
void BM_RequestsLivePollSpilled(benchmark::State& state) {
  bench::ensureBenchApp("bench_requests_live");
  const std::size_t count = static_cast<std::size_t>(state.range(0));
  const std::size_t spillBytes = kCoreSpillBytes;
  QTemporaryDir home;
  const std::filesystem::path responses = std::filesystem::path(home.path().toStdString()) / "responses";
  std::filesystem::create_directories(responses);
  LivePage live(count);
  live.spills.setResponsesDir(responses);
  live.pipe.spillInto(responses, spillBytes);
  for (int i = 0; i < 3; ++i) live.poll();
  live.settle();
  double frames = 0, rows = 0;
  std::int64_t polls = 0;
  perfMeasuring = true;
  for (auto _ : state) {
    const LivePage::Cost cost = live.poll(true);
    frames += cost.frame;
    rows += cost.poll;
    state.PauseTiming();
    live.settle();
    state.ResumeTiming();
    ++polls;
  }
  perfMeasuring = false;
  const std::string reply = bench::replyFrame("1", bench::connectionListResult(count, 1));
  double anchor = 0;
  for (int i = 0; i < 5; ++i) {
    const double t0 = threadCpuMs();
    Json parsed = Json::parse(reply);
    benchmark::DoNotOptimize(parsed.size());
    anchor += threadCpuMs() - t0;
  }
  const double n = double(std::max<std::int64_t>(polls, 1));
  state.counters["ui_ms_per_poll"] = frames / n;
  state.counters["ui_ms_to_rows"] = rows / n;
  state.counters["anchor_ui_json_parse_ms"] = anchor / 5;
  state.counters["reply_mb"] = double(reply.size()) / (1024.0 * 1024.0);
  state.counters["spilled"] = double(live.pipe.spilled());
  state.counters["rows"] = double(live.page->live().records()->size());
  if (live.page->live().records()->size() != count) state.SkipWithError("the live feed does not show every connection");
  if ((reply.size() > spillBytes) != (live.pipe.spilled() > 0)) state.SkipWithError("the replies did not take the core's path");
  if (!std::filesystem::is_empty(responses)) state.SkipWithError("a spilled reply was left in the responses folder");
}
BENCHMARK(BM_RequestsLivePollSpilled)->Arg(1000)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_AnchorRawJsonParse2000(benchmark::State& state) {
  const std::string reply = bench::replyFrame("1", bench::connectionListResult(2000, 1));
  for (auto _ : state) {
    nlohmann::json value = nlohmann::json::parse(reply);
    benchmark::DoNotOptimize(value.size());
  }
}
BENCHMARK(BM_AnchorRawJsonParse2000)->Unit(benchmark::kMillisecond);

void BM_RequestsLiveMemory(benchmark::State& state) {
  bench::ensureBenchApp("bench_requests_live");
  const std::size_t n = static_cast<std::size_t>(state.range(0));
  // What the first page of a run allocates once (fonts, caches, pools) is
  // not the connections'.
  static const bool warmed = [] {
    LivePage warm(300);
    for (int i = 0; i < 3; ++i) warm.poll();
    return true;
  }();
  (void)warmed;
  double afterFew = 0, afterMany = 0, closed = 0, records = 0, untrimmed = 0, untrimmedLater = 0;
  for (auto _ : state) {
    {
      LivePage live(n);
      // From the page as it stands before any connection.
      malloc_trim(0);
      const double base = heapMb();
      if (getenv("QV_BENCH_MALLOC_INFO")) memoryReport("before", n);
      for (int i = 0; i < 5; ++i) live.poll();
      afterFew = heapMb() - base;
      for (int i = 0; i < 20; ++i) live.poll();
      afterMany = heapMb() - base;
      // As the app runs: nothing gives freed memory back, so what the
      // allocator keeps (fragments, the workers' arenas) shows too.
      for (int i = 0; i < 25; ++i) live.poll();
      untrimmed = heapMb(false) - base;
      for (int i = 0; i < 50; ++i) live.poll();
      untrimmedLater = heapMb(false) - base;
      if (getenv("QV_BENCH_MALLOC_INFO")) {
        memoryReport("after 100 polls", n);
        malloc_trim(0);
        memoryReport("trimmed", n);
      }
      live.pipe.empty = true;
      live.poll();
      live.poll();
      // What the list let go is deleted once the loop gets to it.
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      malloc_trim(0);
      closed = heapMb() - base;
    }
    {
      const std::string result = bench::connectionListResult(n, 1);
      const double parsedFrom = heapMb();
      const std::vector<TrackerInfo> parsed = trackerInfosOf(Json::parse(result));
      records = heapMb() - parsedFrom;
      benchmark::DoNotOptimize(parsed.data());
    }
  }
  const double per = 1000.0 / double(n);
  state.counters["mb_per_1000_after_5_polls"] = afterFew * per;
  state.counters["mb_per_1000_after_25_polls"] = afterMany * per;
  state.counters["mb_per_1000_once_closed"] = closed * per;
  state.counters["untrimmed_mb_per_1000_after_50_polls"] = untrimmed * per;
  state.counters["untrimmed_mb_per_1000_after_100_polls"] = untrimmedLater * per;
  state.counters["anchor_records_mb_per_1000"] = records * per;
}
BENCHMARK(BM_RequestsLiveMemory)->Arg(500)->Arg(1000)->Arg(2000)->Iterations(1)->Unit(benchmark::kMillisecond);

// 2000 connections open for 60 polls, then all closed; the resident size
// untrimmed (as the app shows it) over the page's own start, read from the
// empty page, then 30 s and 2 min after they closed, with the page polling
// as the app does; and at 2 min once trimmed (what is still in use). Goal:
// at most 10 MB over the start at both readings.
void BM_RequestsLiveMemoryAfterClose2000(benchmark::State& state) {
  bench::ensureBenchApp("bench_requests_live");
  static const bool warmed = [] {
    LivePage warm(300);
    for (int i = 0; i < 3; ++i) warm.poll();
    return true;
  }();
  (void)warmed;
  const auto pollFor = [](LivePage& live, std::chrono::seconds span) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < std::chrono::milliseconds(span).count()) {
      live.poll();
      live.settle();
      QEventLoop loop;
      QTimer::singleShot(600, &loop, &QEventLoop::quit);
      loop.exec();
    }
  };
  double open = 0, after30 = 0, after120 = 0, trimmed120 = 0, rowsOpen = 0;
  for (auto _ : state) {
    LivePage live(2000);
    live.pipe.empty = true;
    live.poll();
    live.settle();
    // The start as a fresh app has it: without the garbage of making the
    // replies beforehand, which the allocator would otherwise reuse.
    const double base = heapMb(true);
    live.pipe.empty = false;
    for (int i = 0; i < 60; ++i) {
      live.poll();
      live.settle();
    }
    open = heapMb(false) - base;
    rowsOpen = double(live.page->live().records()->size());
    live.pipe.empty = true;
    pollFor(live, std::chrono::seconds(30));
    after30 = heapMb(false) - base;
    if (getenv("QV_BENCH_MALLOC_INFO")) memoryReport("30 s after close", 2000);
    pollFor(live, std::chrono::seconds(90));
    after120 = heapMb(false) - base;
    trimmed120 = heapMb(true) - base;
    if (getenv("QV_BENCH_MALLOC_INFO")) memoryReport("2 min after close", 2000);
    if (rowsOpen != 2000) state.SkipWithError("the connections did not open");
    if (!live.page->live().records()->empty()) state.SkipWithError("the connections did not close");
  }
  state.counters["mb_over_start_while_open"] = open;
  state.counters["rows_open"] = rowsOpen;
  state.counters["mb_over_start_30s_after_close"] = after30;
  state.counters["mb_over_start_2min_after_close"] = after120;
  state.counters["trimmed_mb_over_start_2min_after_close"] = trimmed120;
}
BENCHMARK(BM_RequestsLiveMemoryAfterClose2000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
