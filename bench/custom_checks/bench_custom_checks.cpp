// The checks of a large custom profile: every dialer's loop decided in one
// pass, and the whole issue collection that runs in a worker from 2000
// items on. A profile of n proxies in n/10 groups; most proxies dial
// DIRECT or the next group, every hundredth its own group (a loop).
#include "app/models/custom_profile.h"
#include "app/providers/state/custom_profile_issues_state.h"
#include "app/providers/state/dialer_loops.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

quorvex::CustomProfileData profileOf(int proxies) {
  using namespace quorvex;
  const int groups = std::max(1, proxies / 10);
  std::vector<ProxyGroup> list;
  std::vector<CustomProxy> custom;
  OrderedMap<Int, std::string> dialers;
  for (int g = 0; g < groups; ++g) {
    ProxyGroup group;
    group.id = g + 1;
    group.name = "G" + std::to_string(g);
    group.proxies = TextList{};
    list.push_back(group);
  }
  for (int p = 0; p < proxies; ++p) {
    const std::string name = "P" + std::to_string(p);
    custom.push_back(CustomProxy::fromDefinition(Json{{"name", name}, {"type", "ss"}}, p + 1));
    list[p % groups].proxies->push_back(name);
    const int g = p % groups;
    std::string target = "DIRECT";
    if (p % 100 == 0) {
      target = "G" + std::to_string(g);
    } else if (p % 2 == 0 && g + 1 < groups) {
      target = "G" + std::to_string(g + 1);
    }
    dialers.set(p + 1, target);
  }
  return CustomProfileData::make(list, {}, {}, custom, dialers);
}

void BM_DialLoops(benchmark::State& state) {
  const auto data = profileOf(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    const quorvex::state::DialLoops loops(data.proxyGroups, data.dialers);
    benchmark::DoNotOptimize(loops.looped.size());
  }
}
BENCHMARK(BM_DialLoops)->Arg(2000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_CollectIssues(benchmark::State& state) {
  const auto data = profileOf(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    quorvex::state::IssueCheckInput input{data, {}, {}, std::nullopt, {}};  // a copy: no analyses yet
    benchmark::DoNotOptimize(quorvex::state::collectIssues(std::move(input)).proxyGroups.size());
  }
}
BENCHMARK(BM_CollectIssues)->Arg(2000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
