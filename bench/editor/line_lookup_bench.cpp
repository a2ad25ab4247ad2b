// Fetching random lines of a 1M-line document: the editor's rope (one
// native call per line) against a string with a vector of line offsets.
#include "app/editor/rope.h"
#include "bench/editor/bench_support.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

using namespace quorvex;
using namespace quorvex::editor_bench;

namespace {

constexpr std::int64_t kLines = 1'000'000;

const QString& millionLines() {
  static const QString text = [] {
    QString s;
    s.reserve(kLines * 40);
    for (std::int64_t i = 0; i < kLines; ++i) {
      s += QStringLiteral("  - DOMAIN-SUFFIX,host") + QString::number(i) + QStringLiteral(".example.com,Proxy\n");
    }
    // Drops the final newline, which would otherwise count as the start of one more, empty line.
    s.chop(1);
    return s;
  }();
  return text;
}

std::vector<std::int64_t> randomLines() {
  // The fixed seed gives both benchmarks the same 4096 lines in the same order.
  std::mt19937_64 gen(7);
  std::uniform_int_distribution<std::int64_t> pick(0, kLines - 1);
  std::vector<std::int64_t> out(4096);
  for (auto& v : out) v = pick(gen);
  return out;
}

void BM_RopeRandomLine(benchmark::State& state) {
  // The native library has to be initialized before the first rope is created.
  ready();
  Rope rope = Rope::create(millionLines());
  const auto picks = randomLines();
  std::size_t i = 0;
  for (auto _ : state) {
    QString line = rope.getLineText(picks[i++ % picks.size()]);
    benchmark::DoNotOptimize(line.constData());
  }
  state.counters["lines"] = static_cast<double>(rope.lineCount());
}
BENCHMARK(BM_RopeRandomLine);

void BM_OffsetVectorRandomLine(benchmark::State& state) {
  const QString& text = millionLines();
  std::vector<qsizetype> starts{0};
  for (qsizetype at = text.indexOf(u'\n'); at >= 0; at = text.indexOf(u'\n', at + 1)) starts.push_back(at + 1);
  const auto picks = randomLines();
  std::size_t i = 0;
  for (auto _ : state) {
    const auto line = static_cast<std::size_t>(picks[i++ % picks.size()]);
    const qsizetype from = starts[line];
    const qsizetype to = line + 1 < starts.size() ? starts[line + 1] - 1 : text.size();
    QString s = text.mid(from, to - from);
    benchmark::DoNotOptimize(s.constData());
  }
  state.counters["lines"] = static_cast<double>(starts.size());
}
BENCHMARK(BM_OffsetVectorRandomLine);

}  // namespace
