/*
 * Checks the generator of order keys, strings whose plain byte order gives the position of items,
 * so that one item can be moved without renumbering the others. A key is an integer part, whose
 * first letter fixes its length, followed by an optional fraction. New keys step the integer where
 * there is room and lengthen the fraction where there is none. Fixed tables pin the exact keys and
 * error texts, and random bounds then check the general rule that the result is valid and lies
 * strictly between.
 */
#include "app/common/order_key.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace quorvex {
namespace {

using Bound = std::optional<std::string>;

// An empty bound leaves that side open; a present one is converted to the type the generator
// takes.
std::string between(const Bound& a, const Bound& b) {
  return indexing().generateKeyBetween(a ? Indexing::Bound(*a) : std::nullopt, b ? Indexing::Bound(*b) : std::nullopt);
}

std::string errorOf(const Bound& a, const Bound& b) {
  try {
    (void)between(a, b);
  } catch (const OrderKeyError& e) {
    return e.what();
  }
  // Returned as text so that a call which wrongly succeeds shows up as a plain mismatch in the
  // table.
  return "no error";
}

// The lowest integer part, 27 characters long. It is refused as a key by itself, because nothing
// could be placed below it, but is allowed with a fraction behind it.
const std::string kSmallest = "A" + std::string(26, '0');

TEST(OrderKeyTest, KnownKeysBetweenBounds) {
  struct Case {
    Bound a, b;
    std::string expected;
  };
  // "az" has no next value at its length, so it carries into the longer "b00", and "Z0" borrows
  // into "Yzz" the same way. Neighbours such as "a0" and "a1" leave no integer between them, so a
  // middle digit is appended: "a0V". Twenty-seven z's cannot be raised further and also get a
  // fraction. Below the smallest integer with fraction "1" there is no usable single digit, hence
  // "0V".
  const std::vector<Case> cases = {
      {std::nullopt, std::nullopt, "a0"},
      {"a0", std::nullopt, "a1"},
      {std::nullopt, "a0", "Zz"},
      {"Zz", std::nullopt, "a0"},
      {std::nullopt, "Zz", "Zy"},
      {"a0", "a1", "a0V"},
      {"a0", "a0V", "a0G"},
      {"a1", "a2", "a1V"},
      {"az", std::nullopt, "b00"},
      {"Yzz", std::nullopt, "Z0"},
      {std::nullopt, "Z0", "Yzz"},
      {std::nullopt, "a0V", "a0"},
      {"a0", "b00", "a1"},
      {std::string(27, 'z'), std::nullopt, std::string(27, 'z') + "V"},
      {std::nullopt, kSmallest + "1", kSmallest + "0V"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(between(c.a, c.b), c.expected) << c.a.value_or("-") << " .. " << c.b.value_or("-");
  }
}

TEST(OrderKeyTest, NeverReturnsTheSmallestIntegerAlone) {
  // Decrementing "A0..01" would give the smallest integer, which is no key.
  const std::string above = "A" + std::string(25, '0') + "1";
  const std::string key = between(std::nullopt, above);
  EXPECT_LT(key, above);
  EXPECT_NO_THROW(Indexing::validateKey(key));
  // The integer part is lowered and gets a fraction. It still sorts below the bound, since the
  // last integer digit is 0 against 1.
  EXPECT_EQ(key, kSmallest + "V");
}

TEST(OrderKeyTest, NKeys) {
  auto& ix = indexing();
  EXPECT_EQ(ix.generateNKeys(3), (std::vector<std::string>{"a0", "a1", "a2"}));
  EXPECT_EQ(ix.generateNKeysBetween(std::nullopt, "a0", 3), (std::vector<std::string>{"Zx", "Zy", "Zz"}));
  // The keys fit repeated halving towards "a0": first V, then G below it, then 8.
  EXPECT_EQ(ix.generateNKeysBetween("a0", "a1", 3), (std::vector<std::string>{"a08", "a0G", "a0V"}));
  EXPECT_TRUE(ix.generateNKeys(0).empty());
  // A negative count is treated like zero.
  EXPECT_TRUE(ix.generateNKeys(-2).empty());
  EXPECT_EQ(ix.generateNKeysBetween("a0", "a1", 1), (std::vector<std::string>{"a0V"}));
}

TEST(OrderKeyTest, MalformedBoundsRaiseTheirMessages) {
  struct Case {
    Bound a, b;
    std::string message;
  };
  // "a00" ends its fraction in a zero, "b0" and "A0" are shorter than their first letter demands,
  // and "0a" starts with no letter, which has its own message. Equal bounds are refused too, as no
  // key fits between them.
  const std::vector<Case> cases = {
      {"a00", std::nullopt, "Invalid order key: a00"},
      {"b0", std::nullopt, "Invalid order key: b0"},
      {std::nullopt, "A0", "Invalid order key: A0"},
      {"a", std::nullopt, "Invalid order key: a"},
      {"0a", std::nullopt, "Invalid order key head: 0"},
      {kSmallest, std::nullopt, "Invalid order key: " + kSmallest},
      {"", std::nullopt, "Invalid order key: "},
      {"a0-", std::nullopt, "Invalid order key: a0-"},
      {"a1", "a0", "Second order key must be greater than the first: a1, a0"},
      {"a1", "a1", "Second order key must be greater than the first: a1, a1"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(errorOf(c.a, c.b), c.message) << c.a.value_or("-") << " .. " << c.b.value_or("-");
  }
}

// A random well-formed key, biased towards the edges of the integer range.
std::string randomKey(std::mt19937& random) {
  std::uniform_int_distribution<int> pick(0, 61);
  std::uniform_int_distribution<int> percent(0, 99);
  std::string head;
  const int p = percent(random);
  // Most keys start near the middle of the range, where lengths are shortest and a step often
  // changes the first letter. A tenth each start with z and with A, the two ends.
  if (p < 60) {
    head = std::string(1, "aZbY"[percent(random) % 4]);
  } else if (p < 70) {
    head = "z";
  } else if (p < 80) {
    head = "A";
  } else {
    const int h = std::uniform_int_distribution<int>(0, 51)(random);
    head = std::string(1, static_cast<char>(h < 26 ? 'A' + h : 'a' + h - 26));
  }
  const char c = head[0];
  // Length including the first letter: a gives 2 and z gives 27, while Z gives 2 and A gives 27.
  const std::size_t length = c >= 'a' ? static_cast<std::size_t>(c - 'a' + 2) : static_cast<std::size_t>('Z' - c + 2);
  std::string key = head;
  // Drawn once for the whole key, so the integer digits become all 0 or all z fairly often. Those
  // are the values where a step must carry or borrow.
  const int edge = percent(random);
  for (std::size_t i = 1; i < length; ++i) {
    if (edge < 15) {
      key.push_back('0');
    } else if (edge < 30) {
      key.push_back('z');
    } else {
      key.push_back(Indexing::kDigits[static_cast<std::size_t>(pick(random))]);
    }
  }
  // Trailing zeros are stripped afterwards because a fraction may not end in one. The length check
  // protects zeros of the integer part, which have to stay.
  const int fractionLength = std::uniform_int_distribution<int>(0, 4)(random);
  for (int i = 0; i < fractionLength; ++i) key.push_back(Indexing::kDigits[static_cast<std::size_t>(pick(random))]);
  while (key.size() > length && key.back() == '0') key.pop_back();
  if (key == kSmallest) key += "1";
  return key;
}

TEST(OrderKeyTest, RandomBoundsAlwaysGiveAValidKeyStrictlyBetween) {
  // The fixed seed lets a failing round be repeated.
  std::mt19937 random(20240613);
  for (int round = 0; round < 4000; ++round) {
    std::string a = randomKey(random);
    std::string b = randomKey(random);
    // Equal bounds have no key between them, and the generator refuses bounds in the wrong order.
    if (a == b) continue;
    if (b < a) std::swap(a, b);
    // Checks randomKey itself first, so that a bad bound is not mistaken for a failure of the
    // generator.
    ASSERT_NO_THROW(Indexing::validateKey(a)) << a;
    ASSERT_NO_THROW(Indexing::validateKey(b)) << b;
    const std::vector<std::pair<Bound, Bound>> bounds = {{a, b}, {a, std::nullopt}, {std::nullopt, b}};
    for (const auto& [low, high] : bounds) {
      std::string key;
      ASSERT_NO_THROW(key = between(low, high)) << low.value_or("-") << " .. " << high.value_or("-");
      ASSERT_NO_THROW(Indexing::validateKey(key)) << key;
      if (low) {
        ASSERT_LT(*low, key);
      }
      if (high) {
        ASSERT_LT(key, *high);
      }
    }
  }
}

TEST(OrderKeyTest, RepeatedInsertionKeepsOrder) {
  // Inserting again and again at one place (the usual drag to the top) keeps
  // every key valid and the list sorted.
  std::mt19937 random(7);
  std::vector<std::string> keys = indexing().generateNKeys(5);
  for (int i = 0; i < 500; ++i) {
    // The range includes keys.size(), so inserts at the very front and the very end, each with one
    // open bound, come up as well.
    const std::size_t at = std::uniform_int_distribution<std::size_t>(0, keys.size())(random);
    const Bound low = at == 0 ? Bound() : Bound(keys[at - 1]);
    const Bound high = at == keys.size() ? Bound() : Bound(keys[at]);
    keys.insert(keys.begin() + static_cast<std::ptrdiff_t>(at), between(low, high));
  }
  EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
  // is_sorted accepts equal neighbours, so duplicates need this separate check.
  EXPECT_EQ(std::adjacent_find(keys.begin(), keys.end()), keys.end());

  const auto many = indexing().generateNKeysBetween("a0", "a1", 50);
  EXPECT_TRUE(std::is_sorted(many.begin(), many.end()));
  EXPECT_GT(many.front(), "a0");
  EXPECT_LT(many.back(), "a1");
}

}  // namespace
}  // namespace quorvex
