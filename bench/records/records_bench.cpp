// The record pages' hot paths, each against a bare baseline:
// - a scroll frame of the 5000-entry log feed (real log cards) against a
//   plain QListView of the same payloads, both scrolled and painted;
// - a width change of that feed (laid out and painted) against the
//   QListView's;
// - parsing 5000 payloads (tag and route) against three bare pattern matches;
// - offer + apply of the level filter over 5000 logs against one counting pass.
#include "app/features/records/record_filter_state.h"
#include "app/features/records/record_list_controller.h"
#include "app/pages/records/logs_view.h"
#include "app/ui_toolkit/theme.h"
#include "app/views/record_feed_list.h"

#include <QApplication>
#include <QImage>
#include <QListView>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStringListModel>
#include <benchmark/benchmark.h>

#include <random>
#include <unordered_map>

namespace {

using namespace quorvex;

// Must run before the first QWidget of a benchmark, as BENCHMARK_MAIN makes no QApplication. Later
// calls find the one already made, which is never deleted. The 0 passed to setenv keeps a platform
// the caller has chosen. argc and argv are static because QApplication refers to them for as long
// as it lives.
void ensureRecordsApp() {
  static QApplication* app = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "bench_records";
    static char* argv[] = {name, nullptr};
    return new QApplication(argc, argv);
  }();
  (void)app;
}

// The fixed seed gives the same texts on every call, so a benchmark and its baseline work on equal
// data. Ports run from 40000 to 59999, and the four shapes are drawn at random, about a quarter
// each.
std::vector<std::string> samplePayloads(std::size_t n = 5000) {
  std::mt19937 rng(11);
  std::vector<std::string> out;
  out.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    const std::string port = std::to_string(40000 + rng() % 20000);
    switch (rng() % 4) {
      case 0: out.push_back("[TCP] 10.0.0.2:" + port + "(client.exe) --> 203.0.113.5:443 match GeoIP(LAN) using Proxy"); break;
      case 1: out.push_back("[UDP] 10.0.0.2:" + port + " --> 203.0.113.9:53 doesn't match any rule using DIRECT"); break;
      case 2: out.push_back("[TCP] dial Proxy (match RuleSet(ads)) 10.0.0.2:" + port + " --> h.example:443 error: refused"); break;
      default: out.push_back("[APP] profile " + port + " updated"); break;
    }
  }
  return out;
}

// Built on the first call and then shared, so the feed, the list view and the filter benchmarks
// all see the same log objects. The levels go round by index: 0 is debug, 3 is error, 4 is debug
// again, which makes 1250 of each in 5000.
std::shared_ptr<const std::vector<LogItemPtr>> sampleLogs() {
  static const auto logs = [] {
    auto v = std::make_shared<std::vector<LogItemPtr>>();
    const LogLevel levels[] = {LogLevel::debug, LogLevel::info, LogLevel::warning, LogLevel::error};
    std::size_t i = 0;
    for (auto& p : samplePayloads()) {
      Log l;
      l.payload = p;
      l.logLevel = levels[i++ % 4];
      l.dateTime = "2026-05-01 10:00:00";
      v->push_back(std::make_shared<const Log>(std::move(l)));
    }
    return std::shared_ptr<const std::vector<LogItemPtr>>(v);
  }();
  return logs;
}

