/*
 * Encodes text as a QR symbol at error-correction level M. encode turns the text into UTF-8, picks
 * the smallest version that holds it, and passes the bytes through codewords, which frames and
 * pads them, and interleave, which adds error correction block by block. Builder then draws the
 * fixed patterns into a template, threads the data bits around them, tries the eight masks and
 * keeps the one with the lowest penalty. One version number must be used throughout, since block
 * sizes, count width and symbol side all derive from it.
 */
#include "app/features/qr/qr_matrix.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <functional>

namespace quorvex {

namespace {

using Bytes = std::vector<std::uint8_t>;

// Arithmetic in GF(256), where adding is XOR and multiplying adds logarithms. Both tables are
// filled once and only read afterwards.
struct GaloisTables {
  std::array<std::uint8_t, 256> exp{};
  std::array<int, 256> log{};
  GaloisTables() {
    for (int i = 0; i < 8; ++i) exp[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(1 << i);
    // Each power follows from x^8 = x^4 + x^3 + x^2 + 1, the field polynomial of QR codes. exp[8]
    // is 16 ^ 8 ^ 4 ^ 1 = 29.
    for (std::size_t i = 8; i < 256; ++i) exp[i] = exp[i - 4] ^ exp[i - 5] ^ exp[i - 6] ^ exp[i - 8];
    // Stopping at 254 matters: exp[255] is 1 again and would overwrite log[1], which has to be 0.
    for (int i = 0; i < 255; ++i) log[exp[static_cast<std::size_t>(i)]] = i;
  }
  std::uint8_t mul(std::uint8_t a, std::uint8_t b) const {
    // Zero has no logarithm, and its slot in log just holds the initial 0, so it must be handled
    // apart.
    if (a == 0 || b == 0) return 0;
    return exp[static_cast<std::size_t>((log[a] + log[b]) % 255)];
  }
};

const GaloisTables& gf() {
  static const GaloisTables tables;
  return tables;
}

// Level M of the standard: error-correction codewords per block and the
// number of blocks, by version - 1.
constexpr std::array<int, 40> kEcPerBlock = {10, 16, 26, 18, 24, 16, 18, 22, 22, 26, 30, 22, 22, 24,
                                             24, 28, 28, 26, 26, 26, 26, 28, 28, 28, 28, 28, 28, 28,
                                             28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28};
constexpr std::array<int, 40> kBlocks = {1,  1,  1,  2,  2,  4,  4,  4,  5,  5,  5,  8,  9,  9,
                                         10, 10, 11, 13, 14, 16, 17, 17, 18, 20, 21, 23, 25, 26,
                                         28, 29, 31, 33, 35, 37, 38, 40, 43, 45, 47, 49};

// Codewords of the symbol (data and error correction) by version.
int rawCodewords(int v) {
  // Starts from the modules left beside finders, timing and format areas, then takes off alignment
  // patterns and, from version 7, two version areas of 18 modules. Version 1 gives 208 / 8 = 26
  // codewords; version 7 gives (1744 - 140 - 36) / 8 = 196.
  int modules = (16 * v + 128) * v + 64;
  if (v >= 2) {
    const int align = v / 7 + 2;
    modules -= (25 * align - 10) * align - 55;
    if (v >= 7) modules -= 36;
  }
  // The division drops up to 7 leftover modules, which placeData later fills as light.
  return modules / 8;
}

struct BlockLayout {
  int data;
  int total;
};

// Group 1's blocks, then group 2's (one codeword longer).
std::vector<BlockLayout> blocksOf(int v) {
  const int n = kBlocks[static_cast<std::size_t>(v - 1)];
  const int ec = kEcPerBlock[static_cast<std::size_t>(v - 1)];
  const int raw = rawCodewords(v);
  const int shortTotal = raw / n;
  // The remainder of raw / n is spread one codeword each over the last blocks. Version 8 has 242
  // codewords in 4 blocks, so two blocks have 60 and two have 61; less 22 for correction, they
  // carry 38 and 39 data codewords.
  const int shortCount = n - raw % n;
  std::vector<BlockLayout> out;
  for (int i = 0; i < n; ++i) {
    const int total = i < shortCount ? shortTotal : shortTotal + 1;
    out.push_back({total - ec, total});
  }
  return out;
}

// Alignment centres of the standard's table.
std::vector<int> alignmentCentres(int v) {
  if (v == 1) return {};
  const int count = v / 7 + 2;
  const int side = 4 * v + 17;
  // Centres are evenly spaced back from side - 7, and any uneven distance falls next to the first
  // one at 6. Version 7 has side 45 and step 16, giving 6, 22 and 38. Version 32 does not fit the
  // formula and has its step set directly.
  const int step = v == 32 ? 26 : (v * 4 + count * 2 + 1) / (count * 2 - 2) * 2;
  std::vector<int> out(static_cast<std::size_t>(count));
  out[0] = 6;
  for (int i = count - 1, pos = side - 7; i >= 1; --i, pos -= step) out[static_cast<std::size_t>(i)] = pos;
  return out;
}

// Writes values bit by bit, highest bit first, into a zeroed buffer of fixed size. put does not
// check the end, so the caller must have chosen a version with enough room.
class BitWriter {
 public:
  explicit BitWriter(std::size_t length) : buffer_(length, 0) {}
  void put(std::uint32_t value, int bits) {
    for (int i = bits - 1; i >= 0; --i) {
      if ((value >> i) & 1U) buffer_[position_ / 8] |= static_cast<std::uint8_t>(0x80U >> (position_ % 8));
      ++position_;
    }
  }
  // Only the position moves; the skipped bits are zero because the buffer started that way.
  void alignToByte() { position_ = (position_ + 7) / 8 * 8; }
  std::size_t position() const { return position_; }
  std::size_t capacity() const { return buffer_.size() * 8; }
  Bytes take() { return std::move(buffer_); }

