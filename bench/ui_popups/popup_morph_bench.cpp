// The shape of a popup growing out of its anchor, one opening frame: the
// anchor pill and the half-grown card melted into one outline (fine and
// coarse pair outline) and filled, against the plain union of the two
// rounded shapes. Same card, anchor and image in every case.
#include "app/ui_toolkit/goo/goo_outline.h"
#include "app/ui_toolkit/popups/popup_placement.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <benchmark/benchmark.h>

namespace {

using namespace quorvex::ui;

struct Frame {
  QRectF anchor;
  QRectF card;
};

// The card placed for the anchor, at 45 % of its way out of it.
Frame openingFrame() {
  const PopupLayoutInputs in{QRectF(QPointF(600, 40), QPointF(640, 80)), {}, PopupPlacement::overAnchorEnd};
  const QSizeF size(240, 300);
  const QRectF full(popupPosition(in, QSizeF(1000, 700), size), size);
  const double t = 0.45;
  const QRectF& a = in.anchor;
  const QRectF card(QPointF(a.left() + (full.left() - a.left()) * t, a.top() + (full.top() - a.top()) * t),
                    QPointF(a.right() + (full.right() - a.right()) * t, a.bottom() + (full.bottom() - a.bottom()) * t));
  return {a, card};
}

void fill(const QPainterPath& path, QImage& image) {
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.fillPath(path, QColor(0xFF, 0xFB, 0xFE));
}

void pairOutline(benchmark::State& state, bool coarse) {
  const Frame f = openingFrame();
  QImage image(1000, 700, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    const QPainterPath path = gooPairOutline(f.card, f.anchor, coarse, 24, 12);
    fill(path, image);
    benchmark::DoNotOptimize(path.elementCount());
  }
}

void BM_PopupMorphFrameFine(benchmark::State& state) { pairOutline(state, false); }
void BM_PopupMorphFrameCoarse(benchmark::State& state) { pairOutline(state, true); }

void BM_PopupMorphFrameUnited(benchmark::State& state) {
  const Frame f = openingFrame();
  QImage image(1000, 700, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    QPainterPath card;
    card.addRoundedRect(f.card, 24, 24);
    QPainterPath pill;
    pill.addRoundedRect(f.anchor, f.anchor.height() / 2, f.anchor.height() / 2);
    const QPainterPath path = card.united(pill);
    fill(path, image);
    benchmark::DoNotOptimize(path.elementCount());
  }
}

BENCHMARK(BM_PopupMorphFrameFine);
BENCHMARK(BM_PopupMorphFrameCoarse);
BENCHMARK(BM_PopupMorphFrameUnited);

}  // namespace

BENCHMARK_MAIN();
