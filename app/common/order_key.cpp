/*
 * Makes string keys that sort, by plain character comparison, between two given keys. A key is a
 * head letter, the integer digits whose number the head announces, and an optional fraction.
 * Generation checks both bounds, then steps the integer part where there is room and otherwise
 * appends or halves a fraction; batches repeat this with each new key as a bound. Malformed or
 * misordered keys throw OrderKeyError.
 */
#include "app/common/order_key.h"

#include <algorithm>

namespace quorvex {
namespace {

constexpr std::string_view kDigits = Indexing::kDigits;
constexpr std::size_t kBase = kDigits.size();
// The lowest integer part there is: no integer lies below it, so it is refused as a key by itself
// and used only with a fraction.
const std::string kSmallestInteger = "A" + std::string(26, '0');

[[noreturn]] void fail(const std::string& message) { throw OrderKeyError(message); }

std::string keyText(Indexing::Bound key) { return key ? std::string(*key) : std::string("null"); }

// Must agree with the order of kDigits, since the results are turned back into characters through
// it. That order is also the ASCII order, which lets keys be compared as plain strings.
int digitIndex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  if (c >= 'a' && c <= 'z') return c - 'a' + 36;
  return -1;
}

// Total length of the integer part (head included) that `head` announces.
std::size_t integerLength(char head) {
  // 'a' announces 2 characters and 'z' 27; for capitals it runs the other way, 'Z' 2 and 'A' 27.
  // Longer integers thus sort further out on both sides: "Yzz" < "Z0" < "a0" < "b00".
  if (head >= 'a' && head <= 'z') return static_cast<std::size_t>(head - 'a' + 2);
  if (head >= 'A' && head <= 'Z') return static_cast<std::size_t>('Z' - head + 2);
  fail(std::string("Invalid order key head: ") + head);
}

std::string_view integerPart(std::string_view key) {
  if (key.empty()) fail("Invalid order key: ");
  const std::size_t length = integerLength(key.front());
  if (length > key.size()) fail("Invalid order key: " + std::string(key));
  return key.substr(0, length);
}

void validateInteger(std::string_view integer) {
  if (integer.empty() || integerLength(integer.front()) != integer.size()) {
    fail("Invalid integer part of order key: " + std::string(integer));
  }
}

// Adds one from the last digit leftwards. If the carry runs out of the front, the head moves on
// and the length follows it: "az" becomes "b00", "Yzz" becomes "Z0". nullopt means there is no
// larger integer.
std::optional<std::string> incrementInteger(std::string_view integer) {
  validateInteger(integer);
  const char head = integer.front();
  std::string digits(integer.substr(1));
  bool carry = true;
  for (std::size_t i = digits.size(); carry && i-- > 0;) {
    const int d = digitIndex(digits[i]) + 1;
    if (d == static_cast<int>(kBase)) {
      digits[i] = kDigits.front();
    } else {
      digits[i] = kDigits[static_cast<std::size_t>(d)];
      carry = false;
    }
  }
  if (!carry) return head + digits;
  // 'Z' and 'a' are not neighbours in ASCII, so head + 1 would not do here.
  if (head == 'Z') return std::string("a") + kDigits.front();
  if (head == 'z') return std::nullopt;
  const char next = static_cast<char>(head + 1);
  // Lower-case heads gain a digit with each step, capitals lose one, as integerLength demands.
  if (next > 'a') {
    digits.push_back(kDigits.front());
  } else {
    digits.pop_back();
  }
  return next + digits;
}

// The mirror of incrementInteger: "b00" becomes "az", "a0" becomes "Zz" and "Z0" becomes "Yzz".
// nullopt means there is no smaller integer.
std::optional<std::string> decrementInteger(std::string_view integer) {
  validateInteger(integer);
  const char head = integer.front();
  std::string digits(integer.substr(1));
  bool borrow = true;
  for (std::size_t i = digits.size(); borrow && i-- > 0;) {
    const int d = digitIndex(digits[i]) - 1;
    if (d == -1) {
      digits[i] = kDigits.back();
    } else {
      digits[i] = kDigits[static_cast<std::size_t>(d)];
      borrow = false;
    }
  }
  if (!borrow) return head + digits;
  if (head == 'a') return std::string("Z") + kDigits.back();
  if (head == 'A') return std::nullopt;
  const char previous = static_cast<char>(head - 1);
  if (previous < 'Z') {
    digits.push_back(kDigits.back());
  } else {
    digits.pop_back();
  }
  return previous + digits;
}

// A fraction strictly between `a` and `b` (absent `b`: open above).
std::string midpoint(std::string_view a, std::optional<std::string_view> b) {
  if (b && !(a < *b)) fail("Second order key must be greater than the first: " + std::string(a) + ", " + keyText(b));
  // Nothing sorts between "1" and "10", so a fraction ending in 0 could leave no room for a later
  // key.
  if ((!a.empty() && a.back() == '0') || (b && !b->empty() && b->back() == '0')) {
    fail("Trailing zeros are not allowed: " + std::string(a) + ", " + keyText(b));
  }
  // A shared prefix is copied and the rest solved by itself, with `a` read as if padded with
  // zeros. For "" and "05" the prefix is "0", the rest "" and "5" gives "3", and the result is
  // "03".
  if (b) {
    std::size_t n = 0;
    while (n < b->size() && (n < a.size() ? a[n] : '0') == (*b)[n]) ++n;
    if (n > 0) {
      const std::string_view restA = n < a.size() ? a.substr(n) : std::string_view();
      return std::string(b->substr(0, n)) + midpoint(restA, b->substr(n));
    }
  }
  const int da = a.empty() ? 0 : digitIndex(a.front());
  const int db = (!b || b->empty()) ? static_cast<int>(kBase) : digitIndex(b->front());
  // With a digit free between the two, the middle one is taken, rounded up: an empty `a` and no
  // `b` give (0 + 62 + 1) / 2 = 31, "V".
  if (db - da > 1) return std::string(1, kDigits[static_cast<std::size_t>((da + db + 1) / 2)]);
  // For neighbouring digits the first digit of a longer `b` is enough: "2" lies between "1" and
  // "25".
  if (b && b->size() > 1) return std::string(b->substr(0, 1));
  // Otherwise the digit of `a` is kept, which already puts the result below `b`, and the rest has
  // no upper limit: "1" and "2" give "1V".
  return kDigits[static_cast<std::size_t>(da)] + midpoint(a.empty() ? a : a.substr(1), std::nullopt);
}

}  // namespace

