// Caret geometry, coordinates and keeping the caret in view.
#include "app/editor/text_offsets.h"
#include "app/editor/view/code_field.h"
#include "app/editor/view/code_viewport.h"
#include "app/ui_toolkit/lists/scroll_position.h"
#include "app/ui_toolkit/lists/scroll_view.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace quorvex {

namespace {

constexpr Duration kScrollToLineDuration{300};
constexpr Duration kFlashFadeDuration{800};

}  // namespace

// The x at which column zero is drawn, in the field's own coordinates. Horizontal scroll is
// subtracted only without line wrap: padding 8, gutter 40 and scroll 100 give -52.
double CodeField::textLeft() const {
  return innerPadding_->left + gutterWidth_ - (lineWrap_ ? 0.0 : scrollLeft());
}

double CodeField::screenY(QPointF origin, double y) const { return origin.y() + innerPadding_->top + y - scrollTop(); }

// Both memos have to go together: a cached position depends on text and layout, and the remembered
// line and line start depend on the text before the caret. -1 marks that no offset is remembered.
void CodeField::invalidateCaret() {
  caretInfoCache_.clear();
  caretInfoOffset_ = -1;
}

// Works out the caret's place from the selection's extent and caches it by that offset. The result
// is in content coordinates, without padding or scroll, so callers add those through textLeft,
// screenX or screenY.
CaretInfo CodeField::getCaretInfo() {
  const std::int64_t extent = controller_->selection().extentOffset;
  if (controller_->lineCount() == 0) {
    CaretInfo info{0, lineHeight_, 0, QPointF()};
    caretInfoCache_[extent] = info;
    return info;
  }
  if (auto it = caretInfoCache_.find(extent); it != caretInfoCache_.end()) return it->second;
  if (extent != caretInfoOffset_) {
    caretInfoOffset_ = extent;
    caretInfoLine_ = controller_->getLineAtOffset(extent);
    caretInfoLineStart_ = controller_->getLineStartOffset(caretInfoLine_);
  }
  const std::int64_t line = caretInfoLine_;
  const double top = lineTop(line);
  const QString text = lineText(line);
  // Selection offsets and QString indexes are different units, so the column is converted before
  // it indexes the text. The clamp keeps an offset beyond the line's end at its last position.
  const std::int64_t u = std::clamp<std::int64_t>(TextOffsets(text).toUtf16Offset(extent - caretInfoLineStart_), 0,
                                                  text.size());
  double x = 0;
  double rowTop = 0;
  if (!text.isEmpty() && u > 0) {
    std::optional<QRectF> box = boxBefore(line, text, u);
    // If the character before the caret has no box, the first character's box stands in. If that
    // is missing too, the caret stays at x 0 on the first row.
    if (!box) box = boxBefore(line, text, 1);
    if (box) {
      x = box->right();
      rowTop = rowTopForBox(*box);
    }
  }
  CaretInfo info{extent - caretInfoLineStart_, lineHeight_, line, QPointF(x, top + rowTop)};
  caretInfoCache_[extent] = info;
  return info;
}

// Finds the box of the character that ends at index, whose right edge is the caret's x. Short
// lines measure from the line start and take the last box; lines above kHighlightMaxUnits ask for
// a single character, which avoids collecting boxes for the whole prefix.
std::optional<QRectF> CodeField::boxBefore(std::int64_t line, const QString& text, std::int64_t index) {
  if (index <= 0) return std::nullopt;
  const ParagraphPtr paragraph = paragraphFor(line);
  if (text.size() > kHighlightMaxUnits) {
    // Only the character before: a whole surrogate pair when it is one.
    std::int64_t start = index - 1;
    // With index 5 and a low surrogate at 4, start becomes 3, so the range 3 to 5 covers the pair
    // and not half of it.
    if (start > 0 && start < text.size() && QChar::isLowSurrogate(text.at(start).unicode())) start = index - 2;
    std::optional<std::vector<QRectF>> boxes = sliceBoxes(line, text, start, index);
    if (!boxes) boxes = paragraph->boxesForRange(static_cast<int>(start), static_cast<int>(index));
    if (!boxes->empty()) return boxes->back();
  }
  const std::vector<QRectF> boxes = paragraph->boxesForRange(0, static_cast<int>(index));
  if (boxes.empty()) return std::nullopt;
  return boxes.back();
}

