#include "app/native/native_codec.h"

#include "app/models/utf8.h"

#include <algorithm>
#include <limits>

namespace quorvex {

void ByteWriter::writeU32(std::uint32_t v) {
  char b[4];
  for (int i = 0; i < 4; ++i) b[i] = static_cast<char>(v >> (8 * i));
  buf_.append(b, 4);
}

void ByteWriter::writeUsize(std::uint64_t v) {
  char b[8];
  for (int i = 0; i < 8; ++i) b[i] = static_cast<char>(v >> (8 * i));
  buf_.append(b, 8);
}

void ByteWriter::writeLength(std::size_t n) {
  if (n > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
    throw NativeBridgeError("value of " + std::to_string(n) + " elements is too long to encode");
  }
  writeU32(static_cast<std::uint32_t>(n));
}

void ByteWriter::writeString(std::string_view s) {
  writeLength(s.size());
  buf_.append(s.data(), static_cast<qsizetype>(s.size()));
}

void ByteWriter::writeString(const QString& s) { writeBytes(s.toUtf8()); }

void ByteWriter::writeBytes(const QByteArray& b) {
  writeLength(static_cast<std::size_t>(b.size()));
  buf_.append(b);
}

void ByteWriter::writeBytes(const std::vector<std::uint8_t>& b) {
  writeLength(b.size());
  buf_.append(reinterpret_cast<const char*>(b.data()), static_cast<qsizetype>(b.size()));
}

void ByteWriter::writeBytes(const std::vector<int>& values) {
  writeLength(values.size());
  const auto at = buf_.size();
  buf_.resize(at + static_cast<qsizetype>(values.size()));
  char* out = buf_.data() + at;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (values[i] < 0 || values[i] > 255) {
      buf_.truncate(at);
      throw NativeBridgeError("byte list holds " + std::to_string(values[i]) + ", which is not a byte");
    }
    out[i] = static_cast<char>(values[i]);
  }
}

const char* ByteReader::take(std::size_t n) {
  if (remaining() < n) {
    throw NativeBridgeError("reply ends early: " + std::to_string(n) + " bytes wanted, " +
                            std::to_string(remaining()) + " left");
  }
  const char* at = p_;
  p_ += n;
  return at;
}

std::uint8_t ByteReader::readU8() { return static_cast<std::uint8_t>(*take(1)); }

std::uint32_t ByteReader::readU32() {
  const auto* b = reinterpret_cast<const unsigned char*>(take(4));
  return static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
         static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
}

std::uint64_t ByteReader::readUsize() {
  const auto* b = reinterpret_cast<const unsigned char*>(take(8));
  std::uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v |= static_cast<std::uint64_t>(b[i]) << (8 * i);
  return v;
}

std::int32_t ByteReader::readLength() {
  const auto n = static_cast<std::int32_t>(readU32());
  if (n < 0) throw NativeBridgeError("negative length " + std::to_string(n));
  return n;
}

std::string ByteReader::readString() {
  const auto n = static_cast<std::size_t>(readLength());
  std::string s(take(n), n);
  if (!utf8::isValid(s)) throw NativeBridgeError("string is not valid UTF-8");
  return s;
}

QByteArray ByteReader::readBytes() {
  const auto n = static_cast<std::size_t>(readLength());
  return QByteArray(take(n), static_cast<qsizetype>(n));
}

QByteArray ByteReader::readRemaining() {
  const std::size_t n = remaining();
  return QByteArray(take(n), static_cast<qsizetype>(n));
}

NativeHandleResult ByteReader::readHandle() {
  NativeHandleResult h;
  h.address = readUsize();
  h.sizeHint = readU32();
  return h;
}

}  // namespace quorvex
