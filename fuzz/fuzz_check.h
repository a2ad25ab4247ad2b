// What every fuzz target shares: a property check that stops the run with a
// readable reason (libFuzzer then keeps the input as a crash), and JSON
// comparisons that see NaN as equal to itself.
#pragma once

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace quorvex::fuzz {

[[noreturn]] inline void fail(const std::string& what) {
  std::fprintf(stderr, "\n==fuzz== property broken: %s\n", what.c_str());
  std::abort();
}

inline void check(bool holds, const std::string& what) {
  if (!holds) fail(what);
}

inline std::string_view text(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// Structural equality, NaN included.
template <class J>
bool sameJson(const J& a, const J& b) {
  if (a.is_number_float() && b.is_number_float()) {
    const double x = a.template get<double>();
    const double y = b.template get<double>();
    return (std::isnan(x) && std::isnan(y)) || x == y;
  }
  if (a.type() != b.type()) return a == b;
  if (a.is_object()) {
    if (a.size() != b.size()) return false;
    auto i = a.begin();
    auto k = b.begin();
    for (; i != a.end(); ++i, ++k)
      if (i.key() != k.key() || !sameJson(i.value(), k.value())) return false;
    return true;
  }
  if (a.is_array()) {
    if (a.size() != b.size()) return false;
    for (std::size_t n = 0; n < a.size(); ++n)
      if (!sameJson(a[n], b[n])) return false;
    return true;
  }
  return a == b;
}

// False when a text of `j` (key or value) is not UTF-8.
template <class J>
bool validUtf8(const J& j) {
  try {
    (void)j.dump();
    return true;
  } catch (const nlohmann::json::type_error&) {
    return false;
  }
}

template <class J>
std::string shown(const J& j) {
  return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace quorvex::fuzz