// Answers from the cached slice of a line, provided its text still matches and the range lies
// wholly inside it. No value means the slice can't answer, which differs from an empty list of
// boxes.
std::optional<std::vector<QRectF>> CodeField::sliceBoxes(std::int64_t line, const QString& text, std::int64_t start,
                                                         std::int64_t end) {
  auto it = sliceCache_.find(line);
  if (it == sliceCache_.end()) return std::nullopt;
  const LineSlice& s = it->second;
  if (s.text != text || start < s.start || end > s.end) return std::nullopt;
  // The slice's paragraph counts from the slice's start: for a slice starting at 1000, the range
  // 1004 to 1005 is asked for as 4 to 5. Translating by the origin then moves the boxes back into
  // line coordinates.
  std::vector<QRectF> boxes =
      s.paragraph->boxesForRange(static_cast<int>(start - s.start), static_cast<int>(end - s.start));
  for (QRectF& b : boxes) b.translate(s.origin);
  return boxes;
}

// Uses the box's middle, since a box need not fill its row exactly. With a line height of 20, a
// box from 22 to 38 has its middle at 30, so it is on row 1 and the result is 20.
double CodeField::rowTopForBox(const QRectF& box) const {
  const double row = std::floor(((box.top() + box.bottom()) / 2) / lineHeight_);
  return std::max(row, 0.0) * lineHeight_;
}

void CodeField::ensureCaretVisible() {
  ui::ScrollPosition* v = vpos();
  ui::ScrollPosition* h = hpos();
  if (v == nullptr || h == nullptr) return;
  const CaretInfo info = getCaretInfo();
  const double x = info.offset.x();
  const double y = info.offset.y();
  const EdgeInsets& pad = *innerPadding_;
  const double p = v->pixels();
  const double viewH = v->viewportDimension();
  // Here top includes the padding but not the scroll. With view height 400, paddings of 10, line
  // height 20 and scroll 0, a caret at y 500 has its bottom at 530, past 390, so the view jumps to
  // 140.
  const double top = y + pad.top;
  if (top >= 0 && top <= p + pad.top) {
    viewport_->jumpVertical(std::clamp(top - pad.top, 0.0, v->maxScrollExtent()));
  } else if (top + lineHeight_ > p + (viewH - pad.bottom)) {
    viewport_->jumpVertical(std::clamp(top + lineHeight_ - (viewH - pad.bottom), 0.0, v->maxScrollExtent()));
  }
  // sx already has the scroll taken off, so the targets below add the current pixels back. With
  // the left edge at 48, sx 30 and scroll 100, the target is 82.
  const double sx = x + textLeft();
  const double leftEdge = gutterWidth_ + pad.left;
  const double viewW = h->viewportDimension();
  double target;
  if (sx < leftEdge) {
    target = h->pixels() + sx - leftEdge;
  } else if (sx + kCaretWidth > viewW - pad.right) {
    target = h->pixels() + sx + kCaretWidth - (viewW - pad.right);
  } else {
    // The rectangle is published even without a horizontal move, because the vertical jump above
    // may have shifted it.
    publishCaretRect();
    return;
  }
  viewport_->jumpHorizontal(std::clamp(target, 0.0, h->maxScrollExtent()));
  publishCaretRect();
}

void CodeField::publishCaretRect() {
  ui::ScrollPosition* v = vpos();
  ui::ScrollPosition* h = hpos();
  if (v == nullptr || h == nullptr || caretRectNotifier_ == nullptr) return;
  const CaretInfo info = getCaretInfo();
  const double left = info.offset.x() + textLeft();
  const double top = info.offset.y() + innerPadding_->top - v->pixels();
  const QRectF rect(QPointF(left, top), QPointF(left, top + lineHeight_));
  // The caret's full height must fit in the viewport; a partly hidden row publishes no rectangle.
  const bool visible = left >= gutterWidth_ && left <= h->viewportDimension() && top >= 0 &&
                       top + lineHeight_ <= v->viewportDimension();
  caretRectNotifier_->setValue(visible ? std::optional<QRectF>(rect) : std::nullopt);
}

