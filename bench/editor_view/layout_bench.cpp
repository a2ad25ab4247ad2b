// Line geometry over 10M lines against a binary search over a prefix-sum
// vector, and the YAML tokenizer over a 1 MB line of nested quotes
// against a plain scan of its bytes (both linear).
#include "app/editor/view/syntax_grammars.h"
#include "app/editor/view/view_line_layout.h"
#include "app/models/enums.h"

#include <benchmark/benchmark.h>

#include <QString>

#include <algorithm>
#include <random>
#include <vector>

using namespace quorvex;

namespace {

constexpr std::int64_t kLines = 10'000'000;

ViewLineLayout& bigLayout() {
  static ViewLineLayout layout = [] {
    ViewLineLayout l;
    l.lineHeight = 16.8;
    l.reset(kLines);
    for (std::int64_t i = 0; i < kLines; i += 7) l.setRows(i, 3);
    (void)l.totalHeight();
    return l;
  }();
  return layout;
}

const std::vector<double>& bigPrefix() {
  static const std::vector<double> prefix = [] {
    std::vector<double> p(kLines + 1, 0.0);
    for (std::int64_t i = 0; i < kLines; ++i) p[i + 1] = p[i] + (i % 7 == 0 ? 3 : 1) * 16.8;
    return p;
  }();
  return prefix;
}

void BM_LineAtLineTop_Fenwick(benchmark::State& state) {
  ViewLineLayout& l = bigLayout();
  std::mt19937_64 rng(1);
  const double total = l.totalHeight();
  for (auto _ : state) {
    const double y = std::uniform_real_distribution<double>(0, total)(rng);
    const auto line = l.lineAt(y);
    benchmark::DoNotOptimize(l.lineTop(line));
  }
}
BENCHMARK(BM_LineAtLineTop_Fenwick);

void BM_LineAtLineTop_PrefixVector(benchmark::State& state) {
  const std::vector<double>& p = bigPrefix();
  std::mt19937_64 rng(1);
  const double total = p.back();
  for (auto _ : state) {
    const double y = std::uniform_real_distribution<double>(0, total)(rng);
    const auto line = std::upper_bound(p.begin(), p.end(), y) - p.begin() - 1;
    benchmark::DoNotOptimize(p[static_cast<std::size_t>(line)]);
  }
}
BENCHMARK(BM_LineAtLineTop_PrefixVector);

const QString& nestedQuotes() {
  static const QString line = [] {
    QString s = QStringLiteral("key: ");
    while (s.size() < 1'000'000) s += QStringLiteral("\"a 'b \\\" c' {d: [e, \\\"f\\\"]}\" '\"g\" ''h''' ");
    return s;
  }();
  return line;
}

void BM_TokenizeYamlNestedQuotes1MB(benchmark::State& state) {
  const QString& line = nestedQuotes();
  const HighlightLanguage yaml = grammarFor(Language::yaml);
  for (auto _ : state) benchmark::DoNotOptimize(yaml->tokenize(line).size());
  state.SetBytesProcessed(state.iterations() * line.size() * 2);
}
BENCHMARK(BM_TokenizeYamlNestedQuotes1MB)->Unit(benchmark::kMillisecond);

void BM_PlainScan1MB(benchmark::State& state) {
  const QString& line = nestedQuotes();
  for (auto _ : state) {
    int quotes = 0;
    for (QChar c : line) quotes += c == u'"' || c == u'\'';
    benchmark::DoNotOptimize(quotes);
  }
  state.SetBytesProcessed(state.iterations() * line.size() * 2);
}
BENCHMARK(BM_PlainScan1MB)->Unit(benchmark::kMillisecond);

}  // namespace
