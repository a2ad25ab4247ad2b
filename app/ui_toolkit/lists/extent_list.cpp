/*
 * Stores item extents in a growable array with a running total, and answers offset and index
 * queries through a Fenwick tree built on demand. setExtent applies one delta to the total and to
 * an existing tree, while resize drops the tree and the next query rebuilds it. Stored extents are
 * kept finite and non-negative, which the tree's search depends on.
 */
#include "app/ui_toolkit/lists/extent_list.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace quorvex::ui {

ResizableFloat64List::ResizableFloat64List() : storage_(new double[kMinCapacity]) {}

void ResizableFloat64List::ensureCapacity(std::size_t n) {
  // Capacity starts at 16 and never reaches zero, so doubling makes progress: a request for 40
  // goes 16, 32, 64.
  std::size_t c = capacity_;
  while (c < n) c *= 2;
  reallocate(c);
}

// Halves while the half still holds every element: capacity 64 with length 20 stops at 32, with
// length 16 at 16.
void ResizableFloat64List::maybeTrim() {
  std::size_t c = capacity_;
  while (c > kMinCapacity && c / 2 >= length_) c /= 2;
  reallocate(c);
}

void ResizableFloat64List::reallocate(std::size_t capacity) {
  if (capacity == capacity_) return;
  std::unique_ptr<double[]> next(new double[capacity]);
  if (length_ > 0) std::memmove(next.get(), storage_.get(), std::min(length_, capacity) * sizeof(double));
  storage_ = std::move(next);
  capacity_ = capacity;
}

void ResizableFloat64List::resize(std::size_t newLength, const std::function<double(std::size_t)>& generator) {
  if (newLength == length_) return;
  ensureCapacity(newLength);
  for (std::size_t i = length_; i < newLength; ++i) storage_[i] = generator(i);
  // Set after the new slots are filled, as they start uninitialised, and before maybeTrim, which
  // reads length_.
  length_ = newLength;
  maybeTrim();
}

void ResizableFloat64List::resizeWithDefault(std::size_t newLength, double value) {
  if (newLength == length_) return;
  ensureCapacity(newLength);
  for (std::size_t i = length_; i < newLength; ++i) storage_[i] = value;
  length_ = newLength;
  maybeTrim();
}

namespace {
// A negative or non-finite extent would break the tree's monotone search.
double sanitizedExtent(double extent) { return std::isfinite(extent) && extent > 0 ? extent : 0.0; }
}  // namespace

// Snaps rounding residue to zero; a leftover such as 5e-17 would let indexForOffset(0) find an
// item in a list without any extent.
void ExtentList::setTotalExtent(double value) { totalExtent_ = std::abs(value) < 1e-10 ? 0.0 : value; }

void ExtentList::setExtent(std::size_t index, double extent) {
  if (index >= extents_.length()) return;
  extent = sanitizedExtent(extent);
  const double delta = extent - extents_[index];
  extents_[index] = extent;
  setTotalExtent(totalExtent_ + delta);
  // Without a tree nothing is lost: a later build reads the array, which already holds the new
  // extent.
  if (tree_) tree_->add(index, delta);
}

void ExtentList::resize(std::size_t newLength, const ExtentEstimate& estimate) {
  const std::size_t old = extents_.length();
  if (newLength < old) {
    // Takes the shorter sum: 1000 to 990 subtracts 10 dropped extents, 1000 to 5 re-adds the 5
    // kept. It must run before the array shrinks, while the dropped values are still there.
    if (old - newLength < newLength) {
      for (std::size_t i = newLength; i < old; ++i) setTotalExtent(totalExtent_ - extents_[i]);
    } else {
      setTotalExtent(0);
      for (std::size_t i = 0; i < newLength; ++i) setTotalExtent(totalExtent_ + extents_[i]);
    }
  }
  // One uniform estimate, if positive and finite, fills all new items; otherwise each new item is
  // asked for, and a missing callback gives 0.
  const double uniform = estimate ? estimate(std::nullopt) : 0.0;
  double added = 0;
  if (std::isfinite(uniform) && uniform > 0) {
    extents_.resizeWithDefault(newLength, uniform);
    if (newLength > old) added = static_cast<double>(newLength - old) * uniform;
  } else {
    extents_.resize(newLength, [&](std::size_t i) {
      const double e = sanitizedExtent(estimate ? estimate(i) : 0.0);
      added += e;
      return e;
    });
  }
  if (newLength > old) setTotalExtent(totalExtent_ + added);
  // The tree's size is fixed at construction, so it cannot follow a change of length.
  tree_.reset();
}

FenwickTree& ExtentList::getOrBuildFenwickTree() {
  if (!tree_) tree_.emplace(extents_.data(), extents_.length());
  return *tree_;
}

double ExtentList::offsetForIndex(std::size_t index) {
  return getOrBuildFenwickTree().prefixSum(std::min(index, extents_.length()));
}

// The negated comparison also turns NaN away. A negative offset in a non-empty list with a
// positive total maps to item 0.
std::optional<std::size_t> ExtentList::indexForOffset(double offset) {
  // An empty list covers no offset, also not a negative one.
  if (extents_.length() == 0 || !(offset < totalExtent_)) return std::nullopt;
  return getOrBuildFenwickTree().indexCovering(offset);
}

void ExtentManager::resize(std::size_t count) {
  // Skipping an unchanged count keeps the tree, which ExtentList::resize would discard.
  if (count != extents_.length()) extents_.resize(count, estimate_);
}

}  // namespace quorvex::ui
