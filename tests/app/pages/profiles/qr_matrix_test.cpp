/*
 * Encodes texts into QR matrices and checks them two ways: decode() draws a matrix as an image and
 * has ZXing read it back, and the lower-level tests compare codewords, format bits and penalties
 * with fixed values. The round trip shows that text, ECI flag and level M survive together; the
 * fixed values catch a slip that the decoder's error correction would hide. The macro is set
 * before the ZXing header is included, since a header sees just what was defined above it.
 */
#ifndef ZX_USE_UTF8
#define ZX_USE_UTF8
#endif

#include "app/features/qr/qr_matrix.h"

#include <QImage>
#include <ZXing/ReadBarcode.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvex {
namespace {

// The matrix as a picture with a quiet zone of four modules, four pixels a
// module, read back by an independent decoder.
struct Decoded {
  bool valid = false;
  std::string bytes;
  bool eci = false;
  std::string level;
};

Decoded decode(const QrMatrix& m) {
  constexpr int kScale = 4;
  // The quiet zone adds 4 modules on each side, hence side + 8. Version 1 has side 21, so its
  // picture is (21 + 8) * 4 = 116 pixels square.
  const int px = (m.side() + 8) * kScale;
  QImage image(px, px, QImage::Format_Grayscale8);
  image.fill(255);
  for (int r = 0; r < m.side(); ++r)
    for (int c = 0; c < m.side(); ++c)
      if (m.dark(r, c))
        for (int y = 0; y < kScale; ++y)
          for (int x = 0; x < kScale; ++x) image.setPixel((c + 4) * kScale + x, (r + 4) * kScale + y, qRgb(0, 0, 0));
  const ZXing::ImageView view(image.constBits(), image.width(), image.height(), ZXing::ImageFormat::Lum,
                              static_cast<int>(image.bytesPerLine()));
  ZXing::DecodeHints hints;
  hints.setFormats(ZXing::BarcodeFormat::QRCode);
  hints.setTryHarder(false);
  // Pure means the picture holds an upright code and nothing else, which is true here, so the
  // decoder need not search for it.
  hints.setIsPure(true);
  const ZXing::Result result = ZXing::ReadBarcode(view, hints);
  Decoded d;
  d.valid = result.isValid();
  d.bytes.assign(result.bytes().begin(), result.bytes().end());
  d.eci = result.hasECI();
  d.level = result.ecLevel();
  return d;
}

QString repeat(const QString& unit, int n) {
  QString out;
  for (int i = 0; i < n; ++i) out += unit;
  return out;
}

TEST(QrMatrix, EveryTextFromEmptyToTheLongestThatFitsDecodesBack) {
  const QString euro = QString(QChar(0x20AC));
  struct Case {
    const char* name;
    QString text;
    int version;
    bool eci;
  };
  // The edges follow from the bit count. Version 1 holds 16 codewords, 128 bits: mode 4, count 8
  // and 14 bytes leave 4 for the terminator, so a 15th byte needs version 2. ECI costs 12 bits
  // more, so 13 bytes fill it: 3 for the euro sign and 10 letters.
  const std::vector<Case> cases = {
      {"empty", QString(), 1, false},
      {"one letter", "a", 1, false},
      {"version 1 full without ECI", repeat("a", 14), 1, false},
      {"one more byte", repeat("a", 15), 2, false},
      {"e acute: two bytes, no ECI", QString("caf") + QChar(0x00E9), 1, false},
      {"euro: ECI", euro + "10", 1, true},
      {"version 1 filled exactly with ECI", euro + repeat("a", 10), 1, true},
      {"a share link", "vless://0c1e@example.org:443?security=tls&sni=example.org#Home", 4, false},
      {"version 7, first with version bits", repeat("b", 122), 7, false},
      {"version 9 full", repeat("c", 180), 9, false},
      {"the count grows to 16 bits", repeat("c", 181), 10, false},
      {"emoji outside the basic plane", QString::fromUtf8("\xF0\x9F\x98\x80 ") + repeat("d", 400), 15, true},
      {"version 40 without ECI", repeat("z", 2331), 40, false},
      {"version 40 with ECI", euro + repeat("z", 2327), 40, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<QrMatrix> m = QrMatrix::encode(c.text);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->version(), c.version);
    EXPECT_EQ(m->side(), 4 * c.version + 17);
    EXPECT_EQ(QrMatrix::needsEci(c.text), c.eci);
    const Decoded d = decode(*m);
    ASSERT_TRUE(d.valid);
    EXPECT_EQ(d.bytes, c.text.toUtf8().toStdString());
    EXPECT_EQ(d.eci, c.eci);
    EXPECT_EQ(d.level, "M");
  }
}

TEST(QrMatrix, ATextBeyondVersion40HasNoMatrix) {
  // Version 40 holds 2334 codewords, 18672 bits. Mode and a 16-bit count take 20, which leaves
  // room for 2331 whole bytes; with ECI 32 go and 2330 fit, so the euro sign's 3 bytes and 2328
  // letters are one too many.
  EXPECT_FALSE(QrMatrix::encode(repeat("z", 2332)));
  EXPECT_FALSE(QrMatrix::encode(QString(QChar(0x20AC)) + repeat("z", 2328)));
  EXPECT_FALSE(QrMatrix::smallestVersion(2331, true));
  EXPECT_EQ(QrMatrix::smallestVersion(2331, false), 40);
}

TEST(QrMatrix, CodewordsOfTheEmptyTextAndOfAnExactFill) {
  const std::vector<std::uint8_t> empty = QrMatrix::codewords({}, false, 1);
  std::vector<std::uint8_t> expected{0x40, 0x00};
  // The two leading codewords and 14 of padding make the 16 of version 1, so the padding starts at
  // 236 and ends on 17.
  for (int i = 0; i < 14; ++i) expected.push_back(i % 2 == 0 ? 236 : 17);
  EXPECT_EQ(empty, expected) << "mode, count, terminator, then 236, 17, ...";

  // ECI (16 bits) + count (8) + 13 bytes fill version 1's 16 codewords:
  // no terminator, no pad.
  const std::vector<std::uint8_t> bytes(13, 'a');
  const std::vector<std::uint8_t> full = QrMatrix::codewords(bytes, true, 1);
  ASSERT_EQ(full.size(), 16u);
  EXPECT_EQ(full[0], 0x71);  // 0111, then the high half of 26
  EXPECT_EQ(full[1], 0xA4);  // the low half of 26, then 0100
  EXPECT_EQ(full[2], 13);
  EXPECT_EQ(full[15], 'a');
}

TEST(QrMatrix, FormatAndVersionBitsAreTheStandardOnes) {
  EXPECT_EQ(QrMatrix::formatBits(0), 0x5412u);  // level M, mask 0
  EXPECT_EQ(QrMatrix::formatBits(5), 0x40CEu);
  EXPECT_EQ(QrMatrix::versionBits(7), 0x07C94u);
  EXPECT_EQ(QrMatrix::versionBits(40), 0x28C69u);
  EXPECT_EQ(QrMatrix::dataCodewords(1), 16);
  EXPECT_EQ(QrMatrix::dataCodewords(40), 2334);
}

TEST(QrMatrix, PenaltyOfUniformBlocks) {
  // 3 × 3 of one colour: the centre has 8 like neighbours (6), four 2 × 2
  // blocks (12), and the balance term is 10 × 50 / 5.
  EXPECT_DOUBLE_EQ(QrMatrix::penalty(std::vector<std::uint8_t>(9, QrMatrix::kLight), 3), 118.0);
  EXPECT_DOUBLE_EQ(QrMatrix::penalty(std::vector<std::uint8_t>(9, QrMatrix::kDark), 3), 118.0);
  // A finder-like run along the top row and the same run down the left
  // column score alike.
  std::vector<std::uint8_t> a(49, QrMatrix::kLight);
  const std::uint8_t run[7] = {2, 1, 2, 2, 2, 1, 2};
  // Index c is row 0 and r * 7 is column 0, so the two grids mirror each other across the
  // diagonal, and the row and column rules must weigh the same.
  for (int c = 0; c < 7; ++c) a[static_cast<std::size_t>(c)] = run[c];
  std::vector<std::uint8_t> vertical(49, QrMatrix::kLight);
  for (int r = 0; r < 7; ++r) vertical[static_cast<std::size_t>(r * 7)] = run[r];
  EXPECT_DOUBLE_EQ(QrMatrix::penalty(a, 7), QrMatrix::penalty(vertical, 7));
}

}  // namespace
}  // namespace quorvex
