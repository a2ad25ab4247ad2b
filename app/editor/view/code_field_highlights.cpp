// What the field paints besides the text: the selection, the search
// matches, the flash of a line scrolled to, the tint of folded headers and
// the boxes of the bracket pair at the caret. Only painted lines are
// visited; offsets are scalars, turned into the paragraphs' UTF-16
// positions per line.
#include "app/editor/text_offsets.h"
#include "app/editor/view/code_field.h"
#include "app/ui_toolkit/lists/scroll_position.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace quorvex {

namespace {

// The UTF-16 position `count` scalars after `from` in `text`, at most its end.
std::int64_t advanceUnits(const QString& text, std::int64_t from, std::int64_t count) {
  std::int64_t u = from;
  const std::int64_t n = text.size();
  for (std::int64_t i = 0; i < count && u < n; ++i) {
    // A surrogate pair is one scalar but two units, so the position moves by 2; a lone surrogate
    // moves it by 1. For an emoji followed by a letter, one scalar from 0 leads to 2.
    u += QChar::isHighSurrogate(text.at(u).unicode()) && u + 1 < n && QChar::isLowSurrogate(text.at(u + 1).unicode())
             ? 2
             : 1;
  }
  return std::min(u, n);
}

// The start of the selected span on a line: `count` scalars in, or the
// line's end when that count reaches past it.
std::int64_t spanEdge(const QString& text, std::int64_t count) {
  if (count <= 0) return 0;
  // A text never has more scalars than UTF-16 units, so a count that reaches the size is at the
  // end without a walk.
  if (count >= text.size()) return text.size();
  return advanceUnits(text, 0, count);
}

// The size test rejects an empty string and a surrogate pair before the first character is read.
bool isBracket(const QString& c) { return c.size() == 1 && QStringLiteral("{}[]()").contains(c[0]); }
bool isOpener(const QString& c) { return c.size() == 1 && QStringLiteral("{[(").contains(c[0]); }

}  // namespace

// Turns glyph boxes, whose heights vary with the font, into rectangles as tall as their row. Each
// box joins the band that holds its vertical middle, and boxes of one band are merged.
std::vector<QRectF> selectionRows(const std::vector<SelectionBand>& bands, const std::vector<QRectF>& boxes) {
  std::vector<QRectF> rows;
  if (boxes.empty() || bands.empty()) return rows;
  std::vector<int> bandOfRow;
  for (const QRectF& box : boxes) {
    const double middle = (box.top() + box.bottom()) / 2;
    // A box whose middle lies below every band falls to the last one.
    int band = static_cast<int>(bands.size()) - 1;
    for (int i = 0; i < static_cast<int>(bands.size()); ++i) {
      // With bands 0 to 20 and 20 to 40, a box from 23 to 37 has its middle at 30 and is stretched
      // to 20 to 40.
      if (bands[static_cast<std::size_t>(i)].bottom > middle) {
        band = i;
        break;
      }
    }
    const SelectionBand& b = bands[static_cast<std::size_t>(band)];
    const QRectF r(QPointF(box.left(), b.top), QPointF(box.right(), b.bottom));
    const auto at = std::find(bandOfRow.begin(), bandOfRow.end(), band);
    if (at == bandOfRow.end()) {
      bandOfRow.push_back(band);
      rows.push_back(r);
    } else {
      // Merging covers gaps between the pieces: boxes from 0 to 10 and from 30 to 40 become one
      // row from 0 to 40.
      QRectF& merged = rows[static_cast<std::size_t>(at - bandOfRow.begin())];
      merged = merged.united(r);
    }
  }
  return rows;
}

bool CodeField::paintedLine(std::int64_t line, std::int64_t first, std::int64_t last) const {
  return line >= first && line <= last;
}

QPointF CodeField::lineOrigin(QPointF offset, std::int64_t line) {
  return {screenX(offset, 0), screenY(offset, lineTop(line))};
}

std::vector<SelectionBand> CodeField::bandsOf(const LineParagraph& paragraph) const {
  std::vector<SelectionBand> bands;
  if (!lineWrap_) {
    // Without wrapping a paragraph has a single row, so one band serves for it.
    bands.push_back({0, lineHeight_});
    return bands;
  }
  // Every row of a paragraph is exactly one line height tall.
  for (int row = 0; row < paragraph.rows(); ++row) bands.push_back({row * lineHeight_, (row + 1) * lineHeight_});
  return bands;
}

