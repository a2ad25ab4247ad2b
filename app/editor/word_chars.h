// The editing component's word characters: ASCII letters, digits and the
// low line, and the Hebrew, Arabic, kana, CJK and Hangul blocks. Accented
// Latin, Greek, Cyrillic, the hyphen and the dollar sign are not.
#pragma once

namespace quorvex {

bool isWordChar(char32_t c);
// A word character that is not an ASCII digit.
bool isWordStartChar(char32_t c);

}  // namespace quorvex
