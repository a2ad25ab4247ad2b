// The code field's fold ranges: the cache and its local or background
// computation, remembered folds, publication to the controller and the
// line layout, the " ..." marker, and how folds follow edits and toggles.
#include "app/common/common_log.h"
#include "app/editor/fold_computation.h"
#include "app/editor/fold_rules.h"
#include "app/editor/text_offsets.h"
#include "app/editor/view/code_field.h"
#include "app/editor/view/code_viewport.h"
#include "app/ui_toolkit/lists/scroll_position.h"
#include "app/ui_toolkit/lists/scroll_view.h"

#include <QPainter>

#include <algorithm>
#include <unordered_map>

namespace quorvex {

namespace {

// The text starts with a space, so the marker stands off from the last character of the header it
// follows.
const QString kFoldMarkerText = QStringLiteral(" ...");

// An empty line counts as blank, because std::all_of is true for an empty sequence.
bool blankText(const QString& text) {
  return std::all_of(text.begin(), text.end(), [](QChar c) { return c.isSpace(); });
}

// The start must lie strictly below the outer header, while the ends may coincide: 5 to 10 is
// inside 2 to 10, but 2 to 8 is not. This strictness also lets the loop in unfoldAround move
// downwards and end.
bool inside(const FoldRange& outer, const FoldRange& inner) {
  return outer.startIndex < inner.startIndex && inner.endIndex <= outer.endIndex;
}

}  // namespace

// ---- the cache ----------------------------------------------------------------

bool CodeField::foldsInBackground() { return controller_->lineCount() > kBackgroundFoldLines; }

// Works from the current text and leaves the cache alone. A hit is a new object, so callers
// compare it with a known range by sameSpan, not by pointer. Null means that the line is out of
// bounds or starts no fold.
FoldRangePtr CodeField::computeFoldRangeForLine(std::int64_t line) {
  const std::int64_t count = controller_->lineCount();
  if (line < 0 || line >= count) return nullptr;
  CodeForgeController* c = controller_;
  const std::optional<std::int64_t> end =
      localFoldEnd(line, c->getLineText(line),
                   [c](std::int64_t first, std::int64_t endLine) { return c->getLinesRange(first, endLine); }, count,
                   c->tabSize());
  if (!end) return nullptr;
  return std::make_shared<FoldRange>(line, *end);
}

// A null result has two meanings. In a small document it is a final answer and is cached as such;
// in a large one the line has no entry, and the range may still arrive with the background result.
FoldRangePtr CodeField::getOrComputeFoldRange(std::int64_t line) {
  if (auto it = foldCache_.find(line); it != foldCache_.end()) return it->second;
  if (foldsInBackground()) {
    // The version test stops a loop: once a result for this text has arrived, a line without an
    // entry simply starts no fold, and painting it again must not order another computation.
    if (!foldsComputing_ && controller_->version() != foldsComputedVersion_) scheduleAsyncFoldComputation();
    return nullptr;
  }
  FoldRangePtr r = computeFoldRangeForLine(line);
  foldCache_.emplace(line, r);
  return r;
}

// Checks a range against the text itself. The start is tested first because an edit may have left
// it past the last line.
bool CodeField::foldsAt(const FoldRangePtr& range) {
  return range && range->usable() && range->startIndex < controller_->lineCount() &&
         sameSpan(computeFoldRangeForLine(range->startIndex), range);
}

// Large documents take the range on trust here, since the background pass will compare it with the
// text later.
bool CodeField::stillFolds(const FoldRangePtr& range) { return foldsInBackground() || foldsAt(range); }

// ---- background computation ----------------------------------------------------

void CodeField::scheduleAsyncFoldComputation() {
  // Restarting the timer on each request folds a burst of edits into one computation, run after
  // the last of them.
  if (foldComputeTimer_) scheduler().cancelTimer(*foldComputeTimer_);
  foldComputeTimer_ = scheduler().startTimer(kFoldComputeDelay, tasks_.guard([this] {
    // The id belongs to a timer that has fired, so it is dropped before the run, which may set a
    // new one.
    foldComputeTimer_.reset();
    if (attached()) detach(runAsyncFoldComputation());
  }));
}

Task<void> CodeField::runAsyncFoldComputation() {
  // The rope does not hold the typed line yet: wait for its write-back.
  if (controller_->hasActiveBuffer()) {
    // Comes back after another delay, for as long as the buffer stays active.
    scheduleAsyncFoldComputation();
    co_return;
  }
  foldsComputing_ = true;
  // Edits can happen while the coroutine is suspended. The version taken here tells afterwards
  // whether the line numbers in the result still fit the text.
  const std::int64_t version = controller_->version();
  // The library reads a copy taken now, never the rope the loop edits.
  const Rope snapshot = controller_->rope().snapshot();
  std::vector<NativeFoldRange> pairs;
  try {
    auto computing = foldComputation()(snapshot.bridge(), static_cast<std::uint64_t>(controller_->tabSize()));
    pairs = co_await computing;
  } catch (const TaskCancelled&) {
    throw;
  } catch (const std::exception& e) {
    // Clearing the flag lets a later edit or paint ask again. The computed version is not
    // advanced, so a line without an entry still counts as unanswered.
    foldsComputing_ = false;
    commonLog(std::string("editor: fold computation failed: ") + e.what(), CommonLogLevel::debug);
    co_return;
  }
  foldsComputing_ = false;
  if (!attached()) co_return;
  // A result for older text is thrown away whole, because its line numbers may have shifted. Edits
  // made during the run rely on this retry and schedule nothing themselves.
  if (controller_->version() != version) {
    scheduleAsyncFoldComputation();
    co_return;
  }
  FoldMap fresh;
  // One range is kept per header line; if two pairs share a start, the later one replaces the
  // earlier.
  for (const NativeFoldRange& p : pairs) fresh[p.startLine] = std::make_shared<FoldRange>(p.startLine, p.endLine);
  FoldIdentitySet known;
  // Remembered folds are gathered beside the cached ones, as a nested fold inside a folded range
  // lives on in its parent's list and must be matched too.
  for (const auto& [line, range] : foldCache_) known.insert(range);
  const FoldIdentitySet remembered = rememberedFolds();
  for (const FoldRangePtr& r : remembered.items()) known.insert(r);
  // Known objects keep their folded state and children where the span holds.
  for (const FoldRangePtr& k : known.items()) {
    // With a known folded range 10 to 20, a fresh 10 to 20 is replaced by the known object and
    // stays folded. A fresh 10 to 22 has another span, so the new object stays and the old fold is
    // lost.
    if (auto it = fresh.find(k->startIndex); it != fresh.end() && sameSpan(it->second, k)) it->second = k;
  }
  // Survival is judged by identity: an object survives if it was itself put into the fresh map,
  // not if some other range has taken its header line.
  const auto survivorOf = [&fresh](const FoldRangePtr& k) -> FoldRangePtr {
    auto it = fresh.find(k->startIndex);
    return it != fresh.end() && it->second.get() == k.get() ? k : nullptr;
  };
  // Worked out before the folds are handed on, because that step can set isFolded on ranges that
  // were merely remembered.
  const bool lost = std::any_of(known.items().begin(), known.items().end(),
                                [&](const FoldRangePtr& k) { return k->isFolded && !survivorOf(k); });
  // A copy: survivorOf still reads the fresh map while folds are given back.
  foldCache_ = fresh;
  passOnRememberedFolds(known.items(), survivorOf);
  foldsComputedVersion_ = version;
  // Losing a folded range makes hidden rows visible, which needs publication and a new layout.
  // Otherwise the rows stay as they are and repainting is enough to show new chevrons.
  if (lost) {
    commitFoldChange();
  } else {
    markNeedsPaint();
  }
}

// ---- remembered folds ------------------------------------------------------------

FoldIdentitySet CodeField::rememberedFolds() const {
  // Walks down from the children of the cached ranges with an explicit stack, so deep nesting
  // costs no call stack. A cached range itself appears in the result only if some list remembers
  // it.
  FoldIdentitySet out;
  std::vector<FoldRangePtr> pending;
  for (const auto& [line, range] : foldCache_) {
    if (!range) continue;
    for (const FoldRangePtr& c : *range->rememberedChildren) pending.push_back(c);
  }
  while (!pending.empty()) {
    FoldRangePtr r = std::move(pending.back());
    pending.pop_back();
    // A range already in the set is not expanded again, which ends the walk even when lists share
    // children or form a cycle.
    if (!out.insert(r)) continue;
    for (const FoldRangePtr& c : *r->rememberedChildren) pending.push_back(c);
  }
  return out;
}

// Works in two passes: new child lists are planned from the old ones, then written. Writing at
// once would change lists that kidsOf still has to read. If A remembers B, B remembers C and B is
// lost, A ends up remembering C.
void CodeField::passOnRememberedFolds(const FoldChildren& ranges,
                                      const std::function<FoldRangePtr(const FoldRangePtr&)>& survivorOf) {
  // A child that did not survive is replaced by its own surviving descendants.
  std::function<void(const FoldRangePtr&, FoldChildren&, int)> kidsOf = [&](const FoldRangePtr& r, FoldChildren& out,
                                                                            int depth) {
    // A lost child leads to a recursive call, so the depth limit keeps a cyclic chain of lost
    // ranges from recursing without end.
    if (depth > 10000) return;
    for (const FoldRangePtr& c : *r->rememberedChildren) {
      // The survivor may be a different object from the child, such as its moved form after an
      // edit, and it is the survivor that goes into the new list.
      if (FoldRangePtr s = survivorOf(c)) {
        out.push_back(std::move(s));
      } else {
        kidsOf(c, out, depth + 1);
      }
    }
  };
  std::vector<std::pair<FoldRangePtr, FoldChildren>> plan;
  plan.reserve(ranges.size());
  for (const FoldRangePtr& r : ranges) {
    FoldChildren kids;
    kidsOf(r, kids, 0);
    plan.emplace_back(r, std::move(kids));
  }
  for (auto& [r, kids] : plan) {
    if (FoldRangePtr s = survivorOf(r)) {
      // The survivor gets a new list object; the old one is not altered, so other holders of it
      // see no change.
      s->rememberedChildren = std::make_shared<FoldChildren>(std::move(kids));
    } else if (r->isFolded) {
      // A folded range that went gives back, folded, what it had hidden.
      for (const FoldRangePtr& k : kids) {
        // In a small document a child is shown folded again only if the text still gives its exact
        // span.
        if (!stillFolds(k)) continue;
        k->isFolded = true;
        // The child must be in the cache, since the hidden rows are worked out from there.
        foldCache_[k->startIndex] = k;
      }
    }
  }
}

// ---- publication ---------------------------------------------------------------------

void CodeField::commitFoldChange() {
  // Null entries merely record that a line starts no fold. They are left out of the map the
  // controller receives.
  FoldMap published;
  for (const auto& [line, range] : foldCache_) {
    if (range) published.emplace(line, range);
  }
  controller_->setFoldings(std::move(published));
  // The hidden rows are not rebuilt here. The stale flag defers that to
  // ensureFoldedLineCacheValid, so several changes before the next use cost one rebuild.
  foldedLinesStale_ = true;
  foldLayoutPending_ = true;
  invalidateCaret();
  markNeedsLayout();
  markNeedsPaint();
}

// The line count is compared as well as the flag, so a layout that has drifted from the text is
// also rebuilt.
void CodeField::ensureFoldedLineCacheValid() {
  if (!foldedLinesStale_ && layout_.lineCount() == controller_->lineCount()) return;
  rebuildFoldedLineCache();
}

void CodeField::rebuildFoldedLineCache() {
  const std::int64_t count = controller_->lineCount();
  if (layout_.lineCount() != count) {
    // An edit whose splice did not add up: start the rows over.
    layout_.reset(count);
    estimatePending_ = true;
  }
  std::vector<std::pair<std::int64_t, std::int64_t>> ranges;
  for (const auto& [line, range] : foldCache_) {
    // A header on the last line has nothing below it to hide.
    if (range && range->isFolded && range->startIndex + 1 < count) {
      ranges.emplace_back(range->startIndex + 1, std::min(range->endIndex + 1, count));
    }
  }
  hasFoldedRanges_ = !ranges.empty();
  layout_.setHiddenRanges(ranges);
  // Hiding or showing rows moves the lines below them, so cached caret positions no longer hold.
  caretInfoCache_.clear();
  foldedLinesStale_ = false;
}

bool CodeField::hasActiveFolds() {
  ensureFoldedLineCacheValid();
  return hasFoldedRanges_;
}

bool CodeField::isLineFolded(std::int64_t line) {
  ViewLineLayout& l = lines();
  return line >= 0 && line < l.lineCount() && l.isHidden(line);
}

// Takes over the folded ranges the controller already holds. One that ends past the text, or that
// a small document's text no longer supports, is skipped, and publishing the cache afterwards
// removes it from the controller too.
void CodeField::adoptControllerFolds() {
  const std::int64_t count = controller_->lineCount();
  const bool background = foldsInBackground();
  for (const auto& [line, range] : controller_->foldings()) {
    if (range && range->isFolded && range->endIndex < count && (background || foldsAt(range))) {
      foldCache_[range->startIndex] = range;
    }
  }
  controller_->setFoldings(foldCache_);
  foldedLinesStale_ = true;
  // In a large document the adopted ranges were not compared with the text, so a background run is
  // ordered to do it.
  if (background) scheduleAsyncFoldComputation();
}

// Forgets folded state along with the spans, so the next rebuild finds no folded range and hides
// nothing. The map held by the controller is not touched here.
void CodeField::invalidateFoldRanges() {
  foldCache_.clear();
  foldedLinesStale_ = true;
  if (foldsInBackground()) scheduleAsyncFoldComputation();
}

// Both ids are emptied after cancelling, so a repeated call finds nothing to cancel.
void CodeField::cancelFoldTimers() {
  if (foldComputeTimer_) scheduler().cancelTimer(*foldComputeTimer_);
  foldComputeTimer_.reset();
  if (foldRecheckTimer_) scheduler().cancelTimer(*foldRecheckTimer_);
  foldRecheckTimer_.reset();
}

// ---- the marker --------------------------------------------------------------------------

ParagraphPtr CodeField::foldMarkerParagraph() {
  // Built on first use and then shared by measuring, drawing and hit testing, which keeps the
  // three in agreement.
  if (!foldMarker_) foldMarker_ = buildParagraph(kFoldMarkerText);
  return foldMarker_;
}

// Reads the cache directly instead of calling getOrComputeFoldRange, so measuring a line's width
// never starts a fold computation.
double CodeField::foldMarkerWidth(std::int64_t line) {
  // Folded ranges always sit in the cache (a toggle or an adoption puts them there).
  auto it = foldCache_.find(line);
  if (it == foldCache_.end() || !it->second || !it->second->usable() || !it->second->isFolded) return 0;
  return foldMarkerParagraph()->maxIntrinsicWidth();
}

// The x given is relative to the left edge of the text; the vertical position is that of the
// header line, less the scroll offset.
void CodeField::drawFoldMarker(QPainter& painter, QPointF offset, std::int64_t line, double x) {
  const FoldRangePtr range = getOrComputeFoldRange(line);
  if (!range || !range->usable() || !range->isFolded) return;
  const double y = innerPadding_->top + offset.y() + lineTop(line) - scrollTop();
  foldMarkerParagraph()->draw(painter, QPointF(textLeft() + offset.x() + x, y));
}

FoldRangePtr CodeField::foldMarkerAt(QPointF point) {
  if (point.x() < gutterWidth_ || controller_->lineCount() == 0) return nullptr;
  const QPointF c = toContent(point);
  const std::int64_t line = lineAtY(c.y());
  const FoldRangePtr range = getOrComputeFoldRange(line);
  if (!range || !range->usable() || !range->isFolded) return nullptr;
  // The marker begins where the text and any cut marker end. With 120 of text, no cut marker and a
  // marker 20 wide, content x from 120 to 140 is a hit.
  const double w = paragraphFor(line)->longestLine() + cutMarkerWidth(line);
  const ParagraphPtr marker = foldMarkerParagraph();
  const double top = lineTop(line);
  // The height tested is that of the marker's single paragraph from the top of the line, so
  // further rows of a wrapped header do not respond.
  if (c.x() >= w && c.x() <= w + marker->longestLine() && c.y() >= top && c.y() <= top + marker->height()) {
    return range;
  }
  return nullptr;
}

// ---- edits ------------------------------------------------------------------------------------

void CodeField::applyLineEditToFolds(const LineEdit& edit) {
  // The counts are of whole lines: zero for both means that text changed within one line and no
  // line number moved.
  const bool inLine = edit.removed == 0 && edit.inserted == 0;
  const bool large = foldsInBackground();
  if (inLine && large) {
    // In a large document a keystroke drops at most the edited header's own unfolded range and
    // leaves the rest to the background run. A folded range is kept, so typing on its header does
    // not open it.
    if (auto it = foldCache_.find(edit.line); it != foldCache_.end() && it->second && !it->second->isFolded) {
      foldCache_.erase(it);
    }
    foldedLinesStale_ = true;
    // A computation already running will see the new version when it ends and schedule the next
    // one itself.
    if (!foldsComputing_) scheduleAsyncFoldComputation();
    return;
  }
  const FoldIdentitySet remembered = rememberedFolds();
  FoldIdentitySet all;
  for (const auto& [line, range] : foldCache_) all.insert(range);
  for (const FoldRangePtr& r : remembered.items()) all.insert(r);
  const std::int64_t delta = edit.inserted - edit.removed;
  // Maps each old object to what it becomes. An object without an entry is lost, and the steps
  // below all rely on that.
  std::unordered_map<const FoldRange*, FoldRangePtr> moves;
  for (const FoldRangePtr& f : all.items()) {
    const std::int64_t s = f->startIndex;
    const std::int64_t e = f->endIndex;
    FoldRangePtr g;
    if (e < edit.line) {
      g = lengthenedBy(f, edit.line) ? nullptr : f;
    } else if (edit.line + edit.removed < s) {
      g = movedFold(f, s + delta, e + delta);
    } else if (f->isFolded || remembered.contains(f.get())) {
      g = touchedFoldAfter(f, edit);
    } else {
      g = touchedCachedFoldAfter(f, edit);
    }
    if (g) moves.emplace(f.get(), std::move(g));
  }
  const bool lost = std::any_of(all.items().begin(), all.items().end(),
                                [&](const FoldRangePtr& f) { return f->isFolded && moves.count(f.get()) == 0; });
  if (inLine) {
    // Lines below keep their answer that no range starts there.
    for (auto it = foldCache_.begin(); it != foldCache_.end();) {
      // Null answers at or above the edited line are dropped, since the new text may complete a
      // block whose header is there.
      const bool drop = it->second ? moves.count(it->second.get()) == 0 : it->first <= edit.line;
      it = drop ? foldCache_.erase(it) : std::next(it);
    }
  } else {
    // Line numbers have moved, so the cache is refilled under the new start lines. Null answers
    // are not carried over.
    foldCache_.clear();
    for (const FoldRangePtr& f : all.items()) {
      if (auto it = moves.find(f.get()); it != moves.end()) foldCache_[it->second->startIndex] = it->second;
    }
  }
  // Must follow the refill, because folds given back by a lost parent are written into the cache
  // and would otherwise be wiped.
  passOnRememberedFolds(all.items(), [&moves](const FoldRangePtr& f) -> FoldRangePtr {
    auto it = moves.find(f.get());
    return it == moves.end() ? nullptr : it->second;
  });
  if (!inLine || lost) {
    commitFoldChange();
  } else {
    foldedLinesStale_ = true;
  }
  if (large && !foldsComputing_) scheduleAsyncFoldComputation();
}

bool CodeField::lengthenedBy(const FoldRangePtr& range, std::int64_t editLine) {
  if (!range->isFolded || foldsInBackground()) return false;
  const std::int64_t from = range->endIndex + 1;
  if (from < editLine) {
    for (const QString& text : controller_->getLinesRange(from, editLine)) {
      if (!blankText(text)) return false;
    }
  }
  // The edit just below may have extended the block: keep only what the
  // rules still give exactly.
  return !stillFolds(range);
}

FoldRangePtr CodeField::touchedFoldAfter(const FoldRangePtr& range, const LineEdit& edit) {
  const bool inLine = edit.removed == 0 && edit.inserted == 0;
  const std::int64_t delta = edit.inserted - edit.removed;
  const std::int64_t s = range->startIndex;
  const std::int64_t e = range->endIndex;
  const std::int64_t newEnd = e + delta;
  // The header line keeps its number here, so the end alone moves by the change in line count.
  if (s < edit.line || inLine) {
    FoldRangePtr m = movedFold(range, s, newEnd);
    if (foldsInBackground()) return inLine || edit.line + edit.removed < e ? m : nullptr;
    return foldsAt(m) ? m : nullptr;
  }
  // The edit starts on the header or above it: the header either stayed or
  // moved with the lines that came in or went.
  FoldChildren candidates;
  if (delta == 0 || s == edit.line) candidates.push_back(range);
  if (delta != 0 && s == edit.line + edit.removed) candidates.push_back(movedFold(range, s + delta, newEnd));
  FoldRangePtr survivor;
  int survivors = 0;
  for (const FoldRangePtr& c : candidates) {
    if (!foldsAt(c)) continue;
    survivor = c;
    ++survivors;
  }
  // When both places fold, nothing tells which one is the old range, so neither is chosen.
  return survivors == 1 ? survivor : nullptr;
}

// Handles ranges that are neither folded nor remembered. A guess is enough, as a wrong one hides
// no lines: dropped ranges are worked out again when asked for, and shifted ones are checked
// later.
FoldRangePtr CodeField::touchedCachedFoldAfter(const FoldRangePtr& range, const LineEdit& edit) {
  const bool inLine = edit.removed == 0 && edit.inserted == 0;
  const std::int64_t s = range->startIndex;
  const std::int64_t e = range->endIndex;
  if (s >= edit.line) return nullptr;
  // Lines came or went at or past the last line of the range, so its new end cannot be had by
  // shifting.
  if (!inLine && edit.line + edit.removed >= e) return nullptr;
  if (!foldsInBackground()) scheduleFoldCacheRecheck();
  return movedFold(range, s, e + edit.inserted - edit.removed);
}

void CodeField::scheduleFoldCacheRecheck() {
  if (foldRecheckTimer_) scheduler().cancelTimer(*foldRecheckTimer_);
  foldRecheckTimer_ = scheduler().startTimer(kFoldRecheckDelay, tasks_.guard([this] {
    foldRecheckTimer_.reset();
    if (!attached()) return;
    // Shifted guesses are worked out again from the text when next painted.
    for (auto it = foldCache_.begin(); it != foldCache_.end();) {
      // Folded ranges and null answers stay. Dropping a folded one here would reveal its lines
      // without a commit.
      it = it->second && !it->second->isFolded ? foldCache_.erase(it) : std::next(it);
    }
    markNeedsPaint();
  }));
}

// ---- toggles ------------------------------------------------------------------------------------

bool CodeField::toggleFold(FoldRangePtr range) {
  // Folding is checked against the current text first, but unfolding is not, so a folded range can
  // be opened whatever its text now says.
  if (range && !range->isFolded) range = currentFold(range);
  if (!range) {
    markNeedsPaint();
    return false;
  }
  togglingFold_ = true;
  // The rebuild looks for folded ranges in the cache, so this very object must be the entry before
  // its state changes.
  foldCache_[range->startIndex] = range;
  if (range->isFolded) {
    unfoldWithChildren(range);
  } else {
    foldWithChildren(range);
    // The selection is moved after the fold is set and before publication, so the caret is not
    // left on a hidden line.
    moveSelectionOutOf(range);
  }
  // The header gains or loses its marker: its width is measured again.
  lineWidthCache_.erase(range->startIndex);
  // The widest line can grow here but does not shrink when the marker goes.
  if (!lineWrap_) widestLine_ = std::max(widestLine_, getLineWidth(range->startIndex));
  commitFoldChange();
  // The scroll limit depends on the new layout, so clamping waits for the frame. The flag is
  // cleared even if the field has been detached meanwhile.
  afterFrame([this] {
    togglingFold_ = false;
    if (attached()) clampScrollAfterFold();
  });
  return true;
}

// Returns the caller's object when its span still holds, which keeps its remembered children. If 3
// to 9 was drawn but the text now gives 3 to 11, the new range is cached and folded instead; a
// null answer is cached as well.
FoldRangePtr CodeField::currentFold(const FoldRangePtr& range) {
  if (foldsInBackground()) return range;
  FoldRangePtr r = computeFoldRangeForLine(range->startIndex);
  if (sameSpan(r, range)) return range;
  foldCache_[range->startIndex] = r;
  return r;
}

void CodeField::foldWithChildren(const FoldRangePtr& range) {
  auto kids = std::make_shared<FoldChildren>();
  for (const auto& [line, c] : foldCache_) {
    if (!c || c.get() == range.get() || !c->isFolded || !inside(*range, *c) || *c == *range) continue;
    // Nested folds are opened and remembered, so the outer range alone hides the lines while it is
    // folded.
    c->isFolded = false;
    kids->push_back(c);
  }
  range->rememberedChildren = std::move(kids);
  range->isFolded = true;
}

void CodeField::unfoldWithChildren(const FoldRangePtr& range) {
  range->isFolded = false;
  // Holds the list by its own pointer, as the range is given a new empty list at the end.
  const std::shared_ptr<FoldChildren> kids = range->rememberedChildren;
  const bool large = foldsInBackground();
  for (const FoldRangePtr& c : *kids) {
    // Edits may have moved a child out of the range since it was remembered; such a child is not
    // folded again.
    if (!inside(*range, *c)) continue;
    if (!large) {
      FoldRangePtr r = computeFoldRangeForLine(c->startIndex);
      if (!sameSpan(r, c)) {
        // The child's text has changed, so the cache takes the current answer, unfolded or null,
        // in its place.
        foldCache_[c->startIndex] = std::move(r);
        continue;
      }
    }
    c->isFolded = true;
    foldCache_[c->startIndex] = c;
  }
  // Emptied so that a later edit does not treat these children as still remembered.
  range->rememberedChildren = std::make_shared<FoldChildren>();
}

void CodeField::moveSelectionOutOf(const FoldRangePtr& range) {
  const TextSelection selection = controller_->selection();
  const auto hidden = [&](std::int64_t offset) {
    const std::int64_t line = controller_->getLineAtOffset(offset);
    // The header line is not hidden, so a caret on it may stay.
    return range->startIndex < line && line <= range->endIndex;
  };
  // One hidden end is enough to collapse the whole selection to the end of the header.
  if (!hidden(selection.baseOffset) && !hidden(selection.extentOffset)) return;
  const QString header = controller_->getLineText(range->startIndex);
  // Offsets count scalars, while QString::size counts UTF-16 units. A letter followed by an emoji
  // has size 3 but advances the offset by 2.
  const std::int64_t end =
      controller_->getLineStartOffset(range->startIndex) + TextOffsets(header).toScalarOffset(header.size());
  controller_->setSelection(TextSelection::collapsed(end));
}

void CodeField::clampScrollAfterFold() {
  ui::ScrollPosition* v = vpos();
  if (v == nullptr || !v->hasPixels()) return;
  // The largest scroll extent is out of date until the layout has run, so this comes before it is
  // read.
  viewport_->ensureLayout();
  if (v->pixels() > v->maxScrollExtent()) vscrollController_->jumpTo(std::max(0.0, v->maxScrollExtent()));
}

bool CodeField::unfoldAround(std::int64_t line) {
  const auto hidingLine = [&]() -> FoldRangePtr {
    for (const auto& [start, range] : foldCache_) {
      if (range && range->isFolded && range->startIndex < line && line <= range->endIndex) return range;
    }
    return nullptr;
  };
  FoldRangePtr hiding = hidingLine();
  if (!hiding) return false;
  // A restored child may hide the line too.
  while (hiding) {
    // Each turn opens one range, and any child it folds again starts further down, so the search
    // runs out of hiding ranges.
    unfoldWithChildren(hiding);
    hiding = hidingLine();
  }
  commitFoldChange();
  return true;
}

void CodeField::revealCaret() {
  const TextSelection selection = controller_->selection();
  // A real selection is left as it is; revealing applies to a plain caret.
  if (!selection.isCollapsed()) return;
  const std::int64_t line = controller_->getLineAtOffset(selection.extentOffset);
  if (controller_->isLineInFoldedRegion(line)) unfoldAround(line);
}

bool CodeField::toggleFoldAt(QPointF local, QPointF content) {
  // The gutter edge decides the target: the marker after the text to its right, the chevron to its
  // left.
  const FoldRangePtr range = local.x() >= gutterWidth_ ? foldMarkerAt(local) : foldIconAt(local, lineAtY(content.y()));
  return range ? toggleFold(range) : false;
}

}  // namespace quorvex
