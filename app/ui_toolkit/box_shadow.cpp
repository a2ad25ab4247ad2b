#include "app/ui_toolkit/box_shadow.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace quorvex::ui {
namespace {

// Three box widths whose repeated average approximates a Gaussian of sigma.
std::array<int, 3> shadowBoxSizes(double sigma) {
  const double ideal = std::sqrt(12 * sigma * sigma / 3 + 1);
  int lower = static_cast<int>(std::floor(ideal));
  if (lower % 2 == 0) --lower;
  const int upper = lower + 2;
  const double m = std::round((12 * sigma * sigma - 3.0 * lower * lower - 4.0 * 3 * lower - 3 * 3) / (-4.0 * lower - 4));
  std::array<int, 3> sizes{};
  for (int i = 0; i < 3; ++i) sizes[i] = i < m ? lower : upper;
  return sizes;
}

// One running-average pass over rows (or columns) of premultiplied pixels.
void shadowBoxPass(QImage& image, int radius, bool horizontal) {
  if (radius <= 0) return;
  const int w = image.width(), h = image.height();
  if (w == 0 || h == 0) return;
  const int lines = horizontal ? h : w;
  const int length = horizontal ? w : h;
  const int window = 2 * radius + 1;
  // Raw premultiplied words: channels are averaged as stored.
  auto* bits = reinterpret_cast<QRgb*>(image.bits());
  const qsizetype stride = image.bytesPerLine() / 4;
  const auto word = [&](int l, int i) -> QRgb& { return horizontal ? bits[l * stride + i] : bits[i * stride + l]; };
  std::vector<QRgb> line(static_cast<std::size_t>(length));
  for (int l = 0; l < lines; ++l) {
    for (int i = 0; i < length; ++i) line[static_cast<std::size_t>(i)] = word(l, i);
    long sum[4] = {0, 0, 0, 0};
    const auto get = [&](int i) { return (i < 0 || i >= length) ? QRgb(0) : line[static_cast<std::size_t>(i)]; };
    for (int i = -radius; i <= radius; ++i) {
      const QRgb p = get(i);
      sum[0] += qAlpha(p), sum[1] += qRed(p), sum[2] += qGreen(p), sum[3] += qBlue(p);
    }
    for (int i = 0; i < length; ++i) {
      const QRgb out = qRgba(static_cast<int>(sum[1] / window), static_cast<int>(sum[2] / window),
                             static_cast<int>(sum[3] / window), static_cast<int>(sum[0] / window));
      word(l, i) = out;
      const QRgb add = get(i + radius + 1), sub = get(i - radius);
      sum[0] += qAlpha(add) - qAlpha(sub), sum[1] += qRed(add) - qRed(sub);
      sum[2] += qGreen(add) - qGreen(sub), sum[3] += qBlue(add) - qBlue(sub);
    }
  }
}

}  // namespace

void blurImage(QImage& image, double sigma) {
  if (!(sigma > 0) || !std::isfinite(sigma) || image.isNull()) return;
  if (image.format() != QImage::Format_ARGB32_Premultiplied)
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  for (int size : shadowBoxSizes(std::min(sigma, 512.0))) {
    shadowBoxPass(image, (size - 1) / 2, true);
    shadowBoxPass(image, (size - 1) / 2, false);
  }
}

void paintBlurredShape(QPainter& painter, const QPainterPath& path, const BoxShadow& shadow) {
  const QPainterPath moved = path.translated(shadow.offset);
  const double sigma = shadow.blurSigma();
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  if (!(sigma > 0) || !std::isfinite(sigma)) {
    painter.fillPath(moved, shadow.color.toQColor());
    painter.restore();
    return;
  }
  const double dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
  const double reach = std::min(3 * sigma, 512.0);
  const QRectF area = moved.boundingRect().adjusted(-reach, -reach, reach, reach);
  const QSize pixels(static_cast<int>(std::ceil(area.width() * dpr)), static_cast<int>(std::ceil(area.height() * dpr)));
  if (pixels.isEmpty() || pixels.width() > 8192 || pixels.height() > 8192) {
    painter.restore();
    return;
  }
  QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  {
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(dpr, dpr);
    p.translate(-area.topLeft());
    p.fillPath(moved, shadow.color.toQColor());
  }
  blurImage(image, sigma * dpr);
  image.setDevicePixelRatio(dpr);
  painter.drawImage(area.topLeft(), image);
  painter.restore();
}

}  // namespace quorvex::ui
