// One frame of a bottom sheet under a finger at 400 × 800: the model's drag
// and the viewport's layout and placement it triggers, then the frame step;
// against the same frame step with nothing to do.
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/sheets/sheet_model.h"
#include "app/ui_toolkit/sheets/sheet_viewport.h"

#include <QApplication>
#include <QWidget>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace {

void ensureSheetsApp() {
  static QApplication* app = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "bench_ui_sheets";
    static char* argv[] = {name, nullptr};
    return new QApplication(argc, argv);
  }();
  (void)app;
}

// A route that is fully presented and never closes.
class ShownPresentation : public quorvex::ui::SheetPresentation {
 public:
  double presentationValue() const override { return 1.0; }
  bool presentationClosing() const override { return false; }
  double dragPresentation(double value) override { return value; }
  void restorePresentation(double) override {}
  void closePresentation(double) override {}
};

void BM_EmptyFrameStep(benchmark::State& state) {
  ensureSheetsApp();
  quorvex::ui::ScopedVirtualClock clock;
  for (auto _ : state) {
    quorvex::ui::FrameScheduler::instance().scheduleFrame();
    clock->pump(std::chrono::microseconds(16667));
  }
}
BENCHMARK(BM_EmptyFrameStep);

void BM_SheetDragFrame(benchmark::State& state) {
  ensureSheetsApp();
  quorvex::ui::ScopedVirtualClock clock;
  ShownPresentation route;
  quorvex::ui::SheetModel model(&route, {0.5, 0.9}, false);
  QWidget page;
  page.resize(400, 800);
  auto* viewport = new quorvex::ui::SheetViewport(&model, nullptr, nullptr, nullptr, &page);
  viewport->setContent(new quorvex::ui::SheetContent(&model, new QWidget()));
  viewport->resize(400, 800);
  model.fingerDown();
  double step = -3;  // turned upward at the first stop
  for (auto _ : state) {
    if (model.height() >= model.stops().back() - 1 || model.height() <= model.stops().front() + 1) step = -step;
    model.dragBy(step);
    quorvex::ui::FrameScheduler::instance().scheduleFrame();
    clock->pump(std::chrono::microseconds(16667));
  }
  benchmark::DoNotOptimize(viewport->sheet()->geometry());
}
BENCHMARK(BM_SheetDragFrame);

}  // namespace