 private:
  Bytes buffer_;
  std::size_t position_ = 0;
};

// Multiplies (x + 2^i) for i from 0 to degree - 1, with the highest power first. Degree 2 gives
// {1, 3, 2}, and the leading coefficient is 1 for every degree, which remainder relies on.
Bytes generator(int degree) {
  Bytes poly{1};
  for (int i = 0; i < degree; ++i) {
    const std::uint8_t root = gf().exp[static_cast<std::size_t>(i)];
    Bytes next(poly.size() + 1, 0);
    for (std::size_t j = 0; j < poly.size(); ++j) {
      next[j] ^= poly[j];
      next[j + 1] ^= gf().mul(poly[j], root);
    }
    poly = std::move(next);
  }
  return poly;
}

Bytes remainder(const Bytes& data, const Bytes& gen) {
  const std::size_t degree = gen.size() - 1;
  Bytes work(data);
  // The zeros appended here are the places where the error-correction bytes build up.
  work.resize(data.size() + degree, 0);
  for (std::size_t i = 0; i < data.size(); ++i) {
    const std::uint8_t lead = work[i];
    if (lead == 0) continue;
    // As gen[0] is 1, this XOR cancels work[i] and carries the rest into the following bytes.
    // After the last data byte, the tail holds the remainder.
    for (std::size_t j = 0; j < gen.size(); ++j) work[i + j] ^= gf().mul(gen[j], lead);
  }
  return Bytes(work.end() - static_cast<std::ptrdiff_t>(degree), work.end());
}

using MaskTest = bool (*)(int, int);
// The index is the mask number that formatBits writes into the symbol, so the order must not
// change.
const std::array<MaskTest, 8>& masks() {
  static const std::array<MaskTest, 8> list = {
      [](int r, int c) { return (r + c) % 2 == 0; },
      [](int r, int) { return r % 2 == 0; },
      [](int, int c) { return c % 3 == 0; },
      [](int r, int c) { return (r + c) % 3 == 0; },
      [](int r, int c) { return (r / 2 + c / 3) % 2 == 0; },
      [](int r, int c) { return (r * c % 2) + (r * c % 3) == 0; },
      [](int r, int c) { return ((r * c % 2) + (r * c % 3)) % 2 == 0; },
      [](int r, int c) { return ((r + c) % 2 + (r * c % 3)) % 2 == 0; },
  };
  return list;
}

// Builds one symbol of a given version. In template_, 0 means a free module and any other value a
// reserved one, so kDark and kLight must both be nonzero. The template is finished in the
// constructor and stays unchanged while build fills copies of it.
class Builder {
 public:
  explicit Builder(int version)
      : version_(version), side_(4 * version + 17),
        template_(static_cast<std::size_t>(side_) * static_cast<std::size_t>(side_), 0) {
    placeFinder(0, 0);
    placeFinder(side_ - 7, 0);
    placeFinder(0, side_ - 7);
    // Alignment goes after the finders, so it can skip centres they occupy, and before timing,
    // whose modules would otherwise make it skip the centres on row and column 6.
    placeAlignment();
    placeTiming();
    placeFormat(template_, std::nullopt);
    if (version_ >= 7) placeVersion(template_, true);
  }