void BM_LogFeedScrollFrame(benchmark::State& state) {
  ensureRecordsApp();
  QWidget window;
  new ui::Theme(&window, ui::Theme::fallback());
  views::RecordFeedOptions o;
  o.spacing = 8;
  o.estimatedExtent = 100;
  // The window is the feed's parent and deletes it when it goes out of scope, so there is no
  // delete here.
  auto* feed = new views::RecordFeedList<LogItemPtr>(
      views::identityKey<LogItemPtr>, [](const LogItemPtr& l, bool, auto) -> QWidget* { return new pages::LogItem(l); },
      o, &window);
  window.resize(500, 900);
  feed->setGeometry(0, 0, 500, 900);
  window.show();
  feed->setRecords(sampleLogs());
  auto* view = feed->view();
  // The first layout of the feed is done here, outside the timed loop.
  view->relayout();
  // Painted each frame as the anchor is: a scroll frame is the rows placed
  // and the picture made.
  QImage image(window.size(), QImage::Format_ARGB32_Premultiplied);
  double step = 40;
  for (auto _ : state) {
    auto& p = view->position();
    // Turns round at either end, so each frame really moves. With a maximum of 1000, a feed at 980
    // would pass it with +40 and goes to 940 instead; at 20 on the way back, -40 would fall below
    // 0 and becomes +40.
    if (p.pixels() + step > p.maxScrollExtent() || p.pixels() + step < 0) step = -step;
    view->scrollBy(step);
    window.render(&image);
    benchmark::DoNotOptimize(view->liveRowCount());
  }
  state.counters["liveRows"] = view->liveRowCount();
}
BENCHMARK(BM_LogFeedScrollFrame);

void BM_QListViewLogScrollFrame(benchmark::State& state) {
  ensureRecordsApp();
  QStringList rows;
  for (const auto& l : *sampleLogs()) rows << QString::fromStdString(l->payload);
  QStringListModel model(rows);
  QListView view;
  // Wrapped text and rows of differing heights make the list measure its items, as the feed has to
  // measure its cards.
  view.setWordWrap(true);
  view.setUniformItemSizes(false);
  // Makes the scroll bar count pixels, so a step of 40 is the same distance as in the feed; per
  // item it would jump 40 rows.
  view.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  view.setModel(&model);
  view.resize(500, 900);
  QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
  // Lays out and paints the list once before timing, so the loop starts with a scroll range to
  // move in.
  view.render(&image);
  int step = 40;
  for (auto _ : state) {
    QScrollBar* bar = view.verticalScrollBar();
    if (bar->value() + step > bar->maximum() || bar->value() + step < 0) step = -step;
    bar->setValue(bar->value() + step);
    view.render(&image);
    // Asks for the row at mid-height of the 900 px view, a result that depends on where the scroll
    // has come to.
    benchmark::DoNotOptimize(view.indexAt(QPoint(10, 450)).row());
  }
}
BENCHMARK(BM_QListViewLogScrollFrame);

// One step of a live resize: the feed takes a width 8 px off or back, lays
// its cards out again and is painted.
void BM_LogFeedWidthChange(benchmark::State& state) {
  ensureRecordsApp();
  QWidget window;
  new ui::Theme(&window, ui::Theme::fallback());
  views::RecordFeedOptions o;
  o.spacing = 8;
  o.estimatedExtent = 100;
  auto* feed = new views::RecordFeedList<LogItemPtr>(
      views::identityKey<LogItemPtr>, [](const LogItemPtr& l, bool, auto) -> QWidget* { return new pages::LogItem(l); },
      o, &window);
  // The window stays at 508 px and only the feed inside it changes, so one image of the window's
  // size serves both widths.
  window.resize(508, 900);
  feed->setGeometry(0, 0, 508, 900);
  window.show();
  feed->setRecords(sampleLogs());
  feed->view()->relayout();
  QImage image(window.size(), QImage::Format_ARGB32_Premultiplied);
  int width = 508;
  for (auto _ : state) {
    // Switching between 508 and 500 makes every iteration a real change; setting the same width
    // twice would leave nothing to lay out.
    width = width == 508 ? 500 : 508;
    feed->setGeometry(0, 0, width, 900);
    // No event loop runs here, so layout work that was posted has to be delivered by hand before
    // the picture is made.
    QCoreApplication::sendPostedEvents();
    window.render(&image);
    benchmark::DoNotOptimize(feed->view()->liveRowCount());
  }
  state.counters["liveRows"] = feed->view()->liveRowCount();
}
BENCHMARK(BM_LogFeedWidthChange);

