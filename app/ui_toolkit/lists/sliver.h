// The viewport protocol between a scroll viewport and its slivers, in plain
// values: the viewport hands each sliver its constraints, the sliver answers
// with its geometry or asks for a scroll-offset correction.
#pragma once

namespace quorvex::ui {

class ListViewport;

struct SliverConstraints {
  double scrollOffset = 0;           // viewport's leading edge past the sliver's start, ≥ 0
  double cacheOrigin = 0;            // ≤ 0: where the cache area begins relative to scrollOffset
  double remainingPaintExtent = 0;
  double remainingCacheExtent = 0;
  double precedingScrollExtent = 0;  // scroll extent of every sliver before this one
  double viewportMainAxisExtent = 0;
  double crossAxisExtent = 0;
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

class Sliver {
 public:
  virtual ~Sliver();
  virtual SliverGeometry layout(const SliverConstraints& constraints, ListViewport& viewport) = 0;
  const SliverGeometry& geometry() const { return geometry_; }
  const SliverConstraints& constraints() const { return constraints_; }
  // Distance of the sliver's painted start from the viewport's leading edge.
  double paintOffset() const { return paintOffset_; }

 private:
  friend class ListViewport;
  SliverGeometry geometry_;
  SliverConstraints constraints_;
  double paintOffset_ = 0;
};

// A box of fixed extent along the scroll axis (a header, a spacer).
class BoxSliver : public Sliver {
 public:
  explicit BoxSliver(double extent) : extent_(extent) {}
  SliverGeometry layout(const SliverConstraints& constraints, ListViewport& viewport) override;
  void setExtent(double extent) { extent_ = extent; }

 private:
  double extent_;
};

// The length of [from, to] inside the visible window [s, s + R].
double calculatePaintOffset(const SliverConstraints& constraints, double from, double to);

}  // namespace quorvex::ui
