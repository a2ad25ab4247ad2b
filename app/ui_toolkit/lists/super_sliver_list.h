// A lazily built list whose items each have their own extent along the scroll
// axis: only items in and near the visible window are built; all others live
// as one estimated or measured extent each. When its own bookkeeping would
// move content that is on screen, the list asks the viewport to correct the
// scroll offset instead.
#pragma once

#include "app/ui_toolkit/lists/extent_list.h"
#include "app/ui_toolkit/lists/sliver_child_list.h"

#include <cstddef>
#include <deque>
#include <functional>
#include <optional>

namespace quorvex::ui {

class SuperSliverList : public SliverChildList {
 public:
  // estimate(index or none, cross-axis extent) → extent.
  using EstimateExtent = std::function<double(std::optional<std::size_t>, double)>;

  SuperSliverList(SliverChildSource& source, EstimateExtent estimateExtent);
  ~SuperSliverList() override;
  SuperSliverList(const SuperSliverList&) = delete;
  SuperSliverList& operator=(const SuperSliverList&) = delete;

  SliverGeometry layout(const SliverConstraints& constraints, ListViewport& viewport) override;

  ExtentManager& extentManager() { return extentManager_; }
  double offsetForIndex(std::size_t index) { return extentManager_.offsetForIndex(index); }
  std::optional<std::size_t> indexForOffset(double offset) { return extentManager_.indexForOffset(offset); }
  double totalExtent() const { return extentManager_.totalExtent(); }
  double estimateExtentForItem(std::optional<std::size_t> index) const;
  void setEstimateExtent(EstimateExtent estimate) { estimate_ = std::move(estimate); }

  // The scroll offset that shows item index centred, from measured and
  // estimated extents; leaves an estimation that the next layout corrects.
  double getOffsetToReveal(std::size_t index);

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

  EstimateExtent estimate_;
  ExtentManager extentManager_;
  std::optional<SliverConstraints> previousConstraints_;
  std::optional<ChildScrollOffsetEstimation> estimation_;
  double layoutCrossAxisExtent_ = 0;
  ListViewport* viewport_ = nullptr;
};

}  // namespace quorvex::ui