// Positions are UTF-16 units of the whole line. When a slice stands in for a long line, the range
// is cut to the slice and made relative to it: with a slice 1000 to 1400, the range 1350 to 1500
// becomes 350 to 400.
void CodeField::fillRange(QPainter& painter, QPointF origin, const std::optional<LineSlice>& slice,
                          const ParagraphPtr& paragraph, std::int64_t from, std::int64_t to, const QBrush& brush,
                          const QPen& outline) {
  const LineParagraph* p = paragraph.get();
  if (slice) {
    from = std::max(from, slice->start);
    to = std::min(to, slice->end);
    if (from >= to) return;
    p = slice->paragraph.get();
    origin += slice->origin;
    from -= slice->start;
    to -= slice->start;
  }
  if (from >= to || p == nullptr) return;
  const std::vector<QRectF> boxes = p->boxesForRange(static_cast<int>(from), static_cast<int>(to));
  for (const QRectF& row : selectionRows(bandsOf(*p), boxes)) {
    painter.fillRect(row.translated(origin), brush);
    if (outline.style() == Qt::NoPen) continue;
    // Half the pen width is taken off each side, so the stroke stays within the filled row.
    const double inset = outline.widthF() / 2;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(outline);
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(row.translated(origin).adjusted(inset, inset, -inset, -inset), 2, 2);
    painter.restore();
  }
}

QPointF CodeField::selectionHandleAnchor(QPointF offset, std::int64_t line, std::int64_t column) {
  const QString text = lineText(line);
  const std::int64_t u = spanEdge(text, column);
  const QPointF origin = lineOrigin(offset, line);
  // The anchor is the right edge of the character before the position. With no such box, as at the
  // start of a line, the line's origin serves.
  if (const std::optional<QRectF> box = boxBefore(line, text, u)) {
    return {origin.x() + box->right(), origin.y() + box->top()};
  }
  return origin;
}

void CodeField::drawRangeRows(QPainter& painter, QPointF offset, std::int64_t start, std::int64_t end,
                              std::int64_t firstLine, std::int64_t lastLine, const QBrush& brush) {
  for (std::int64_t line : paintedLines_) {
    if (line < firstLine) continue;
    // Leaving the loop here relies on the painted lines being in ascending order.
    if (line > lastLine) break;
    const std::int64_t s = controller_->getLineStartOffset(line);
    const QString text = lineText(line);
    const std::int64_t d = start - s;
    // The edges clamp themselves to the line. For a selection from 105 to 140 and a line starting
    // at 120, the start is -15 and becomes 0, and the end is 20 scalars in or the line's end if
    // that comes first.
    const std::int64_t from = spanEdge(text, d);
    const std::int64_t to = spanEdge(text, end - s);
    if (from < to) {
      const ParagraphPtr paragraph = paragraphFor(line);
      fillRange(painter, lineOrigin(offset, line), sliceInView(line, text, paragraph), paragraph, from, to, brush);
    } else if (line != lastLine) {
      // The selection takes this line's break.
      const QPointF at = selectionHandleAnchor(offset, line, d);
      painter.fillRect(QRectF(at, QSizeF(kLineBreakBlockWidth, lineHeight_)), brush);
    }
  }
}

double CodeField::handleOverhang() const {
  return textStyle_ && textStyle_->fontSize ? *textStyle_->fontSize / 2 : 7;
}

// Half the line height, held between 6 and 12: a line height of 16 gives 8, and 30 gives 12.
double CodeField::handleRadius() const { return std::clamp(lineHeight_ / 2, 6.0, 12.0); }

// The squares are stored relative to the field, which is why the paint offset is taken off again.
// An end whose line is not painted keeps no rectangle, because drawSelection has reset both.
void CodeField::updateSelectionHandleRects(QPointF offset, const TextSelection& selection, std::int64_t startLine,
                                           std::int64_t endLine) {
  const auto painted = [&](std::int64_t line) {
    return std::find(paintedLines_.begin(), paintedLines_.end(), line) != paintedLines_.end();
  };
  const double size = handleSize();
  const double dy = lineHeight_ + handleRadius();
  if (painted(startLine)) {
    const QPointF a = selectionHandleAnchor(offset, startLine,
                                            selection.start() - controller_->getLineStartOffset(startLine));
    // The start handle hangs to the left of its anchor and the end handle to the right, so the two
    // stay apart on a short selection.
    const QPointF c(a.x() - handleOverhang() - offset.x(), a.y() + dy - offset.y());
    startHandleRect_ = QRectF(c.x() - size / 2, c.y() - size / 2, size, size);
  }
  if (painted(endLine)) {
    const QPointF a = selectionHandleAnchor(offset, endLine, selection.end() - controller_->getLineStartOffset(endLine));
    const QPointF c(a.x() + handleOverhang() - offset.x(), a.y() + dy - offset.y());
    endHandleRect_ = QRectF(c.x() - size / 2, c.y() - size / 2, size, size);
  }
}

