/*
 * Lays out a lazily built run of items around the scroll offset and keeps the extent manager in
 * step with the extents it measures. A pass lays out the kept children again, collects those
 * outside the fill area, seeds a first child when none is left, then fills towards the start and
 * towards the end. When this moves content that is on screen, the pass returns a scroll correction
 * in place of a geometry. Revealing an item leaves an estimation in the list, which holds the fill
 * loops open until that item is measured and is then consumed.
 */
#include "app/ui_toolkit/lists/super_sliver_list.h"

#include "app/ui_toolkit/lists/list_viewport.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace quorvex::ui {

namespace {
// Offsets are sums of doubles; a smaller difference counts as none, so that rounding residue does
// not ask for another correction.
constexpr double kSliverTolerance = 1e-10;
}  // namespace

// Both callbacks capture `this`, so the list must stay at one address; the header deletes copying
// for that reason.
SuperSliverList::SuperSliverList(SliverChildSource& source, EstimateExtent estimateExtent)
    : SliverChildList(source),
      estimate_(std::move(estimateExtent)),
      extentManager_([this](std::optional<std::size_t> index) { return estimateExtentForItem(index); },
                     [this](std::size_t index) { return getOffsetToReveal(index); }) {}

SuperSliverList::~SuperSliverList() {
  if (viewport_) viewport_->forgetList(this);
}

// Uses the cross-axis extent of the latest layout, so an estimate asked for between layouts is for
// the old width. Without an estimator it is 0.
double SuperSliverList::estimateExtentForItem(std::optional<std::size_t> index) const {
  return estimate_ ? estimate_(index, layoutCrossAxisExtent_) : 0.0;
}

// The pointer leads into `children_`: it is good only until that child is collected or another is
// inserted in the middle.
const SliverChild* SuperSliverList::childAt(std::size_t index) const {
  for (const SliverChild& c : children_)
    if (c.index == index) return &c;
  return nullptr;
}

// Measures a child and records the result in the extent manager at once, so `totalExtent()` and
// `offsetForIndex()` may differ after each call. On failure neither the child nor the recorded
// extent is touched.
bool SuperSliverList::buildChild(SliverChild& child, double crossAxisExtent) {
  const std::optional<double> extent = source_.layoutChild(child.index, crossAxisExtent);
  if (!extent) return false;
  // A negative, infinite or NaN extent becomes 0; it would otherwise spoil the offset of every
  // child placed after this one.
  child.extent = std::isfinite(*extent) ? std::max(0.0, *extent) : 0.0;
  extentManager_.setExtent(child.index, child.extent);
  return true;
}

// Places a child at its own offset, or else at the end of `laidOut`, and measures it. The next
// child's offset is then cleared, so that it follows the fresh end: a child at 100 that grows from
// 40 to 55 puts its neighbour at 155, not 140.
std::optional<double> SuperSliverList::layoutChild(std::size_t position, double crossAxisExtent,
                                                   const SliverChild* laidOut) {
  SliverChild& c = children_[position];
  // With neither an offset nor a predecessor there is nothing to place it by; the caller counts it
  // as leading garbage.
  if (!c.layoutOffset && !laidOut) return std::nullopt;
  if (!c.layoutOffset) c.layoutOffset = *laidOut->layoutOffset + laidOut->extent;
  buildChild(c, crossAxisExtent);
  if (position + 1 < children_.size()) children_[position + 1].layoutOffset.reset();
  return c.layoutOffset;
}

void SuperSliverList::collectGarbage(std::size_t leading, std::size_t trailing) {
  leading = std::min(leading, children_.size());
  for (std::size_t i = 0; i < leading; ++i) {
    source_.childCollected(children_.front().index);
    children_.pop_front();
  }
  // Clamped against what the first loop left, so overlapping counts cannot pop an empty deque.
  trailing = std::min(trailing, children_.size());
  for (std::size_t i = 0; i < trailing; ++i) {
    source_.childCollected(children_.back().index);
    children_.pop_back();
  }
}

void SuperSliverList::shiftLayoutOffsets(std::size_t fromPosition, double delta) {
  for (std::size_t i = fromPosition; i < children_.size(); ++i)
    if (children_[i].layoutOffset) *children_[i].layoutOffset += delta;
}

