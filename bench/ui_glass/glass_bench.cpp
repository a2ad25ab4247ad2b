// The menu shadow (blur 29, so sigma about 17.2 logical px, 34 device px at
// DPR 2) through the reduced-resolution mask against a plain fill of the same
// outline, in the same run; and the corner geometry a pane re-records.
#include "app/ui_toolkit/glass/corner_geometry.h"
#include "app/ui_toolkit/glass/liquid_glass_pane.h"

#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

namespace {

using namespace quorvex::ui;

const QRectF kMenu(80, 80, 280, 400);
const CornerRadii kMenuRadii = AppRadius::all(22);

QImage benchCanvas() {
  QImage img(QSize(440, 560) * 2, QImage::Format_ARGB32_Premultiplied);
  img.setDevicePixelRatio(2);
  img.fill(Qt::transparent);
  return img;
}

BoxShadow benchShadow() {
  BoxShadow s;
  s.color = kBlack.withAlpha(0.118);
  s.offset = QPointF(0, 8);
  s.blurRadius = 29;
  return s;
}

// A plain anti-aliased fill of the menu's outline: the floor.
void BM_MenuPathFill(benchmark::State& state) {
  QImage img = benchCanvas();
  const QPainterPath path = roundedSuperellipsePath(kMenu, kMenuRadii);
  for (auto _ : state) {
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(path, QColor(0, 0, 0, 30));
  }
}
BENCHMARK(BM_MenuPathFill);

// The blurred mask built afresh each time (a cache miss).
void BM_MenuShadowMaskUncached(benchmark::State& state) {
  for (auto _ : state) {
    GlassShadowMask m = renderGlassShadowMask(kMenu.size(), kMenuRadii, 29 * 0.57735 + 0.5, 2.0);
    benchmark::DoNotOptimize(m.alpha.constBits());
  }
}
BENCHMARK(BM_MenuShadowMaskUncached);

// A whole shadow paint at rest: the mask from the cache, tinted and drawn
// outside the pane.
void BM_MenuShadowPaint(benchmark::State& state) {
  QImage img = benchCanvas();
  const std::vector<BoxShadow> shadows{benchShadow()};
  for (auto _ : state) {
    QPainter p(&img);
    LiquidGlassPane::paintShadows(p, kMenu, kMenuRadii, shadows);
  }
}
BENCHMARK(BM_MenuShadowPaint);

void BM_CornerCurves(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(liquidGlassCornerCurves(kMenu.size(), kMenuRadii));
}
BENCHMARK(BM_CornerCurves);

void BM_SuperellipsePath(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(roundedSuperellipsePath(kMenu, kMenuRadii));
}
BENCHMARK(BM_SuperellipsePath);

}  // namespace
