// A lazily built list whose items each have their own extent along the scroll
// axis: only items in and near the visible window are built; all others live
// as one estimated or measured extent each. When its own bookkeeping would
// move content that is on screen, the list asks the viewport to correct the
// scroll offset instead.
#pragma once

#include "app/ui_toolkit/lists/extent_list.h"
#include "app/ui_toolkit/lists/sliver.h"

#include <cstddef>
#include <deque>
#include <functional>
#include <optional>

namespace quorvex::ui {

// What builds the list's items: it creates (or re-uses) and measures the item
// at an index for a tight cross-axis extent, and learns which items the list
// no longer keeps.
class SliverChildSource {
 public:
  virtual ~SliverChildSource();
  virtual std::size_t itemCount() const = 0;
  // The item's extent along the scroll axis, or none when it cannot be built.
  virtual std::optional<double> layoutChild(std::size_t index, double crossAxisExtent) = 0;
  virtual void childCollected(std::size_t /*index*/) {}
  virtual void didFinishLayout() {}
};

struct SliverChild {
  std::size_t index = 0;
  std::optional<double> layoutOffset;  // start within the list
  double extent = 0;                   // size along the axis
};

class SuperSliverList : public Sliver {
 public:
  // estimate(index or none, cross-axis extent) → extent.
  using EstimateExtent = std::function<double(std::optional<std::size_t>, double)>;

  SuperSliverList(SliverChildSource& source, EstimateExtent estimateExtent);

  SliverGeometry layout(const SliverConstraints& constraints, ListViewport& viewport) override;

  const std::deque<SliverChild>& children() const { return children_; }
  ExtentManager& extentManager() { return extentManager_; }
  double offsetForIndex(std::size_t index) { return extentManager_.offsetForIndex(index); }
  std::optional<std::size_t> indexForOffset(double offset) { return extentManager_.indexForOffset(offset); }
  double totalExtent() const { return extentManager_.totalExtent(); }
  double estimateExtentForItem(std::optional<std::size_t> index) const;
  void setEstimateExtent(EstimateExtent estimate) { estimate_ = std::move(estimate); }
  bool underflow() const { return underflow_; }

  // The scroll offset that shows item index centred, from measured and
  // estimated extents; leaves an estimation that the next layout corrects.
  double getOffsetToReveal(std::size_t index);

  // Re-indexes kept children after items moved (none: the item is gone).
  void remapChildren(const std::function<std::optional<std::size_t>(std::size_t)>& newIndex);

  // The item being revealed, remembered until it is really laid out.
  struct ChildScrollOffsetEstimation {
    std::size_t index = 0;
    double estimatedOffset = 0;
    double estimatedExtent = 0;
    double precedingScrollExtent = 0;
    std::optional<double> targetScrollOffset;
  };
  const std::optional<ChildScrollOffsetEstimation>& estimation() const { return estimation_; }

 private:
  friend class ListViewport;
  SliverGeometry performLayoutInner(const SliverConstraints& c, ListViewport& viewport);
  bool buildChild(SliverChild& child, double crossAxisExtent);
  std::optional<double> layoutChild(std::size_t position, double crossAxisExtent, const SliverChild* laidOut);
  void collectGarbage(std::size_t leading, std::size_t trailing);
  void shiftLayoutOffsets(std::size_t fromPosition, double delta);
  const SliverChild* childAt(std::size_t index) const;

  SliverChildSource& source_;
  EstimateExtent estimate_;
  ExtentManager extentManager_;
  std::deque<SliverChild> children_;
  std::optional<SliverConstraints> previousConstraints_;
  std::optional<ChildScrollOffsetEstimation> estimation_;
  double layoutCrossAxisExtent_ = 0;
  bool underflow_ = false;
  ListViewport* viewport_ = nullptr;
};

}  // namespace quorvex::ui