void BM_QListViewLogWidthChange(benchmark::State& state) {
  ensureRecordsApp();
  QStringList rows;
  for (const auto& l : *sampleLogs()) rows << QString::fromStdString(l->payload);
  QStringListModel model(rows);
  QListView view;
  view.setWordWrap(true);
  view.setUniformItemSizes(false);
  view.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  view.setModel(&model);
  view.resize(508, 900);
  // Made at the wider of the two widths, so the view at 500 px fits in it too and no image is
  // allocated in the loop.
  QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
  view.render(&image);
  int width = 508;
  for (auto _ : state) {
    width = width == 508 ? 500 : 508;
    view.resize(width, 900);
    // Its items are laid out again on a queued call; taken here, as a frame would.
    view.doItemsLayout();
    QCoreApplication::sendPostedEvents();
    view.render(&image);
    benchmark::DoNotOptimize(view.indexAt(QPoint(10, 450)).row());
  }
}
BENCHMARK(BM_QListViewLogWidthChange);

// The texts are made before the loop, so only parsing is timed. Adding has_value() counts the
// payloads with a route and gives the loop a result that must be computed.
void BM_ParseLogPayloads(benchmark::State& state) {
  const auto payloads = samplePayloads();
  for (auto _ : state) {
    std::size_t routes = 0;
    for (const auto& p : payloads) routes += LogPayload::parse(p).route.has_value();
    benchmark::DoNotOptimize(routes);
  }
}
BENCHMARK(BM_ParseLogPayloads);

void BM_ThreeBareMatches(benchmark::State& state) {
  const auto payloads = samplePayloads();
  // The patterns are static because the library may call this function several times while it
  // settles the iteration count; they are compiled once, not in each call. With the dot option the
  // tag pattern's text part also runs across line breaks.
  static const QRegularExpression tag(QStringLiteral(R"(^\[([^\]]+)\] (.+)$)"), QRegularExpression::DotMatchesEverythingOption);
  static const QRegularExpression routing(QStringLiteral(R"( --> (\S+) .*using (.+)$)"));
  static const QRegularExpression dial(QStringLiteral(R"(^dial (.+?) .* error: (.+)$)"));
  for (auto _ : state) {
    std::size_t hits = 0;
    for (const auto& p : payloads) {
      // The conversion to QString is inside the timed loop, so this baseline includes it along
      // with the matches.
      const QString s = QString::fromStdString(p);
      hits += tag.match(s).hasMatch();
      hits += routing.match(s).hasMatch();
      hits += dial.match(s).hasMatch();
    }
    benchmark::DoNotOptimize(hits);
  }
}
BENCHMARK(BM_ThreeBareMatches);

void BM_OfferAndApplyLevels(benchmark::State& state) {
  const auto logs = sampleLogs();
  RecordFilters<LogItemPtr> filters(sharedRecordFacets(logFacets()));
  // Every fourth sample has this level, so 1250 of the 5000 logs carry it.
  filters.add({RecordFacetKind::level, "error"});
  for (auto _ : state) {
    // A fresh list object each time, as a refresh hands.
    auto copy = std::make_shared<const std::vector<LogItemPtr>>(*logs);
    // The list is offered before the filter is applied, and both see the same copy. That copy
    // holds pointers to the shared logs, so the timed cost includes 5000 pointer copies but no
    // copied log texts.
    filters.offer(*copy);
    benchmark::DoNotOptimize(filters.apply(copy)->size());
  }
}
BENCHMARK(BM_OfferAndApplyLevels);

// The baseline for offer and apply: one walk over the logs with a string made and hashed for each.
// It copies no list, and the map ends with one entry for each of the four levels.
void BM_OneHashCountPass(benchmark::State& state) {
  const auto logs = sampleLogs();
  for (auto _ : state) {
    std::unordered_map<std::string, std::size_t> counts;
    for (const auto& l : *logs) ++counts[std::string(enumName(l->logLevel))];
    benchmark::DoNotOptimize(counts.size());
  }
}
BENCHMARK(BM_OneHashCountPass);

}  // namespace

// The BENCHMARK lines register their functions before main starts; this main then reads the
// command line and runs those selected.
BENCHMARK_MAIN();
