// One animation frame over 1000 widgets: with an animated layer effect on
// each, against the same widgets repainted without effects, in one run. The
// effects run twice: in a window on screen (as the app's are: an effect
// reuses its widget as rendered while only the transform or opacity moves)
// and in one that was never shown (every frame renders every widget).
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
  Scene() : target(1024, 1024, QImage::Format_ARGB32_Premultiplied) {
    root.resize(1024, 1024);
    for (int i = 0; i < 1000; ++i) {
      auto* t = new Tile(&root);
      t->setGeometry((i % 32) * 32, (i / 32) * 32, 30, 30);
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
  Scene scene;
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
  for (auto _ : state) {
    clock->pump(16667us);  // one frame step: every layer changes
    scene.render();
    benchmark::DoNotOptimize(scene.target.bits());
  }
  state.counters["widgets"] = 1000;
}

void BM_FrameWithLayerEffects(benchmark::State& state) { frameWithLayerEffects(state, true); }
BENCHMARK(BM_FrameWithLayerEffects)->Unit(benchmark::kMillisecond);

void BM_FrameWithLayerEffectsOffScreen(benchmark::State& state) { frameWithLayerEffects(state, false); }
BENCHMARK(BM_FrameWithLayerEffectsOffScreen)->Unit(benchmark::kMillisecond);

void BM_FrameWithoutEffects(benchmark::State& state) {
  ensureApp();
  ScopedVirtualClock clock;
  Scene scene;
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
  state.counters["widgets"] = 1000;
}
BENCHMARK(BM_FrameWithoutEffects)->Unit(benchmark::kMillisecond);

}  // namespace
