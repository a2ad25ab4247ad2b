/*
 * Finds recorded texts that are hard to read in a picture of the same frame. lowContrastTexts
 * first drops texts by their recorded opacity, box and covers, then asks groundUnder for the
 * colour behind the box and scans the pixels for the expected ink. Only a text that passes those
 * steps has its ratio measured. Pixels are read in Format_RGB32 throughout, so a scan line can be
 * walked as QRgb values.
 */
#include "tests/app/dark_contrast/text_contrast.h"

#include "app/ui_toolkit/color.h"

#include <QPainter>

#include <algorithm>
#include <cstdlib>
#include <unordered_map>

namespace quorvex::testing {

namespace {

ui::Color toColor(const QColor& c) {
  return ui::Color{static_cast<float>(c.alphaF()), static_cast<float>(c.redF()), static_cast<float>(c.greenF()),
                   static_cast<float>(c.blueF())};
}

bool near(QRgb a, const QColor& b) {
  return std::abs(qRed(a) - b.red()) <= kInkTolerance && std::abs(qGreen(a) - b.green()) <= kInkTolerance &&
         std::abs(qBlue(a) - b.blue()) <= kInkTolerance;
}

}  // namespace

QColor groundUnder(const QImage& picture, const QRect& box) {
  struct Bin {
    int count = 0;
    long r = 0, g = 0, b = 0;
  };
  std::unordered_map<unsigned, Bin> bins;
  const QImage image = picture.format() == QImage::Format_RGB32 ? picture : picture.convertToFormat(QImage::Format_RGB32);
  // A box wholly outside the picture gives an empty rectangle, so neither loop runs and no bin is
  // made.
  const QRect area = box & image.rect();
  for (int y = area.top(); y <= area.bottom(); ++y) {
    const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = area.left(); x <= area.right(); ++x) {
      const QRgb p = line[x];
      // Five bits a channel make a 15-bit key: (200, 100, 50) becomes 25, 12, 6, which packs to
      // 25990.
      Bin& bin = bins[(unsigned(qRed(p)) >> 3) << 10 | (unsigned(qGreen(p)) >> 3) << 5 | (unsigned(qBlue(p)) >> 3)];
      ++bin.count;
      // The sums keep the full 8-bit values, so the mean is not rounded to the bin's edge.
      bin.r += qRed(p);
      bin.g += qGreen(p);
      bin.b += qBlue(p);
    }
  }
  const Bin* best = nullptr;
  for (const auto& [key, bin] : bins)
    if (!best || bin.count > best->count) best = &bin;
  // No pixels were counted, so the result is an invalid QColor.
  if (!best) return {};
  return QColor(int(best->r / best->count), int(best->g / best->count), int(best->b / best->count));
}

std::vector<LowContrastText> lowContrastTexts(const QImage& picture, const std::vector<DrawnText>& texts,
                                              const std::vector<DrawnCover>& covers, double least) {
  const QImage image = picture.convertToFormat(QImage::Format_RGB32);
  std::vector<LowContrastText> out;
  for (const DrawnText& t : texts) {
    if (t.color.alphaF() < 0.05) continue;
    const QRect box = t.visible.toAlignedRect() & image.rect();
    if (box.width() < 2 || box.height() < 2) continue;
    const QPointF middle = t.visible.center();
    // Only a cover with a strictly higher order counts; a background drawn before the text does
    // not hide it.
    if (std::any_of(covers.begin(), covers.end(),
                    [&](const DrawnCover& c) { return c.order > t.order && c.rect.contains(middle); }))
      continue;
    const QColor ground = groundUnder(image, box);
    const ui::Color under = toColor(ground);
    const ui::Color ink = ui::compositeOver(toColor(t.color), under);
    const QColor inkQ = ink.toQColor();
    bool shown = false;
    for (int y = box.top(); y <= box.bottom() && !shown; ++y) {
      const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
      for (int x = box.left(); x <= box.right() && !shown; ++x) shown = near(line[x], inkQ);
    }
    if (!shown) continue;
    const double ratio = ui::contrastRatio(ink, under);
    // A ratio exactly equal to least passes.
    if (ratio < least) out.push_back({t.text, t.color, inkQ, ground, ratio, box});
  }
  return out;
}

QImage pictureOf(QWidget* widget) { return widget->grab().toImage().convertToFormat(QImage::Format_RGB32); }

}  // namespace quorvex::testing
