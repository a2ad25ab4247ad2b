// Painting the code field: 60 lines cold (nothing cached) and warm against
// one bare QTextLayout per line; a 20 MB file scrolled to its end counts
// the paragraphs laid out per frame; a screen of a document with 100,000
// search matches against one with none and one with only the screen's own
// matches, and a screen inside a selection.
#include "bench/editor_view/view_bench_support.h"

#include <benchmark/benchmark.h>

#include <QTextLayout>

using namespace quorvex;
using namespace quorvex::editor_bench;

namespace {

QString lines(int n, int from = 0) {
  QString s;
  for (int i = from; i < from + n; ++i) {
    s += QStringLiteral("  - DOMAIN-SUFFIX,host%1.example.com,Proxy # rule %1\n").arg(i);
  }
  s.chop(1);
  return s;
}

const Rope& sixtyLines() {
  static const Rope rope = Rope::create(lines(60));
  return rope;
}

void BM_Paint60Lines_Cold(benchmark::State& state) {
  viewReady();
  for (auto _ : state) {
    state.PauseTiming();
    auto f = std::make_unique<BenchField>(sixtyLines());
    state.ResumeTiming();
    f->paint();
    state.PauseTiming();
    f.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_Paint60Lines_Cold)->Unit(benchmark::kMicrosecond);

void BM_Paint60Lines_Warm(benchmark::State& state) {
  viewReady();
  BenchField f(sixtyLines());
  f.paint();
  for (auto _ : state) f.paint();
}
BENCHMARK(BM_Paint60Lines_Warm)->Unit(benchmark::kMicrosecond);

void BM_Paint60Lines_BareTextLayouts(benchmark::State& state) {
  viewReady();
  const QStringList texts = lines(60).split(u'\n');
  QFont font(QStringLiteral("DejaVu Sans Mono"));
  font.setPixelSize(14);
  QPixmap target(800, 1008);
  for (auto _ : state) {
    QPainter p(&target);
    double y = 0;
    for (const QString& t : texts) {
      QTextLayout layout(t, font);
      layout.beginLayout();
      layout.createLine();
      layout.endLayout();
      layout.draw(&p, QPointF(0, y));
      y += 16.8;
    }
  }
}
BENCHMARK(BM_Paint60Lines_BareTextLayouts)->Unit(benchmark::kMicrosecond);

// 20 MB of configuration lines, scrolled to the end and a page up at a time.
void BM_Scroll20MBToEnd_ParagraphsPerFrame(benchmark::State& state) {
  viewReady();
  static const Rope rope = [] {
    QString s;
    const QString block = lines(1000);
    while (s.size() < 20'000'000) s += block + u'\n';
    s.chop(1);
    return Rope::create(s);
  }();
  BenchField f(rope);
  f.paint();
  double worst = 0;
  std::uint64_t frames = 0;
  for (auto _ : state) {
    f.viewport.jumpVertical(f.viewport.verticalPosition().maxScrollExtent() - (frames % 50) * 900.0);
    const std::uint64_t before = LineParagraph::layoutCount();
    f.paint();
    worst = std::max(worst, static_cast<double>(LineParagraph::layoutCount() - before));
    ++frames;
  }
  state.counters["paragraphs_per_frame_max"] = worst;
}
BENCHMARK(BM_Scroll20MBToEnd_ParagraphsPerFrame)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// One screen of a document holding 100,000 search matches against the same
// screen with none: the matches of the painted lines are found by binary
// search, so the cost stays that of the screen's own matches.
const Rope& manyMatchLines() {
  static const Rope rope = Rope::create(lines(20000));
  return rope;
}

// Five matches on each line from `first` to `last`.
std::shared_ptr<const SearchHighlights> fiveMatchesPerLine(CodeForgeController& c, std::int64_t first = 0,
                                                           std::int64_t last = 19999) {
  auto packed = std::make_shared<std::vector<std::int64_t>>();
  packed->reserve(static_cast<std::size_t>(10 * (last - first + 1)));
  for (std::int64_t line = first; line <= last; ++line) {
    const std::int64_t s = c.getLineStartOffset(line);
    for (int k = 0; k < 5; ++k) {
      packed->push_back(s + 4 + k * 8);
      packed->push_back(s + 8 + k * 8);
    }
  }
  return std::make_shared<const SearchHighlights>(std::move(packed), 0);
}

void BM_PaintScreen_NoMatches(benchmark::State& state) {
  viewReady();
  BenchField f(manyMatchLines());
  f.viewport.ensureLayout();
  f.viewport.jumpVertical(f.viewport.verticalPosition().maxScrollExtent() / 2);
  f.paint();
  for (auto _ : state) f.paint();
}
BENCHMARK(BM_PaintScreen_NoMatches)->Unit(benchmark::kMicrosecond);

void BM_PaintScreen_100kMatches(benchmark::State& state) {
  viewReady();
  BenchField f(manyMatchLines());
  f.controller.setSearchHighlights(fiveMatchesPerLine(f.controller));
  state.counters["matches"] = static_cast<double>(f.controller.searchHighlights()->size());
  f.viewport.ensureLayout();
  f.viewport.jumpVertical(f.viewport.verticalPosition().maxScrollExtent() / 2);
  f.paint();
  for (auto _ : state) f.paint();
}
BENCHMARK(BM_PaintScreen_100kMatches)->Unit(benchmark::kMicrosecond);

// Only the matches of the lines around the screen (the same ones painted):
// the 100,000-match document should cost no more than this.
void BM_PaintScreen_OnlyTheScreensMatches(benchmark::State& state) {
  viewReady();
  BenchField f(manyMatchLines());
  f.controller.setSearchHighlights(fiveMatchesPerLine(f.controller, 9800, 10200));
  state.counters["matches"] = static_cast<double>(f.controller.searchHighlights()->size());
  f.viewport.ensureLayout();
  f.viewport.jumpVertical(f.viewport.verticalPosition().maxScrollExtent() / 2);
  f.paint();
  for (auto _ : state) f.paint();
}
BENCHMARK(BM_PaintScreen_OnlyTheScreensMatches)->Unit(benchmark::kMicrosecond);

// The same screen inside a selection of the whole document.
void BM_PaintScreen_Selected(benchmark::State& state) {
  viewReady();
  BenchField f(manyMatchLines());
  f.controller.setSelection(TextSelection{0, f.controller.length()});
  f.viewport.ensureLayout();
  f.viewport.jumpVertical(f.viewport.verticalPosition().maxScrollExtent() / 2);
  f.paint();
  for (auto _ : state) f.paint();
}
BENCHMARK(BM_PaintScreen_Selected)->Unit(benchmark::kMicrosecond);

}  // namespace
