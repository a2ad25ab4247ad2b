// The editing component's word characters: ASCII letters, digits and the
// low line, and the Hebrew, Arabic, kana, CJK and Hangul blocks. Accented
// Latin, Greek, Cyrillic, the hyphen and the dollar sign are not.
#pragma once

#include <QString>

namespace quorvex {

bool isWordChar(char32_t c);
// A word character that is not an ASCII digit.
bool isWordStartChar(char32_t c);
// The body of a regular-expression character class of the word characters,
// for "[" + wordCharClass() + "]" (or "[^...]"). Escapes are \x{hhhh}, the
// form QRegularExpression reads.
const QString& wordCharClass();

// White space as ECMAScript patterns see it (\s), per UTF-16 unit.
bool isEcmaWhiteSpace(char16_t c);

// How word moves and word deletion split a line, per UTF-16 unit: a unit
// outside the Basic Multilingual Plane (either half of a pair) is neither
// word nor space.
enum class WordTokenKind { word, space, other };
WordTokenKind wordTokenKind(char16_t unit);

}  // namespace quorvex