void Indexing::validateKey(std::string_view key) {
  if (key == kSmallestInteger) fail("Invalid order key: " + std::string(key));
  const std::string_view integer = integerPart(key);
  // Characters outside the digit set would sort outside the scheme and make
  // the digit arithmetic meaningless.
  if (!std::all_of(key.begin() + 1, key.end(), [](char c) { return digitIndex(c) >= 0; })) {
    fail("Invalid order key: " + std::string(key));
  }
  const std::string_view fraction = key.substr(integer.size());
  if (!fraction.empty() && fraction.back() == '0') fail("Invalid order key: " + std::string(key));
}

std::string Indexing::generateKeyBetween(Bound a, Bound b) const {
  if (a) validateKey(*a);
  if (b) validateKey(*b);
  if (a && b && !(*a < *b)) {
    fail("Second order key must be greater than the first: " + std::string(*a) + ", " + std::string(*b));
  }
  if (!a) {
    if (!b) return std::string(kFirstKey);
    const std::string_view ib = integerPart(*b);
    const std::string_view fb = b->substr(ib.size());
    // The integer cannot go lower, so the space between the bare integer and the fraction of `b`
    // is halved.
    if (ib == kSmallestInteger) return std::string(ib) + midpoint("", fb);
    // `b` has a fraction, and its integer part alone sorts before it: "a5V" gives "a5".
    if (ib < *b) return std::string(ib);
    std::optional<std::string> below = decrementInteger(ib);
    // The smallest integer is never a key by itself: go below the upper bound
    // with a fraction instead.
    if (below && *below == kSmallestInteger) return *below + midpoint("", std::nullopt);
    if (!below) fail("Invalid order key: " + std::string(*b));
    return *below;
  }
  const std::string_view ia = integerPart(*a);
  const std::string_view fa = a->substr(ia.size());
  if (!b) {
    std::optional<std::string> above = incrementInteger(ia);
    // Past the largest integer, keys go on growing in the fraction.
    return above ? *above : std::string(ia) + midpoint(fa, std::nullopt);
  }
  const std::string_view ib = integerPart(*b);
  const std::string_view fb = b->substr(ib.size());
  if (ia == ib) return std::string(ia) + midpoint(fa, fb);
  std::optional<std::string> above = incrementInteger(ia);
  // "a1" and "a3" give "a2". For "a1" and "a2" the next integer is the bound itself, so the last
  // line extends `a` to "a1V".
  if (above && std::string_view(*above) < *b) return *above;
  return std::string(ia) + midpoint(fa, std::nullopt);
}

// Returns n ascending keys, bounds excluded. Without `b` each key is made above the last; with `b`
// they are made downwards towards `a` and then reversed: two keys between "a1" and "a4" are "a2",
// then "a1V", returned as "a1V", "a2". For n below 1 the bounds are not even checked.
std::vector<std::string> Indexing::generateNKeysBetween(Bound a, Bound b, int n) const {
  std::vector<std::string> keys;
  if (n < 1) return keys;
  keys.reserve(static_cast<std::size_t>(n));
  keys.push_back(generateKeyBetween(a, b));
  if (!b) {
    while (static_cast<int>(keys.size()) < n) keys.push_back(generateKeyBetween(keys.back(), std::nullopt));
    return keys;
  }
  while (static_cast<int>(keys.size()) < n) keys.push_back(generateKeyBetween(a, keys.back()));
  std::reverse(keys.begin(), keys.end());
  return keys;
}

Indexing& indexing() {
  // Built on the first call and shared by all callers.
  static Indexing instance;
  return instance;
}

}  // namespace quorvex
