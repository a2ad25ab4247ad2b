/*
 * Turns an image into PNG bytes by splitting its rows into bands, deflating them in parallel and
 * joining the results in row order. The encoder converts the pixels first, then the threads only
 * read that copy and each writes to its own band, so no lock is needed. After the join, the pieces
 * go between one zlib header and one combined checksum, and the chunks are wrapped around them.
 */
#include "app/shell/png_bands.h"

#include <QImage>

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <thread>
#include <vector>

namespace quorvex {

namespace {

// The row range and `last` are set before compression starts; compress() fills in the rest, and
// `ok` stays false if it gives up early.
struct Band {
  int firstRow = 0;
  int rows = 0;
  bool last = false;
  std::vector<unsigned char> deflated;
  uLong adler = 0;
  uLong rawBytes = 0;
  bool ok = false;
};

// The band's rows, each after its filter byte (none), as raw deflate data.
void compress(const QImage& image, std::size_t rowBytes, Band& band) {
  std::vector<unsigned char> raw;
  raw.reserve(static_cast<std::size_t>(band.rows) * (rowBytes + 1));
  for (int y = band.firstRow; y < band.firstRow + band.rows; ++y) {
    raw.push_back(0);
    const uchar* row = image.constScanLine(y);
    // Copies the pixels only, not the scan line's padding: an RGB row 5 pixels wide has 15 bytes
    // in a 16-byte line.
    raw.insert(raw.end(), row, row + rowBytes);
  }
  band.rawBytes = static_cast<uLong>(raw.size());
  band.adler = adler32_z(adler32(0, nullptr, 0), raw.data(), raw.size());
  z_stream z{};
  // Negative window bits leave out zlib's own header and trailer, which would break the stream in
  // the middle once bands are joined.
  if (deflateInit2(&z, Z_BEST_SPEED, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) return;
  band.deflated.resize(deflateBound(&z, band.rawBytes) + 16);
  z.next_in = raw.data();
  z.avail_in = static_cast<uInt>(raw.size());
  z.next_out = band.deflated.data();
  z.avail_out = static_cast<uInt>(band.deflated.size());
  const int result = deflate(&z, band.last ? Z_FINISH : Z_SYNC_FLUSH);
  // Only the last band may end the deflate stream; a reader would stop at an earlier end.
  band.ok = band.last ? result == Z_STREAM_END : result == Z_OK && z.avail_in == 0;
  band.deflated.resize(z.total_out);
  deflateEnd(&z);
}

void putBigEndian(QByteArray& out, std::uint32_t v) {
  const char bytes[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
  out.append(bytes, 4);
}

void putChunk(QByteArray& out, const char* type, const QByteArray& data) {
  putBigEndian(out, static_cast<std::uint32_t>(data.size()));
  QByteArray typed(type, 4);
  typed.append(data);
  out.append(typed);
  // The CRC covers the type and the data, but not the length.
  putBigEndian(out, static_cast<std::uint32_t>(
                        crc32_z(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(typed.constData()), typed.size())));
}

}  // namespace

std::optional<QByteArray> encodePngInBands(const QImage& image, int bands) {
  if (image.isNull()) return std::nullopt;
  const bool alpha = image.hasAlphaChannel();
  const QImage src = image.convertToFormat(alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
  const int width = src.width();
  const int height = src.height();
  const std::size_t rowBytes = static_cast<std::size_t>(width) * (alpha ? 4 : 3);
  // Zero or negative `bands` gives one band, and no band is empty.
  const int count = std::clamp(bands, 1, height);
  std::vector<Band> parts(static_cast<std::size_t>(count));
  for (int b = 0; b < count; ++b) {
    Band& band = parts[std::size_t(b)];
    // 10 rows in 3 bands start at 0, 3 and 6, with 3, 3 and 4 rows.
    band.firstRow = static_cast<int>(static_cast<long long>(height) * b / count);
    band.rows = static_cast<int>(static_cast<long long>(height) * (b + 1) / count) - band.firstRow;
    band.last = b == count - 1;
  }
  std::vector<std::thread> helpers;
  for (std::size_t b = 1; b < parts.size(); ++b)
    helpers.emplace_back([&src, rowBytes, &band = parts[b]] { compress(src, rowBytes, band); });
  compress(src, rowBytes, parts[0]);
  for (std::thread& t : helpers) t.join();

  QByteArray idat;
  // zlib's header for a 32 kB window at the fastest level.
  idat.append(char(0x78));
  idat.append(char(0x01));
  uLong adler = adler32(0, nullptr, 0);
  for (const Band& band : parts) {
    if (!band.ok) return std::nullopt;
    idat.append(reinterpret_cast<const char*>(band.deflated.data()), static_cast<qsizetype>(band.deflated.size()));
    // Combining needs the uncompressed length of the band being added, and the bands in row order.
    adler = adler32_combine(adler, band.adler, static_cast<z_off_t>(band.rawBytes));
  }
  putBigEndian(idat, static_cast<std::uint32_t>(adler));

  QByteArray header;
  putBigEndian(header, static_cast<std::uint32_t>(width));
  putBigEndian(header, static_cast<std::uint32_t>(height));
  header.append(char(8));               // bits a channel
  header.append(char(alpha ? 6 : 2));   // RGBA or RGB
  header.append(3, char(0));            // deflate, adaptive filters, no interlace
  QByteArray png("\x89PNG\r\n\x1a\n", 8);
  putChunk(png, "IHDR", header);
  putChunk(png, "IDAT", idat);
  putChunk(png, "IEND", QByteArray());
  return png;
}

}  // namespace quorvex