void CodeField::drawSelection(QPainter& painter, QPointF offset, std::int64_t first, std::int64_t last) {
  // Reset before the early returns, so a selection that is gone or out of view leaves no handles
  // behind.
  startHandleRect_.reset();
  endHandleRect_.reset();
  const TextSelection selection = controller_->selection();
  if (selection.isCollapsed() || controller_->lineCount() == 0) return;
  const std::int64_t startLine = controller_->getLineAtOffset(selection.start());
  const std::int64_t endLine = controller_->getLineAtOffset(selection.end());
  if (endLine < first || startLine > last) return;
  // Without a selection style the fill is transparent, but the handle rectangles are still
  // updated.
  const QBrush brush(selectionStyle_ ? selectionStyle_->selectionColor.toQColor() : QColor(Qt::transparent));
  drawRangeRows(painter, offset, selection.start(), selection.end(), startLine, endLine, brush);
  updateSelectionHandleRects(offset, selection, startLine, endLine);
}

void CodeField::drawSearchHighlights(QPainter& painter, QPointF offset, std::int64_t first, std::int64_t last) {
  const std::shared_ptr<const SearchHighlights> highlights = controller_->searchHighlights();
  if (!highlights || highlights->size() == 0) return;
  const QBrush current(ui::Color::fromArgb(kCurrentMatchColor).toQColor());
  const QBrush other(ui::Color::fromArgb(kOtherMatchColor).toQColor());
  const QPen outline(ui::Color::fromArgb(kCurrentMatchOutline).toQColor(), 1.5);
  const std::int64_t count = highlights->size();
  for (std::int64_t line : paintedLines_) {
    if (line < first || line > last) continue;
    const QString text = lineText(line);
    const ParagraphPtr paragraph = paragraphFor(line);
    const std::optional<LineSlice> slice = sliceInView(line, text, paragraph);
    const std::int64_t s = controller_->getLineStartOffset(line);
    // For a sliced line the range is the slice, so matches outside it cost no conversion.
    const std::int64_t rangeStart = s + (slice ? slice->scalarStart : 0);
    const std::int64_t rangeEnd = s + (slice ? slice->scalarEnd : scalarLength(text));
    // The first match ending after the range's start.
    std::int64_t lo = 0, hi = count;
    // Binary search, which needs the matches ordered by their ends. With ends 4, 9 and 15 and a
    // range starting at 9, it settles on the third, since a match that ends exactly at 9 shows
    // nothing.
    while (lo < hi) {
      const std::int64_t mid = lo + (hi - lo) / 2;
      if (highlights->at(mid).end > rangeStart) {
        hi = mid;
      } else {
        lo = mid + 1;
      }
    }
    // The last converted position is kept in both scalars and units, so each match continues from
    // the one before instead of counting from the start of the line. This relies on the matches
    // being in order.
    std::int64_t cursorChars = rangeStart;
    std::int64_t cursorUnits = slice ? slice->start : 0;
    const QPointF origin = lineOrigin(offset, line);
    for (std::int64_t i = lo; i < count; ++i) {
      const SearchHighlight h = highlights->at(i);
      if (h.start >= rangeEnd) break;
      // A match may run over several lines or past the slice; each line paints its own part.
      const std::int64_t visibleStart = std::max(h.start, rangeStart);
      const std::int64_t visibleEnd = std::min(h.end, rangeEnd);
      if (visibleEnd <= visibleStart) continue;
      const std::int64_t from = advanceUnits(text, cursorUnits, visibleStart - cursorChars);
      const std::int64_t to = advanceUnits(text, from, visibleEnd - visibleStart);
      cursorChars = visibleEnd;
      cursorUnits = to;
      fillRange(painter, origin, slice, paragraph, from, to, h.isCurrent ? current : other,
                h.isCurrent ? outline : QPen(Qt::NoPen));
    }
  }
}

