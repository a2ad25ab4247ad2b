// The gutter (line numbers and fold chevrons), the mouse cursor over the
// field and the indent guides.
#include "app/editor/fold_rules.h"
#include "app/editor/view/code_field.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace quorvex {

namespace {

// The guide around the caret only wins among spans below this.
constexpr std::int64_t kActiveGuideSpanLimit = 999999;

}  // namespace

// Without a positive size in the style, the gutter padding doubles as the font size.
double CodeField::lineNumberFontSize() const {
  const std::optional<ui::TextStyle>& style = gutterStyle_->lineNumberStyle;
  if (style && style->fontSize && *style->fontSize > 0) return *style->fontSize;
  return gutterPadding_;
}

// The width follows the number of digits, not the painted numbers, so it stays steady while
// scrolling. For 1200 lines, a size of 10 and a strip of 16 it is 4 * 10 * 0.6 + 32 = 56.
void CodeField::updateGutterWidth() {
  const double fs = lineNumberFontSize();
  const auto digits = static_cast<double>(QString::number(controller_->lineCount()).size());
  gutterWidth_ = digits * fs * 0.6 + 2 * foldIconStripWidth();
}

std::pair<std::int64_t, std::int64_t> CodeField::emphasisedLines() {
  const TextSelection selection = controller_->selection();
  const std::int64_t a = controller_->getLineAtOffset(selection.start());
  std::int64_t b = controller_->getLineAtOffset(selection.end());
  if (a < b && selection.end() == controller_->getLineStartOffset(b)) --b;
  return {a, b};
}

void CodeField::drawGutter(QPainter& painter, QPointF offset, const QColor& background) {
  const double g = gutterWidth_;
  const double fs = lineNumberFontSize();
  painter.fillRect(QRectF(offset, QSizeF(g, viewportHeight())),
                   gutterStyle_->backgroundColor ? gutterStyle_->backgroundColor->toQColor() : background);
  // A missing number style falls back to the text style as a whole; a missing colour is then
  // sought in the theme's root entry.
  const ui::TextStyle* numberStyle = gutterStyle_->lineNumberStyle ? &*gutterStyle_->lineNumberStyle : textStyle_.get();
  std::optional<ui::Color> baseColor = numberStyle ? numberStyle->color : std::nullopt;
  if (!baseColor) {
    if (auto it = editorTheme_->find(QStringLiteral("root")); it != editorTheme_->end()) baseColor = it->second.color;
  }
  // Both tones come from one base colour and differ in alpha, so a theme needs to give just one.
  const QColor dim = baseColor ? baseColor->withAlpha(kDimNumberAlpha / 255.0).toQColor()
                               : ui::Color::fromArgb(kDimNumberFallback).toQColor();
  const QColor strong = baseColor ? baseColor->toQColor() : QColor(Qt::white);
  const ParagraphStyle style{paragraphFont(numberStyle, fs), fs, lineHeight_};
  const auto [a, b] = emphasisedLines();
  for (std::int64_t line : paintedLines_) {
    const QColor color = a <= line && line <= b ? strong : dim;
    const LineParagraph number(QString::number(line + 1), style, TextFormatSpec{color, std::nullopt, std::nullopt}, {},
                               std::nullopt);
    const double top = lineTop(line);
    // Centres each number in the full gutter width, chevron strip included on both sides.
    const double x = offset.x() + (g - number.longestLine()) / 2;
    const double y = innerPadding_->top + offset.y() + top - scrollTop() + (lineHeight_ - number.height()) / 2;
    number.draw(painter, QPointF(x, y));
    // Painting is what asks for fold ranges, line by line. In a small document this computes and
    // caches them; in a large one it may order a background run, and the chevrons appear with a
    // later paint.
    const FoldRangePtr fold = getOrComputeFoldRange(line);
    if (fold && fold->usable() && !isLineFolded(line)) {
      drawFoldIcon(painter, offset, fold->isFolded,
                   gutterStyle_->foldIconColor ? gutterStyle_->foldIconColor->toQColor() : color, fs + 4, top);
    }
  }
}

