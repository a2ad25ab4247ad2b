// The viewport protocol between a scroll viewport and its slivers, in plain
// values: the viewport hands each sliver its constraints, the sliver answers
// with its geometry or asks for a scroll-offset correction. Slivers may hold
// slivers (padding, groups); the viewport and its lists see them as a tree.
#pragma once

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

class QWidget;

namespace quorvex::ui {

class ListViewport;

// The direction in which scroll offsets grow on screen: down is a normal
// vertical list, up a reversed one (item 0 at the bottom), right and left
// the horizontal ones.
enum class AxisDirection { down, up, right, left };

inline bool axisIsVertical(AxisDirection d) { return d == AxisDirection::down || d == AxisDirection::up; }
inline bool axisIsReversed(AxisDirection d) { return d == AxisDirection::up || d == AxisDirection::left; }

struct SliverConstraints {
  double scrollOffset = 0;           // viewport's leading edge past the sliver's start, ≥ 0
  double cacheOrigin = 0;            // ≤ 0: where the cache area begins relative to scrollOffset
  double remainingPaintExtent = 0;
  double remainingCacheExtent = 0;
  double precedingScrollExtent = 0;  // scroll extent of every sliver before this one
  double viewportMainAxisExtent = 0;
  double crossAxisExtent = 0;
  AxisDirection axisDirection = AxisDirection::down;
  bool operator==(const SliverConstraints&) const = default;
};

struct SliverGeometry {
  double scrollExtent = 0;
  double paintExtent = 0;
  double layoutExtent = 0;
  double hitTestExtent = 0;
  double maxPaintExtent = 0;
  double cacheExtent = 0;
  bool visible = false;
  bool hasVisualOverflow = false;
  double scrollOffsetCorrection = 0;  // non-zero: move the scroll position by this and lay out again
  bool operator==(const SliverGeometry&) const = default;

  static SliverGeometry correction(double by) {
    SliverGeometry g;
    g.scrollOffsetCorrection = by;
    return g;
  }
};

// Where a widget of a sliver goes, in the viewport's axis terms: along the
// main axis from the viewport's leading edge, and across from its start.
struct SliverPaintRect {
  double main = 0, mainExtent = 0, cross = 0, crossExtent = 0;
};

// Puts widgets where the slivers say; the scroll view turns the axis terms
// into widget geometry.
class WidgetPlacer {
 public:
  virtual ~WidgetPlacer();
  virtual void place(QWidget* widget, const SliverPaintRect& rect) = 0;
};

class Sliver {
 public:
  virtual ~Sliver();
  virtual SliverGeometry layout(const SliverConstraints& constraints, ListViewport& viewport) = 0;
  // The slivers this one holds, in order (none for leaves).
  virtual void visitChildren(const std::function<void(Sliver&)>& /*visit*/) {}
  // Places the widgets the sliver shows after a layout; returns how many are
  // live. The default asks the children.
  virtual int placeWidgets(WidgetPlacer& placer);

  const SliverGeometry& geometry() const { return geometry_; }
  const SliverConstraints& constraints() const { return constraints_; }
  // Distance of the sliver's painted start from the viewport's leading edge.
  double paintOffset() const { return paintOffset_; }
  // Distance of the sliver's cross-axis start from the viewport's.
  double crossAxisOffset() const { return crossAxisOffset_; }
  Sliver* parent() const { return parent_; }
  bool isAncestorOf(const Sliver* other) const;

 protected:
  // Makes `child` one of this sliver's children. A sliver may be held by
  // more than one container over its life (and put at a viewport's top
  // level meanwhile); each one that adopted it hears of its end.
  void adoptChild(Sliver& child);
  // This sliver lets go of `child` (it is going itself, or owns the child
  // and the child goes with it): the child no longer reports to it.
  void releaseChild(Sliver& child);
  // A child that is being destroyed leaves the slivers this one holds, so
  // that nothing walks to it later. Containers that keep children override it.
  virtual void childGone(Sliver& /*child*/) {}
  // Lays out a child placed at the given offsets from the viewport's leading
  // edge and cross-axis start. A non-finite correction counts as none.
  static SliverGeometry layoutChild(Sliver& child, const SliverConstraints& constraints, ListViewport& viewport,
                                    double paintOffset, double crossAxisOffset);

 private:
  friend class ListViewport;
  SliverGeometry geometry_;
  // The viewport that holds this sliver at its top level, told when it goes.
  ListViewport* topOf_ = nullptr;
  SliverConstraints constraints_;
  double paintOffset_ = 0;
  double crossAxisOffset_ = 0;
  Sliver* parent_ = nullptr;
  // The containers that adopted this sliver and have not let it go.
  std::vector<Sliver*> holders_;
};

// A box of fixed extent along the scroll axis (a header, a spacer).
class BoxSliver : public Sliver {
 public:
  explicit BoxSliver(double extent) : extent_(extent) {}
  SliverGeometry layout(const SliverConstraints& constraints, ListViewport& viewport) override;
  void setExtent(double extent) { extent_ = extent; }
  double extent() const { return extent_; }

 private:
  double extent_;
};

// The geometry of a box sliver of `extent` under `constraints`.
SliverGeometry boxSliverGeometry(const SliverConstraints& constraints, double extent);

// The length of [from, to] inside the visible window [s, s + R].
double calculatePaintOffset(const SliverConstraints& constraints, double from, double to);
// The length of [from, to] inside the cache window [s + cacheOrigin, s + RC].
double calculateCacheOffset(const SliverConstraints& constraints, double from, double to);

struct EdgeInsets {
  double left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const EdgeInsets&) const = default;
};

// Empty space around a sliver: before and after it along the scroll axis
// (which edges those are follows the axis direction) and at both sides.
class SliverPadding : public Sliver {
 public:
  SliverPadding(EdgeInsets padding, Sliver* child);
  ~SliverPadding() override;
  SliverPadding(const SliverPadding&) = delete;
  SliverPadding& operator=(const SliverPadding&) = delete;
  SliverGeometry layout(const SliverConstraints& constraints, ListViewport& viewport) override;
  void visitChildren(const std::function<void(Sliver&)>& visit) override;
  void setPadding(EdgeInsets padding) { padding_ = padding; }
  const EdgeInsets& padding() const { return padding_; }
  // The top is never less than this (a scroll view keeps its first rows
  // clear of a bar floating over it); the padding itself stays as set.
  void setTopFloor(double floor) { topFloor_ = std::isfinite(floor) ? std::max(0.0, floor) : 0.0; }
  double topFloor() const { return topFloor_; }
  // The padding laid out: the set one with the floor applied.
  EdgeInsets effectivePadding() const {
    EdgeInsets p = padding_;
    p.top = std::max(p.top, topFloor_);
    return p;
  }
  Sliver* child() const { return child_; }

 protected:
  void childGone(Sliver& child) override;

 private:
  EdgeInsets padding_;
  double topFloor_ = 0;
  Sliver* child_;
};

// Several slivers laid out one after another as one sliver (a section of a
// scroll view).
class SliverGroup : public Sliver {
 public:
  explicit SliverGroup(std::vector<Sliver*> children);
  ~SliverGroup() override;
  SliverGroup(const SliverGroup&) = delete;
  SliverGroup& operator=(const SliverGroup&) = delete;
  SliverGeometry layout(const SliverConstraints& constraints, ListViewport& viewport) override;
  void visitChildren(const std::function<void(Sliver&)>& visit) override;
  const std::vector<Sliver*>& children() const { return children_; }

 protected:
  void childGone(Sliver& child) override;

 private:
  std::vector<Sliver*> children_;
};

}  // namespace quorvex::ui
