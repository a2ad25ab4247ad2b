/*
 * Keeps the run of live children of a list and, for rows of one fixed extent, works out from the
 * index alone which rows the cache window needs. A layout reports the rows that fall outside to
 * the source, rebuilds the run by asking the source for each index, and tells the source it has
 * finished before every return. Outside a layout, the run can be renumbered or replaced when the
 * data changes, which leaves most offsets unknown until they are set again.
 */
#include "app/ui_toolkit/lists/sliver_child_list.h"

#include <algorithm>
#include <cmath>

namespace quorvex::ui {

SliverChildSource::~SliverChildSource() = default;

std::optional<double> SliverChildList::childPaintOffset(const SliverChild& child) const {
  if (!child.layoutOffset) return std::nullopt;
  // Layout offsets count from the list's start: a child at 200 with the list scrolled by 150 lies
  // 50 past the list's painted start. Children scrolled past come out negative.
  const double main = paintOffset() + *child.layoutOffset - constraints().scrollOffset;
  if (!std::isfinite(main)) return std::nullopt;
  return main;
}

const SliverChild* SliverChildList::childAtPaintOffset(double main) const {
  for (const SliverChild& c : children_) {
    const std::optional<double> at = childPaintOffset(c);
    // The range is half open, so a shared edge belongs to the later child. The returned pointer
    // lasts only until the run changes.
    if (at && *at <= main && main < *at + c.extent) return &c;
  }
  return nullptr;
}

void SliverChildList::remapChildren(const std::function<std::optional<std::size_t>(std::size_t)>& newIndex) {
  std::deque<SliverChild> kept;
  for (SliverChild& c : children_) {
    if (const auto index = newIndex(c.index)) {
      c.index = *index;
      kept.push_back(c);
    } else {
      // The source hears the old index, as the child has no new one.
      source_.childCollected(c.index);
    }
  }
  // The first child's offset is the only one trusted; keep the run in index order.
  std::stable_sort(kept.begin(), kept.end(), [](const SliverChild& a, const SliverChild& b) { return a.index < b.index; });
  // Equal indices are adjacent only after the sort, and unique removes adjacent ones only; the
  // stable sort lets the earlier child win.
  kept.erase(std::unique(kept.begin(), kept.end(), [](const SliverChild& a, const SliverChild& b) { return a.index == b.index; }),
             kept.end());
  for (std::size_t i = 1; i < kept.size(); ++i) kept[i].layoutOffset.reset();
  children_ = std::move(kept);
}

void SliverChildList::resetChildren(const std::vector<std::size_t>& indices, std::optional<double> firstOffset,
                                    bool moved) {
  children_.clear();
  // A move counts only when there is an offset for the first child to have moved to.
  firstMoved_ = moved && firstOffset.has_value();
  for (const std::size_t index : indices) {
    SliverChild c;
    c.index = index;
    if (children_.empty()) c.layoutOffset = firstOffset;
    children_.push_back(c);
  }
}

FixedExtentSliverList::FixedExtentSliverList(SliverChildSource& source, double itemExtent) : SliverChildList(source) {
  setItemExtent(itemExtent);
}

void FixedExtentSliverList::setItemExtent(double extent) {
  itemExtent_ = std::isfinite(extent) ? std::max(0.0, extent) : 0.0;
  // Every kept child moves with the new extent.
  for (SliverChild& c : children_) {
    c.extent = itemExtent_;
    c.layoutOffset = static_cast<double>(c.index) * itemExtent_;
  }
}

void FixedExtentSliverList::collect(std::size_t leading, std::size_t trailing) {
  // The leading count is served first and the trailing one is limited to what is left, so asking
  // for too many just empties the run.
  leading = std::min(leading, children_.size());
  for (std::size_t i = 0; i < leading; ++i) {
    source_.childCollected(children_.front().index);
    children_.pop_front();
  }
  trailing = std::min(trailing, children_.size());
  for (std::size_t i = 0; i < trailing; ++i) {
    source_.childCollected(children_.back().index);
    children_.pop_back();
  }
}

SliverGeometry FixedExtentSliverList::layout(const SliverConstraints& c, ListViewport&) {
  underflow_ = false;
  const std::size_t count = source_.itemCount();
  const double e = itemExtent_;
  // The negated test guards the divisions by the extent further down.
  if (count == 0 || !(e > 0)) {
    collect(children_.size(), 0);
    underflow_ = true;
    SliverGeometry g;
    g.scrollExtent = g.maxPaintExtent = 0;
    source_.didFinishLayout();
    return g;
  }
  const double total = static_cast<double>(count) * e;
  if (c.remainingCacheExtent <= 0 || c.scrollOffset + c.cacheOrigin >= total) {
    // Nothing of the list is in the fill area.
    collect(children_.size(), 0);
    SliverGeometry g;
    // The full extent is still reported, so slivers after this one keep their scroll positions
    // while no row is live.
    g.scrollExtent = g.maxPaintExtent = total;
    g.hasVisualOverflow = total > c.remainingPaintExtent || c.scrollOffset > 0;
    source_.didFinishLayout();
    return g;
  }
  const double fillStart = std::max(0.0, c.scrollOffset + c.cacheOrigin);
  const double fillEnd = c.scrollOffset + c.remainingCacheExtent;
  // Within a tiny tolerance a boundary belongs to the later item.
  auto indexAt = [&](double offset) {
    const double raw = offset / e;
    const double rounded = std::round(raw);
    // Division can land just under a whole number: 0.3 / 0.1 gives slightly less than 3, and a
    // plain floor would pick row 2.
    const double k = std::abs(raw - rounded) < 1e-10 ? rounded : std::floor(raw);
    return static_cast<std::size_t>(std::clamp(k, 0.0, static_cast<double>(count - 1)));
  };
  const std::size_t first = indexAt(fillStart);
  std::size_t last = first;
  if (fillEnd > fillStart) {
    const double raw = fillEnd / e;
    // A row that starts exactly at the end is left out: with rows of 50, an end of 200 gives row 3
    // and 201 gives row 4. The tolerance keeps rounding noise from adding a row.
    const double k = std::ceil(raw - 1e-10) - 1;
    last = static_cast<std::size_t>(std::clamp(k, static_cast<double>(first), static_cast<double>(count - 1)));
  }

  // Children outside [first, last] go; the run [first, last] is built
  // (a kept row is only asked for again).
  for (const SliverChild& child : children_)
    if (child.index < first || child.index > last) source_.childCollected(child.index);
  children_.clear();
  for (std::size_t index = first; index <= last; ++index) {
    // Stopping at the first refusal keeps the run free of gaps.
    if (!source_.layoutChild(index, c.crossAxisExtent)) break;
    SliverChild child;
    child.index = index;
    child.extent = e;
    child.layoutOffset = static_cast<double>(index) * e;
    children_.push_back(child);
  }

  SliverGeometry g;
  g.scrollExtent = g.maxPaintExtent = total;
  if (children_.empty()) {
    source_.didFinishLayout();
    return g;
  }
  const double leadingOffset = *children_.front().layoutOffset;
  const double trailingOffset = *children_.back().layoutOffset + e;
  // Measured over the built rows, not the whole list. Rows of 50 at offset 120 with 200 to fill
  // and no extra cache build rows 2 to 6, spanning 100 to 350, and paint 200.
  g.paintExtent = g.layoutExtent = g.hitTestExtent = calculatePaintOffset(c, leadingOffset, trailingOffset);
  g.cacheExtent = calculateCacheOffset(c, leadingOffset, trailingOffset);
  g.visible = g.paintExtent > 0;
  g.hasVisualOverflow = total > c.remainingPaintExtent || c.scrollOffset > 0;
  // Set when the rows leave painted space empty, as three rows of 50 do in a space of 200.
  if (g.paintExtent < c.remainingPaintExtent) underflow_ = true;
  source_.didFinishLayout();
  return g;
}

}  // namespace quorvex::ui
