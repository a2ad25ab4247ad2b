/*
 * Lays out a tree of slivers: a container shifts its constraints into each child's terms, lays the
 * child out and folds the answer into its own geometry. Constraints, offsets and geometry are
 * stored on the child, so later placement and position queries read the latest layout. A scroll
 * correction from a child ends the container's layout at once and travels up unchanged. Containers
 * and children point at each other without ownership, so whichever goes first has to unhook itself
 * from the other.
 */
#include "app/ui_toolkit/lists/sliver.h"

#include "app/ui_toolkit/lists/list_viewport.h"

#include <algorithm>
#include <cmath>

namespace quorvex::ui {

WidgetPlacer::~WidgetPlacer() = default;

// Slivers are held by pointer (groups, paddings, the viewport): one that
// goes first leaves whatever holds it, so that no later walk reaches it.
Sliver::~Sliver() {
  // Moved out first, so a holder that releases the child while being told cannot alter the vector
  // being walked. The derived part is already destroyed here, so holders may use the reference for
  // little more than its address.
  const std::vector<Sliver*> holders = std::move(holders_);
  for (Sliver* holder : holders) holder->childGone(*this);
  if (topOf_) topOf_->sliverGone(*this);
}

void Sliver::adoptChild(Sliver& child) {
  // The latest adopter becomes the parent, while earlier ones stay in the holder list. The search
  // keeps a holder from being entered twice when it lists the same child twice.
  child.parent_ = this;
  if (std::find(child.holders_.begin(), child.holders_.end(), this) == child.holders_.end())
    child.holders_.push_back(this);
}

void Sliver::releaseChild(Sliver& child) {
  std::erase(child.holders_, this);
  // Another container may have adopted the child since; its parent link must survive this release.
  if (child.parent_ == this) child.parent_ = nullptr;
}

int Sliver::placeWidgets(WidgetPlacer& placer) {
  int count = 0;
  // A sliver without children that keeps this default counts 0.
  visitChildren([&](Sliver& child) { count += child.placeWidgets(placer); });
  return count;
}

bool Sliver::isAncestorOf(const Sliver* other) const {
  // Starts at the parent, so a sliver is not its own ancestor, and null gives false. The walk
  // follows the latest adopters only.
  for (const Sliver* s = other ? other->parent_ : nullptr; s; s = s->parent_)
    if (s == this) return true;
  return false;
}

SliverGeometry Sliver::layoutChild(Sliver& child, const SliverConstraints& constraints, ListViewport& viewport,
                                   double paintOffset, double crossAxisOffset) {
  child.constraints_ = constraints;
  // Set before the layout: a sliver that holds slivers places them from it.
  child.paintOffset_ = paintOffset;
  child.crossAxisOffset_ = crossAxisOffset;
  SliverGeometry g = child.layout(constraints, viewport);
  // Containers test the correction against 0, and NaN compares unequal to 0, so it would otherwise
  // abort their layout.
  if (!std::isfinite(g.scrollOffsetCorrection)) g.scrollOffsetCorrection = 0;
  child.geometry_ = g;
  return g;
}

double calculatePaintOffset(const SliverConstraints& constraints, double from, double to) {
  const double a = constraints.scrollOffset;
  const double b = constraints.scrollOffset + constraints.remainingPaintExtent;
  // Clamping both ends to the window makes a range outside it collapse to 0. At scroll offset 100
  // with 300 remaining, the range 50 to 250 yields 150.
  return std::clamp(std::clamp(to, a, b) - std::clamp(from, a, b), 0.0, constraints.remainingPaintExtent);
}

double calculateCacheOffset(const SliverConstraints& constraints, double from, double to) {
  const double a = constraints.scrollOffset + constraints.cacheOrigin;
  const double b = constraints.scrollOffset + constraints.remainingCacheExtent;
  // The end is counted from the scroll offset, not from the cache origin, so a negative origin
  // makes the window longer than the remaining extent and the outer clamp caps the result. At
  // offset 100, origin -50 and 400 remaining, the window is 50 to 500, yet 0 to 600 yields 400.
  return std::clamp(std::clamp(to, a, b) - std::clamp(from, a, b), 0.0, constraints.remainingCacheExtent);
}

SliverGeometry boxSliverGeometry(const SliverConstraints& c, double extent) {
  SliverGeometry g;
  extent = std::isfinite(extent) ? std::max(0.0, extent) : 0.0;
  g.scrollExtent = g.maxPaintExtent = extent;
  // Scrolling shortens what is painted but not the scroll extent: a box of 100 at offset 30 paints
  // 70 if there is room.
  g.paintExtent = g.layoutExtent = g.hitTestExtent = calculatePaintOffset(c, 0, extent);
  g.cacheExtent = calculateCacheOffset(c, 0, extent);
  g.visible = g.paintExtent > 0;
  g.hasVisualOverflow = extent > c.remainingPaintExtent || c.scrollOffset > 0;
  return g;
}

SliverGeometry BoxSliver::layout(const SliverConstraints& c, ListViewport&) { return boxSliverGeometry(c, extent_); }

namespace {

struct ResolvedPadding {
  double before = 0, after = 0, crossStart = 0, crossEnd = 0;
};

// Which edges lie before and after the sliver along its axis direction.
ResolvedPadding resolvePadding(const EdgeInsets& p, AxisDirection d) {
  auto sane = [](double v) { return std::isfinite(v) ? std::max(0.0, v) : 0.0; };
  switch (d) {
    case AxisDirection::down: return {sane(p.top), sane(p.bottom), sane(p.left), sane(p.right)};
    // Offsets grow upwards here, so the bottom edge comes first: top 10 and bottom 4 give 4 before
    // and 10 after. The cross edges are not swapped.
    case AxisDirection::up: return {sane(p.bottom), sane(p.top), sane(p.left), sane(p.right)};
    case AxisDirection::right: return {sane(p.left), sane(p.right), sane(p.top), sane(p.bottom)};
    case AxisDirection::left: return {sane(p.right), sane(p.left), sane(p.top), sane(p.bottom)};
  }
  return {};
}

}  // namespace

SliverPadding::SliverPadding(EdgeInsets padding, Sliver* child) : padding_(padding), child_(child) {
  if (child_) adoptChild(*child_);
}

SliverPadding::~SliverPadding() {
  // A child may outlive its padding and must not report to it afterwards.
  if (child_) releaseChild(*child_);
}

void SliverPadding::childGone(Sliver& child) {
  if (child_ == &child) child_ = nullptr;
}

void SliverPadding::visitChildren(const std::function<void(Sliver&)>& visit) {
  if (child_) visit(*child_);
}

SliverGeometry SliverPadding::layout(const SliverConstraints& c, ListViewport& viewport) {
  const ResolvedPadding p = resolvePadding(effectivePadding(), c.axisDirection);
  const double mainAxisPadding = p.before + p.after;
  if (!child_) {
    SliverGeometry g = boxSliverGeometry(c, mainAxisPadding);
    g.hasVisualOverflow = false;
    return g;
  }
  const double beforePaint = calculatePaintOffset(c, 0, p.before);
  SliverConstraints cc = c;
  // The child's offset starts after the leading padding. With 20 before, a scroll offset of 50
  // becomes 30 for the child; an offset of 5 becomes 0, and the child is painted 15 px further on.
  cc.scrollOffset = std::max(0.0, c.scrollOffset - p.before);
  cc.cacheOrigin = std::min(0.0, c.cacheOrigin + p.before);
  cc.remainingPaintExtent = std::max(0.0, c.remainingPaintExtent - beforePaint);
  cc.remainingCacheExtent = std::max(0.0, c.remainingCacheExtent - calculateCacheOffset(c, 0, p.before));
  cc.crossAxisExtent = std::max(0.0, c.crossAxisExtent - p.crossStart - p.crossEnd);
  cc.precedingScrollExtent = p.before + c.precedingScrollExtent;
  const SliverGeometry child = layoutChild(*child_, cc, viewport, paintOffset() + beforePaint, crossAxisOffset() + p.crossStart);
  if (child.scrollOffsetCorrection != 0) return SliverGeometry::correction(child.scrollOffsetCorrection);

  // The trailing padding can be measured only now, since it begins where the child's scroll extent
  // ends.
  const double afterPaint = calculatePaintOffset(c, p.before + child.scrollExtent, mainAxisPadding + child.scrollExtent);
  const double paddingPaint = beforePaint + afterPaint;
  const double paddingCache = calculateCacheOffset(c, 0, p.before) +
                              calculateCacheOffset(c, p.before + child.scrollExtent, mainAxisPadding + child.scrollExtent);
  // A child that paints past its layout extent may cover the trailing padding instead of adding to
  // it: with 10 on both sides, a child painting 60 and laying out 40 gives 70 painted and 60 laid
  // out, given room.
  const double paint =
      std::min(beforePaint + std::max(child.paintExtent, child.layoutExtent + afterPaint), c.remainingPaintExtent);
  SliverGeometry g;
  g.scrollExtent = mainAxisPadding + child.scrollExtent;
  g.paintExtent = paint;
  g.layoutExtent = std::min(paddingPaint + child.layoutExtent, paint);
  g.cacheExtent = std::min(paddingCache + child.cacheExtent, c.remainingCacheExtent);
  g.maxPaintExtent = mainAxisPadding + child.maxPaintExtent;
  g.hitTestExtent = std::max(paddingPaint + child.paintExtent, beforePaint + child.hitTestExtent);
  g.visible = paint > 0;
  g.hasVisualOverflow = child.hasVisualOverflow;
  return g;
}

SliverGroup::SliverGroup(std::vector<Sliver*> children) : children_(std::move(children)) {
  // Nulls go before adoption, which dereferences each entry.
  std::erase(children_, nullptr);
  for (Sliver* s : children_) adoptChild(*s);
}

SliverGroup::~SliverGroup() {
  for (Sliver* s : children_) releaseChild(*s);
}

void SliverGroup::childGone(Sliver& child) { std::erase(children_, &child); }

void SliverGroup::visitChildren(const std::function<void(Sliver&)>& visit) {
  for (Sliver* s : children_) visit(*s);
}

SliverGeometry SliverGroup::layout(const SliverConstraints& c, ListViewport& viewport) {
  double offset = 0, maxPaint = 0;
  for (Sliver* child : children_) {
    // The running offset is the scroll extent of the children so far. After a first child of 100,
    // a group offset of 130 gives the second an offset of 30; at 40 the second gets 0 and is
    // painted 60 px into the group.
    const double beforePaint = calculatePaintOffset(c, 0, offset);
    SliverConstraints cc = c;
    cc.scrollOffset = std::max(0.0, c.scrollOffset - offset);
    cc.cacheOrigin = std::min(0.0, c.cacheOrigin + offset);
    cc.remainingPaintExtent = std::max(0.0, c.remainingPaintExtent - beforePaint);
    cc.remainingCacheExtent = std::max(0.0, c.remainingCacheExtent - calculateCacheOffset(c, 0, offset));
    cc.precedingScrollExtent = offset + c.precedingScrollExtent;
    const SliverGeometry g = layoutChild(*child, cc, viewport, paintOffset() + beforePaint, crossAxisOffset());
    // The remaining children keep their previous layout until the next pass.
    if (g.scrollOffsetCorrection != 0) return SliverGeometry::correction(g.scrollOffsetCorrection);
    offset += g.scrollExtent;
    maxPaint += g.maxPaintExtent;
  }
  SliverGeometry g;
  g.scrollExtent = offset;
  // Painted length comes from the summed scroll extents, so a child painting beyond its own adds
  // nothing here.
  g.paintExtent = g.layoutExtent = g.hitTestExtent = calculatePaintOffset(c, 0, offset);
  g.cacheExtent = calculateCacheOffset(c, 0, offset);
  g.maxPaintExtent = maxPaint;
  g.visible = g.paintExtent > 0;
  g.hasVisualOverflow = offset > c.remainingPaintExtent || c.scrollOffset > 0;
  return g;
}

}  // namespace quorvex::ui
