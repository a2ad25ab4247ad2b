/*
 * Answers prefix sums, single updates and offset lookups in logarithmic time. Slots count from 1,
 * and tree_[k] sums the low(k) extents ending at item k − 1, so slot 6 covers items 4 and 5.
 */
#include "app/ui_toolkit/lists/fenwick_tree.h"

namespace quorvex::ui {

FenwickTree::FenwickTree(const double* extents, std::size_t n) : size_(n), tree_(n + 1, 0.0) {
  for (std::size_t k = 1; k <= n; ++k) {
    tree_[k] += extents[k - 1];
    // Slot k is complete when reached, so passing it once to its parent suffices.
    const std::size_t j = k + low(k);
    if (j <= n) tree_[j] += tree_[k];
  }
}

double FenwickTree::prefixSum(std::size_t index) const {
  if (index > size_) index = size_;
  double sum = 0;
  // For index 6 this adds slots 6 and 4.
  for (std::size_t k = index; k > 0; k -= low(k)) sum += tree_[k];
  return sum;
}

void FenwickTree::add(std::size_t index, double delta) {
  for (std::size_t k = index + 1; k <= size_; k += low(k)) tree_[k] += delta;
}

std::size_t FenwickTree::indexCovering(double offset) const {
  std::size_t step = 1;
  while (step * 2 <= size_) step *= 2;
  if (size_ == 0) step = 0;
  std::size_t position = 0;
  double remaining = offset;
  while (step > 0 && position < size_) {
    const std::size_t candidate = position + step;
    // The <= gives a span's end to the next item and steps over empty ones: extents 50, 0, 30 with
    // offset 50 give item 2.
    if (candidate <= size_ && tree_[candidate] <= remaining) {
      position = candidate;
      remaining -= tree_[candidate];
    }
    step /= 2;
  }
  return position;
}

}  // namespace quorvex::ui
