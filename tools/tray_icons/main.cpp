// qv-tray-icons OUT.ico IN.svg: renders the status icon at 16 and 32 px and
// writes both into one Windows icon file (32-bit DIB entries with their
// transparency mask), the form the tray loads on every platform.
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSaveFile>
#include <QSvgRenderer>
#include <QtEndian>

#include <cstdio>
#include <vector>

namespace {

// Turns one SVG into a two-image icon file built in memory. main renders the drawing at each size,
// dibOf encodes the pixels as a headered bitmap, and main then writes the file header, a directory
// with the size and offset of each image, and the images in the same order. put16 and put32 append
// integers in little-endian order whatever the host uses.
void put16(QByteArray& out, quint16 v) {
  const quint16 le = qToLittleEndian(v);
  out.append(reinterpret_cast<const char*>(&le), 2);
}
void put32(QByteArray& out, quint32 v) {
  const quint32 le = qToLittleEndian(v);
  out.append(reinterpret_cast<const char*>(&le), 4);
}

// BITMAPINFOHEADER, BGRA rows bottom-up, then the AND mask (1 = transparent).
QByteArray dibOf(const QImage& source) {
  // The rendered image has premultiplied colour, while the entry stores straight colour beside
  // alpha. The conversion also guarantees the 32-bit pixels that the QRgb casts below rely on.
  const QImage image = source.convertToFormat(QImage::Format_ARGB32);
  const int w = image.width(), h = image.height();
  // Mask rows are padded to 4 bytes: 16 pixels need 2 bytes but take 4, and 32 pixels fill 4
  // exactly.
  const int maskStride = ((w + 31) / 32) * 4;
  QByteArray out;
  put32(out, 40);
  put32(out, static_cast<quint32>(w));
  put32(out, static_cast<quint32>(2 * h));  // colour rows and mask rows
  put16(out, 1);
  put16(out, 32);
  put32(out, 0);
  // For 16 px this is 1024 colour bytes plus 64 mask bytes, 1088; the 40-byte header is not
  // counted.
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
    // Starts with zeros, so opaque pixels and the row padding stay clear.
    QByteArray mask(maskStride, '\0');
    const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    // The leftmost pixel is the highest bit: x = 9 sets 0x40 in byte 1. Partly transparent pixels
    // stay unset and rely on their alpha.
    for (int x = 0; x < w; ++x)
      if (qAlpha(row[x]) == 0) mask[x / 8] = static_cast<char>(mask[x / 8] | (0x80 >> (x % 8)));
    out.append(mask);
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: qv-tray-icons OUT.ico IN.svg\n");
    return 2;
  }
  QSvgRenderer svg(QString::fromLocal8Bit(argv[2]));
  if (!svg.isValid()) {
    std::fprintf(stderr, "qv-tray-icons: %s is not a readable SVG\n", argv[2]);
    return 1;
  }
  std::vector<QByteArray> entries;
  const int sizes[] = {16, 32};
  for (int size : sizes) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so without this fill the areas the drawing leaves open
    // would show garbage.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    svg.render(&p, QRectF(0, 0, size, size));
    p.end();
    entries.push_back(dibOf(image));
  }
  QByteArray file;
  put16(file, 0);
  put16(file, 1);  // an icon
  put16(file, static_cast<quint16>(entries.size()));
  // Image data starts after the 6-byte header and 16 bytes per directory entry. With two entries
  // that is 38, and the second image follows the first one's 1128 bytes at 1166.
  quint32 offset = 6 + 16 * static_cast<quint32>(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // Width and height are single bytes, so a size added to the list must stay below 256 to be
    // stored as itself.
    file.append(static_cast<char>(sizes[i]));
    file.append(static_cast<char>(sizes[i]));
    file.append('\0');  // no palette
    file.append('\0');
    put16(file, 1);
    put16(file, 32);
    put32(file, static_cast<quint32>(entries[i].size()));
    put32(file, offset);
    offset += static_cast<quint32>(entries[i].size());
  }
  for (const auto& e : entries) file.append(e);
  QSaveFile out(QString::fromLocal8Bit(argv[1]));
  // QSaveFile replaces the target only on commit, so a failed or short write leaves an existing
  // icon as it was.
  if (!out.open(QIODevice::WriteOnly) || out.write(file) != file.size() || !out.commit()) {
    std::fprintf(stderr, "qv-tray-icons: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
