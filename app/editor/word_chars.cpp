#include "app/editor/word_chars.h"

#include <array>
#include <utility>

namespace quorvex {

namespace {

constexpr std::array<std::pair<char32_t, char32_t>, 13> kWordRanges{{
    {0x30, 0x39},     {0x41, 0x5A},     {0x5F, 0x5F},     {0x61, 0x7A},     {0x590, 0x5FF},
    {0x600, 0x6FF},   {0x8A0, 0x8FF},   {0x3040, 0x309F}, {0x30A0, 0x30FF}, {0x3400, 0x4DBF},
    {0x4E00, 0x9FFF}, {0xAC00, 0xD7AF}, {0xF900, 0xFAFF},
}};

}  // namespace

bool isWordChar(char32_t c) {
  for (const auto& [from, to] : kWordRanges) {
    if (c < from) return false;
    if (c <= to) return true;
  }
  return false;
}

bool isWordStartChar(char32_t c) { return isWordChar(c) && !(c >= 0x30 && c <= 0x39); }

}  // namespace quorvex
