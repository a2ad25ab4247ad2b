// Binary indexed tree over item extents: item offsets are its prefix sums.
#pragma once

#include <cstddef>
#include <vector>

namespace quorvex::ui {

class FenwickTree {
 public:
  // Linear-time build over extents[0 .. n).
  FenwickTree(const double* extents, std::size_t n);

  std::size_t size() const { return size_; }
  // Sum of the extents of items 0 .. index − 1.
  double prefixSum(std::size_t index) const;
  void add(std::size_t index, double delta);
  // The item whose span [start, start + extent) holds offset; a span's end
  // belongs to the next item. Callers check offset against the total first.
  std::size_t indexCovering(double offset) const;

 private:
  static std::size_t low(std::size_t k) { return k & (~k + 1); }
  std::size_t size_;
  std::vector<double> tree_;
};

}  // namespace quorvex::ui
