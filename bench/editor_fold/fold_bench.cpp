// BM_NativeFoldsMillionLines: all fold ranges of a 1M-line YAML document
// computed by the native library, against BM_CountLineBreaks, one pass
// counting "\n" over the same text (the floor of any whole-text scan).
// BM_FoldHiding: the controller's lookup of the folded range that hides a
// line among 100,000 folded ranges, against BM_UpperBound, std::upper_bound
// on a sorted vector of starts.
#include "app/editor/code_forge_controller.h"
#include "app/editor/rope.h"
#include "bench/editor/bench_support.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

using namespace quorvex;
using namespace quorvex::editor_bench;

namespace {

constexpr std::int64_t kLines = 1'000'000;
constexpr std::int64_t kFolds = 100'000;

const QString& millionLines() {
  static const QString text = [] {
    QString s;
    s.reserve(kLines * 24);
    for (std::int64_t i = 0; i < kLines; i += 4) {
      s += QStringLiteral("group") + QString::number(i) + QStringLiteral(":\n  name: a\n  list: [b,\n    c]\n");
    }
    s.chop(1);
    return s;
  }();
  return text;
}

void BM_NativeFoldsMillionLines(benchmark::State& state) {
  ready();
  Rope rope = Rope::create(millionLines());
  std::size_t ranges = 0;
  for (auto _ : state) {
    Rope snapshot = rope.snapshot();
    ranges = waitFor(snapshot.bridge().foldsComputeAll(2), std::chrono::minutes(5)).size();
    benchmark::DoNotOptimize(ranges);
  }
  state.counters["ranges"] = static_cast<double>(ranges);
}
BENCHMARK(BM_NativeFoldsMillionLines)->Unit(benchmark::kMillisecond);

void BM_CountLineBreaks(benchmark::State& state) {
  const QByteArray bytes = millionLines().toUtf8();
  for (auto _ : state) {
    benchmark::DoNotOptimize(std::count(bytes.begin(), bytes.end(), '\n'));
  }
}
BENCHMARK(BM_CountLineBreaks)->Unit(benchmark::kMillisecond);

// 100,000 folds of two hidden lines each, every fourth line a header.
FoldMap foldedRanges() {
  FoldMap map;
  for (std::int64_t i = 0; i < kFolds; ++i) {
    auto r = std::make_shared<FoldRange>(i * 4, i * 4 + 2);
    r->isFolded = true;
    map.emplace(r->startIndex, r);
  }
  return map;
}

std::vector<std::int64_t> probeLines() {
  std::mt19937_64 gen(11);
  std::uniform_int_distribution<std::int64_t> pick(0, kFolds * 4 - 1);
  std::vector<std::int64_t> out(4096);
  for (auto& v : out) v = pick(gen);
  return out;
}

void BM_FoldHiding(benchmark::State& state) {
  ready();
  CodeForgeController controller;
  controller.setFoldings(foldedRanges());
  const std::vector<std::int64_t> lines = probeLines();
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(controller.foldHiding(lines[i++ & 4095]));
  }
  controller.dispose();
}
BENCHMARK(BM_FoldHiding);

void BM_UpperBound(benchmark::State& state) {
  std::vector<std::int64_t> starts;
  for (std::int64_t i = 0; i < kFolds; ++i) starts.push_back(i * 4);
  const std::vector<std::int64_t> lines = probeLines();
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(std::upper_bound(starts.begin(), starts.end(), lines[i++ & 4095]));
  }
}
BENCHMARK(BM_UpperBound);

}  // namespace
