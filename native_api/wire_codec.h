// The byte encoding shared with the app: little-endian integers, 4-byte
// lengths, strings as UTF-8 bytes, optionals behind a presence byte.
#pragma once

#include <cstdint>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace quorvex::native_api {

using Bytes = std::vector<std::uint8_t>;

// Reply action codes.
enum class Action : std::uint8_t { ok = 0, error = 1, endOfStream = 2, panic = 3 };

class WireWriter {
 public:
  explicit WireWriter(Action action, std::size_t reserve = 64) {
    out_.reserve(reserve);
    out_.push_back(static_cast<std::uint8_t>(action));
  }
  void u8(std::uint8_t v) { out_.push_back(v); }
  void boolean(bool v) { out_.push_back(v ? 1 : 0); }
  void u32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  void u64(std::uint64_t v) {
    for (int i = 0; i < 8; ++i) out_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  void length(std::size_t n) {
    if (n > 0x7fffffffu) throw std::length_error("value too long to encode");
    u32(static_cast<std::uint32_t>(n));
  }
  void bytes(const std::uint8_t* data, std::size_t n) {
    length(n);
    out_.insert(out_.end(), data, data + n);
  }
  void string(const std::string& s) { bytes(reinterpret_cast<const std::uint8_t*>(s.data()), s.size()); }
  void optionalU32(const std::optional<std::uint32_t>& v) {
    boolean(v.has_value());
    if (v) u32(*v);
  }
  void optionalString(const std::optional<std::string>& v) {
    boolean(v.has_value());
    if (v) string(*v);
  }
  Bytes& buffer() { return out_; }

 private:
  Bytes out_;
};

class WireReader {
 public:
  WireReader(const std::uint8_t* data, std::size_t len) : p_(data), end_(data + len) {}
  std::uint8_t u8() {
    need(1);
    return *p_++;
  }
  bool boolean() { return u8() != 0; }
  std::uint32_t u32() {
    need(4);
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(p_[i]) << (8 * i);
    p_ += 4;
    return v;
  }
  std::uint64_t u64() {
    need(8);
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v |= static_cast<std::uint64_t>(p_[i]) << (8 * i);
    p_ += 8;
    return v;
  }
  std::size_t length() {
    const auto n = static_cast<std::int32_t>(u32());
    if (n < 0) throw std::runtime_error("negative length in arguments");
    return static_cast<std::size_t>(n);
  }
  // Points into the argument buffer; valid while it is.
  std::pair<const std::uint8_t*, std::size_t> bytes() {
    const std::size_t n = length();
    need(n);
    const std::uint8_t* at = p_;
    p_ += n;
    return {at, n};
  }
  std::string string() {
    auto [at, n] = bytes();
    return std::string(reinterpret_cast<const char*>(at), n);
  }

 private:
  void need(std::size_t n) const {
    if (static_cast<std::size_t>(end_ - p_) < n) throw std::runtime_error("truncated arguments");
  }
  const std::uint8_t* p_;
  const std::uint8_t* end_;
};

}  // namespace quorvex::native_api
