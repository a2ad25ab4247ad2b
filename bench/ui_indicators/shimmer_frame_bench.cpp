// The idle dashboard's one motion: a frame where a single 120 px skeleton
// shimmers in a shown 1280x720 window of 300 widgets (a card of 40 labels
// under a rounded clip layer among them), painted by the window's backing
// store, against the same window where a plain widget of the pill's size
// repaints itself. Both print the area painted per frame; a frame should
// paint the pill's rectangle and what lies under it, never the window.
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/indicators/skeleton.h"
#include "app/ui_toolkit/layer.h"
#include "app/ui_toolkit/motion.h"

#include <QApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QWidget>
#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

using namespace std::chrono_literals;
using namespace quorvex::ui;

void ensureApp() {
  static QApplication* app = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "bench_ui_shimmer";
    static char* argv[] = {name, nullptr};
    return new QApplication(argc, argv);
  }();
  (void)app;
}

class Fill : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor(0xF0, 0xF0, 0xF4)); }
};

struct PaintedArea : QObject {
  long long area = 0;
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Paint && o->isWidgetType())
      for (const QRect& r : static_cast<QPaintEvent*>(e)->region()) area += static_cast<long long>(r.width()) * r.height();
    return false;
  }
};

// The window: a page of 20 x 13 tiles, a card of 40 labels with a clip
// layer, and `motion` placed in the card.
template <class Make>
void runFrames(benchmark::State& state, Make motion) {
  ensureApp();
  MotionSettings::instance().setAnimationsDisabled(false);
  ScopedVirtualClock clock;
  QWidget window;
  window.resize(1280, 720);
  auto* page = new Fill(&window);
  page->setGeometry(window.rect());
  for (int i = 0; i < 260; ++i) (new Fill(page))->setGeometry((i % 20) * 64 + 2, (i / 20) * 55 + 2, 60, 50);
  auto* card = new Fill(page);
  card->setGeometry(300, 200, 440, 300);
  for (int i = 0; i < 40; ++i) (new Fill(card))->setGeometry(10 + (i % 4) * 105, 10 + (i / 4) * 28, 100, 24);
  LayerInfo clip;
  clip.clip.addRoundedRect(QRectF(card->rect()), 24, 24);
  setLayer(card, clip);
  std::function<void()> step = motion(card);
  window.show();
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
  PaintedArea probe;
  qApp->installEventFilter(&probe);
  for (auto _ : state) {
    clock->pump(16667us);
    step();
    QApplication::processEvents();  // the backing store paints the frame
  }
  qApp->removeEventFilter(&probe);
  state.counters["px_per_frame"] =
      benchmark::Counter(static_cast<double>(probe.area), benchmark::Counter::kAvgIterations);
}

void BM_ShimmerFrame(benchmark::State& state) {
  runFrames(state, [](QWidget* card) -> std::function<void()> {
    auto* s = new SkeletonText(120, std::nullopt, card);
    s->setGeometry(10, 290 - 22, 120, 22);
    return [] {};
  });
}
BENCHMARK(BM_ShimmerFrame)->Unit(benchmark::kMicrosecond);

// The anchor: a plain widget of the pill's size repaints every frame.
void BM_PlainRepaintFrame(benchmark::State& state) {
  runFrames(state, [](QWidget* card) -> std::function<void()> {
    auto* w = new Fill(card);
    w->setGeometry(10, 271, 120, 16);
    return [w] { w->update(); };
  });
}
BENCHMARK(BM_PlainRepaintFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
