// Painting a composition: in a 500,000-character line only the tail the
// viewport shows is laid out again, so a frame with a composition there
// costs about what one in a 200-character line does. Both against the same
// line painted without a composition.
#include "app/editor/text_input.h"
#include "bench/editor_view/view_bench_support.h"

#include <benchmark/benchmark.h>

using namespace quorvex;
using namespace quorvex::editor_bench;

namespace {

QString ruleLine(qsizetype length) {
  QString line;
  while (line.size() < length) line += QStringLiteral("DOMAIN-SUFFIX,example.com,Proxy,");
  line.resize(length);
  return line;
}

void paintLine(benchmark::State& state, qsizetype length, bool composing) {
  viewReady();
  const Rope rope = Rope::create(ruleLine(length));
  BenchField f(rope);
  f.controller.setSelection(TextSelection::collapsed(20));
  if (composing) {
    const EditingValue shown = f.controller.currentEditingValue();
    const std::int64_t at = shown.selection.extentOffset;
    f.controller.updateEditingValueWithDeltas({TextDelta::insertion(
        shown.text, at, QStringLiteral("ni'hao"), TextSelection::collapsed(at + 6), TextRange{at, at + 6})});
  }
  f.paint();
  for (auto _ : state) f.paint();
  state.counters["composition"] = f.field->compositionWidth();
}

void BM_PaintCompositionIn500000CharacterLine(benchmark::State& state) { paintLine(state, 500000, true); }
BENCHMARK(BM_PaintCompositionIn500000CharacterLine)->Unit(benchmark::kMicrosecond);

void BM_Paint500000CharacterLineWithoutComposition(benchmark::State& state) { paintLine(state, 500000, false); }
BENCHMARK(BM_Paint500000CharacterLineWithoutComposition)->Unit(benchmark::kMicrosecond);

void BM_PaintCompositionIn200CharacterLine(benchmark::State& state) { paintLine(state, 200, true); }
BENCHMARK(BM_PaintCompositionIn200CharacterLine)->Unit(benchmark::kMicrosecond);

}  // namespace