void CodeField::drawFoldIcon(QPainter& painter, QPointF offset, bool folded, const QColor& color, double size,
                             double lineTop) {
  const double cx = offset.x() + gutterWidth_ - foldIconStripWidth() / 2;
  const double cy = screenY(offset, lineTop) + lineHeight_ / 2;
  // Half the long side and half the short side of the chevron. A size of 20 gives 4.4 and 2.2,
  // with a pen 2 wide.
  const double e = 0.22 * size;
  const double f = e / 2;
  QPainterPath path;
  // Folded points to the right, open points down.
  if (folded) {
    path.moveTo(cx - f, cy - e);
    path.lineTo(cx + f, cy);
    path.lineTo(cx - f, cy + e);
  } else {
    path.moveTo(cx - e, cy - f);
    path.lineTo(cx, cy + f);
    path.lineTo(cx + e, cy - f);
  }
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(color, 0.1 * size, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(path);
  painter.restore();
}

// Checks the left edge of the strip only. Callers make sure that the point lies left of the
// gutter's right edge.
FoldRangePtr CodeField::foldIconAt(QPointF point, std::int64_t line) {
  if (point.x() < gutterWidth_ - foldIconStripWidth()) return nullptr;
  FoldRangePtr range = getOrComputeFoldRange(line);
  return range && range->usable() ? range : nullptr;
}

std::optional<Qt::CursorShape> CodeField::cursorShape() {
  const QPointF p = hoverPosition_;
  // The marker is tested first, because it lies in the text area, where the I-beam would otherwise
  // win.
  if (foldMarkerAt(p)) return Qt::PointingHandCursor;
  if (p.x() < 0) return Qt::IBeamCursor;
  if (p.x() < gutterWidth_) {
    if (foldIconAt(p, lineAtY(toContent(p).y()))) return Qt::PointingHandCursor;
    // No shape means that the field sets no cursor of its own over the plain part of the gutter.
    return std::nullopt;
  }
  return Qt::IBeamCursor;
}

void CodeField::updateCursorShape() {
  if (const std::optional<Qt::CursorShape> shape = cursorShape()) {
    // WA_SetCursor tells whether the widget has its own cursor. Comparing first avoids setting the
    // same shape on every mouse move.
    if (!testAttribute(Qt::WA_SetCursor) || cursor().shape() != *shape) setCursor(*shape);
  } else if (testAttribute(Qt::WA_SetCursor)) {
    unsetCursor();
  }
}

// ---- indent guides ---------------------------------------------------------------

double CodeField::measureLeadingIndentWidth(const QString& text, std::int64_t columns) const {
  if (columns <= 0 || text.isEmpty()) return 0;
  const int tab = controller_->tabSize();
  std::int64_t count = 0;
  qsizetype n = 0;
  while (n < text.size() && count < columns) {
    const QChar c = text.at(n);
    if (c == u' ') {
      ++count;
    } else if (c == u'\t') {
      // A tab runs to the next tab stop. With a tab size of 4, column 2 goes to 4 and column 4
      // goes to 8; a size of zero or less counts the tab as one column.
      count = tab <= 0 ? count + 1 : count + tab - (count % tab);
    } else {
      break;
    }
    ++n;
  }
  if (n == 0) return 0;
  // The whitespace prefix itself is measured, so the guide follows the real font widths. A tab
  // that jumps past the wanted column is included whole.
  return buildParagraph(text.left(n))->maxIntrinsicWidth();
}

// Merges two sources: blocks computed natively for the viewport, then cached fold ranges whose
// start line has no guide yet. The active guide is chosen last, from the merged list.
CodeField::IndentGuides CodeField::collectIndentGuides(std::int64_t first, std::int64_t last) {
  IndentGuides out;
  const int tab = controller_->tabSize();
  const std::int64_t count = controller_->lineCount();
  const std::int64_t caretLine = controller_->getLineAtOffset(controller_->selection().extentOffset);
  const auto addBlock = [&](std::int64_t startLine, std::int64_t endLine, std::int64_t leadingColumns,
                            std::int64_t indentLevel, const QString& lineText) {
    if (startLine >= endLine) return;
    std::int64_t end = endLine;
    // Moves the end up by one line but not above the line after the header. A block 5 to 9 ends at
    // 8, while 5 to 6 stays at 6.
    if (shouldShortenGuideToPreviousLine(lineText)) end = std::clamp(endLine - 1, startLine + 1, endLine);
    double guideX = 0;
    // A cached x is reused as it is, without measuring the indent again.
    if (auto it = guideCache_.find(startLine); it != guideCache_.end()) {
      guideX = it->second.guideX;
    } else if (leadingColumns >= 1) {
      guideX = measureLeadingIndentWidth(lineText, leadingColumns);
    }
    // The guide is drawn from the top of the line after the header to the top of the end line, so
    // this minimum gives it at least one line to cover.
    end = std::max(end, startLine + 2);
    const IndentGuide guide{end, guideX, indentLevel, startLine};
    guideCache_[startLine] = guide;
    // A guide that ends above the viewport is cached but not returned.
    if (end >= first) out.guides.push_back(guide);
  };
  if (count == 0) return out;
  const std::vector<GuideBlock> blocks = controller_->rope().bridge().guidesComputeViewport(
      static_cast<std::uint64_t>(first), static_cast<std::uint64_t>(last), static_cast<std::uint64_t>(tab));
  for (const GuideBlock& b : blocks) {
    addBlock(b.startLine, b.endLine, b.leadingColumns, b.indentLevel, lineText(b.startLine));
  }
  // Folds whose header is above the viewport can still reach into it, so the search begins some
  // lines earlier.
  const std::int64_t from = std::max<std::int64_t>(first - kGuideLookBackLines, 0);
  for (auto it = foldCache_.lower_bound(from); it != foldCache_.end() && it->first <= last && it->first < count; ++it) {
    const FoldRangePtr& range = it->second;
    if (!range) continue;
    const std::int64_t start = it->first;
    const bool known = std::any_of(out.guides.begin(), out.guides.end(),
                                   [start](const IndentGuide& g) { return g.startLine == start; });
    if (known) continue;
    const QString text = lineText(start);
    const std::int64_t columns = measureLeadingIndentColumns(text, tab);
    std::int64_t level = 0;
    if (auto lv = foldGuideLevels_.find(start); lv != foldGuideLevels_.end()) {
      level = lv->second;
    } else {
      level = tab < 1 ? columns : columns / tab;
      foldGuideLevels_[start] = level;
    }
    // A fold range includes its last line, while a guide ends before its end line, hence the added
    // one.
    addBlock(start, range->endIndex + 1, columns, level, text);
  }
  for (std::size_t i = 0; i < out.guides.size(); ++i) {
    const IndentGuide& g = out.guides[i];
    if (g.startLine > caretLine || caretLine >= g.endLine) continue;
    const std::int64_t span = g.endLine - g.startLine;
    if (span >= kActiveGuideSpanLimit) continue;
    // The shortest guide around the caret wins, which is the innermost block. The comparison is
    // strict, so on a tie the earlier one stays.
    if (!out.active || span < out.guides[*out.active].endLine - out.guides[*out.active].startLine) out.active = i;
  }
  return out;
}

void CodeField::drawIndentGuides(QPainter& painter, QPointF offset, std::int64_t first, std::int64_t last,
                                 const QColor& color) {
  const IndentGuides found = collectIndentGuides(first, last);
  if (found.guides.empty()) return;
  const double viewH = viewportHeight();
  QColor faint = color;
  faint.setAlpha(kGuideAlpha);
  painter.save();
  for (std::size_t i = 0; i < found.guides.size(); ++i) {
    const IndentGuide& g = found.guides[i];
    // With no active guide the optional is empty and compares unequal to every index, so all
    // guides are drawn faint.
    const bool active = found.active == i;
    double yTop = innerPadding_->top + offset.y() + lineTop(g.startLine + 1) - scrollTop();
    double yBottom = innerPadding_->top + offset.y() + lineTop(g.endLine) - scrollTop();
    if (yBottom < 0 || yTop > viewH) continue;
    const double x = textLeft() + offset.x() + g.guideX;
    if (x < offset.x() + gutterWidth_ || x > offset.x() + width()) continue;
    // Clamping comes after the visibility test; done earlier, it would turn off-screen guides into
    // lines at the edge.
    yTop = std::clamp(yTop, 0.0, viewH);
    yBottom = std::clamp(yBottom, 0.0, viewH);
    // A folded block covers no height: drawing it would leave a dot.
    if (yBottom <= yTop) continue;
    painter.setPen(QPen(active ? color : faint, active ? 1.0 : 0.5));
    painter.drawLine(QPointF(x, yTop), QPointF(x, yBottom));
  }
  painter.restore();
}

}  // namespace quorvex
