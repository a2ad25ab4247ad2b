// The live connection feed's ranking, against a bare baseline:
// - ranking 2000 connections (samples, bands, copies) against a std::sort
//   of 2000 structs by one key;
// - re-ranking an unchanged list, which must hand back every object it
//   handed out before (counted, and a failure stops the bench).
#include "app/features/records/tracker_info_model.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>

namespace {

using namespace quorvex;

std::vector<TrackerInfoPtr> connections(std::size_t n, Int step) {
  std::mt19937 rng(7);
  std::vector<TrackerInfoPtr> out;
  out.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    TrackerInfo t;
    t.id = "c" + std::to_string(i);
    t.upload = Int(rng() % 100000) * step;
    t.download = Int(rng() % 1000000) * step;
    t.start = DateTime{Int(rng() % 1000000) * 1000, true};
    t.metadata.host = "host" + std::to_string(i % 97) + ".example";
    t.chains = {"Proxy", "Auto"};
    out.push_back(std::make_shared<const TrackerInfo>(std::move(t)));
  }
  return out;
}

void BM_Rank2000(benchmark::State& state) {
  const auto a = connections(2000, 1), b = connections(2000, 2);
  TrackerSpeedRanker ranker;
  ranker.rank(a, Duration(0));
  Duration now(0);
  bool flip = false;
  for (auto _ : state) {
    now += Duration(1000);
    flip = !flip;
    benchmark::DoNotOptimize(ranker.rank(flip ? b : a, now));
  }
}
BENCHMARK(BM_Rank2000);

void BM_SortBaseline2000(benchmark::State& state) {
  struct Row {
    std::string id;
    Int total;
  };
  std::vector<Row> rows;
  for (const auto& c : connections(2000, 1)) rows.push_back({c->id, c->upload + c->download});
  for (auto _ : state) {
    auto copy = rows;
    std::sort(copy.begin(), copy.end(), [](const Row& x, const Row& y) { return x.total > y.total; });
    benchmark::DoNotOptimize(copy.data());
  }
}
BENCHMARK(BM_SortBaseline2000);

void BM_RerankUnchanged2000(benchmark::State& state) {
  const auto list = connections(2000, 1);
  TrackerSpeedRanker ranker;
  auto last = ranker.rank(list, Duration(0));
  Duration now(0);
  std::size_t kept = 0, total = 0;
  for (auto _ : state) {
    now += Duration(1000);
    auto next = ranker.rank(list, now);
    state.PauseTiming();
    for (std::size_t i = 0; i < next.size(); ++i) kept += next[i].get() == last[i].get();
    total += next.size();
    last = std::move(next);
    state.ResumeTiming();
  }
  state.counters["kept_share"] = total ? double(kept) / double(total) : 0;
  if (kept != total) state.SkipWithError("an unchanged connection got a new object");
}
BENCHMARK(BM_RerankUnchanged2000);

}  // namespace