  QrMatrix build(const Bytes& codewords, int* chosen) {
    Bytes placed = template_;
    placeData(placed, codewords);
    Bytes best;
    double bestScore = 0;
    int bestMask = 0;
    for (int m = 0; m < 8; ++m) {
      // Each mask works on a fresh copy, since applyMask flips modules in place.
      Bytes masked = placed;
      applyMask(masked, m);
      const double score = QrMatrix::penalty(masked, side_);
      // The strict comparison keeps the lower mask number on a tie. Format and version areas are
      // still light while scoring; their real bits are written for the winner alone.
      if (best.empty() || score < bestScore) {
        best = std::move(masked);
        bestScore = score;
        bestMask = m;
      }
    }
    placeFormat(best, bestMask);
    if (version_ >= 7) placeVersion(best, false);
    *chosen = bestMask;
    return QrMatrix::fromModules(side_, std::move(best), bestMask);
  }

 private:
  std::uint8_t& at(Bytes& m, int r, int c) const {
    return m[static_cast<std::size_t>(r) * static_cast<std::size_t>(side_) + static_cast<std::size_t>(c)];
  }
  std::uint8_t at(const Bytes& m, int r, int c) const {
    return m[static_cast<std::size_t>(r) * static_cast<std::size_t>(side_) + static_cast<std::size_t>(c)];
  }
  void set(Bytes& m, int r, int c, bool dark) const { at(m, r, c) = dark ? QrMatrix::kDark : QrMatrix::kLight; }

  void placeFinder(int row, int col) {
    for (int dy = -1; dy <= 7; ++dy) {
      for (int dx = -1; dx <= 7; ++dx) {
        const int r = row + dy;
        const int c = col + dx;
        // The loops run one module beyond the 7 by 7 pattern to draw the light separator, and the
        // part outside the symbol is dropped.
        if (r < 0 || c < 0 || r >= side_ || c >= side_) continue;
        bool dark = false;
        if (dy >= 0 && dy <= 6 && dx >= 0 && dx <= 6) {
          const int d = std::max(std::abs(dy - 3), std::abs(dx - 3));
          // Distance 3 is the outer ring and 0 to 1 the core, both dark; distance 2 is the light
          // ring between them.
          dark = d != 2;
        }
        set(template_, r, c, dark);
      }
    }
  }

  void placeAlignment() {
    const std::vector<int> centres = alignmentCentres(version_);
    for (int r : centres) {
      for (int c : centres) {
        if (at(template_, r, c) != 0) continue;
        for (int dy = -2; dy <= 2; ++dy)
          for (int dx = -2; dx <= 2; ++dx) set(template_, r + dy, c + dx, std::max(std::abs(dy), std::abs(dx)) != 1);
      }
    }
  }

