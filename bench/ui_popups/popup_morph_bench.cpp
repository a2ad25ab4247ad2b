// The shape of a popup growing out of its anchor, one opening frame: the
// droplet of the anchor and the growing card melted into one outline (fine
// and coarse pair outline) and filled, against the plain union of the two
// rounded shapes. Same card, droplet and image in every case.
#include "app/ui_toolkit/goo/goo_outline.h"
#include "app/ui_toolkit/popups/popup_morph.h"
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
  double radius = 24;
};

// The card placed for the anchor, 60 ms into the opening, when the droplet
// of the anchor's image has not yet merged into the card.
Frame openingFrame() {
  const PopupLayoutInputs in{QRectF(QPointF(600, 40), QPointF(640, 80)), {}, PopupPlacement::overAnchorEnd};
  const QSizeF size(240, 300);
  const QRectF full(popupPosition(in, QSizeF(1000, 700), size), size);
  const PopupOpening o = popupOpeningOf(in.anchor, full, 0.06, true);
  return {o.droplet.value_or(in.anchor), o.rect, o.radius};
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
    const QPainterPath path = gooPairOutline(f.card, f.anchor, coarse, f.radius, kPopupNeck);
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
    card.addRoundedRect(f.card, f.radius, f.radius);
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
