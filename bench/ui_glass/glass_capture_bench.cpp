// The atlas's own clamp-edge blur on 512² at sigma 3 against Qt's blurs in
// the same run (target: at most 1.5x Qt's), and a glass frame at rest with
// ten panes (host walk and fingerprints, no atlas) against the same frame
// with glass off.
#include "app/ui_toolkit/glass/glass_blur.h"
#include "app/ui_toolkit/glass/liquid_glass_views.h"

#include <QApplication>
#include <QGraphicsBlurEffect>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

// Exported by QtWidgets (not public API): the blur behind QGraphicsBlurEffect.
Q_WIDGETS_EXPORT void qt_blurImage(QPainter* p, QImage& blurImage, qreal radius, bool quality, bool alphaOnly,
                                   int transposed);

namespace {

using namespace quorvex::ui;

constexpr double kBenchSigma = 3;
// Qt's blurs take a radius; about three sigmas reach as far as the Gaussian.
constexpr double kBenchRadius = 3 * kBenchSigma;

QApplication& benchApp() {
  static int argc = 1;
  static char name[] = "bench_ui_glass_capture";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    return new QApplication(argc, argv);
  }();
  return *app;
}

QImage benchStripes() {
  QImage img(512, 512, QImage::Format_ARGB32_Premultiplied);
  img.fill(QColor(240, 236, 226));
  QPainter p(&img);
  for (int x = 0; x < 512; x += 16) p.fillRect(x, 0, 8, 512, QColor(200, 60, 40));
  return img;
}

void BM_OwnBlur512Sigma3(benchmark::State& state) {
  QImage img = benchStripes();
  for (auto _ : state) {
    glassGaussianBlur(img, kBenchSigma);
    benchmark::DoNotOptimize(img.constBits());
  }
}
BENCHMARK(BM_OwnBlur512Sigma3)->Unit(benchmark::kMillisecond);

void BM_QtBlurImageThroughPainter512(benchmark::State& state) {
  benchApp();
  const QImage source = benchStripes();
  QImage target(512, 512, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    QImage img = source.copy();
    QPainter p(&target);
    qt_blurImage(&p, img, kBenchRadius, true, false, 0);
  }
}
BENCHMARK(BM_QtBlurImageThroughPainter512)->Unit(benchmark::kMillisecond);

void BM_QGraphicsBlurEffect512(benchmark::State& state) {
  benchApp();
  QGraphicsScene scene(0, 0, 512, 512);
  auto* item = scene.addPixmap(QPixmap::fromImage(benchStripes()));
  auto* blur = new QGraphicsBlurEffect();
  blur->setBlurRadius(kBenchRadius);
  blur->setBlurHints(QGraphicsBlurEffect::QualityHint);
  item->setGraphicsEffect(blur);
  QImage target(512, 512, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    // A new radius each time, so that the effect cannot serve its cache.
    blur->setBlurRadius(kBenchRadius + (state.iterations() % 2) * 1e-3);
    QPainter p(&target);
    scene.render(&p);
  }
}
BENCHMARK(BM_QGraphicsBlurEffect512)->Unit(benchmark::kMillisecond);

class BenchBackdrop : public QWidget {
 public:
  explicit BenchBackdrop(QWidget* parent) : QWidget(parent) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    for (int y = 0, i = 0; y < height(); y += 30, ++i) p.fillRect(0, y, width(), 30, i % 2 ? QColor(60, 90, 160) : QColor(230, 120, 80));
  }
};

struct BenchWindow {
  // First: the application exists before the window does, also when a
  // filter runs this case alone.
  QApplication& app = benchApp();
  QWidget window;
  LiquidGlassHost* host;
  explicit BenchWindow(bool glass) {
    window.resize(1000, 700);
    host = new LiquidGlassHost(&window);
    host->setGeometry(window.rect());
    host->setGlassEnabled(glass);
    auto* content = new QWidget();
    host->setChild(content);
    for (int i = 0; i < 12; ++i) (new BenchBackdrop(content))->setGeometry(0, i * 60, 1000, 60);
    for (int i = 0; i < 10; ++i) {
      auto* pane = new LiquidGlass(content);
      pane->setGlassStyle(LiquidGlassStyle{});
      pane->setGeometry(30 + (i % 5) * 190, 80 + (i / 5) * 300, 160, 120);
    }
    image = QImage(window.size(), QImage::Format_ARGB32_Premultiplied);
    window.render(&image);
    window.render(&image);
  }
  QImage image;
};

// Everything repainted: every backdrop widget is fingerprinted again, the
// fingerprints match, no atlas is rendered.
void BM_RestFrameTenPanes(benchmark::State& state) {
  BenchWindow w(state.range(0) != 0);
  for (auto _ : state) w.window.render(&w.image);
  if (w.host->hostLayer()) state.counters["atlases"] = w.host->hostLayer()->lastPass().atlasesRendered;
}
BENCHMARK(BM_RestFrameTenPanes)->Arg(1)->Arg(0)->ArgNames({"glass"})->Unit(benchmark::kMillisecond);

// A small repaint away from the panes (a caret, a spinner): the host walks
// and compares, reusing every fingerprint.
void BM_RestFrameTenPanesSmallRepaint(benchmark::State& state) {
  BenchWindow w(state.range(0) != 0);
  const QRegion caret(QRect(500, 260, 4, 16));
  for (auto _ : state) w.window.render(&w.image, QPoint(), caret);
  if (w.host->hostLayer()) state.counters["hashed"] = w.host->hostLayer()->lastPass().unitsHashed;
}
BENCHMARK(BM_RestFrameTenPanesSmallRepaint)->Arg(1)->Arg(0)->ArgNames({"glass"})->Unit(benchmark::kMicrosecond);

}  // namespace
