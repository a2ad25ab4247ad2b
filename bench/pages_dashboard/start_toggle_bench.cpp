// The start toggle's shape layer at the middle of its morph (progress 0.5,
// a 104-pixel toggle at device pixel ratio 2), with its blurred shadow,
// against one fillPath of the same path in the same run: what the shadow
// costs per frame while the toggle morphs.
#include "app/pages/dashboard/start_toggle.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

namespace {

using namespace quorvex;

constexpr double kSide = 104;

QImage canvas() {
  QImage image(static_cast<int>(kSide * 2 + 40), static_cast<int>(kSide * 2 + 40), QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(2);
  image.fill(Qt::white);
  return image;
}

void BM_ToggleMidMorphWithShadow(benchmark::State& state) {
  QImage image = canvas();
  const ui::Color fill{1, 0.2f, 0.4f, 0.8f};
  const ui::Color shadow{0.3f, 0.2f, 0.4f, 0.8f};
  for (auto _ : state) {
    QPainter p(&image);
    p.translate(10, 10);
    pages::paintStartMorph(p, QSizeF(kSide, kSide), 0.5, fill, shadow, std::nullopt);
    benchmark::DoNotOptimize(image.constBits());
  }
}
BENCHMARK(BM_ToggleMidMorphWithShadow);

void BM_ToggleMidMorphFillOnly(benchmark::State& state) {
  QImage image = canvas();
  const QPainterPath path = pages::startMorphPathIn(0.5, QSizeF(kSide, kSide));
  for (auto _ : state) {
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(10, 10);
    p.fillPath(path, QColor(51, 102, 204));
    benchmark::DoNotOptimize(image.constBits());
  }
}
BENCHMARK(BM_ToggleMidMorphFillOnly);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
