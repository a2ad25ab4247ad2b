// Colour science costs: one solve, a measure, a 10,000-case round trip and
// whole schemes, against a plain sRGB-to-L* conversion as the floor.
#include "app/ui_toolkit/hct/color_math.h"
#include "app/ui_toolkit/hct/dynamic_scheme.h"
#include "app/ui_toolkit/hct/hct.h"
#include "app/ui_toolkit/hct/hct_solver.h"
#include "app/ui_toolkit/hct/material_dynamic_colors.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

using namespace quorvex::ui;

struct Request {
  double hue, chroma, tone;
};

std::vector<Request> requests(std::size_t n) {
  // The fixed seed makes each run draw the same sequence, so timings stay comparable between runs.
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> h(0, 360), c(0, 150), t(0, 100);
  std::vector<Request> out(n);
  // Braces evaluate left to right, so each request draws hue, then chroma, then tone; reordering
  // the calls would change the whole set.
  for (auto& r : out) r = {h(rng), c(rng), t(rng)};
  return out;
}

void BM_LstarFromArgb(benchmark::State& state) {
  Argb argb = 0xFF123456;
  for (auto _ : state) {
    benchmark::DoNotOptimize(ColorUtils::lstarFromArgb(argb));
    // Moves red, green and blue together, so the next call gets another colour: 0xFF123456 becomes
    // 0xFF133659.
    argb += 0x010203;
  }
}
BENCHMARK(BM_LstarFromArgb);

void BM_SolveToInt(benchmark::State& state) {
  const auto reqs = requests(1024);
  std::size_t i = 0;
  for (auto _ : state) {
    // The mask wraps the index (1024 gives 0) only because the count is a power of two; change
    // both together.
    const Request& r = reqs[i++ & 1023];
    benchmark::DoNotOptimize(HctSolver::solveToInt(r.hue, r.chroma, r.tone));
  }
}
BENCHMARK(BM_SolveToInt);

void BM_HctFromInt(benchmark::State& state) {
  Argb argb = 0xFF123456;
  for (auto _ : state) {
    benchmark::DoNotOptimize(Hct::fromInt(argb).chroma());
    argb += 0x010203;
  }
}
BENCHMARK(BM_HctFromInt);

void BM_RoundTrip10000(benchmark::State& state) {
  const auto reqs = requests(10000);
  for (auto _ : state) {
    double sum = 0;
    // One iteration is the whole batch, so the reported time covers 10,000 solves and conversions
    // back; summing the tones keeps every result in use.
    for (const Request& r : reqs) sum += Hct::fromInt(HctSolver::solveToInt(r.hue, r.chroma, r.tone)).tone();
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_RoundTrip10000)->Unit(benchmark::kMillisecond);

void BM_Scheme(benchmark::State& state) {
  const Hct seed = Hct::fromInt(0xFF4285F4);
  const bool content = state.range(0) == 1;
  for (auto _ : state) {
    // Built inside the loop so that construction is timed along with the two colour lookups;
    // argument 1 picks content, 0 tonalSpot.
    const auto s = content ? DynamicScheme::content(false, seed) : DynamicScheme::tonalSpot(false, seed);
    benchmark::DoNotOptimize(MaterialDynamicColors::primary().getArgb(s));
    benchmark::DoNotOptimize(MaterialDynamicColors::onSurface().getArgb(s));
  }
}
BENCHMARK(BM_Scheme)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
