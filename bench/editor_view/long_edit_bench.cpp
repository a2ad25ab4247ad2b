// Three costs the user feels in the editor: one typed character on a 50 MB
// document until its frame is painted (against painting an empty widget;
// the goal is one 16 ms frame), a literal find over 10 MB (against a bare
// QString::indexOf loop), and painting the slice of a 500,000-character line
// (against a plain 200-character line).
#include "app/editor/find_controller.h"
#include "bench/editor_view/view_bench_support.h"

#include <benchmark/benchmark.h>

#include <QRegularExpression>
#include <QWidget>

using namespace quorvex;
using namespace quorvex::editor_bench;

namespace {

QString ruleLines(std::int64_t bytes) {
  QString s;
  s.reserve(static_cast<qsizetype>(bytes + 128));
  for (int i = 0; s.size() < bytes; ++i) s += QStringLiteral("  - DOMAIN-SUFFIX,host%1.example.com,Proxy\n").arg(i);
  return s;
}

const Rope& fiftyMegabytes() {
  static const Rope rope = Rope::create(ruleLines(50LL * 1024 * 1024));
  return rope;
}

void BM_TypeOneCharacter50MB_ToPaintedFrame(benchmark::State& state) {
  viewReady();
  BenchField f(fiftyMegabytes());
  f.viewport.ensureLayout();
  f.viewport.jumpVertical(f.viewport.verticalPosition().maxScrollExtent() / 2);
  const std::int64_t at = f.controller.getLineStartOffset(f.controller.lineCount() / 2) + 4;
  f.controller.setSelection(TextSelection::collapsed(at));
  f.paint();
  for (auto _ : state) {
    f.controller.insertAtCurrentCursor(QStringLiteral("x"));
    f.paint();
  }
}
BENCHMARK(BM_TypeOneCharacter50MB_ToPaintedFrame)->Unit(benchmark::kMillisecond);

void BM_EmptyWidgetPaint(benchmark::State& state) {
  viewReady();
  QWidget w;
  w.resize(800, 1008);
  QPixmap target(800, 1008);
  for (auto _ : state) w.render(&target);
}
BENCHMARK(BM_EmptyWidgetPaint)->Unit(benchmark::kMillisecond);

const QString& tenMegabytes() {
  static const QString text = ruleLines(10LL * 1024 * 1024);
  return text;
}

void BM_LiteralFind10MB(benchmark::State& state) {
  const QString& text = tenMegabytes();
  const QString pattern = QRegularExpression::escape(QStringLiteral("host4242."));
  for (auto _ : state) {
    std::vector<std::int64_t> matches = findMatches(text, pattern, false);
    benchmark::DoNotOptimize(matches.data());
  }
}
BENCHMARK(BM_LiteralFind10MB)->Unit(benchmark::kMillisecond);

void BM_IndexOfLoop10MB(benchmark::State& state) {
  const QString& text = tenMegabytes();
  const QString needle = QStringLiteral("host4242.");
  for (auto _ : state) {
    std::vector<std::int64_t> matches;
    for (qsizetype i = text.indexOf(needle, 0, Qt::CaseInsensitive); i >= 0;
         i = text.indexOf(needle, i + needle.size(), Qt::CaseInsensitive)) {
      matches.push_back(i);
      matches.push_back(i + needle.size());
    }
    benchmark::DoNotOptimize(matches.data());
  }
}
BENCHMARK(BM_IndexOfLoop10MB)->Unit(benchmark::kMillisecond);

void paintOneLine(benchmark::State& state, const QString& line) {
  viewReady();
  const Rope rope = Rope::create(line);
  BenchField f(rope);
  f.paint();
  for (auto _ : state) f.paint();
}

void BM_PaintSliceOf500000CharacterLine(benchmark::State& state) {
  QString line;
  while (line.size() < 500000) line += QStringLiteral("DOMAIN-SUFFIX,example.com,Proxy,");
  line.resize(500000);
  paintOneLine(state, line);
}
BENCHMARK(BM_PaintSliceOf500000CharacterLine)->Unit(benchmark::kMicrosecond);

void BM_PaintPlain200CharacterLine(benchmark::State& state) {
  QString line;
  while (line.size() < 200) line += QStringLiteral("DOMAIN-SUFFIX,example.com,Proxy,");
  line.resize(200);
  paintOneLine(state, line);
}
BENCHMARK(BM_PaintPlain200CharacterLine)->Unit(benchmark::kMicrosecond);

}  // namespace
