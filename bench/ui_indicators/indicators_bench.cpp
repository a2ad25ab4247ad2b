// One frame of 200 animated small spinners against 200 static pills of the
// same size, in one run: the frame ticks every indicator and paints the
// grid. A spinner should cost about what a pill does.
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/indicators/activity_indicator.h"
#include "app/ui_toolkit/indicators/skeleton.h"
#include "app/ui_toolkit/motion.h"
#include "app/ui_toolkit/scope.h"

#include <QApplication>
#include <QImage>
#include <QWidget>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace {

using namespace std::chrono_literals;
using namespace quorvex::ui;

constexpr int kIndicatorCount = 200;
constexpr int kIndicatorSide = 24;

void ensureIndicatorsApp() {
  static QApplication* app = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "bench_ui_indicators";
    static char* argv[] = {name, nullptr};
    return new QApplication(argc, argv);
  }();
  (void)app;
}

// 20 × 10 cells of 28 px, each holding one indicator.
template <class Make>
void runIndicatorFrames(benchmark::State& state, Make make) {
  ensureIndicatorsApp();
  ScopedVirtualClock clock;
  QWidget root;
  root.resize(20 * 28, 10 * 28);
  // Pills under motion off stand still: nothing but their paint.
  new Scope<MediaSettings>(&root, std::make_shared<const MediaSettings>(MediaSettings{}));
  for (int i = 0; i < kIndicatorCount; ++i) {
    QWidget* w = make(&root);
    w->setGeometry((i % 20) * 28 + 2, (i / 20) * 28 + 2, kIndicatorSide, kIndicatorSide);
  }
  root.setAttribute(Qt::WA_DontShowOnScreen);
  root.show();
  QImage target(root.size(), QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    clock->pump(16667us);
    target.fill(Qt::white);
    root.render(&target);
    benchmark::DoNotOptimize(target.constBits());
  }
  state.counters["per_indicator_ns"] = benchmark::Counter(
      static_cast<double>(kIndicatorCount), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_FrameOf200Spinners(benchmark::State& state) {
  runIndicatorFrames(state, [](QWidget* parent) {
    auto* s = new ActivityIndicator(false, parent);
    s->setSize(kIndicatorSide);
    return s;
  });
}
BENCHMARK(BM_FrameOf200Spinners)->Unit(benchmark::kMicrosecond);

void BM_FrameOf200StaticPills(benchmark::State& state) {
  runIndicatorFrames(state, [](QWidget* parent) {
    auto* box = new QWidget(parent);
    new Scope<MediaSettings>(box, std::make_shared<const MediaSettings>(MediaSettings{.disableAnimations = true}));
    auto* pill = new SkeletonPill(kIndicatorSide, kIndicatorSide, box);
    pill->setGeometry(0, 0, kIndicatorSide, kIndicatorSide);
    return box;
  });
}
BENCHMARK(BM_FrameOf200StaticPills)->Unit(benchmark::kMicrosecond);

}  // namespace
