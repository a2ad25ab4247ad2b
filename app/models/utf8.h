// The app's one reader of UTF-8 byte sequences. Every module sits over
// models, so the YAML writer, the route texts, the native bridge and the
// import checks all decode by the same rules.
#pragma once

#include <cstddef>
#include <string_view>

namespace quorvex::utf8 {

enum class Unit {
  ok,         // a well-formed code point
  surrogate,  // a complete three-byte encoding of U+D800..U+DFFF (from UTF-16 text with a lone half)
  invalid,    // no well-formed sequence starts here
};

struct Decoded {
  Unit unit = Unit::invalid;
  char32_t codePoint = 0;  // for ok and surrogate
  // Bytes taken: the sequence's length, or for invalid the longest prefix
  // that could still have begun a sequence (at least 1).
  std::size_t length = 1;
};

// The sequence of s that starts at i (i < s.size()).
Decoded decodeAt(std::string_view s, std::size_t i);

// Strict UTF-8: no overlong forms, surrogates, cut sequences or code points
// past U+10FFFF.
bool isValid(std::string_view s);

}  // namespace quorvex::utf8
