// One paint of the live preview's picture (168 x 317.33, glass bar, device
// pixel ratio 2), mid-slide and at rest, against a plain fill of an image
// of the same size in the same run, and while the colours blend (no page
// image can be reused). Goal: under 4 ms per frame.
#include "app/pages/tools/theme/mini_screen.h"
#include "app/ui_toolkit/seeded_color_scheme.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

namespace {

using namespace quorvex;

void ensureApp() {
  static QGuiApplication* app = [] {
    static int argc = 3;
    static char name[] = "bench_theme";
    static char platform[] = "-platform";
    static char offscreen[] = "offscreen";
    static char* argv[] = {name, platform, offscreen, nullptr};
    return new QGuiApplication(argc, argv);
  }();
  (void)app;
}

QImage target() {
  QImage image(QSize(168 * 2, 318 * 2), QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(2);
  return image;
}

void paintPreview(benchmark::State& state, std::optional<int> previous, double progress) {
  ensureApp();
  pages::MiniScreenSpec spec;
  spec.scheme = ui::seededColorScheme(ui::Brightness::light, 0xFF007AFF);
  spec.floating = true;
  spec.glass = true;
  spec.page = 1;
  spec.previousPage = previous;
  spec.progress = progress;
  QImage image = target();
  for (auto _ : state) {
    QPainter p(&image);
    pages::paintMiniScreen(p, QSizeF(168, 317.33), spec);
    p.end();
    benchmark::DoNotOptimize(image.constBits());
  }
}

void BM_PreviewGlassMidSlide(benchmark::State& state) { paintPreview(state, 0, 0.55); }
void BM_PreviewGlassAtRest(benchmark::State& state) { paintPreview(state, std::nullopt, 1); }

// While colours blend every frame has a new scheme: nothing is reused.
void BM_PreviewGlassBlending(benchmark::State& state) {
  ensureApp();
  const auto from = ui::seededColorScheme(ui::Brightness::light, 0xFF007AFF);
  const auto to = ui::seededColorScheme(ui::Brightness::light, 0xFFFF2D55);
  pages::MiniScreenSpec spec;
  spec.floating = true;
  spec.glass = true;
  QImage image = target();
  int frame = 0;
  for (auto _ : state) {
    spec.scheme = ui::ColorScheme::lerp(from, to, (++frame % 97) / 97.0);
    QPainter p(&image);
    pages::paintMiniScreen(p, QSizeF(168, 317.33), spec);
    p.end();
    benchmark::DoNotOptimize(image.constBits());
  }
}

void BM_PlainFillSameSize(benchmark::State& state) {
  ensureApp();
  QImage image = target();
  for (auto _ : state) {
    image.fill(Qt::white);
    benchmark::DoNotOptimize(image.constBits());
  }
}

}  // namespace

BENCHMARK(BM_PreviewGlassMidSlide)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PreviewGlassAtRest)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PreviewGlassBlending)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainFillSameSize)->Unit(benchmark::kMillisecond);
