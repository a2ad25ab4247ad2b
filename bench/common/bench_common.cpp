// FixedList appends at the log buffer's 5000 entries, order-key making, and
// the (rare) salvaging of a damaged record.
#include "app/common/common_log.h"
#include "app/common/decode_salvaging.h"
#include "app/common/fixed_list.h"
#include "app/common/order_key.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

using quorvex::FixedList;
using quorvex::indexing;

struct Entry {
  int level = 0;
  std::string payload;
  std::string dateTime;
};

FixedList<Entry> fullList(std::size_t limit) {
  FixedList<Entry> list(limit);
  for (std::size_t i = 0; i < limit; ++i) list.add(Entry{1, "[APP] line " + std::to_string(i), "2024-01-01 00:00:00"});
  return list;
}

// Steady state of the log buffer: full, every append pushes out the oldest.
void BM_FixedListAppendAt5000(benchmark::State& state) {
  FixedList<Entry> list = fullList(5000);
  const Entry entry{2, "[APP] a typical log line of moderate length", "2024-01-01 00:00:00"};
  for (auto _ : state) {
    list = list.append(entry);
    benchmark::DoNotOptimize(list);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FixedListAppendAt5000);

// The same with a watcher taking the snapshot after each append (a view that
// redraws on every line): the copy dominates.
void BM_FixedListAppendAndReadAt5000(benchmark::State& state) {
  FixedList<Entry> list = fullList(5000);
  const Entry entry{2, "[APP] a typical log line of moderate length", "2024-01-01 00:00:00"};
  for (auto _ : state) {
    list = list.append(entry);
    benchmark::DoNotOptimize(list.list());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FixedListAppendAndReadAt5000);

// Keys for a list built by appending at the end.
void BM_OrderKeyAppend(benchmark::State& state) {
  std::string last = "a0";
  for (auto _ : state) {
    last = indexing().generateKeyBetween(last, std::nullopt);
    benchmark::DoNotOptimize(last);
  }
}
BENCHMARK(BM_OrderKeyAppend);

// One key between random neighbours of a 1000-row list (a drag and drop).
void BM_OrderKeyBetweenNeighbours(benchmark::State& state) {
  const std::vector<std::string> keys = indexing().generateNKeys(1000);
  std::mt19937 random(1);
  std::uniform_int_distribution<std::size_t> pick(0, keys.size() - 2);
  for (auto _ : state) {
    const std::size_t i = pick(random);
    benchmark::DoNotOptimize(indexing().generateKeyBetween(keys[i], keys[i + 1]));
  }
}
BENCHMARK(BM_OrderKeyBetweenNeighbours);

// n keys at once between two close bounds (a paste of n rows).
void BM_OrderKeyNBetween(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(indexing().generateNKeysBetween("a0", "a1", n));
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_OrderKeyNBetween)->Arg(10)->Arg(100)->Arg(1000);

// A 100-key record with one key of the wrong type: one decode per candidate
// value, quadratic in the number of keys.
void BM_DecodeSalvaging100Keys(benchmark::State& state) {
  using Json = nlohmann::ordered_json;
  Json record = Json::object();
  for (int i = 0; i < 100; ++i) record["key" + std::to_string(i)] = i;
  record["key50"] = "damaged";
  auto decode = [](const Json& json) {
    std::int64_t sum = 0;
    for (auto it = json.begin(); it != json.end(); ++it) sum += quorvex::jsonInteger<std::int64_t>(it.value());
    return sum;
  };
  const quorvex::CommonLogSink previous = quorvex::setCommonLogSink([](const std::string&, quorvex::CommonLogLevel) {});
  for (auto _ : state) benchmark::DoNotOptimize(quorvex::decodeSalvaging("config", record, decode));
  quorvex::setCommonLogSink(previous);
}
BENCHMARK(BM_DecodeSalvaging100Keys);

}  // namespace
