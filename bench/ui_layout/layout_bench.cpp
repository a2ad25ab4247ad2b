// The layout pieces against their plain counterparts: the glyph painter on
// 100 icons at three fills against raw QPainterPath fills of the same paths,
// a frame of an elastic press against a plain repaint, and a Measure hit
// against one QTextLayout of "X".
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/glyphs/glyph_painter.h"
#include "app/ui_toolkit/glyphs/glyphs.h"
#include "app/ui_toolkit/layout/elastic_press.h"
#include "app/ui_toolkit/layout/measure.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/typography.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTextLayout>
#include <QWidget>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

namespace {

using namespace std::chrono_literals;
using namespace quorvex::ui;

// The static local makes the application on the first call, and later calls do nothing. Widgets,
// fonts and text layouts need a QApplication, so each benchmark here calls this before creating
// its own.
void ensureApp() {
  static QApplication* app = [] {
    // The last argument 0 keeps a platform already set in the environment. The variable has to be
    // in place before the constructor below, which picks the platform plugin.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // QApplication holds on to argc by reference and to argv, so both must live as long as the
    // application.
    static int argc = 1;
    static char name[] = "bench_ui_layout";
    static char* argv[] = {name, nullptr};
    return new QApplication(argc, argv);
  }();
  (void)app;
}

std::vector<GlyphPtr> hundredGlyphs() {
  const std::vector<GlyphPtr> set = {Glyphs::close(),  Glyphs::check(),     Glyphs::chevronRight(), Glyphs::chevronDown(),
                                     Glyphs::dragHandle(), Glyphs::expand(), Glyphs::clear(),     Glyphs::search(),
                                     Glyphs::copy(),   Glyphs::cut(),       Glyphs::paste(),      Glyphs::selectAll(),
                                     Glyphs::visibility(), Glyphs::visibilityOff(), Glyphs::edit(), Glyphs::sidebar(0.5)};
  std::vector<GlyphPtr> out;
  // The set has 16 glyphs, so 100 entries are six full rounds plus the first four again: index 99
  // gives 99 % 16 = 3, chevronDown.
  for (int i = 0; i < 100; ++i) out.push_back(set[i % set.size()]);
  return out;
}

// Arg: fill × 2 (0, 1, 2 for 0, 0.5, 1).
void BM_GlyphPainter100(benchmark::State& state) {
  ensureApp();
  const auto glyphs = hundredGlyphs();
  const double fill = static_cast<double>(state.range(0)) / 2.0;
  QImage image(24, 24, QImage::Format_ARGB32_Premultiplied);
  const Color ink = Color::fromArgb(0xFF202020);
  for (auto _ : state) {
    QPainter p(&image);
    for (const GlyphPtr& g : glyphs) GlyphPainter(g, fill, ink).paint(p, QSizeF(24, 24));
  }
}
BENCHMARK(BM_GlyphPainter100)->Arg(0)->Arg(1)->Arg(2);

void BM_RawPathFill100(benchmark::State& state) {
  ensureApp();
  std::vector<QPainterPath> paths;
  for (const GlyphPtr& g : hundredGlyphs()) {
    // The parts of a glyph are joined before timing starts, so the loop issues one fillPath per
    // icon.
    QPainterPath all;
    for (const GlyphShapePtr& part : g->parts) all.addPath(part->path());
    paths.push_back(all);
  }
  QImage image(24, 24, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // 32 is 0x20, so this is the same ink as 0xFF202020 in the glyph painter's benchmark.
    for (const QPainterPath& path : paths) p.fillPath(path, QColor(32, 32, 32));
  }
}
BENCHMARK(BM_RawPathFill100);

class BenchTile : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), QColor(200, 220, 255));
  }
};

// One frame of a pressed control: a spring step and a repaint through the
// transform layer.
void BM_ElasticPressFrame(benchmark::State& state) {
  ensureApp();
  // Declared before the window, so the widgets are destroyed while the virtual clock still exists.
  ScopedVirtualClock clock;
  QWidget window;
  window.resize(200, 100);
  auto* press = new ElasticPress(new BenchTile(), &window);
  press->setGeometry(40, 26, 120, 48);
  window.show();
  QImage image(window.size(), QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    // Once no frame is requested the motion has settled, and further steps would time an idle
    // control. Releasing first ends the press held since the last round, and the new press at (60,
    // 24), the centre of the 120 × 48 control, starts the motion again.
    if (!clock->frameRequested()) {
      press->release();
      press->press(press->mapToGlobal(QPointF(60, 24)));
    }
    clock->pump(16667us);
    window.render(&image);
  }
}
BENCHMARK(BM_ElasticPressFrame);

void BM_PlainRepaint(benchmark::State& state) {
  ensureApp();
  QWidget window;
  window.resize(200, 100);
  auto* tile = new BenchTile(&window);
  // Same window size and tile geometry as the elastic press frame, so the two differ by the press
  // and its clock step.
  tile->setGeometry(40, 26, 120, 48);
  window.show();
  QImage image(window.size(), QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) window.render(&image);
}
BENCHMARK(BM_PlainRepaint);

void BM_MeasureHit(benchmark::State& state) {
  ensureApp();
  QWidget root;
  Measure m(&root, 1.0);
  const TextStyle style = textStyleOf(*Theme::fallback(), AppTextStyle::body);
  // This first call takes the miss before timing, so the loop repeats a text and style already
  // measured.
  m.computeTextSize(QStringLiteral("X"), style);
  for (auto _ : state) benchmark::DoNotOptimize(m.computeTextSize(QStringLiteral("X"), style));
}
BENCHMARK(BM_MeasureHit);

void BM_TextLayoutX(benchmark::State& state) {
  ensureApp();
  const QFont font = textStyleOf(*Theme::fallback(), AppTextStyle::body).toQFont();
  for (auto _ : state) {
    QTextLayout layout(QStringLiteral("X"), font);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    // A line gets its layout from setLineWidth, which must come between beginLayout and endLayout.
    // The width of 1e6 is far beyond one letter, so wrapping plays no part.
    line.setLineWidth(1e6);
    layout.endLayout();
    benchmark::DoNotOptimize(line.height());
  }
}
BENCHMARK(BM_TextLayoutX);

}  // namespace