// The inner pass has many exits, corrections included; wrapping it lets the source hear of the end
// of the layout after each of them.
SliverGeometry SuperSliverList::layout(const SliverConstraints& constraints, ListViewport& viewport) {
  viewport_ = &viewport;
  SliverGeometry g = performLayoutInner(constraints, viewport);
  source_.didFinishLayout();
  return g;
}

SliverGeometry SuperSliverList::performLayoutInner(const SliverConstraints& c, ListViewport& viewport) {
  LayoutPass& pass = viewport.getLayoutPass(this);
  SliverLayoutState& state = pass.getLayoutState(this);
  const double s = c.scrollOffset, R = c.remainingPaintExtent, RC = c.remainingCacheExtent;
  const double P = c.precedingScrollExtent, V = c.viewportMainAxisExtent, X = c.crossAxisExtent;
  // Set before the extents are resized, since estimates read it.
  layoutCrossAxisExtent_ = X;

  const std::size_t count = source_.itemCount();
  extentManager_.resize(count);

  // Rows that followed their items to other indices stand where the old
  // ones were: the children take their items' offsets and the scroll offset
  // moves with them. Left as they were, the children would disagree with
  // the extents on where every item lies (what places the rows, reveals an
  // item and bounds the scroll range reads those), and the items past them
  // would lie beyond the end of the range.
  if (std::exchange(firstMoved_, false) && !children_.empty() && children_.front().layoutOffset &&
      children_.front().index < count) {
    // For example, a first child laid out at 200 whose item now belongs at 320 gives a correction
    // of 120. The flag is already cleared by then, so the next pass lays out normally.
    const double at = offsetForIndex(children_.front().index);
    const double by = at - *children_.front().layoutOffset;
    children_.front().layoutOffset = at;
    if (std::abs(by) > kSliverTolerance) return SliverGeometry::correction(by);
  }

  const bool crossAxisChanged = previousConstraints_ && previousConstraints_->crossAxisExtent != X;
  // Stored after the comparison above and once per pass state: a repeat run on the same state no
  // longer sees a changed width and does not correct for it twice.
  if (!state.constraintsRemembered) {
    state.constraintsRemembered = true;
    previousConstraints_ = c;
  }
  underflow_ = false;
  // Taken before any child is measured, as the base for the end-anchored correction and the reveal
  // limit below.
  const double initialTotal = totalExtent();
  // True when something is scrolled off and the visible window reaches the list's end, such as
  // offset 400 with 600 to paint in a total of 1000. The end is then what must hold still.
  const bool anchoredAtEnd = (P > V - R || s > 0) && s + R + kSliverTolerance >= initialTotal &&
                             (!pass.hasEstimation || pass.sliverIsBeforeSliverWithOffsetEstimation(this));

  double fillStart = s + c.cacheOrigin;
  double fillExtent = RC;

  std::optional<std::size_t> anchorIndex;
  double anchorBefore = 0;
  // The first child starting at or after the scroll offset is the anchor; its old offset is noted
  // before the loop below moves it.
  for (const SliverChild& child : children_) {
    if (child.layoutOffset && *child.layoutOffset >= s) {
      anchorIndex = child.index;
      anchorBefore = *child.layoutOffset;
      break;
    }
  }

  // Lay out again the children kept from the previous layout.
  {
    std::size_t leading = 0, trailing = 0;
    std::size_t expected = children_.empty() ? 0 : children_.front().index;
    // A position rather than a pointer, because the insertion below invalidates references into
    // the deque.
    std::optional<std::size_t> laidOut;
    for (std::size_t pos = 0; pos < children_.size(); ++pos) {
      // Garbage comes off the end as one run, so whatever follows the first trailing child is
      // trailing too.
      if (trailing > 0) {
        ++trailing;
        continue;
      }
      if (children_[pos].index >= count) {  // the item count shrank under it
        ++trailing;
        continue;
      }
      if (children_[pos].index != expected) {
        // Items were inserted or moved: build the missing one in place.
        SliverChild inserted;
        // With children 4 and 6 kept, item 5 is built at the second position, and 6 is met again
        // on the next turn.
        inserted.index = expected;
        if (expected >= count || !buildChild(inserted, X)) {
          ++trailing;
          continue;
        }
        children_.insert(children_.begin() + static_cast<std::ptrdiff_t>(pos), inserted);
      }
      const std::optional<double> offset = layoutChild(pos, X, laidOut ? &children_[*laidOut] : nullptr);
      if (!offset) {
        ++leading;
      } else if (*offset > fillStart + fillExtent) {
        ++trailing;
        laidOut = pos;
      } else {
        laidOut = pos;
        // Strictly before the fill area: a child at 40 with extent 60 is kept when the area starts
        // at 100.
        if (*offset + children_[pos].extent < fillStart) ++leading;
      }
      ++expected;
    }
    if (leading > 0 || trailing > 0) state.garbageCollected = true;
    collectGarbage(leading, trailing);
  }

  bool delayed = false;
  if (children_.empty()) {
    state.startedEmpty = true;
    const std::size_t i = indexForOffset(fillStart).value_or(count);
    // A pending estimation forces a build even where nothing would show, since its item has to be
    // measured.
    if ((!estimation_ && (i >= count || RC == 0)) || count == 0) {
      if (count == 0) underflow_ = true;
      SliverGeometry g;
      g.scrollExtent = g.maxPaintExtent = totalExtent();
      return g;
    }
    // Anchored at the end, the run grows backwards from the last item; otherwise it starts with
    // the item at the scroll offset.
    const std::size_t initial = anchoredAtEnd ? count - 1 : indexForOffset(s).value_or(count - 1);
    SliverChild first;
    first.index = initial;
    first.layoutOffset = offsetForIndex(initial);
    children_.push_back(first);
    if (!buildChild(children_.front(), X)) {
      children_.clear();
      return SliverGeometry{};
    }
    // After a far jump only the visible window is filled now; the cache area
    // follows in the relayout after the frame.
    if (state.garbageCollected && (fillStart != s || RC != R)) {
      fillStart = s;
      fillExtent = R;
      viewport.markNeedsLayoutDelayed(this);
      delayed = true;
    }
  } else if (!children_.front().layoutOffset) {
    // Every kept child was leading garbage without an offset: start over where the estimates put it.
    children_.front().layoutOffset = offsetForIndex(children_.front().index);
    buildChild(children_.front(), X);
  }

  double correction = 0;
  // If re-measuring moved the anchor from 300 to 340, the scroll offset must follow by 40. A list
  // anchored at its end is corrected by its change in total further down.
  if (crossAxisChanged && !anchoredAtEnd && anchorIndex) {
    if (const SliverChild* anchor = childAt(*anchorIndex); anchor && anchor->layoutOffset)
      correction = *anchor->layoutOffset - anchorBefore;
  }

  // Fill towards the start.
  double target = fillStart + correction;
  while (true) {
    const SliverChild& first = children_.front();
    const std::size_t f = first.index;
    // A first child at the list's very start with items before it (they
    // were inserted there) has nothing above it to scroll to: those items
    // are built too, and the shift to item 0 keeps the rows on screen still.
    const bool itemsAboveStart = f >= 1 && *first.layoutOffset <= 0;
    if (!((f >= 1 && *first.layoutOffset > target) || itemsAboveStart || (estimation_ && estimation_->index < f))) break;
    if (f == 0) break;
    // Read before `buildChild`, which overwrites this entry with the measured extent.
    const double est = extentManager_.extents()[f - 1];
    const double before = *first.layoutOffset;
    SliverChild leadingChild;
    leadingChild.index = f - 1;
    if (!buildChild(leadingChild, X)) break;
    leadingChild.layoutOffset = before - est;
    children_.push_front(leadingChild);
    // With the first child at 500, an estimate of 50 and a measured 70, the new child goes to 450,
    // the others move down by 20, and so does the scroll offset if corrected.
    const double delta = children_.front().extent - est;
    shiftLayoutOffsets(1, delta);
    if ((!anchoredAtEnd || !state.startedEmpty) && R == V) correction += delta;
    if (fillStart > 0) target += delta;
  }

  // Item 0 must start at 0, so what is left is accumulated estimation error. If it sits at -12,
  // all children and the scroll offset move by 12.
  if (children_.front().index == 0 && *children_.front().layoutOffset != 0) {
    const double offset = *children_.front().layoutOffset;
    shiftLayoutOffsets(0, -offset);
    correction -= offset;
  }

  // Fill towards the end.
  while (true) {
    const SliverChild& last = children_.back();
    const std::size_t l = last.index;
    if (l + 1 >= count) break;
    if (!last.layoutOffset) break;
    const double end = *last.layoutOffset + last.extent;
    // Past the fill area, building goes on only for a reveal: up to the item sought in this list,
    // or to the last item if the list stands before the one revealing, so that the extent ahead is
    // measured.
    if (end >= fillStart + fillExtent) {
      if (estimation_ && estimation_->index < l) break;
      if (!pass.hasEstimation) break;
      if (!estimation_ && !pass.sliverIsBeforeSliverWithOffsetEstimation(this)) break;
    }
    SliverChild next;
    next.index = l + 1;
    next.layoutOffset = end;
    if (!buildChild(next, X)) break;
    children_.push_back(next);
  }

  // Consume the estimation once its item is really laid out: one correction.
  if (estimation_) {
    for (const SliverChild& child : children_) {
      if (child.index != estimation_->index) continue;
      const ChildScrollOffsetEstimation est = *estimation_;
      estimation_.reset();
      const double pixels = viewport.position().pixels();
      // Start, preceding extent and scroll position each add their drift, and half the change in
      // extent keeps the item centred. Estimated at 1000 with extent 50 but found at 1030 with 70,
      // it needs 30 + 10 = 40.
      double k = (*child.layoutOffset - est.estimatedOffset) + (P - est.precedingScrollExtent) + (pass.pixels - pixels) +
                 0.5 * (child.extent - est.estimatedExtent);
      const double m = pixels + k;
      if (m < 0) {
        k -= m;
      } else {
        // The viewport's maximum predates this pass, so it is adjusted by what the totals have
        // changed since.
        const double limit = viewport.position().maxScrollExtent() - initialTotal + totalExtent() + P -
                             est.precedingScrollExtent;
        if (m > limit) k -= m - limit;
      }
      if (std::abs(k) > kSliverTolerance) return SliverGeometry::correction(k);
      correction = 0;
      break;
    }
  }

  // Content above the end grew or shrank: a total going from 1000 to 1030 moves the scroll offset
  // by 30 to keep the end in place.
  if (anchoredAtEnd && (crossAxisChanged || state.startedEmpty) && totalExtent() != initialTotal)
    correction += totalExtent() - initialTotal;
  if (std::abs(correction) > kSliverTolerance) return SliverGeometry::correction(correction);

  const double total = totalExtent();
  const SliverChild& last = children_.back();
  const double lastEnd = last.layoutOffset.value_or(0) + last.extent;
  const double cacheCandidate = std::clamp(lastEnd - (s + c.cacheOrigin), 0.0, RC);
  double paint = calculatePaintOffset(c, *children_.front().layoutOffset, total);
  // Snapped so that the exact comparisons with `R` below are not upset by rounding.
  if (std::abs(R - paint) < kSliverTolerance) paint = R;
  SliverGeometry g;
  g.scrollExtent = total;
  g.paintExtent = g.layoutExtent = g.hitTestExtent = paint;
  g.maxPaintExtent = total;
  // A delayed fill claims the whole cache extent, although only the visible window has been built
  // so far.
  g.cacheExtent = (paint == R && delayed) ? RC : cacheCandidate;
  g.visible = paint > 0;
  g.hasVisualOverflow = total > R || s > 0;
  if (paint < R) underflow_ = true;
  return g;
}

