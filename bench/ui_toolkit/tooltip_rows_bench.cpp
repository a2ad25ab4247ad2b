// Building and laying out 1,000 list rows that each carry a tooltip: with
// HoverTooltip (an accessible description and an entry listener per row)
// against the same rows with a full Tooltip each, in one run.
#include "app/ui_toolkit/buttons/tooltip.h"
#include "app/ui_toolkit/theme.h"

#include <QApplication>
#include <QWidget>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace {

using namespace quorvex::ui;

void ensureTooltipApp() {
  static QApplication* app = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "bench_ui_tooltips";
    static char* argv[] = {name, nullptr};
    return new QApplication(argc, argv);
  }();
  (void)app;
}

template <bool kHover>
void BM_TooltipRows(benchmark::State& state) {
  ensureTooltipApp();
  for (auto _ : state) {
    auto list = std::make_unique<QWidget>();
    new Theme(list.get(), ThemeData::make());
    list->resize(400, 1000 * 24);
    for (int i = 0; i < 1000; ++i) {
      auto* row = new QWidget(list.get());
      row->setGeometry(0, i * 24, 400, 24);
      const QString message = QString("Row %1 in full").arg(i);
      if constexpr (kHover) {
        new HoverTooltip(row, message);
      } else {
        new Tooltip(row, message);
      }
    }
    QApplication::sendPostedEvents();
    benchmark::DoNotOptimize(list.get());
  }
}

BENCHMARK(BM_TooltipRows<true>)->Name("HoverTooltipRows/1000")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TooltipRows<false>)->Name("TooltipRows/1000")->Unit(benchmark::kMillisecond);

}  // namespace
