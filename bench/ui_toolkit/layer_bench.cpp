// One animation frame over 1000, 2800 and 4000 widgets: with an animated
// layer effect on each, against the same widgets repainted without effects,
// in one run; the cost should grow with the count, not faster. The effects
// run twice: in a window on screen (as the app's are: an effect reuses its
// widget as rendered while only the transform or opacity moves) and in one
// that was never shown (every frame renders every widget). Last, one layer
// over a whole 1280x720 window at device ratio 2, beside the same window
// painted plain. The first frame after the layers were set, where every
// source is rendered once, is measured on its own, for the widgets and for
// the whole window, each beside the same first frame without layers.
#include "app/ui_toolkit/animation_controller.h"
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/layer.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QWidget>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace {

using namespace std::chrono_literals;
using namespace quorvex::ui;

void ensureApp() {
  static QApplication* app = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "bench_ui_toolkit";
    static char* argv[] = {name, nullptr};
    return new QApplication(argc, argv);
  }();
  (void)app;
}

class Tile : public QWidget {
 public:
  using QWidget::QWidget;
  QColor color = Qt::red;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), color);
    p.setPen(Qt::white);
    p.drawLine(rect().topLeft(), rect().bottomRight());
  }
};

struct Scene {
  QWidget root;
  std::vector<Tile*> tiles;
  QImage target;
  // 32 columns up to 1024 tiles, then 64.
  explicit Scene(int count) {
    const int columns = count <= 1024 ? 32 : 64;
    const int rows = (count + columns - 1) / columns;
    root.resize(columns * 32, rows * 32);
    target = QImage(root.size(), QImage::Format_ARGB32_Premultiplied);
    for (int i = 0; i < count; ++i) {
      auto* t = new Tile(&root);
      t->setGeometry((i % columns) * 32, (i / columns) * 32, 30, 30);
      tiles.push_back(t);
    }
  }
  void render() {
    target.fill(Qt::white);
    root.render(&target);
  }
};

void frameWithLayerEffects(benchmark::State& state, bool onScreen) {
  ensureApp();
  ScopedVirtualClock clock;
  const int count = static_cast<int>(state.range(0));
  Scene scene(count);
  if (onScreen) {
    scene.root.show();
    QApplication::processEvents();
  }
  AnimationController controller(nullptr, {.duration = 1000ms});
  controller.addListener([&] {
    const double v = controller.value();
    LayerInfo layer;
    layer.opacity = 0.3 + 0.7 * v;
    layer.transform.translate(15, 15).scale(0.5 + 0.5 * v, 0.5 + 0.5 * v).translate(-15, -15);
    for (Tile* t : scene.tiles) setLayer(t, layer);
  });
  controller.repeat(std::nullopt, std::nullopt, true);
  clock->pump();
  // The first frame renders every source (BM_FirstFrameWithLayerEffects):
  // the timed ones are those after it.
  scene.render();
  for (auto _ : state) {
    clock->pump(16667us);  // one frame step: every layer changes
    scene.render();
    benchmark::DoNotOptimize(scene.target.bits());
  }
  state.counters["widgets"] = count;
  // The frame's time per 1000 widgets: flat when the cost is linear.
  state.counters["per_1000"] = benchmark::Counter(count / 1000.0, benchmark::Counter::kIsIterationInvariantRate |
                                                                     benchmark::Counter::kInvert);
  // The share of draws that reused the widget as rendered before.
  double draws = 0, reuses = 0;
  for (Tile* t : scene.tiles)
    if (LayerEffect* e = layerEffectOf(t)) {
      draws += e->drawCount();
      reuses += e->reuseCount();
    }
  state.counters["reused"] = draws > 0 ? reuses / draws : 0;
}

void BM_FrameWithLayerEffects(benchmark::State& state) { frameWithLayerEffects(state, true); }
BENCHMARK(BM_FrameWithLayerEffects)->Arg(1000)->Arg(2800)->Arg(4000)->Unit(benchmark::kMillisecond);

void BM_FrameWithLayerEffectsOffScreen(benchmark::State& state) { frameWithLayerEffects(state, false); }
BENCHMARK(BM_FrameWithLayerEffectsOffScreen)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);

