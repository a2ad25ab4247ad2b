// The dashboard table's poll: a "connection.list" reply of 2000 entries
// taken to its sorted rows (parse, records, newest first with the TCP and
// UDP counts, then the 100 rows of a download sort), against a raw
// nlohmann::json::parse of the same bytes. Goal: at most 5 ms of UI-thread
// time per poll.
#include "app/features/records/record_sort.h"
#include "app/pages/dashboard/connection_cards.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <random>
#include <string>

namespace {

using namespace quorvex;

std::string replyOf(std::size_t n) {
  std::mt19937 rng(11);
  Json list = Json::array();
  for (std::size_t i = 0; i < n; ++i) {
    TrackerInfo t;
    t.id = "c" + std::to_string(i);
    t.start = DateTime{Int(1767000000000000) + Int(rng() % 100000000), true};
    t.metadata.network = i % 4 ? "tcp" : "udp";
    t.metadata.host = "host" + std::to_string(rng() % 500) + ".example.com";
    t.metadata.destinationPort = "443";
    t.metadata.process = "app" + std::to_string(i % 30);
    t.chains = {"Proxy", "Node " + std::to_string(i % 12)};
    t.rule = "DomainSuffix";
    t.rulePayload = "example.com";
    t.download = Int(rng() % 50000000);
    t.upload = Int(rng() % 5000000);
    list.push_back(t.toJson());
  }
  Json reply = Json::object();
  reply["connections"] = std::move(list);
  return reply.dump();
}

const std::string& reply() {
  static const std::string r = replyOf(2000);
  return r;
}

void BM_ConnectionListToSortedRows(benchmark::State& state) {
  RecordSorter<TrackerInfo> sorter;
  const RecordSorter<TrackerInfo>::KeyOf byDownload = [](const TrackerInfo& t) { return RecordSortKey(double(t.download)); };
  for (auto _ : state) {
    const Json value = Json::parse(reply());
    pages::SortedConnections sorted = pages::sortConnections(trackerInfosOf(value));
    auto records = std::make_shared<const std::vector<TrackerInfo>>(std::move(sorted.list));
    auto rows = sorter.sort(records, byDownload, RecordSort{"download", true});
    std::vector<TrackerInfo> shown(rows->begin(), rows->begin() + std::min<std::size_t>(rows->size(), 100));
    benchmark::DoNotOptimize(shown.data());
    benchmark::DoNotOptimize(sorted.tcp);
  }
  state.counters["entries"] = 2000;
}
BENCHMARK(BM_ConnectionListToSortedRows)->Unit(benchmark::kMillisecond);

void BM_RawJsonParse(benchmark::State& state) {
  for (auto _ : state) {
    nlohmann::json value = nlohmann::json::parse(reply());
    benchmark::DoNotOptimize(value.size());
  }
}
BENCHMARK(BM_RawJsonParse)->Unit(benchmark::kMillisecond);

}  // namespace