void CodeField::drawLineHighlight(QPainter& painter, QPointF offset, std::int64_t first, std::int64_t last,
                                  bool activeFolds) {
  if (!flashLine_ || !paintedLine(*flashLine_, first, last) || lineHighlightController_ == nullptr) return;
  const std::int64_t line = *flashLine_;
  if (activeFolds && controller_->isLineInFoldedRegion(line)) return;
  const double value = lineHighlightController_->value();
  // Written as a negation so that a NaN also ends the flash. Forgetting the line here makes later
  // paints return at once.
  if (!(value > 0)) {
    flashLine_.reset();
    return;
  }
  std::optional<ui::Color> base = textStyle_ ? textStyle_->color : std::nullopt;
  if (!base) {
    if (auto it = editorTheme_->find(QStringLiteral("root")); it != editorTheme_->end()) base = it->second.color;
  }
  QColor color = base ? base->toQColor() : ui::Color::fromArgb(kFlashFallbackColor).toQColor();
  // The controller's value is used as the opacity, capped at 1, so the flash fades as the value
  // falls.
  color.setAlphaF(static_cast<float>(std::min(value, 1.0)));
  const QPointF origin = lineOrigin(offset, line);
  const double w = width() - gutterWidth_ - innerPadding_->left - innerPadding_->right;
  painter.fillRect(QRectF(origin, QSizeF(std::max(w, 0.0), lineExtent(line))), color);
}

void CodeField::drawFoldedLineHighlights(QPainter& painter, QPointF offset, std::int64_t first, std::int64_t last,
                                         bool activeFolds) {
  if (!activeFolds || !selectionStyle_) return;
  const QColor tint = selectionStyle_->selectionColor.withAlpha(kFoldedLineAlpha / 255.0).toQColor();
  // Reads the published map rather than the cache; both come into line when a fold change is
  // committed.
  const FoldMap& folds = controller_->foldings();
  for (auto it = folds.lower_bound(first); it != folds.end() && it->first <= last; ++it) {
    // The map can hold null entries, because adoptControllerFolds publishes the cache unfiltered.
    if (!it->second || !it->second->isFolded) continue;
    const std::int64_t line = it->first;
    const double top = offset.y() + innerPadding_->top + lines().lineTop(line) - scrollTop();
    painter.fillRect(QRectF(QPointF(offset.x() + gutterWidth_, top), QPointF(offset.x() + width(), top + lineExtent(line))),
                     tint);
  }
}

std::optional<std::int64_t> CodeField::findMatchingBracket(std::int64_t offset) {
  return bracketMatches_.findMatchingBracket(*controller_, offset);
}

// The bracket before the caret has priority and may be of either kind; the one after it counts
// only as an opener. In "()", a caret at 0 or at 1 gives the pair 0 and 1, with the bracket next
// to the caret first.
std::optional<std::pair<std::int64_t, std::int64_t>> CodeField::getBracketPairAtCursor() {
  if (bracketHighlightPaused_) return std::nullopt;
  const std::int64_t length = controller_->length();
  const std::int64_t e = controller_->selection().extentOffset;
  if (length == 0 || e < 0) return std::nullopt;
  if (e > 0 && isBracket(controller_->documentSubstring(e - 1, e))) {
    // If the bracket before the caret has no partner, the one after it is still tried.
    if (const auto partner = findMatchingBracket(e - 1)) return std::make_pair(e - 1, *partner);
  }
  if (e < length && isOpener(controller_->documentSubstring(e, e + 1))) {
    if (const auto partner = findMatchingBracket(e)) return std::make_pair(e, *partner);
  }
  return std::nullopt;
}

void CodeField::drawBracketHighlight(QPainter& painter, QPointF offset, std::int64_t first, std::int64_t last,
                                     bool activeFolds, const QColor& color) {
  const TextSelection selection = controller_->selection();
  if (!selection.isCollapsed() || selection.start() < 0 || bracketHighlightPaused_) return;
  const auto pair = getBracketPairAtCursor();
  if (!pair) return;
  for (const std::int64_t at : {pair->first, pair->second}) {
    const std::int64_t line = controller_->getLineAtOffset(at);
    // Each bracket is judged by itself, so one is boxed even when its partner is scrolled away or
    // folded.
    if (!paintedLine(line, first, last)) continue;
    if (activeFolds && lines().isHidden(line)) continue;
    drawBracketBox(painter, offset, at, line, color);
  }
}