// Calls made before the frame ends collapse into one sync. The flag is cleared first in the
// callback, so a request raised during the sync can schedule another.
void CodeField::scheduleCaretSyncAfterLayout() {
  if (caretSyncScheduled_ || togglingFold_) return;
  caretSyncScheduled_ = true;
  afterFrame([this] {
    caretSyncScheduled_ = false;
    if (attached() && vpos() && hpos()) {
      // Layout comes first because the caret's position and the scroll limits are read from it.
      viewport_->ensureLayout();
      ensureCaretVisible();
    }
  });
}

void CodeField::scrollToLine(std::int64_t line) {
  if (line < 0 || line >= controller_->lineCount()) return;
  unfoldAround(line);
  // Unfolding can leave the layout pending, and line tops would then be out of date. The call is
  // repeated after the frame, which also checks the line's range again.
  if (foldLayoutPending_) {
    afterFrame([this, line] {
      if (attached()) scrollToLine(line);
    });
    return;
  }
  viewport_->ensureLayout();
  const double top = lineTop(line);
  const double extent = lineExtent(line);
  const double viewH = viewportHeight();
  const double avail = viewH - innerPadding_->top - innerPadding_->bottom;
  const double a = avail > 0 ? avail : viewH;
  const double max = vpos() ? vpos()->maxScrollExtent() : 0;
  // Centres the line in the space between the paddings: top 1000, extent 20 and 400 available give
  // 1010 - 200 = 810. Lines near either end of the document are held to the scroll range.
  const double target = std::clamp(top + extent / 2 - a / 2, 0.0, max);
  viewport_->animateVerticalTo(target, kScrollToLineDuration, ui::Curves::easeInOut(),
                               tasks_.guard([this, line] {
                                 if (!attached()) return;
                                 flashLine_ = line;
                                 if (lineHighlightController_) {
                                   lineHighlightController_->setValue(kFlashStart);
                                   lineHighlightController_->animateTo(0, kFlashFadeDuration, ui::Curves::easeOut());
                                 }
                               }));
}

void CodeField::showWholeLines() {
  wholeLinesShown_ = true;
  invalidateAll(false);
  markNeedsLayout();
  markNeedsPaint();
}

// Switches to whole lines once a collapsed caret moves beyond the cut of a shortened line. The
// selection is recorded before the other checks, so one that fails them isn't examined again until
// it changes.
void CodeField::showWholeLinesPastCaret() {
  const TextSelection selection = controller_->selection();
  if (selection == seenSelection_) return;
  seenSelection_ = selection;
  if (!cutsLongLines() || !selection.isCollapsed()) return;
  const std::int64_t line = controller_->getLineAtOffset(selection.extentOffset);
  if (!isCut(line) || selection.extentOffset - controller_->getLineStartOffset(line) <= kCutScalars) return;
  showWholeLines();
  (void)getLineWidth(line);
  // Scrolling waits for the frame because showWholeLines has just asked for a new layout.
  afterFrame([this] {
    if (attached()) ensureCaretVisible();
  });
}

// The caret shows during the upper half of the blink value. While composing, drawImeComposition
// paints its own caret, so this one stays out.
void CodeField::drawCaret(QPainter& painter, QPointF offset) {
  if (readOnly_ || !hasFocus() || caretBlinkController_ == nullptr || !(caretBlinkController_->value() > 0.5) ||
      hasComposition()) {
    return;
  }
  const CaretInfo info = getCaretInfo();
  const double x = screenX(offset, info.offset.x());
  const double y = screenY(offset, info.offset.y());
  painter.fillRect(QRectF(QPointF(x, y), QPointF(x + kCaretWidth, y + info.height)), caretColor_);
}

}  // namespace quorvex
