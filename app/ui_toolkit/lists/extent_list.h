// Per-item extents of a lazily built list, with fast offset <-> index queries.
#pragma once

#include "app/ui_toolkit/lists/fenwick_tree.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>

namespace quorvex::ui {

// A growable array of doubles: capacity doubles on growth and halves on
// shrink, never below 16 slots.
class ResizableFloat64List {
 public:
  static constexpr std::size_t kMinCapacity = 16;

  ResizableFloat64List();

  std::size_t length() const { return length_; }
  std::size_t capacity() const { return capacity_; }
  double operator[](std::size_t index) const { return storage_[index]; }
  double& operator[](std::size_t index) { return storage_[index]; }
  const double* data() const { return storage_.get(); }

  void resize(std::size_t newLength, const std::function<double(std::size_t)>& generator);
  void resizeWithDefault(std::size_t newLength, double value);

 private:
  void ensureCapacity(std::size_t n);
  void maybeTrim();
  void reallocate(std::size_t capacity);

  std::unique_ptr<double[]> storage_;
  std::size_t capacity_ = kMinCapacity;
  std::size_t length_ = 0;
};

// Estimate callback: no index asks for a uniform estimate (positive means
// "use it for every new item"), an index asks for that item's estimate.
using ExtentEstimate = std::function<double(std::optional<std::size_t>)>;

class ExtentList {
 public:
  std::size_t length() const { return extents_.length(); }
  double operator[](std::size_t index) const { return extents_[index]; }
  std::size_t capacity() const { return extents_.capacity(); }

  void setExtent(std::size_t index, double extent);
  void resize(std::size_t newLength, const ExtentEstimate& estimate);
  double offsetForIndex(std::size_t index);
  std::optional<std::size_t> indexForOffset(double offset);
  double totalExtent() const { return totalExtent_; }
  bool hasTree() const { return tree_.has_value(); }

 private:
  void setTotalExtent(double value);
  FenwickTree& getOrBuildFenwickTree();

  ResizableFloat64List extents_;
  double totalExtent_ = 0;
  std::optional<FenwickTree> tree_;
};

// One list's extents, estimated through its owner until measured.
class ExtentManager {
 public:
  using RevealOffset = std::function<double(std::size_t)>;

  ExtentManager(ExtentEstimate estimateExtentForItem, RevealOffset offsetToReveal = {})
      : estimate_(std::move(estimateExtentForItem)), reveal_(std::move(offsetToReveal)) {}

  void setExtent(std::size_t index, double extent) { extents_.setExtent(index, extent); }
  double offsetForIndex(std::size_t index) { return extents_.offsetForIndex(index); }
  std::optional<std::size_t> indexForOffset(double offset) { return extents_.indexForOffset(offset); }
  double totalExtent() const { return extents_.totalExtent(); }
  void resize(std::size_t count);
  double getOffsetToReveal(std::size_t index) const { return reveal_ ? reveal_(index) : 0.0; }
  ExtentList& extents() { return extents_; }
  const ExtentList& extents() const { return extents_; }

 private:
  ExtentEstimate estimate_;
  RevealOffset reveal_;
  ExtentList extents_;
};

}  // namespace quorvex::ui
