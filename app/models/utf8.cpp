/*
 * Decodes and checks UTF-8 one sequence at a time. decodeAt classifies the bytes at an index and
 * says how far to move on; isValid walks a text with it and stops at the first unit that is not
 * ok.
 */
#include "app/models/utf8.h"

namespace quorvex::utf8 {

namespace {

bool isCont(unsigned char b) { return (b & 0xC0) == 0x80; }

}  // namespace

Decoded decodeAt(std::string_view s, std::size_t i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  const std::size_t left = s.size() - i;
  auto at = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]); };
  const auto bad = [](std::size_t length) { return Decoded{Unit::invalid, 0, length}; };
  // Bytes 80..C1 and F5..FF match no branch and end at the last return as one invalid byte. C0 and
  // C1 could only start overlong forms.
  if (b0 < 0x80) return {Unit::ok, b0, 1};
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    if (left >= 2 && isCont(at(1))) return {Unit::ok, (char32_t(b0 & 0x1F) << 6) | (at(1) & 0x3F), 2};
    return bad(1);
  }
  if (b0 >= 0xE0 && b0 <= 0xEF) {
    // E0 needs A0.. to be no overlong form; ED's A0..BF are the surrogates,
    // read to the end so a writer can tell them apart.
    const unsigned char lo = b0 == 0xE0 ? 0xA0 : 0x80;
    if (left < 2 || at(1) < lo || at(1) > 0xBF) return bad(1);
    // The length covers the good prefix, so E2 82 followed by "a" is one invalid unit of 2 bytes
    // and "a" is read next.
    if (left < 3 || !isCont(at(2))) return bad(2);
    const char32_t c = (char32_t(b0 & 0x0F) << 12) | (char32_t(at(1) & 0x3F) << 6) | (at(2) & 0x3F);
    return {c >= 0xD800 && c <= 0xDFFF ? Unit::surrogate : Unit::ok, c, 3};
  }
  if (b0 >= 0xF0 && b0 <= 0xF4) {
    // The second byte's range rules out overlong forms after F0 and code points past U+10FFFF
    // after F4.
    const unsigned char lo = b0 == 0xF0 ? 0x90 : 0x80;
    const unsigned char hi = b0 == 0xF4 ? 0x8F : 0xBF;
    if (left < 2 || at(1) < lo || at(1) > hi) return bad(1);
    if (left < 3 || !isCont(at(2))) return bad(2);
    if (left < 4 || !isCont(at(3))) return bad(3);
    return {Unit::ok,
            (char32_t(b0 & 0x07) << 18) | (char32_t(at(1) & 0x3F) << 12) | (char32_t(at(2) & 0x3F) << 6) |
                (at(3) & 0x3F),
            4};
  }
  return bad(1);
}

bool isValid(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const Decoded d = decodeAt(s, i);
    if (d.unit != Unit::ok) return false;
    // The length is at least 1, so the loop always advances.
    i += d.length;
  }
  return true;
}

}  // namespace quorvex::utf8
