#include "app/models/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvex {
namespace {

struct Case {
  const char* name;
  std::string bytes;
  utf8::Unit unit;
  char32_t codePoint;
  std::size_t length;
};

TEST(Utf8, DecodesOneSequenceByTheStrictRules) {
  const Case cases[] = {
      {"ascii", "A", utf8::Unit::ok, U'A', 1},
      {"two bytes", "\xC3\xA9", utf8::Unit::ok, U'\u00E9', 2},
      {"three bytes", "\xE2\x82\xAC", utf8::Unit::ok, U'\u20AC', 3},
      {"four bytes", "\xF0\x9F\x98\x80", utf8::Unit::ok, U'\U0001F600', 4},
      {"last code point", "\xF4\x8F\xBF\xBF", utf8::Unit::ok, U'\U0010FFFF', 4},
      {"lone surrogate", "\xED\xA0\x80", utf8::Unit::surrogate, 0xD800, 3},
      {"overlong two", "\xC0\xAF", utf8::Unit::invalid, 0, 1},
      {"overlong three", "\xE0\x80\xAF", utf8::Unit::invalid, 0, 1},
      {"overlong four", "\xF0\x80\x80\xAF", utf8::Unit::invalid, 0, 1},
      {"past U+10FFFF", "\xF4\x90\x80\x80", utf8::Unit::invalid, 0, 1},
      {"lone continuation", "\x80", utf8::Unit::invalid, 0, 1},
      {"cut after two of three", "\xE2\x82", utf8::Unit::invalid, 0, 2},
      {"cut after three of four", "\xF0\x9F\x98", utf8::Unit::invalid, 0, 3},
      {"broken by ascii", "\xF0\x9F" "A", utf8::Unit::invalid, 0, 2},
      {"no lead byte", "\xFF", utf8::Unit::invalid, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const utf8::Decoded d = utf8::decodeAt(c.bytes, 0);
    EXPECT_EQ(d.unit, c.unit);
    EXPECT_EQ(d.length, c.length);
    if (c.unit != utf8::Unit::invalid) {
      EXPECT_EQ(d.codePoint, c.codePoint);
    }
    EXPECT_EQ(utf8::isValid(c.bytes), c.unit == utf8::Unit::ok);
  }
}

TEST(Utf8, ChecksAWholeText) {
  EXPECT_TRUE(utf8::isValid(""));
  EXPECT_TRUE(utf8::isValid("Привет, 世界 \xF0\x9F\x98\x80"));
  EXPECT_FALSE(utf8::isValid("ok then \xE2\x82"));
  EXPECT_FALSE(utf8::isValid(std::string("a\xED\xBF\xBF" "b")));
  // A NUL is a code point like any other.
  EXPECT_TRUE(utf8::isValid(std::string("a\0b", 3)));
}

}  // namespace
}  // namespace quorvex
