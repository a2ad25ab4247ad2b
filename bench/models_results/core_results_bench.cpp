// A 2000-connection "connection.list" reply: parsing alone against parsing
// plus decoding, and a search over the cached texts.
#include "app/models/core_results.h"
#include "app/models/rule_list_codec.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using quorvex::Json;

std::string connectionReply(int n) {
  Json list = Json::array();
  for (int i = 0; i < n; ++i) {
    list.push_back(Json{
        {"id", "c" + std::to_string(i)},
        {"upload", 1024 * i},
        {"download", 2048.5 * i},
        {"start", "2024-05-01T10:00:00.123456789+08:00"},
        {"metadata",
         {{"network", "tcp"}, {"type", "HTTP"}, {"sourceIP", "192.0.2.1"}, {"destinationIP", "198.51.100.7"},
          {"sourcePort", "51234"}, {"destinationPort", "443"}, {"host", "host" + std::to_string(i) + ".example.com"},
          {"dnsMode", "fake-ip"}, {"process", "browser"}, {"processPath", "/usr/bin/browser"}, {"uid", 1000},
          {"sourceGeoIP", nullptr}, {"destinationGeoIP", {"US"}}, {"destinationIPASN", "AS13335"},
          {"remoteDestination", "198.51.100.7"}, {"specialProxy", ""}, {"specialRules", ""}}},
        {"chains", {"node-" + std::to_string(i % 40), "Proxy"}},
        {"rule", "DOMAIN-SUFFIX"},
        {"rulePayload", "example.com"},
        {"downloadSpeed", 100},
        {"uploadSpeed", nullptr}});
  }
  return Json{{"downloadTotal", 1}, {"uploadTotal", 2}, {"connections", list}}.dump();
}

const std::string& reply() {
  static const std::string text = connectionReply(2000);
  return text;
}

void BM_ParseOnly(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(Json::parse(reply()));
}
BENCHMARK(BM_ParseOnly)->Unit(benchmark::kMillisecond);

void BM_ParseAndDecode(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(quorvex::trackerInfosOf(Json::parse(reply())));
}
BENCHMARK(BM_ParseAndDecode)->Unit(benchmark::kMillisecond);

void BM_SearchCachedTexts(benchmark::State& state) {
  const auto list = quorvex::trackerInfosOf(Json::parse(reply()));
  for (const auto& t : list) benchmark::DoNotOptimize(t.searchText());
  for (auto _ : state) {
    std::size_t hits = 0;
    for (const auto& t : list) hits += t.searchText().find("host1999") != std::string::npos;
    benchmark::DoNotOptimize(hits);
  }
}
BENCHMARK(BM_SearchCachedTexts)->Unit(benchmark::kMicrosecond);

void BM_RuleListDecode30k(benchmark::State& state) {
  std::string text;
  std::vector<quorvex::Rule> previous;
  for (int i = 0; i < 30000; ++i) {
    const std::string rule = "DOMAIN-SUFFIX,d" + std::to_string(i) + ".example.com,Proxy";
    text += "- " + rule + "\n";
    previous.push_back(quorvex::Rule::parse(rule, i));
  }
  for (auto _ : state) benchmark::DoNotOptimize(quorvex::decodeRuleList(text, previous));
}
BENCHMARK(BM_RuleListDecode30k)->Unit(benchmark::kMillisecond);

}  // namespace
