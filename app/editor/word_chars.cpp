/*
 * Decides word characters from one table of ranges, which isWordChar scans and wordCharClass turns
 * into pattern text, so direct tests and regular expressions agree.
 */
#include "app/editor/word_chars.h"

#include <array>
#include <utility>

namespace quorvex {

namespace {

// Must stay ascending and without overlaps, because isWordChar gives up at the first range that
// starts above the character.
constexpr std::array<std::pair<char32_t, char32_t>, 13> kWordRanges{{
    {0x30, 0x39},     {0x41, 0x5A},     {0x5F, 0x5F},     {0x61, 0x7A},     {0x590, 0x5FF},
    {0x600, 0x6FF},   {0x8A0, 0x8FF},   {0x3040, 0x309F}, {0x30A0, 0x30FF}, {0x3400, 0x4DBF},
    {0x4E00, 0x9FFF}, {0xAC00, 0xD7AF}, {0xF900, 0xFAFF},
}};

QString classEscape(char32_t c) {
  // Pads to four hex digits, so 0x30 becomes \x{0030}.
  return QStringLiteral("\\x{%1}").arg(static_cast<uint>(c), 4, 16, QLatin1Char('0'));
}

}  // namespace

bool isWordChar(char32_t c) {
  for (const auto& [from, to] : kWordRanges) {
    if (c < from) return false;
    if (c <= to) return true;
  }
  return false;
}

bool isWordStartChar(char32_t c) { return isWordChar(c) && !(c >= 0x30 && c <= 0x39); }

const QString& wordCharClass() {
  // Built on the first call and kept, so the returned reference stays valid between calls.
  static const QString body = [] {
    QString out;
    for (const auto& [from, to] : kWordRanges) out += classEscape(from) + u'-' + classEscape(to);
    return out;
  }();
  return body;
}

bool isEcmaWhiteSpace(char16_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
         c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

WordTokenKind wordTokenKind(char16_t unit) {
  // Surrogate halves (0xD800 to 0xDFFF) fall between the Hangul and the compatibility ranges of
  // the table and so end up as other.
  if (isWordChar(unit)) return WordTokenKind::word;
  if (isEcmaWhiteSpace(unit)) return WordTokenKind::space;
  return WordTokenKind::other;
}

}  // namespace quorvex
