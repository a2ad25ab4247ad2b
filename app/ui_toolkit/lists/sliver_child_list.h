// Slivers whose children are the items of a child source: one run of
// consecutive item indices, each with its start within the list.
#pragma once

#include "app/ui_toolkit/lists/sliver.h"

#include <cstddef>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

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

class SliverChildList : public Sliver {
 public:
  explicit SliverChildList(SliverChildSource& source) : source_(source) {}
  const std::deque<SliverChild>& children() const { return children_; }
  SliverChildSource& source() const { return source_; }
  bool underflow() const { return underflow_; }
  // The child's distance from the viewport's leading edge, or none when it
  // has no place.
  std::optional<double> childPaintOffset(const SliverChild& child) const;
  // The child covering `main` (from the viewport's leading edge), or null.
  const SliverChild* childAtPaintOffset(double main) const;
  // Re-indexes kept children after items moved (none: the item is gone and
  // its child is collected). Only the first child's offset is kept.
  void remapChildren(const std::function<std::optional<std::size_t>(std::size_t)>& newIndex);
  // The kept children become those at `indices` (ascending, no repeats):
  // the first at `firstOffset`, the others placed after it by the next
  // layout. The source is told of none (the caller moved its items).
  // `moved`: the first child now stands for another item than the one laid
  // out there; the next layout puts it where its item belongs and moves the
  // scroll offset by as much, so that it stays where it is on screen.
  void resetChildren(const std::vector<std::size_t>& indices, std::optional<double> firstOffset, bool moved = false);

 protected:
  SliverChildSource& source_;
  std::deque<SliverChild> children_;
  bool underflow_ = false;
  bool firstMoved_ = false;
};

// The platform's fixed-extent list: every item has the same known extent,
// so the items in the fill area follow from the scroll offset directly and
// nothing is measured or corrected.
class FixedExtentSliverList : public SliverChildList {
 public:
  FixedExtentSliverList(SliverChildSource& source, double itemExtent);
  SliverGeometry layout(const SliverConstraints& constraints, ListViewport& viewport) override;
  double itemExtent() const { return itemExtent_; }
  void setItemExtent(double extent);

 private:
  void collect(std::size_t leading, std::size_t trailing);
  double itemExtent_;
};

}  // namespace quorvex::ui