// The first frame after every widget of a shown window got its layer: each
// source is rendered once, which the frames above reuse from then on; beside
// it, the first frame of the same window with every widget repainted and no
// layer.
void firstFrame(benchmark::State& state, bool layered) {
  ensureApp();
  ScopedVirtualClock clock;
  const int count = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    auto scene = std::make_unique<Scene>(count);
    scene->root.show();
    QApplication::processEvents();
    LayerInfo layer;
    layer.opacity = 0.5;
    for (Tile* t : scene->tiles) {
      if (layered) {
        setLayer(t, layer);
      } else {
        t->color = Qt::blue;
        t->update();
      }
    }
    state.ResumeTiming();
    scene->render();
    benchmark::DoNotOptimize(scene->target.bits());
    state.PauseTiming();
    scene.reset();
    state.ResumeTiming();
  }
  state.counters["widgets"] = count;
  state.counters["per_1000"] = benchmark::Counter(count / 1000.0, benchmark::Counter::kIsIterationInvariantRate |
                                                                     benchmark::Counter::kInvert);
}
void BM_FirstFrameWithLayerEffects(benchmark::State& state) { firstFrame(state, true); }
BENCHMARK(BM_FirstFrameWithLayerEffects)->Arg(1000)->Arg(2800)->Arg(4000)->Iterations(5)->Unit(benchmark::kMillisecond);
void BM_FirstFrameWithoutEffects(benchmark::State& state) { firstFrame(state, false); }
BENCHMARK(BM_FirstFrameWithoutEffects)->Arg(1000)->Arg(2800)->Arg(4000)->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_FrameWithoutEffects(benchmark::State& state) {
  ensureApp();
  ScopedVirtualClock clock;
  const int count = static_cast<int>(state.range(0));
  Scene scene(count);
  scene.root.show();
  QApplication::processEvents();
  AnimationController controller(nullptr, {.duration = 1000ms});
  controller.addListener([&] {
    const int shade = static_cast<int>(controller.value() * 255);
    for (Tile* t : scene.tiles) {
      t->color = QColor(255, shade, 0);
      t->update();
    }
  });
  controller.repeat(std::nullopt, std::nullopt, true);
  clock->pump();
  for (auto _ : state) {
    clock->pump(16667us);
    scene.render();
    benchmark::DoNotOptimize(scene.target.bits());
  }
  state.counters["widgets"] = count;
  // The frame's time per 1000 widgets: flat when the cost is linear.
  state.counters["per_1000"] = benchmark::Counter(count / 1000.0, benchmark::Counter::kIsIterationInvariantRate |
                                                                     benchmark::Counter::kInvert);
}
BENCHMARK(BM_FrameWithoutEffects)->Arg(1000)->Arg(2800)->Arg(4000)->Unit(benchmark::kMillisecond);

// A whole window's content under one layer (a page fading or sliding in), at
// device ratio 2: its rendered source alone is 14.7 MB.
struct FullWindow {
  QWidget root;
  Tile* page = new Tile(&root);
  QImage target;
  FullWindow() {
    root.resize(1280, 720);
    page->setGeometry(root.rect());
    for (int i = 0; i < 200; ++i) {
      auto* t = new Tile(page);
      t->setGeometry((i % 20) * 64, (i / 20) * 72, 60, 68);
    }
    root.show();
    QApplication::processEvents();
    target = QImage(root.size() * 2, QImage::Format_ARGB32_Premultiplied);
    target.setDevicePixelRatio(2);
  }
  void render() {
    target.fill(Qt::white);
    root.render(&target);
  }
};

void fullWindowFrame(benchmark::State& state, bool layered) {
  ensureApp();
  ScopedVirtualClock clock;
  FullWindow w;
  Tile* page = w.page;
  AnimationController controller(nullptr, {.duration = 1000ms});
  controller.addListener([&] {
    const double v = controller.value();
    if (layered) {
      LayerInfo layer;
      layer.opacity = 0.3 + 0.7 * v;
      layer.transform.translate(40 * v, 0);
      setLayer(page, layer);
    } else {
      page->move(static_cast<int>(40 * v), 0);
    }
  });
  controller.repeat(std::nullopt, std::nullopt, true);
  clock->pump();
  for (auto _ : state) {
    clock->pump(16667us);
    w.render();
    benchmark::DoNotOptimize(w.target.bits());
  }
}
void BM_FullWindowLayerRatio2(benchmark::State& state) { fullWindowFrame(state, true); }
BENCHMARK(BM_FullWindowLayerRatio2)->Unit(benchmark::kMillisecond);
void BM_FullWindowPlainRatio2(benchmark::State& state) { fullWindowFrame(state, false); }
BENCHMARK(BM_FullWindowPlainRatio2)->Unit(benchmark::kMillisecond);

// The first frame of that window after its page got the layer (its source is
// rendered once), beside its first frame after the page moved.
void fullWindowFirstFrame(benchmark::State& state, bool layered) {
  ensureApp();
  ScopedVirtualClock clock;
  for (auto _ : state) {
    state.PauseTiming();
    auto w = std::make_unique<FullWindow>();
    if (layered) {
      LayerInfo layer;
      layer.opacity = 0.5;
      layer.transform.translate(20, 0);
      setLayer(w->page, layer);
    } else {
      w->page->move(20, 0);
    }
    state.ResumeTiming();
    w->render();
    benchmark::DoNotOptimize(w->target.bits());
    state.PauseTiming();
    w.reset();
    state.ResumeTiming();
  }
}
void BM_FullWindowFirstFrameLayerRatio2(benchmark::State& state) { fullWindowFirstFrame(state, true); }
BENCHMARK(BM_FullWindowFirstFrameLayerRatio2)->Iterations(10)->Unit(benchmark::kMillisecond);
void BM_FullWindowFirstFramePlainRatio2(benchmark::State& state) { fullWindowFirstFrame(state, false); }
BENCHMARK(BM_FullWindowFirstFramePlainRatio2)->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace
