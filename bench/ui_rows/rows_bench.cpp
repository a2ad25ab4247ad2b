// Grouped rows and the keyed diff, each against a plain reference in the
// same run:
// - a scroll frame (move by 40 px, lay out, place and paint the visible
//   rows) of 2000 DecorationListItem rows in grouped sections, against the
//   same rows drawn with fillRect + drawText into a QImage (goal: ≤ 4 ms);
// - a keyed diff of 5000 items with 40 changes, against building a hash
//   map of their keys.
#include "app/ui_toolkit/rows/decoration_list_item.h"
#include "app/ui_toolkit/rows/keyed_animated_list.h"
#include "app/ui_toolkit/rows/list_sections.h"
#include "app/ui_toolkit/rows/row_text.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <unordered_map>
#include <vector>

namespace {

using namespace quorvex::ui;

constexpr std::size_t kRowsBenchCount = 2000;
// Must divide kRowsBenchCount evenly, because the section count is an integer division and a
// remainder would be dropped.
constexpr std::size_t kRowsPerSection = 20;

// Needed by the two scroll benchmarks, which use widgets or draw text. The diff and the hash map
// handle only strings and run without an application.
void ensureRowsApp() {
  static QApplication* app = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "bench_ui_rows";
    static char* argv[] = {name, nullptr};
    return new QApplication(argc, argv);
  }();
  (void)app;
}

// 100 sections of 20 rows, each section a header sliver and a lazy list.
struct GroupedRows {
  ScrollView view;
  // Held by pointer, so a section keeps its address while the vector grows.
  std::vector<std::unique_ptr<SliverSection>> sections;
  GroupedRows() {
    std::vector<Sliver*> slivers;
    for (std::size_t s = 0; s < kRowsBenchCount / kRowsPerSection; ++s) {
      sections.push_back(std::make_unique<SliverSection>(
          kRowsPerSection,
          [s](std::size_t i) {
            DecorationListItem::Args a;
            // The number runs on across sections: section 3, row 5 is 3 × 20 + 5 = 65. The builder
            // captures s by value because it can run after the loop has ended.
            a.title = new RowText(QStringLiteral("Row %1").arg(s * kRowsPerSection + i));
            a.subtitle = new RowText(QStringLiteral("Subtitle"));
            a.onTap = [] {};
            return new DecorationListItem(a);
          },
          &view, QStringLiteral("Section %1").arg(s)));
      for (Sliver* x : sections.back()->slivers()) slivers.push_back(x);
    }
    view.setSlivers(slivers);
    view.resize(400, 700);
    view.relayout();
  }
  // Members are destroyed in reverse order, so the sections go before the view. Emptying the view
  // first keeps it from holding pointers to slivers of destroyed sections.
  ~GroupedRows() { view.setSlivers({}); }
};

void BM_GroupedRowsScrollFrame(benchmark::State& state) {
  ensureRowsApp();
  GroupedRows rows;
  QImage image(rows.view.size(), QImage::Format_ARGB32_Premultiplied);
  double step = 40;
  for (auto _ : state) {
    const ScrollPosition& p = rows.view.position();
    if (p.pixels() + step > p.maxScrollExtent() || p.pixels() + step < 0) step = -step;
    rows.view.scrollBy(step);
    // Painting is part of the timed frame, as it is in the plain reference.
    rows.view.render(&image);
    benchmark::DoNotOptimize(rows.view.liveRowCount());
  }
  state.counters["liveRows"] = rows.view.liveRowCount();
}
BENCHMARK(BM_GroupedRowsScrollFrame)->Unit(benchmark::kMillisecond);

void BM_PlainRowsPaintFrame(benchmark::State& state) {
  ensureRowsApp();
  QImage image(400, 700, QImage::Format_ARGB32_Premultiplied);
  int first = 0;
  for (auto _ : state) {
    QPainter p(&image);
    p.fillRect(image.rect(), Qt::white);
    // Starts at the row cut by the top edge. With first = 80, i is 1 and y is -16, so 16 px of row
    // 1 are hidden. Rows repeat every 64 px and are filled 63 high, leaving a 1 px gap.
    for (int y = -(first % 64), i = first / 64; y < 700; y += 64, ++i) {
      p.fillRect(QRect(16, y, 368, 63), QColor(245, 245, 250));
      p.drawText(QPoint(32, y + 26), QStringLiteral("Row %1").arg(i));
      p.drawText(QPoint(32, y + 46), QStringLiteral("Subtitle"));
    }
    // Wraps at 121,600, a multiple of 40, so the scroll returns exactly to 0. The last offset,
    // 121,560, starts at row 1899 and ends at row 1910, within the 2000 rows of the grouped list.
    first = (first + 40) % (64 * 1900);
  }
}
BENCHMARK(BM_PlainRowsPaintFrame)->Unit(benchmark::kMillisecond);

std::vector<QString> rowsBenchKeys(std::size_t n, std::size_t offset) {
  std::vector<QString> keys;
  keys.reserve(n);
  for (std::size_t i = 0; i < n; ++i) keys.push_back(QStringLiteral("conn-%1").arg(i + offset));
  return keys;
}

void BM_KeyedDiff5000With40Changes(benchmark::State& state) {
  std::vector<KeyedEntry> current;
  // Every entry starts settled, so no row is halfway through entering or leaving when the diff
  // runs.
  for (const QString& k : rowsBenchKeys(5000, 0)) current.push_back({k, KeyedPhase::settled});
  // Keys 0 to 4999 become 20 to 5019, which leaves 4980 shared keys in unchanged order. The
  // changes sit at the two ends of the list.
  const std::vector<QString> next = rowsBenchKeys(5000, 20);  // 20 leave, 20 enter
  for (auto _ : state) {
    // The result is not fed back into current, so each round diffs the same two lists.
    KeyedDiff d = keyedDiff(current, next);
    benchmark::DoNotOptimize(d.entries.data());
  }
}
BENCHMARK(BM_KeyedDiff5000With40Changes)->Unit(benchmark::kMicrosecond);

void BM_HashMapOf5000Keys(benchmark::State& state) {
  const std::vector<QString> keys = rowsBenchKeys(5000, 0);
  for (auto _ : state) {
    // A new map each round, so hashing, node allocation and teardown are all timed. Reserving
    // first avoids rehashing while it fills.
    std::unordered_map<QString, std::size_t> map;
    map.reserve(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) map.emplace(keys[i], i);
    benchmark::DoNotOptimize(map.size());
  }
}
BENCHMARK(BM_HashMapOf5000Keys)->Unit(benchmark::kMicrosecond);

}  // namespace

// Defines main, which runs the benchmarks registered in this program, so a program can contain it
// only once.
BENCHMARK_MAIN();
