// A moving page's frame at 1280 × 720: the image of the page taken when the
// motion starts (grab), and each frame's translated draw of it with the
// card's surface under it, against filling an image of that size.
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QWidget>
#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

constexpr int kPageWidth = 1280;
constexpr int kPageHeight = 720;

void ensureNavigatorApp() {
  static QApplication* app = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "bench_ui_navigator";
    static char* argv[] = {name, nullptr};
    return new QApplication(argc, argv);
  }();
  (void)app;
}

// A page with some rows of text on cards, like the app's list pages.
class BenchPage : public QWidget {
 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), QColor(0xF4, 0xF1, 0xF6));
    for (int i = 0; i < 12; ++i) {
      const QRectF row(16, 16 + i * 58, width() - 32, 50);
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(0xFF, 0xFB, 0xFE));
      p.drawRoundedRect(row, 14, 14);
      p.setPen(Qt::black);
      p.drawText(row.adjusted(16, 0, -16, 0), Qt::AlignVCenter, QStringLiteral("Row %1 of a moving page").arg(i));
    }
  }
};

BenchPage& benchPage() {
  static BenchPage* page = [] {
    ensureNavigatorApp();
    auto* w = new BenchPage();
    w->resize(kPageWidth, kPageHeight);
    return w;
  }();
  return *page;
}

void BM_MovingPageGrab(benchmark::State& state) {
  BenchPage& page = benchPage();
  for (auto _ : state) {
    QPixmap image = page.grab();
    benchmark::DoNotOptimize(image);
  }
}
BENCHMARK(BM_MovingPageGrab)->Unit(benchmark::kMicrosecond);

void BM_MovingPageFrame(benchmark::State& state) {
  const QPixmap image = benchPage().grab();
  QImage target(kPageWidth, kPageHeight, QImage::Format_ARGB32_Premultiplied);
  int dx = 0;
  for (auto _ : state) {
    dx = (dx + 37) % kPageWidth;
    QPainter p(&target);
    p.fillRect(QRect(dx, 0, kPageWidth, kPageHeight), QColor(0xF4, 0xF1, 0xF6));
    p.drawPixmap(dx, 0, image);
    p.end();
    benchmark::DoNotOptimize(target.bits());
  }
}
BENCHMARK(BM_MovingPageFrame)->Unit(benchmark::kMicrosecond);

void BM_FillReference(benchmark::State& state) {
  ensureNavigatorApp();
  QImage target(kPageWidth, kPageHeight, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    target.fill(QColor(0xF4, 0xF1, 0xF6));
    benchmark::DoNotOptimize(target.bits());
  }
}
BENCHMARK(BM_FillReference)->Unit(benchmark::kMicrosecond);

}  // namespace
