// Completion ranking runs on the UI loop inside the 200 ms completion delay;
// its largest candidate list is the union of the entry fields (a few
// hundred labels).
#include "app/features/editor/completion_ranking.h"

#include <benchmark/benchmark.h>

namespace quorvex {
namespace {

std::vector<CodeForgeSuggestion> entryFieldCandidates() {
  const YamlSchema& config = configSchema();
  std::vector<CodeForgeSuggestion> out;
  // The three sections must exist in the configuration schema, since the result of field is
  // dereferenced unchecked.
  for (const YamlSchema* node : {&proxySchema(), config.field("proxy-groups")->item, config.field("proxy-providers")->item,
                                 config.field("rule-providers")->item}) {
    // Held in a local so that whatever the pointer owns lives through the loop. A key found in
    // several schemas is added once for each, as nothing removes duplicates.
    const auto fields = node->fieldsFor(std::nullopt);
    for (const auto& [key, child] : *fields)
      out.push_back({QString::fromStdString(key), QString::fromStdString(child->hint()), std::nullopt});
  }
  return out;
}

void BM_RankEntryFields(benchmark::State& state, const char* prefix) {
  // The candidates are collected before the loop, so the time is that of ranking alone.
  const auto candidates = entryFieldCandidates();
  const QString typed = QString::fromUtf8(prefix);
  std::size_t kept = 0;
  for (auto _ : state) {
    auto ranked = rankSuggestions(typed, candidates);
    kept = ranked.size();
    benchmark::DoNotOptimize(ranked);
  }
  state.counters["candidates"] = static_cast<double>(candidates.size());
  state.counters["kept"] = static_cast<double>(kept);
}

// The four captures run the same body on the same candidates and differ only in the typed text;
// the kept counter shows how many suggestions each one leaves.
BENCHMARK_CAPTURE(BM_RankEntryFields, prefix_p, "p")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_RankEntryFields, segment_port, "port")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_RankEntryFields, subsequence_dns, "dns")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_RankEntryFields, none_zq, "zq")->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace quorvex
