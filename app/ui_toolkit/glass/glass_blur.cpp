#include "app/ui_toolkit/glass/glass_blur.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace quorvex::ui {
namespace {

// acc[i] += weight * src[i] over n lanes; written plainly so that the
// compiler vectorises it (16-bit lanes never overflow: the weights sum to
// 256 and every source value is at most 255).
void blurAccumulate(std::uint16_t* __restrict acc, const std::uint16_t* __restrict src, std::uint16_t weight,
                    std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) acc[i] = static_cast<std::uint16_t>(acc[i] + weight * src[i]);
}

void blurAccumulateBytes(std::uint16_t* __restrict acc, const std::uint8_t* __restrict src, std::uint16_t weight,
                         std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) acc[i] = static_cast<std::uint16_t>(acc[i] + weight * src[i]);
}

void blurStore(std::uint8_t* __restrict out, const std::uint16_t* __restrict acc, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::uint8_t>((acc[i] + 128u) >> 8);
}

}  // namespace

std::vector<int> glassGaussianKernel(double sigma) {
  if (!std::isfinite(sigma) || sigma < 0.2) return {};
  const int radius = std::clamp(static_cast<int>(std::ceil(3 * sigma)), 1, kGlassBlurMaxRadius);
  std::vector<double> g(static_cast<std::size_t>(2 * radius + 1));
  double sum = 0;
  for (int i = -radius; i <= radius; ++i) {
    const double v = std::exp(-(i * i) / (2 * sigma * sigma));
    g[static_cast<std::size_t>(i + radius)] = v;
    sum += v;
  }
  std::vector<int> k(g.size());
  int total = 0;
  for (std::size_t i = 0; i < g.size(); ++i) {
    k[i] = static_cast<int>(std::lround(g[i] / sum * 256));
    total += k[i];
  }
  // The rounding error goes to the centre, so that a flat image stays flat.
  k[static_cast<std::size_t>(radius)] += 256 - total;
  return k;
}

void glassGaussianBlur(QImage& image, double sigma) {
  const std::vector<int> kernel = glassGaussianKernel(sigma);
  if (kernel.empty() || image.isNull()) return;
  if (image.format() != QImage::Format_ARGB32_Premultiplied)
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  const int w = image.width(), h = image.height();
  const int radius = static_cast<int>(kernel.size() / 2);
  const std::size_t lanes = static_cast<std::size_t>(w) * 4;
  std::vector<std::uint16_t> weights(kernel.begin(), kernel.end());
  QImage across(w, h, QImage::Format_ARGB32_Premultiplied);
  if (across.isNull()) return;

  // Across: each row widened to 16-bit lanes with its edge texels repeated.
  std::vector<std::uint16_t> padded((static_cast<std::size_t>(w) + 2 * static_cast<std::size_t>(radius)) * 4);
  std::vector<std::uint16_t> acc(lanes);
  for (int y = 0; y < h; ++y) {
    const std::uint8_t* row = image.constScanLine(y);
    for (int x = -radius; x < w + radius; ++x) {
      const std::uint8_t* px = row + 4 * std::clamp(x, 0, w - 1);
      std::uint16_t* to = padded.data() + 4 * static_cast<std::size_t>(x + radius);
      to[0] = px[0];
      to[1] = px[1];
      to[2] = px[2];
      to[3] = px[3];
    }
    std::fill(acc.begin(), acc.end(), 0);
    for (std::size_t j = 0; j < weights.size(); ++j) {
      if (weights[j] == 0) continue;
      blurAccumulate(acc.data(), padded.data() + 4 * j, weights[j], lanes);
    }
    blurStore(across.scanLine(y), acc.data(), lanes);
  }

  // Down: rows of the first pass, clamped at the top and bottom.
  for (int y = 0; y < h; ++y) {
    std::fill(acc.begin(), acc.end(), 0);
    for (std::size_t j = 0; j < weights.size(); ++j) {
      if (weights[j] == 0) continue;
      const int from = std::clamp(y + static_cast<int>(j) - radius, 0, h - 1);
      blurAccumulateBytes(acc.data(), across.constScanLine(from), weights[j], lanes);
    }
    blurStore(image.scanLine(y), acc.data(), lanes);
  }
}

}  // namespace quorvex::ui