void CodeField::drawBracketBox(QPainter& painter, QPointF offset, std::int64_t at, std::int64_t line,
                               const QColor& color) {
  const QString text = lineText(line);
  const std::int64_t column = at - controller_->getLineStartOffset(line);
  // This compares scalars with units and is a quick first test; the exact one follows once the
  // column has been converted.
  if (column < 0 || column >= text.size()) return;
  const std::int64_t u = spanEdge(text, column);
  if (u >= text.size()) return;
  const ParagraphPtr paragraph = paragraphFor(line);
  std::optional<std::vector<QRectF>> boxes = sliceBoxes(line, text, u, u + 1);
  // Without boxes from a slice, the position is looked up in the paragraph of the whole line.
  if (!boxes) boxes = paragraph->boxesForRange(static_cast<int>(u), static_cast<int>(u + 1));
  if (boxes->empty()) return;
  const QRectF& box = boxes->front();
  const QPointF origin = lineOrigin(offset, line);
  const double x = origin.x() + box.left();
  const double y = origin.y() + box.top();
  QPen pen(color);
  pen.setWidthF(1.2);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  painter.drawRoundedRect(QRectF(x - 1.5, y - 1, box.width() + 3, lineHeight_ + 2.5), 2, 2);
  painter.restore();
}

void CodeField::pauseBracketHighlightDuringTyping() {
  bracketHighlightPaused_ = true;
  // Restarting the timer keeps the box hidden during steady typing; it comes back one pause after
  // the last call.
  if (bracketPauseTimer_) scheduler().cancelTimer(*bracketPauseTimer_);
  bracketPauseTimer_ = scheduler().startTimer(kBracketPause, tasks_.guard([this] {
    bracketPauseTimer_.reset();
    bracketHighlightPaused_ = false;
    markNeedsPaint();
  }));
}

// The result is relative to the field, since the line origin is taken with a zero paint offset. At
// a line start there is no box and the text's left edge is used.
double CodeField::selectionRowX(std::int64_t offset) {
  const std::int64_t line = controller_->getLineAtOffset(offset);
  const QString text = lineText(line);
  const std::int64_t u = spanEdge(text, offset - controller_->getLineStartOffset(line));
  const QPointF origin = lineOrigin(QPointF(), line);
  const std::optional<QRectF> box = boxBefore(line, text, u);
  return origin.x() + (box ? box->right() : 0);
}

double CodeField::selectionRowTop(std::int64_t offset) {
  const std::int64_t line = controller_->getLineAtOffset(offset);
  const QString text = lineText(line);
  const std::int64_t u = spanEdge(text, offset - controller_->getLineStartOffset(line));
  const QPointF origin = lineOrigin(QPointF(), line);
  const std::optional<QRectF> box = boxBefore(line, text, u);
  // The box's own top depends on its glyphs, so it is converted to the top of its row, which lets
  // two offsets on one row compare equal.
  return origin.y() + (box ? rowTopForBox(*box) : 0);
}

std::optional<QRectF> CodeField::visibleCaretRect() {
  const CaretInfo info = getCaretInfo();
  const double x = screenX(QPointF(), info.offset.x());
  const double y = screenY(QPointF(), info.offset.y());
  const double h = info.height;
  // The caret must fit vertically in full; one cut by the top or bottom edge counts as not
  // visible.
  if (x < gutterWidth_ || x > width() || y < 0 || y + h > height()) return std::nullopt;
  return QRectF(QPointF(mapToGlobal(QPointF(x, y))), QPointF(mapToGlobal(QPointF(x, y + h))));
}

std::optional<QRectF> CodeField::getVisibleSelectionRect() {
  const TextSelection selection = controller_->selection();
  if (selection.isCollapsed()) return visibleCaretRect();
  const double top = selectionRowTop(selection.start());
  // The last selected character decides the bottom row. A selection that ends at the start of the
  // next line therefore does not take that line in. The selection is not empty here, so end - 1 is
  // at or after its start.
  const double bottomTop = selectionRowTop(selection.end() - 1);
  double left = gutterWidth_;
  double right = width();
  // Within one row the rectangle fits the selected text; over several rows it spans the whole text
  // area.
  if (top == bottomTop) {
    const double a = selectionRowX(selection.start());
    const double b = selectionRowX(selection.end());
    // When the end does not lie to the right of the start, for example at the start of the next
    // line, the full width is kept.
    if (a < b) {
      left = a;
      right = b;
    }
  }
  const QRectF rect(QPointF(left, top), QPointF(right, bottomTop + lineHeight_));
  const QRectF area(QPointF(gutterWidth_, 0), QPointF(width(), height()));
  // Cut to the part of the field right of the gutter, so a selection scrolled wholly out of view
  // gives no rectangle.
  const QRectF visible = rect.intersected(area);
  if (visible.isEmpty()) return std::nullopt;
  return QRectF(QPointF(mapToGlobal(visible.topLeft())), QPointF(mapToGlobal(visible.bottomRight())));
}

}  // namespace quorvex
