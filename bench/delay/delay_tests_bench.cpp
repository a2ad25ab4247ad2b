// Delay tests of 1000 proxies through the stand-in core and local
// upstreams. The figure that matters is how often the delay map is
// published: results are batched, so it should stay near duration / 300 ms
// (plus the flush at the job's end), not near the number of tests.
#include "tests/app/actions_delay/delay_core_rig.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

using namespace quorvex;
using namespace quorvex::testing;

namespace {

QCoreApplication& app() {
  static int argc = 1;
  static char name[] = "bench_delay_tests";
  static char* argv[] = {name, nullptr};
  static auto* instance = new QCoreApplication(argc, argv);
  return *instance;
}

void BM_DelayTestsOfProxies(benchmark::State& state) {
  app();
  const int proxies = static_cast<int>(state.range(0));
  DelayCoreRig rig(proxies, 5);
  int publications = 0;
  auto sub = rig.container->listen(state::delayDataSourceProvider,
                                   [&publications](const state::DelayData*, const state::DelayData&) { ++publications; });
  const Group group = rig.group();
  double seconds = 0;
  int runs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // Every run starts from an empty map, so each batch really changes it.
    rig.container->notifier(state::delayDataSourceProvider).setValue(std::make_shared<const DelayMap>());
    publications = 0;
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    Task<void> run = rig.delays->delayTestGroups({group});
    waitFor(run, std::chrono::seconds(300));
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ++runs;
    state.PauseTiming();
    state.counters["publications"] = publications;
    state.ResumeTiming();
  }
  if (rig.counting.maxInFlight > kDelayTestSlots) state.SkipWithError("more than 32 tests ran at once");
  const double perRun = seconds / std::max(runs, 1);
  state.counters["seconds"] = perRun;
  state.counters["duration_per_300ms"] = perRun / 0.3;
  state.counters["tests"] = proxies;
  state.counters["max_in_flight"] = rig.counting.maxInFlight;
}
BENCHMARK(BM_DelayTestsOfProxies)->Arg(1000)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
