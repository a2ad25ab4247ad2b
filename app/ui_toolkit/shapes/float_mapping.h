// A monotonic, cyclic, piecewise-linear mapping between two outlines'
// progress (both sides in [0, 1)).
#pragma once

#include <utility>
#include <vector>

namespace quorvex::ui::shapes {

// Throws std::invalid_argument unless `p` is a non-empty list in [0, 1)
// without repeats that wraps around at most once.
void validateProgress(const std::vector<double>& p);

// Maps x by the segment of `xs` that holds it (cyclically) onto `ys`.
// Throws std::logic_error when no segment holds x.
double linearMap(const std::vector<double>& xs, const std::vector<double>& ys, double x);

// Whether x lies in the circular range from start to end.
bool progressInRange(double x, double start, double end);

class DoubleMapper {
 public:
  explicit DoubleMapper(const std::vector<std::pair<double, double>>& mappings);
  double map(double x) const { return linearMap(sourceValues_, targetValues_, x); }
  double mapBack(double x) const { return linearMap(targetValues_, sourceValues_, x); }

 private:
  std::vector<double> sourceValues_;
  std::vector<double> targetValues_;
};

}  // namespace quorvex::ui::shapes
