/*
 * Interpolates between paired progress values on a circle where 1 meets 0. The constructor splits
 * the pairs into two parallel lists and validates both, giving the distinct, cyclically ordered
 * values that linearMap needs.
 */
#include "app/ui_toolkit/shapes/float_mapping.h"

#include "app/ui_toolkit/shapes/feature_mapping.h"
#include "app/ui_toolkit/shapes/utils.h"

#include <charconv>
#include <stdexcept>
#include <string>

namespace quorvex::ui::shapes {
namespace {

std::string joinProgress(const std::vector<double>& p) {
  std::string out;
  for (std::size_t i = 0; i < p.size(); ++i) {
    if (i) out += ", ";
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, p[i]);
    out.append(buf, r.ptr);
  }
  return out;
}

}  // namespace

bool progressInRange(double x, double start, double end) {
  // A start above the end means the range passes through 0: 0.8 to 0.2 holds 0.9 and 0.1.
  return start <= end ? (start <= x && x <= end) : (x >= start || x <= end);
}

void validateProgress(const std::vector<double>& p) {
  if (p.empty()) throw std::invalid_argument("List is empty.");
  // Starting from the last value checks the closing step too. A sorted list thus uses its one
  // permitted wrap at once, and a single value is refused as its own repeat.
  double prev = p.back();
  int wraps = 0;
  for (double v : p) {
    // Written as a negation so that NaN is refused as well.
    if (!(0 <= v && v < 1))
      throw std::invalid_argument("FloatMapping - Progress outside of range: " + joinProgress(p));
    if (progressDistance(v, prev) <= kDistanceEpsilon)
      throw std::invalid_argument("FloatMapping - Progress repeats a value: " + joinProgress(p));
    if (v < prev && ++wraps > 1)
      throw std::invalid_argument("FloatMapping - Progress wraps more than once: " + joinProgress(p));
    prev = v;
  }
}

double linearMap(const std::vector<double>& xs, const std::vector<double>& ys, double x) {
  const std::size_t n = xs.size();
  std::size_t start = n;
  for (std::size_t i = 0; i < n; ++i) {
    if (progressInRange(x, xs[i], xs[(i + 1) % n])) {
      start = i;
      break;
    }
  }
  if (start == n) throw std::logic_error("segmentStartIndex not found.");
  const std::size_t end = (start + 1) % n;
  const double sizeX = positiveModulo(xs[end] - xs[start]);
  const double sizeY = positiveModulo(ys[end] - ys[start]);
  // A very short source segment gives its middle, avoiding division by nearly zero. Otherwise,
  // with sources 0.2 and 0.7 and targets 0.3 and 0.5, x = 0.45 is half way and yields 0.4.
  const double position = sizeX < 0.001 ? 0.5 : positiveModulo(x - xs[start]) / sizeX;
  return positiveModulo(ys[start] + sizeY * position);
}

DoubleMapper::DoubleMapper(const std::vector<std::pair<double, double>>& mappings) {
  for (const auto& [s, t] : mappings) {
    sourceValues_.push_back(s);
    targetValues_.push_back(t);
  }
  validateProgress(sourceValues_);
  validateProgress(targetValues_);
}

}  // namespace quorvex::ui::shapes