  void placeTiming() {
    for (int i = 8; i <= side_ - 9; ++i) {
      if (at(template_, i, 6) == 0) set(template_, i, 6, i % 2 == 0);
      if (at(template_, 6, i) == 0) set(template_, 6, i, i % 2 == 0);
    }
  }

  // Without a mask: the areas reserved, light.
  void placeFormat(Bytes& m, std::optional<int> mask) const {
    // Both copies of the 15 bits go around the finders, so either can be read alone. The jump from
    // row 5 to 7 in the first copy leaves the timing row untouched. With no mask given, even the
    // module at row side - 8, dark in a finished symbol, is set light.
    const std::uint32_t bits = mask ? QrMatrix::formatBits(*mask) : 0;
    auto bit = [bits](int i) { return ((bits >> i) & 1U) != 0; };
    for (int i = 0; i <= 5; ++i) set(m, i, 8, bit(i));
    set(m, 7, 8, bit(6));
    set(m, 8, 8, bit(7));
    set(m, 8, 7, bit(8));
    for (int i = 9; i < 15; ++i) set(m, 8, 14 - i, bit(i));
    for (int i = 0; i < 8; ++i) set(m, 8, side_ - 1 - i, bit(i));
    for (int i = 8; i < 15; ++i) set(m, side_ - 15 + i, 8, bit(i));
    set(m, side_ - 8, 8, mask.has_value());
  }

  void placeVersion(Bytes& m, bool reserve) const {
    const std::uint32_t bits = reserve ? 0 : QrMatrix::versionBits(version_);
    for (int i = 0; i < 18; ++i) {
      const bool dark = ((bits >> i) & 1U) != 0;
      // The 18 bits form a 3 by 6 area beside the top right finder and, with row and column
      // swapped, another beside the bottom left one.
      const int a = side_ - 11 + i % 3;
      const int b = i / 3;
      set(m, b, a, dark);
      set(m, a, b, dark);
    }
  }

  void placeData(Bytes& m, const Bytes& data) const {
    const std::size_t bits = data.size() * 8;
    std::size_t i = 0;
    for (int right = side_ - 1; right >= 1; right -= 2) {
      // Column 6 belongs to the timing pattern, so the pairs move one column left from there on: 8
      // and 7, then 5 and 4.
      if (right == 6) right = 5;
      // The first pair runs upward and the direction alternates. The side is 1 more than a
      // multiple of 4, so right + 1 has bit 1 clear at the start; the shift at column 6 keeps the
      // alternation going.
      const bool upward = ((right + 1) & 2) == 0;
      for (int vert = 0; vert < side_; ++vert) {
        const int r = upward ? side_ - 1 - vert : vert;
        for (int j = 0; j < 2; ++j) {
          const int c = right - j;
          // The test is made on the template, not on m, because m fills up with data as the loop
          // goes on.
          if (at(template_, r, c) != 0) continue;
          bool dark = false;
          if (i < bits) {
            dark = ((data[i / 8] >> (7 - i % 8)) & 1U) != 0;
            ++i;
          }
          set(m, r, c, dark);
        }
      }
    }
  }

  void applyMask(Bytes& m, int mask) const {
    const MaskTest test = masks()[static_cast<std::size_t>(mask)];
    for (int r = 0; r < side_; ++r) {
      for (int c = 0; c < side_; ++c) {
        // Reserved modules must stay as they are, or readers could not find the symbol or its mask
        // number.
        if (at(template_, r, c) != 0 || !test(r, c)) continue;
        std::uint8_t& v = at(m, r, c);
        v = v == QrMatrix::kDark ? QrMatrix::kLight : QrMatrix::kDark;
      }
    }
  }

