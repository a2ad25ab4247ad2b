// Fractional order keys for user-ordered rows: sorting the keys as plain
// byte strings gives the list order, and a row moves or is inserted with one
// new key between its neighbours, so no other row is rewritten.
//
// A key is an integer part (a head letter that fixes its length, then base-62
// digits) followed by a fraction that never ends in "0". Lower-case heads
// hold the larger integers ("a0" upwards), upper-case heads the smaller ones
// ("Zz" downwards).
#pragma once

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace quorvex {

// A malformed key, or bounds out of order. The message names the culprit.
class OrderKeyError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

class Indexing {
 public:
  using Bound = std::optional<std::string_view>;

  static constexpr std::string_view kDigits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  static constexpr std::string_view kFirstKey = "a0";

  // A key strictly between the bounds; an absent bound is open.
  std::string generateKeyBetween(Bound lower, Bound upper) const;
  // `n` ascending keys strictly between the bounds. With an upper bound they
  // crowd towards the lower one.
  std::vector<std::string> generateNKeysBetween(Bound lower, Bound upper, int n) const;
  std::vector<std::string> generateNKeys(int n) const { return generateNKeysBetween(std::nullopt, std::nullopt, n); }

  // Throws OrderKeyError unless `key` is a well-formed key.
  static void validateKey(std::string_view key);
};

Indexing& indexing();

}  // namespace quorvex
