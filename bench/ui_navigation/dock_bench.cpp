// One frame of the dock's pill with the lens sliding (springs moving, the
// items under the lens split into tinted layers) against the same pill
// painted at rest, in the same run; and the sliding lens with glass on,
// where the lifted lens is a glass pane of its own.
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/glass/liquid_glass_views.h"
#include "app/ui_toolkit/glyphs/glyphs.h"
#include "app/ui_toolkit/navigation/navigation_dock.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

using namespace std::chrono_literals;

void ensureDockApp() {
  static QApplication* app = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "bench_ui_navigation";
    static char* argv[] = {name, nullptr};
    return new QApplication(argc, argv);
  }();
  (void)app;
}

struct DockScene {
  explicit DockScene(bool glass = false) {
    root.resize(400, 100);
    if (glass) new quorvex::ui::LiquidGlassScope(&root, true, quorvex::ui::LiquidGlassQuality::standard);
    dock = new quorvex::ui::NavigationDock(&root);
    dock->setGeometry(0, 0, 400, 91);
    std::vector<quorvex::ui::NavigationDockDestination> d;
    for (const char* label : {"Dashboard", "Proxies", "Profiles", "Requests", "Logs", "Tools"})
      d.push_back({quorvex::ui::Glyphs::search(), label});
    dock->setDestinations(d);
    dock->setSelectedIndex(0);
    root.show();
  }
  QWidget root;
  quorvex::ui::NavigationDock* dock;
  QImage image{420, 82, QImage::Format_ARGB32_Premultiplied};
};

void paintOnce(DockScene& s) {
  s.image.fill(Qt::transparent);
  QPainter p(&s.image);
  s.dock->bar()->paintPill(p);
}

void BM_DockPillAtRest(benchmark::State& state) {
  ensureDockApp();
  quorvex::ui::ScopedVirtualClock clock;
  DockScene s;
  for (auto _ : state) paintOnce(s);
}
BENCHMARK(BM_DockPillAtRest);

void slideLens(benchmark::State& state, bool glass) {
  ensureDockApp();
  quorvex::ui::ScopedVirtualClock clock;
  DockScene s(glass);
  auto& motion = s.dock->bar()->motion();
  quorvex::ui::PointerEvent e;
  e.kind = quorvex::ui::PointerDeviceKind::touch;
  e.type = quorvex::ui::PointerEventType::down;
  motion.pointerDown(e, {40, 31});
  double x = 40;
  double dx = 7;
  for (auto _ : state) {
    // Slide back and forth along the pill; the springs step one frame.
    x += dx;
    if (x > 330 || x < 30) dx = -dx;
    e.type = quorvex::ui::PointerEventType::move;
    e.timeStamp += 16ms;
    motion.pointerMove(e, {x, 31});
    clock->pump(16ms);
    paintOnce(s);
  }
  state.counters["split_items"] = s.dock->bar()->splitItemsPainted();
}

void BM_DockPillLensSliding(benchmark::State& state) { slideLens(state, false); }
BENCHMARK(BM_DockPillLensSliding);

void BM_DockPillGlassLensSliding(benchmark::State& state) { slideLens(state, true); }
BENCHMARK(BM_DockPillGlassLensSliding);

}  // namespace
