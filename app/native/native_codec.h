// The byte codec of every value that crosses to the native library:
// little-endian integers, 4-byte lengths and counts, strings as UTF-8 bytes,
// optionals behind a presence byte, enums as their 4-byte index, handles as
// 8-byte addresses.
#pragma once

#include "app/native/native_errors.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace quorvex {

// A handle as the library returns it: the address of a new reference and a
// hint of the native object's size.
struct NativeHandleResult {
  std::uint64_t address = 0;
  std::uint32_t sizeHint = 0;
  bool operator==(const NativeHandleResult&) const = default;
};

class ByteWriter {
 public:
  ByteWriter() { buf_.reserve(256); }

  void writeBool(bool v) { buf_.append(static_cast<char>(v ? 1 : 0)); }
  void writeU8(std::uint8_t v) { buf_.append(static_cast<char>(v)); }
  void writeU32(std::uint32_t v);
  void writeUsize(std::uint64_t v);
  // Throws NativeBridgeError beyond what a signed 32-bit length holds.
  void writeLength(std::size_t n);
  // `s` is UTF-8; written with its byte length.
  void writeString(std::string_view s);
  void writeString(const QString& s);
  void writeBytes(const QByteArray& b);
  void writeBytes(const std::vector<std::uint8_t>& b);
  // A list of integers, each of which must be a byte value.
  void writeBytes(const std::vector<int>& values);
  template <class E>
    requires std::is_enum_v<E>
  void writeEnum(E v) {
    writeU32(static_cast<std::uint32_t>(v));
  }
  template <class T, class F>
  void writeOptional(const std::optional<T>& v, F writeValue) {
    writeBool(v.has_value());
    if (v) writeValue(*this, *v);
  }
  template <class T, class F>
  void writeList(const std::vector<T>& items, F writeItem) {
    writeLength(items.size());
    for (const auto& item : items) writeItem(*this, item);
  }
  void writeHandle(std::uint64_t address) { writeUsize(address); }

  const QByteArray& bytes() const { return buf_; }
  QByteArray take() { return std::move(buf_); }

 private:
  QByteArray buf_;
};

// Reads in place; the buffer must outlive the reader. Every read past the
// end or of a malformed value throws NativeBridgeError.
class ByteReader {
 public:
  ByteReader(const char* data, std::size_t len) : p_(data), end_(data + len) {}
  explicit ByteReader(const QByteArray& b) : ByteReader(b.constData(), static_cast<std::size_t>(b.size())) {}
  // The reader keeps a view of the bytes: a temporary would be gone before
  // the first read.
  explicit ByteReader(QByteArray&&) = delete;

  bool readBool() { return readU8() != 0; }
  std::uint8_t readU8();
  std::uint32_t readU32();
  std::uint64_t readUsize();
  std::int32_t readLength();
  // Strict UTF-8.
  std::string readString();
  QByteArray readBytes();
  template <class E>
    requires std::is_enum_v<E>
  E readEnum(std::uint32_t valueCount) {
    const std::uint32_t i = readU32();
    if (i >= valueCount) throw NativeBridgeError("enum index " + std::to_string(i) + " out of range");
    return static_cast<E>(i);
  }
  template <class F>
  auto readOptional(F readValue) -> std::optional<decltype(readValue(*this))> {
    if (!readBool()) return std::nullopt;
    return readValue(*this);
  }
  template <class F>
  auto readList(F readItem) -> std::vector<decltype(readItem(*this))> {
    const std::int32_t n = readLength();
    std::vector<decltype(readItem(*this))> out;
    out.reserve(static_cast<std::size_t>(std::min<std::int32_t>(n, 4096)));
    for (std::int32_t i = 0; i < n; ++i) out.push_back(readItem(*this));
    return out;
  }
  NativeHandleResult readHandle();

  // Everything not read yet.
  QByteArray readRemaining();

  std::size_t remaining() const { return static_cast<std::size_t>(end_ - p_); }
  bool atEnd() const { return p_ == end_; }

 private:
  const char* take(std::size_t n);
  const char* p_;
  const char* end_;
};

}  // namespace quorvex
