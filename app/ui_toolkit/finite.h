// Guards that keep non-finite values away from clamps, casts and paint calls.
#pragma once

#include <cmath>

namespace quorvex::ui {

// `x` when finite; else the nearer bound for an infinity and `nanValue` for NaN.
inline double saneDouble(double x, double lo, double hi, double nanValue) {
  if (std::isnan(x)) return nanValue;
  if (x < lo) return lo;
  if (x > hi) return hi;
  return x;
}

// `x` when finite, else `fallback`.
inline double finiteOr(double x, double fallback) { return std::isfinite(x) ? x : fallback; }

}  // namespace quorvex::ui
