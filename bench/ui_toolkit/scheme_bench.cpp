// Seeded colour schemes: cold builds per style (a new seed each time, so the
// last-scheme slot misses) and a warm brightness swap (one seed, the slot
// hits), against 361 raw solves (a content scheme's analogous walk) as the
// yardstick in the same run.
#include "app/ui_toolkit/hct/hct_solver.h"
#include "app/ui_toolkit/seeded_color_scheme.h"

#include <benchmark/benchmark.h>

namespace {

using namespace quorvex::ui;

// Steps through seeds that differ in hue, so no two calls share a slot.
Argb nextSeed(Argb& seed) {
  seed = 0xFF000000u | ((seed + 0x0A1B2Cu) & 0xFFFFFFu);
  return seed;
}

void BM_Raw361Solves(benchmark::State& state) {
  double hue = 0;
  for (auto _ : state) {
    for (int i = 0; i < 361; ++i) benchmark::DoNotOptimize(HctSolver::solveToInt(hue + i, 36, 50));
    hue += 7;
  }
}
BENCHMARK(BM_Raw361Solves)->Unit(benchmark::kMicrosecond);

void BM_ColdScheme(benchmark::State& state) {
  const auto style = static_cast<ColorStyle>(state.range(0));
  Argb seed = 0xFF1E88E5;
  for (auto _ : state) benchmark::DoNotOptimize(seededColorScheme(Brightness::light, nextSeed(seed), style));
  state.SetLabel(toString(style));
}
BENCHMARK(BM_ColdScheme)
    ->Arg(static_cast<int>(ColorStyle::vivid))
    ->Arg(static_cast<int>(ColorStyle::tinted))
    ->Arg(static_cast<int>(ColorStyle::soft))
    ->Unit(benchmark::kMicrosecond);

void BM_WarmBrightnessSwap(benchmark::State& state) {
  seededColorScheme(Brightness::light, 0xFF1E88E5, ColorStyle::vivid);
  bool dark = false;
  for (auto _ : state) {
    dark = !dark;
    benchmark::DoNotOptimize(
        seededColorScheme(dark ? Brightness::dark : Brightness::light, 0xFF1E88E5, ColorStyle::vivid));
  }
}
BENCHMARK(BM_WarmBrightnessSwap)->Unit(benchmark::kMicrosecond);

}  // namespace
