#include "app/ui_toolkit/box_shadow.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <gtest/gtest.h>

#include <random>

namespace quorvex::ui {
namespace {

QImage shadowOf(const BoxShadow& shadow) {
  QImage image(200, 200, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainterPath square;
  square.addRect(60, 60, 80, 80);
  QPainter p(&image);
  paintBlurredShape(p, square, shadow);
  return image;
}

TEST(BoxShadow, SigmaAndBlurredFill) {
  EXPECT_EQ(BoxShadow{}.blurSigma(), 0);
  EXPECT_NEAR((BoxShadow{.blurRadius = 10}).blurSigma(), 6.2735, 1e-9);

  // No blur: a hard edge, moved by the offset.
  const QImage hard = shadowOf({.color = kBlack, .offset = QPointF(10, 0)});
  EXPECT_EQ(qAlpha(hard.pixel(75, 100)), 255);
  EXPECT_EQ(qAlpha(hard.pixel(65, 100)), 0);

  // Blurred: solid well inside, about half at the edge, symmetric, gone 3σ out.
  const QImage soft = shadowOf({.color = kBlack, .blurRadius = 10});
  EXPECT_GT(qAlpha(soft.pixel(100, 100)), 250);
  EXPECT_NEAR(qAlpha(soft.pixel(60, 100)), 128, 20);
  EXPECT_NEAR(qAlpha(soft.pixel(139, 100)), qAlpha(soft.pixel(60, 100)), 8);
  EXPECT_EQ(qAlpha(soft.pixel(60 - 20, 100)), 0);
}

// The blur as the plain formula: three box averages each way, each pixel the
// truncated mean of its window, transparent beyond the edges.
QImage referenceBlur(QImage image, const std::vector<int>& radii) {
  for (int r : radii) {
    for (bool horizontal : {true, false}) {
      const QImage src = image;
      const int w = image.width(), h = image.height(), window = 2 * r + 1;
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          long sum[4] = {0, 0, 0, 0};
          for (int k = -r; k <= r; ++k) {
            const int sx = horizontal ? x + k : x, sy = horizontal ? y : y + k;
            if (sx < 0 || sy < 0 || sx >= w || sy >= h) continue;
            const QRgb p = reinterpret_cast<const QRgb*>(src.constScanLine(sy))[sx];
            sum[0] += qAlpha(p), sum[1] += qRed(p), sum[2] += qGreen(p), sum[3] += qBlue(p);
          }
          reinterpret_cast<QRgb*>(image.scanLine(y))[x] =
              qRgba(int(sum[1] / window), int(sum[2] / window), int(sum[3] / window), int(sum[0] / window));
        }
    }
  }
  return image;
}

TEST(BoxShadow, BlurMatchesThePlainBoxAverages) {
  // sigma 2 gives boxes 3,3,5; sigma 14 boxes 27,27,29 (wider than the
  // 13 px side: windows past both edges).
  struct Case {
    QSize size;
    double sigma;
    std::vector<int> radii;
  };
  const Case cases[] = {
      {{31, 17}, 2, {1, 1, 2}},
      {{13, 40}, 14, {13, 13, 14}},
      {{1, 9}, 2, {1, 1, 2}},
  };
  std::mt19937 rng(5);
  for (const Case& c : cases) {
    QImage image(c.size, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) {
        const int a = int(rng() % 256);
        reinterpret_cast<QRgb*>(image.scanLine(y))[x] =
            qRgba(int(rng() % (a + 1)), int(rng() % (a + 1)), int(rng() % (a + 1)), a);
      }
    const QImage expected = referenceBlur(image, c.radii);
    blurImage(image, c.sigma);
    ASSERT_EQ(image.size(), expected.size());
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        ASSERT_EQ(image.pixel(x, y), expected.pixel(x, y))
            << c.size.width() << "x" << c.size.height() << " sigma " << c.sigma << " at " << x << "," << y;
  }
}

}  // namespace
}  // namespace quorvex::ui
