// 10,000 keyed cells, each with a derived dependant and a listener, all
// updated in one turn: every dependant recomputes once. The reference is
// updating a plain vector of the same values.
#include "app/common/scheduler.h"
#include "app/providers/state/cell.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

using namespace quorvex;
using namespace quorvex::state;

namespace {

// Both benchmarks here work on this count, and it also spaces the rounds: round r writes values
// from r * 10000 up, so no cell gets the value of its last round again.
constexpr int kCells = 10000;

const Family<int, NotifierProvider<SimpleNotifier<int>>> sourceCells(
    "sourceCells", [](std::string name, const int&) { return std::make_unique<NotifierProvider<SimpleNotifier<int>>>(name); });

long recomputes = 0;

// Each provider watches the source cell with its own key, so if cell 7 holds 10007 its dependant
// gives 20014. The shared counter shows how often these bodies ran.
const Family<int, Provider<int>> doubledCells("doubledCells", [](std::string name, const int& key) {
  return std::make_unique<Provider<int>>(name, [key](Ref& ref) {
    ++recomputes;
    return ref.watch(sourceCells(key)) * 2;
  });
});

void BM_KeyedCellsOneTurn(benchmark::State& state) {
  VirtualScheduler vs;
  ScopedScheduler scope(vs);
  Container c;
  long heard = 0;
  std::vector<Subscription> subs;
  // subs is declared after heard, the container and the scheduler, so the subscriptions are
  // destroyed before what their callbacks refer to.
  subs.reserve(kCells);
  for (int i = 0; i < kCells; ++i) subs.push_back(c.listen(doubledCells(i), [&heard](const int*, const int&) { ++heard; }));
  int round = 0;
  for (auto _ : state) {
    ++round;
    // Reset before the writes and checked after the queue has drained, so a recompute counts
    // whether it runs during setValue or in the drain.
    recomputes = 0;
    for (int i = 0; i < kCells; ++i) c.notifier(sourceCells(i)).setValue(round * kCells + i);
    vs.runUntilIdle();
    if (recomputes != kCells) state.SkipWithError("a dependant recomputed more or less than once");
  }
  benchmark::DoNotOptimize(heard);
  state.SetItemsProcessed(state.iterations() * kCells);
}
BENCHMARK(BM_KeyedCellsOneTurn)->Unit(benchmark::kMillisecond);

void BM_PlainVectorReference(benchmark::State& state) {
  std::vector<int> values(kCells), doubled(kCells);
  int round = 0;
  for (auto _ : state) {
    ++round;
    for (int i = 0; i < kCells; ++i) values[i] = round * kCells + i;
    for (int i = 0; i < kCells; ++i) doubled[i] = values[i] * 2;
    // Keeps the writes to the doubled values from being optimised away.
    benchmark::DoNotOptimize(doubled.data());
  }
  state.SetItemsProcessed(state.iterations() * kCells);
}
BENCHMARK(BM_PlainVectorReference)->Unit(benchmark::kMillisecond);

}  // namespace