// Returns 0 and leaves no estimation before the first layout or for an index out of range.
double SuperSliverList::getOffsetToReveal(std::size_t index) {
  // Placed against the scroll offset, not the geometry: the viewport is ours.
  ListViewport* viewport = viewport_;
  if (!viewport || index >= extentManager_.extents().length()) return 0;
  const double extent = extentManager_.extents()[index];
  const double preceding = viewport->precedingScrollExtentOf(this);
  const double offset = offsetForIndex(index);
  ChildScrollOffsetEstimation est;
  est.index = index;
  est.estimatedOffset = offset;
  est.estimatedExtent = extent;
  est.precedingScrollExtent = preceding;
  // With 100 preceding, offset 1000, extent 50 and a viewport of 600, this is 1100 - 275 = 825.
  // The result is not clamped to the scroll range; only `targetScrollOffset` depends on it.
  const double reveal = preceding + offset - (viewport->mainAxisExtent() - extent) * 0.5;
  const ScrollPosition& position = viewport->position();
  if (reveal >= position.minScrollExtent() && reveal <= position.maxScrollExtent()) est.targetScrollOffset = reveal;
  estimation_ = est;
  for (SuperSliverList* list : viewport->getSuperSliverLists()) {
    if (list == this) break;
    list->estimation_.reset();
  }
  viewport->markNeedsLayout();
  return reveal;
}

}  // namespace quorvex::ui
