// Shape morphs and goo outlines against the plain union of the same pills
// (QPainterPath::united), measured in one run:
// - building the circle → nine-sided cookie morph (done once per app run),
// - the morph's path at a new progress (done every animation frame),
// - a goo row outline of a three-pane search bar (a surface cache miss).
#include "app/ui_toolkit/goo/goo_outline.h"
#include "app/ui_toolkit/shapes/material_shapes.h"
#include "app/ui_toolkit/shapes/morph.h"

#include <QPainterPath>
#include <benchmark/benchmark.h>

#include <vector>

namespace {

using namespace quorvex::ui;

const std::vector<QRectF>& barRects() {
  static const std::vector<QRectF> rects = {QRectF(0, 0, 280, 48), QRectF(283, 0, 48, 48), QRectF(337, 0, 48, 48)};
  return rects;
}

void BM_MorphConstruction(benchmark::State& state) {
  for (auto _ : state) {
    shapes::Morph morph(shapes::MaterialShapes::circle(), shapes::MaterialShapes::cookie9Sided());
    benchmark::DoNotOptimize(morph.pairs().data());
  }
}
BENCHMARK(BM_MorphConstruction);

void BM_MorphToPathPerFrame(benchmark::State& state) {
  const shapes::Morph morph(shapes::MaterialShapes::circle(), shapes::MaterialShapes::cookie9Sided());
  double t = 0;
  for (auto _ : state) {
    QPainterPath path = shapes::toPath(morph, t);
    benchmark::DoNotOptimize(path.elementCount());
    t = t >= 1 ? 0 : t + 1.0 / 60;
  }
}
BENCHMARK(BM_MorphToPathPerFrame);

void BM_GooRowOutline(benchmark::State& state) {
  const double lift = static_cast<double>(state.range(0));
  const std::vector<double> smoothing{8 + 8 * lift, 8 + 8 * lift};
  for (auto _ : state) {
    QPainterPath outline = gooOutline(barRects(), smoothing);
    benchmark::DoNotOptimize(outline.elementCount());
  }
}
BENCHMARK(BM_GooRowOutline)->Arg(0)->Arg(1);

// One neck alone, the bulk of an outline's cost.
void BM_GooNeck(benchmark::State& state) {
  for (auto _ : state) {
    auto neck = goo::neck(barRects()[0], barRects()[1], 8);
    benchmark::DoNotOptimize(neck);
  }
}
BENCHMARK(BM_GooNeck);

// The reference: the same pills merged by the platform's path union alone.
void BM_PillsUnited(benchmark::State& state) {
  for (auto _ : state) {
    QPainterPath merged;
    for (const QRectF& r : barRects()) merged = merged.united(goo::pillPath(r));
    benchmark::DoNotOptimize(merged.elementCount());
  }
}
BENCHMARK(BM_PillsUnited);

}  // namespace
