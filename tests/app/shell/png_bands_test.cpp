#include "app/shell/png_bands.h"

#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

namespace quorvex {
namespace {

// Flat areas, a gradient and single odd pixels, as a window's picture has.
QImage picture(QSize size, QImage::Format format) {
  QImage image(size, format);
  for (int y = 0; y < size.height(); ++y)
    for (int x = 0; x < size.width(); ++x) {
      const int alpha = format == QImage::Format_ARGB32 ? (x * 7 + y * 3) % 256 : 255;
      QColor c = y < size.height() / 2 ? QColor(30, 30, 36, alpha) : QColor(x % 256, y % 256, (x ^ y) % 256, alpha);
      if ((x * 31 + y * 17) % 97 == 0) c = QColor(255, 0, 128, alpha);
      image.setPixelColor(x, y, c);
    }
  return image;
}

// Whatever the bands, a PNG reader gets the very pixels back, with alpha
// where the picture has it; more bands than rows give one a row.
TEST(PngBands, AnyBandingDecodesToThePixelsEncoded) {
  struct Case {
    QSize size;
    QImage::Format format;
    int bands;
  };
  const Case cases[] = {{{1280, 720}, QImage::Format_RGB32, 4},   {{1280, 720}, QImage::Format_RGB32, 1},
                        {{333, 257}, QImage::Format_ARGB32, 3},   {{1, 1}, QImage::Format_RGB32, 4},
                        {{5, 2}, QImage::Format_ARGB32, 8},       {{640, 3}, QImage::Format_RGB32, 2},
                        {{97, 1001}, QImage::Format_ARGB32_Premultiplied, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.size.width()) + "x" + std::to_string(c.size.height()) + " in " +
                 std::to_string(c.bands));
    const QImage source = picture(c.size, c.format);
    const std::optional<QByteArray> png = encodePngInBands(source, c.bands);
    ASSERT_TRUE(png.has_value());
    const QImage read = QImage::fromData(*png, "PNG");
    ASSERT_FALSE(read.isNull());
    EXPECT_EQ(read.size(), c.size);
    EXPECT_EQ(read.hasAlphaChannel(), source.hasAlphaChannel());
    EXPECT_EQ(read.convertToFormat(QImage::Format_ARGB32), source.convertToFormat(QImage::Format_ARGB32));
  }
  EXPECT_FALSE(encodePngInBands(QImage(), 2).has_value());
}

}  // namespace
}  // namespace quorvex
