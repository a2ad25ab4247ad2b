// Inserting in the middle of a 10 MB document: the rope against std::string.
#include "native_api/rope.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

std::string tenMegabytes() {
  std::string s;
  s.reserve(10u << 20);
  const std::string line = "  - DOMAIN-SUFFIX,example.com,Proxy # ünïcode\n";
  while (s.size() < (10u << 20)) s += line;
  return s;
}

const std::string& document() {
  static const std::string doc = tenMegabytes();
  return doc;
}

void ropeInsertMiddle(benchmark::State& state) {
  quorvex::native_api::Rope rope(document());
  for (auto _ : state) {
    rope.insert(rope.lenChars() / 2, "x");
    benchmark::DoNotOptimize(rope.lenChars());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(ropeInsertMiddle);

void stringInsertMiddle(benchmark::State& state) {
  std::string s = document();
  for (auto _ : state) {
    // One char by count: GCC 12 at -O2 warns of an overlapping copy
    // (-Wrestrict) for a one-character literal here, a known false alarm.
    s.insert(s.size() / 2, 1, 'x');
    benchmark::DoNotOptimize(s.data());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(stringInsertMiddle);

// A keystroke in the editor also asks for the line count and a line.
void ropeInsertAndQuery(benchmark::State& state) {
  quorvex::native_api::Rope rope(document());
  for (auto _ : state) {
    const std::uint64_t at = rope.lenChars() / 2;
    rope.insert(at, "x");
    benchmark::DoNotOptimize(rope.line(rope.charToLine(at)));
  }
}
BENCHMARK(ropeInsertAndQuery);

void ropeSnapshotAndEdit(benchmark::State& state) {
  quorvex::native_api::Rope rope(document());
  for (auto _ : state) {
    quorvex::native_api::Rope snap = rope;
    rope.insert(rope.lenChars() / 3, "y");
    benchmark::DoNotOptimize(snap.lenChars());
  }
}
BENCHMARK(ropeSnapshotAndEdit);

void ropeBuild10MB(benchmark::State& state) {
  for (auto _ : state) {
    quorvex::native_api::Rope rope(document());
    benchmark::DoNotOptimize(rope.lenLines());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * document().size()));
}
BENCHMARK(ropeBuild10MB)->Unit(benchmark::kMillisecond);

}  // namespace
