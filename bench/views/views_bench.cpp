// The search over a long list (3000 records, three terms): through the
// per-item text cache, computing each record's text every time, and a
// plain std::string::find loop over pre-lowered texts as the floor. And the
// search motion: one frame of eighteen channels against one ramp's worth
// of work eighteen times.
#include "app/common/text_helpers.h"
#include "app/views/search_motion.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace quorvex;

struct Record {
  std::string name, type, server;
};

std::vector<std::shared_ptr<const Record>> records() {
  static const char* types[] = {"Shadowsocks", "VMess", "Trojan", "Hysteria2", "WireGuard"};
  static const char* places[] = {"Tokyo", "Osaka", "Singapore", "Frankfurt", "London", "Seoul", "Toronto"};
  std::vector<std::shared_ptr<const Record>> out;
  for (int i = 0; i < 3000; ++i)
    out.push_back(std::make_shared<const Record>(Record{std::string(places[i % 7]) + " " + std::to_string(i),
                                                        types[i % 5], "node" + std::to_string(i) + ".example.net"}));
  return out;
}

OptionalTexts textsOf(const Record& r) { return {r.name, r.type, r.server}; }

const SearchQuery& query() {
  static const SearchQuery q("tokyo  SHADOW example");
  return q;
}

void BM_SearchCached(benchmark::State& state) {
  const auto items = records();
  SearchTextCache cache;
  for (auto _ : state) {
    std::size_t n = 0;
    for (const auto& r : items)
      n += query().matchesText(cache.textFor(r, [&] { return SearchQuery::textOf(textsOf(*r)); }));
    benchmark::DoNotOptimize(n);
  }
}
BENCHMARK(BM_SearchCached);

void BM_SearchUncached(benchmark::State& state) {
  const auto items = records();
  for (auto _ : state) {
    std::size_t n = 0;
    for (const auto& r : items) n += query().matches(textsOf(*r));
    benchmark::DoNotOptimize(n);
  }
}
BENCHMARK(BM_SearchUncached);

// The floor: texts lowered once, every term found with std::string::find.
void BM_SearchFindLoop(benchmark::State& state) {
  const auto items = records();
  std::vector<std::string> lowered;
  for (const auto& r : items) {
    std::string t = r->name + "\n" + r->type + "\n" + r->server;
    std::transform(t.begin(), t.end(), t.begin(), [](unsigned char c) { return std::tolower(c); });
    lowered.push_back(std::move(t));
  }
  const std::vector<std::string> terms{"tokyo", "shadow", "example"};
  for (auto _ : state) {
    std::size_t n = 0;
    for (const auto& t : lowered) {
      bool all = true;
      for (const auto& term : terms) all = all && t.find(term) != std::string::npos;
      n += all;
    }
    benchmark::DoNotOptimize(n);
  }
}
BENCHMARK(BM_SearchFindLoop);

void BM_MotionFrame(benchmark::State& state) {
  const views::SearchMove m =
      views::nextSearchMove(views::searchJump(true), 0, false, views::SearchReturn::droplet);
  double t = 0;
  for (auto _ : state) {
    t = t > 0.8 ? 0 : t + 0.0167;
    benchmark::DoNotOptimize(views::searchFrameAt(m, t));
  }
}
BENCHMARK(BM_MotionFrame);

// One linear ramp with clamping, eighteen times: the frame's floor.
void BM_Ramp18(benchmark::State& state) {
  double t = 0;
  for (auto _ : state) {
    t = t > 0.8 ? 0 : t + 0.0167;
    double sum = 0;
    for (int i = 0; i < 18; ++i) {
      const double a = 0.01 * i, b = a + 0.1;
      const double u = std::clamp((t - a) / (b - a), 0.0, 1.0);
      sum += 0.5 + (1 - 0.5) * u;
      benchmark::DoNotOptimize(sum);
    }
  }
}
BENCHMARK(BM_Ramp18);

}  // namespace
