// qv-app-icon OUT.ico: the executable's icon, ten images from 16 to 256 px
// of the app's mark (the About page's: the globe glyph on a tile of the
// default theme's primary colour), drawn by the toolkit's glyph painter.
// Entries below 256 px are 32-bit DIBs with their mask, the 256 px one a PNG,
// as Windows' own icons are.
#include "app/ui_toolkit/glyphs/glyph_painter.h"
#include "app/ui_toolkit/hct/dynamic_scheme.h"
#include "app/ui_toolkit/hct/material_dynamic_colors.h"
#include "app/views/page_glyphs.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QPainter>
#include <QSaveFile>
#include <QtEndian>

#include <array>
#include <cstdio>
#include <vector>

namespace {

using namespace quorvex;

constexpr std::array<int, 10> kSides = {16, 20, 24, 32, 40, 48, 64, 96, 128, 256};
// The app's default seed in its default (soft, tonal-spot) style.
constexpr ui::Argb kSeed = 0xFF6750A4;
// The About page's proportions: a 68 px tile with 18 px corners, the glyph
// inset by 14 px. Small images give the glyph more of the tile: at 16 px
// its outline would be thinner than a pixel.
constexpr double kTileSide = 68, kTileRadius = 18, kGlyphInset = 14;
constexpr int kSmallSide = 32;
constexpr double kSmallInset = 0.08;

QImage drawMark(int side) {
  const auto scheme = ui::DynamicScheme::tonalSpot(false, ui::Hct::fromInt(kSeed));
  const auto primary = ui::Color::fromArgb(ui::MaterialDynamicColors::primary().getArgb(scheme) | 0xFF000000u);
  const auto onPrimary = ui::Color::fromArgb(ui::MaterialDynamicColors::onPrimary().getArgb(scheme) | 0xFF000000u);
  QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  const double k = side / kTileSide;
  p.setBrush(primary.toQColor());
  p.drawRoundedRect(QRectF(0, 0, side, side), kTileRadius * k, kTileRadius * k);
  const double inset = side <= kSmallSide ? kSmallInset * side : kGlyphInset * k;
  p.translate(inset, inset);
  const double glyph = side - 2 * inset;
  ui::GlyphPainter(views::pageGlyph("proxies"), 0, onPrimary).paint(p, QSizeF(glyph, glyph));
  p.end();
  return image.convertToFormat(QImage::Format_ARGB32);
}

void put16(QByteArray& out, quint16 v) {
  const quint16 le = qToLittleEndian(v);
  out.append(reinterpret_cast<const char*>(&le), 2);
}
void put32(QByteArray& out, quint32 v) {
  const quint32 le = qToLittleEndian(v);
  out.append(reinterpret_cast<const char*>(&le), 4);
}

// BITMAPINFOHEADER (height counts the colour and the mask rows), BGRA rows
// bottom-up, then the AND mask (1 = transparent).
QByteArray dibOf(const QImage& image) {
  const int w = image.width(), h = image.height();
  const int maskStride = ((w + 31) / 32) * 4;
  QByteArray out;
  put32(out, 40);
  put32(out, static_cast<quint32>(w));
  put32(out, static_cast<quint32>(2 * h));
  put16(out, 1);
  put16(out, 32);
  put32(out, 0);
  put32(out, static_cast<quint32>(w * h * 4 + maskStride * h));
  for (int i = 0; i < 4; ++i) put32(out, 0);
  for (int y = h - 1; y >= 0; --y) {
    const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < w; ++x) {
      out.append(static_cast<char>(qBlue(row[x])));
      out.append(static_cast<char>(qGreen(row[x])));
      out.append(static_cast<char>(qRed(row[x])));
      out.append(static_cast<char>(qAlpha(row[x])));
    }
  }
  for (int y = h - 1; y >= 0; --y) {
    const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    QByteArray mask(maskStride, '\0');
    for (int x = 0; x < w; ++x) {
      if (qAlpha(row[x]) == 0) mask[x / 8] = static_cast<char>(mask[x / 8] | (0x80 >> (x % 8)));
    }
    out.append(mask);
  }
  return out;
}

QByteArray pngOf(const QImage& image) {
  QByteArray out;
  QBuffer buffer(&out);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: qv-app-icon OUT.ico\n");
    return 2;
  }
  std::vector<QByteArray> entries;
  for (int side : kSides) {
    const QImage image = drawMark(side);
    entries.push_back(side >= 256 ? pngOf(image) : dibOf(image));
  }
  // ICONDIR, one ICONDIRENTRY per image, then the images.
  QByteArray ico;
  put16(ico, 0);
  put16(ico, 1);
  put16(ico, static_cast<quint16>(entries.size()));
  quint32 offset = 6 + 16 * static_cast<quint32>(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const int side = kSides[i];
    ico.append(static_cast<char>(side >= 256 ? 0 : side));  // 0 stands for 256
    ico.append(static_cast<char>(side >= 256 ? 0 : side));
    ico.append('\0');  // no palette
    ico.append('\0');
    put16(ico, 1);   // planes
    put16(ico, 32);  // bits per pixel
    put32(ico, static_cast<quint32>(entries[i].size()));
    put32(ico, offset);
    offset += static_cast<quint32>(entries[i].size());
  }
  for (const QByteArray& e : entries) ico.append(e);
  QSaveFile file(QString::fromLocal8Bit(argv[1]));
  if (!file.open(QIODevice::WriteOnly) || file.write(ico) != ico.size() || !file.commit()) {
    std::fprintf(stderr, "qv-app-icon: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