  int version_;
  int side_;
  Bytes template_;
};

}  // namespace

// Characters above U+FFFF are stored as surrogates, whose values exceed 255 too, so the pairs need
// no decoding here.
bool QrMatrix::needsEci(const QString& text) {
  for (const QChar ch : text)
    if (ch.unicode() > 255) return true;
  return false;
}

int QrMatrix::dataCodewords(int version) {
  int sum = 0;
  for (const BlockLayout& b : blocksOf(version)) sum += b.data;
  return sum;
}

std::optional<int> QrMatrix::smallestVersion(std::size_t byteCount, bool eci) {
  // Plain byte mode needs a 4-bit mode indicator; ECI puts 12 more bits before it, 4 for its own
  // indicator and 8 for the assignment number.
  const std::size_t header = eci ? 16 : 4;
  for (int v = 1; v <= 40; ++v) {
    const std::size_t count = v <= 9 ? 8 : 16;
    // Version 1 holds 16 data codewords, or 128 bits. 14 bytes need 112 + 4 + 8 = 124 and fit; 15
    // need 132 and move to version 2, as do 14 bytes with ECI at 136.
    if (8 * static_cast<std::size_t>(dataCodewords(v)) >= 8 * byteCount + header + count) return v;
  }
  return std::nullopt;
}

std::vector<std::uint8_t> QrMatrix::codewords(const std::vector<std::uint8_t>& bytes, bool eci, int version) {
  BitWriter w(static_cast<std::size_t>(dataCodewords(version)));
  if (eci) {
    w.put(0b0111, 4);
    // Assignment 26 declares the bytes as UTF-8.
    w.put(26, 8);
  }
  w.put(0b0100, 4);
  // The count is in bytes, not characters, and its width must match the one smallestVersion
  // reckoned with.
  w.put(static_cast<std::uint32_t>(bytes.size()), version <= 9 ? 8 : 16);
  for (std::uint8_t b : bytes) w.put(b, 8);
  // An ECI stream can fill the capacity exactly, and then no terminator is written.
  if (w.capacity() - w.position() >= 4) w.put(0, 4);
  w.alignToByte();
  // The standard's two pad codewords alternate until the buffer is full. One plain byte in version
  // 1 takes 3 codewords with its terminator, leaving 13 to pad.
  for (bool first = true; w.position() < w.capacity(); first = !first) w.put(first ? 236 : 17, 8);
  return w.take();
}

std::vector<std::uint8_t> QrMatrix::interleave(const std::vector<std::uint8_t>& data, int version) {
  const std::vector<BlockLayout> layout = blocksOf(version);
  // All blocks of a version have the same number of error-correction codewords, so one generator
  // serves them all.
  const int degree = layout.front().total - layout.front().data;
  const Bytes gen = generator(degree);
  std::vector<Bytes> blocks;
  std::vector<Bytes> ecs;
  std::size_t at = 0;
  for (const BlockLayout& b : layout) {
    Bytes block(data.begin() + static_cast<std::ptrdiff_t>(at),
                data.begin() + static_cast<std::ptrdiff_t>(at + static_cast<std::size_t>(b.data)));
    at += static_cast<std::size_t>(b.data);
    ecs.push_back(remainder(block, gen));
    blocks.push_back(std::move(block));
  }
  Bytes out;
  // Longer blocks come last in the layout, so the last one sets the number of rounds. In version
  // 8, 38 rounds take a codeword from each of 4 blocks and round 39 takes from the last two only;
  // the 88 correction codewords follow, 242 in all.
  const std::size_t longest = blocks.back().size();
  for (std::size_t j = 0; j < longest; ++j)
    for (const Bytes& b : blocks)
      if (j < b.size()) out.push_back(b[j]);
  for (int k = 0; k < degree; ++k)
    for (const Bytes& e : ecs) out.push_back(e[static_cast<std::size_t>(k)]);
  return out;
}

std::uint32_t QrMatrix::formatBits(int mask) {
  // Level M is coded as 00 in the two bits above the mask, so the mask number alone makes up the
  // data.
  const std::uint32_t data = static_cast<std::uint32_t>(mask) & 7U;
  std::uint32_t rem = data;
  // Ten steps of binary division leave the 10-bit BCH remainder. The final XOR keeps mask 0, whose
  // data and remainder are all zero, from giving an empty pattern.
  for (int i = 0; i < 10; ++i) rem = (rem << 1) ^ ((rem >> 9) * 0x537U);
  return ((data << 10) | (rem & 0x3FFU)) ^ 0x5412U;
}

std::uint32_t QrMatrix::versionBits(int version) {
  std::uint32_t rem = static_cast<std::uint32_t>(version);
  // The same division with a 12-bit remainder; version 7 gives 0x07C94.
  for (int i = 0; i < 12; ++i) rem = (rem << 1) ^ ((rem >> 11) * 0x1F25U);
  return (static_cast<std::uint32_t>(version) << 12) | (rem & 0xFFFU);
}

double QrMatrix::penalty(const std::vector<std::uint8_t>& m, int side) {
  auto at = [&](int r, int c) {
    return m[static_cast<std::size_t>(r) * static_cast<std::size_t>(side) + static_cast<std::size_t>(c)];
  };
  // Light, dark, dark, dark, light, dark after a dark module.
  static constexpr std::array<std::uint8_t, 6> kRun = {kLight, kDark, kDark, kDark, kLight, kDark};
  double score = 0;
  std::size_t darkCount = 0;
  for (int r = 0; r < side; ++r) {
    for (int c = 0; c < side; ++c) {
      const std::uint8_t v = at(r, c);
      if (v == kDark) ++darkCount;
      int same = 0;
      for (int dr = -1; dr <= 1; ++dr) {
        for (int dc = -1; dc <= 1; ++dc) {
          if (dr == 0 && dc == 0) continue;
          const int rr = r + dr;
          const int cc = c + dc;
          if (rr < 0 || cc < 0 || rr >= side || cc >= side) continue;
          if (at(rr, cc) == v) ++same;
        }
      }
      // A module with 6 like neighbours adds 4, one with all 8 adds 6.
      if (same > 5) score += same - 2;
      // Each 2 by 2 square of one colour is counted from its top left module, so overlapping
      // squares all count.
      if (r < side - 1 && c < side - 1 && at(r, c + 1) == v && at(r + 1, c) == v && at(r + 1, c + 1) == v) score += 3;
      // Together with kRun this finds seven modules that look like a line through a finder. The
      // bound keeps c + 6 inside the row.
      if (v == kDark && c < side - 6) {
        bool run = true;
        for (int k = 0; k < 6 && run; ++k) run = at(r, c + 1 + k) == kRun[static_cast<std::size_t>(k)];
        if (run) score += 40;
      }
      if (v == kDark && r < side - 6) {
        bool run = true;
        for (int k = 0; k < 6 && run; ++k) run = at(r + 1 + k, c) == kRun[static_cast<std::size_t>(k)];
        if (run) score += 40;
      }
    }
  }
  const double total = static_cast<double>(side) * static_cast<double>(side);
  // Every 5 percentage points away from an even split cost 10, in proportion: 60 percent dark adds
  // 20.
  score += 10.0 * std::abs(100.0 * static_cast<double>(darkCount) / total - 50.0) / 5.0;
  return score;
}

std::optional<QrMatrix> QrMatrix::encode(const QString& text) {
  const QByteArray utf8 = text.toUtf8();
  const Bytes bytes(utf8.begin(), utf8.end());
  const bool eci = needsEci(text);
  // The ECI decision comes first because its extra header bits can push the text into a larger
  // version. Text too long even for version 40 ends in nullopt.
  const std::optional<int> version = smallestVersion(bytes.size(), eci);
  if (!version) return std::nullopt;
  const Bytes all = interleave(codewords(bytes, eci, *version), *version);
  int mask = 0;
  return Builder(*version).build(all, &mask);
}

}  // namespace quorvex
