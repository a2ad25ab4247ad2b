// Reading a group's 5000 members into one list and writing them back, each
// against copying the same list of pairs: the model should cost a small
// multiple of a copy.
#include "app/features/custom_groups/group_members.h"

#include <benchmark/benchmark.h>

namespace {

using namespace quorvex;
using groups::GroupMembers;
using groups::MemberKind;
using groups::MemberList;

// Proxies with a provider every tenth place and a filter every fiftieth,
// so the layout and the positions have work.
MemberList sample() {
  MemberList m;
  for (int i = 0; i < 5000; ++i) {
    if (i % 50 == 49) m.push_back({MemberKind::filter, "f" + std::to_string(i)});
    else if (i % 10 == 9) m.push_back({MemberKind::provider, "P" + std::to_string(i)});
    else m.push_back({MemberKind::proxy, "proxy " + std::to_string(i)});
  }
  return m;
}

void BM_MembersOf(benchmark::State& state) {
  const ProxyGroup g = GroupMembers::withMembers({}, sample());
  for (auto _ : state) benchmark::DoNotOptimize(GroupMembers::membersOf(g));
}
BENCHMARK(BM_MembersOf);

void BM_WithMembers(benchmark::State& state) {
  const MemberList m = sample();
  const ProxyGroup g;
  for (auto _ : state) benchmark::DoNotOptimize(GroupMembers::withMembers(g, m));
}
BENCHMARK(BM_WithMembers);

void BM_CopyPairs(benchmark::State& state) {
  const MemberList m = sample();
  for (auto _ : state) {
    MemberList copy = m;
    benchmark::DoNotOptimize(copy);
  }
}
BENCHMARK(BM_CopyPairs);

}  // namespace
