// A small QR Code Model 2 encoder for the share links the app shows: byte
// mode only, UTF-8 text, error-correction level M, versions 1 to 40, and a
// mask chosen by a penalty score of this encoder's own.
#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace quorvex {

class QrMatrix {
 public:
  static constexpr std::uint8_t kLight = 1;
  static constexpr std::uint8_t kDark = 2;

  // None when the text does not fit version 40 at level M (2331 UTF-8
  // bytes, 2330 with the ECI header).
  static std::optional<QrMatrix> encode(const QString& text);

  int side() const { return side_; }
  int version() const { return (side_ - 17) / 4; }
  // Row after row, side × side bytes: kLight or kDark.
  const std::vector<std::uint8_t>& modules() const { return modules_; }
  bool dark(int row, int column) const {
    return modules_[static_cast<std::size_t>(row) * static_cast<std::size_t>(side_) + static_cast<std::size_t>(column)] ==
           kDark;
  }

  // ---- steps, open to tests ----------------------------------------------------------
  // Whether the text needs the ECI header (a UTF-16 unit above 255).
  static bool needsEci(const QString& text);
  // The first version whose level-M data codewords hold the bytes; none above 40.
  static std::optional<int> smallestVersion(std::size_t byteCount, bool eci);
  static int dataCodewords(int version);
  // The data codewords of the bytes for the version (mode, count, bytes,
  // terminator, padding).
  static std::vector<std::uint8_t> codewords(const std::vector<std::uint8_t>& bytes, bool eci, int version);
  // The blocks with their error correction, interleaved.
  static std::vector<std::uint8_t> interleave(const std::vector<std::uint8_t>& data, int version);
  static std::uint32_t formatBits(int mask);
  static std::uint32_t versionBits(int version);
  // The penalty of a masked matrix (side × side bytes, 1 light, 2 dark).
  static double penalty(const std::vector<std::uint8_t>& modules, int side);
  // The mask the last encode() chose (tests read it); -1 before any.
  int mask() const { return mask_; }
  // A finished matrix as built by encode().
  static QrMatrix fromModules(int side, std::vector<std::uint8_t> modules, int mask) {
    QrMatrix m;
    m.side_ = side;
    m.modules_ = std::move(modules);
    m.mask_ = mask;
    return m;
  }

 private:
  QrMatrix() = default;
  int side_ = 0;
  std::vector<std::uint8_t> modules_;
  int mask_ = -1;
};

}  // namespace quorvex
