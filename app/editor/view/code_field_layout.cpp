// Lines to paragraphs and measurements, and keeping the line caches in
// step with edits and style changes.
#include "app/editor/view/code_field.h"
#include "app/editor/view/code_viewport.h"
#include "app/ui_toolkit/lists/scroll_position.h"
#include "app/ui_toolkit/lists/scroll_view.h"

#include <algorithm>
#include <cmath>

namespace quorvex {

namespace {

constexpr double kDefaultFontSize = 14;
constexpr double kDefaultHeightFactor = 1.2;

template <class Map>
void pruneOutside(Map& cache, std::int64_t lo, std::int64_t hi) {
  if (cache.size() <= CodeField::kCachePruneSize) return;
  for (auto it = cache.begin(); it != cache.end();) {
    it = it->first < lo || it->first > hi ? cache.erase(it) : std::next(it);
  }
}

template <class Map>
void dropFrom(Map& cache, std::int64_t start) {
  for (auto it = cache.begin(); it != cache.end();) it = it->first >= start ? cache.erase(it) : std::next(it);
}

}  // namespace

double CodeField::fontSize() const {
  return textStyle_ && textStyle_->fontSize && *textStyle_->fontSize > 0 ? *textStyle_->fontSize : kDefaultFontSize;
}

ViewLineLayout& CodeField::lines() {
  ensureFoldedLineCacheValid();
  return layout_;
}

double CodeField::lineExtent(std::int64_t line) {
  ViewLineLayout& l = lines();
  if (line < 0 || line >= l.lineCount()) return 0;
  if (lineWrap_ && !l.isMeasured(line)) measureWrappedLine(line);
  if (l.isHidden(line)) return 0;
  return l.rowsOf(line) * lineHeight_;
}

QString CodeField::lineText(std::int64_t line) {
  if (controller_->hasActiveBuffer() && controller_->bufferedLine() == line) {
    return shownBufferLine(controller_->bufferedText());
  }
  if (auto it = lineTextCache_.find(line); it != lineTextCache_.end()) return it->second;
  QString text = fetchLineText(line);
  lineTextCache_.emplace(line, text);
  return text;
}

QString CodeField::fetchLineText(std::int64_t line) {
  if (line < 0 || line >= controller_->lineCount()) return {};
  if (cutsLongLines()) {
    Rope& rope = controller_->rope();
    const std::int64_t start = rope.getLineStartOffset(line);
    if (ropeLineEnd(line) - start > kCutScalars) return rope.substring(start, start + kCutScalars);
  }
  return controller_->getLineText(line);
}

ParagraphPtr CodeField::buildParagraph(const QString& text) const {
  return syntaxHighlighter_->buildPlainParagraph(text, paragraphStyle_, std::nullopt);
}

ParagraphPtr CodeField::plainParagraph(const QString& text, std::optional<double> width) const {
  return syntaxHighlighter_->buildPlainParagraph(text, paragraphStyle_, width);
}

ParagraphPtr CodeField::paragraphFor(std::int64_t line) {
  const QString text = lineText(line);
  const bool final = lineWrap_ || controller_->bufferedLine() == line;
  const bool complete = final || syntaxHighlighter_->hasLineSpan(text);
  if (auto it = paragraphCache_.find(line); it != paragraphCache_.end()) {
    if (it->second.text == text && (it->second.highlighted || !complete)) return it->second.paragraph;
  }
  ParagraphPtr paragraph = syntaxHighlighter_->buildHighlightedParagraph(
      text, paragraphStyle_, final, lineWrap_ ? std::optional<double>(wrapWidth_) : std::nullopt);
  paragraphCache_[line] = ParagraphEntry{complete, paragraph, text};
  recordExtent(line, paragraph);
  return paragraph;
}

const CodeField::ParagraphEntry* CodeField::paragraphEntry(std::int64_t line) const {
  auto it = paragraphCache_.find(line);
  return it == paragraphCache_.end() ? nullptr : &it->second;
}

void CodeField::recordExtent(std::int64_t line, const ParagraphPtr& paragraph) {
  if (lineWrap_) {
    const double ratio = paragraph->height() / lineHeight_;
    const std::int64_t rows = std::max<std::int64_t>(1, static_cast<std::int64_t>(std::round(ratio)));
    if (line < 0 || line >= layout_.lineCount() || !layout_.setRows(line, rows)) return;
    caretInfoCache_.clear();
  } else {
    const double w = paragraph->maxIntrinsicWidth() + cutMarkerWidth(line) + foldMarkerWidth(line);
    if (!(w > widestLine_)) return;
    widestLine_ = w;
  }
  if (extentLayoutScheduled_) return;
  extentLayoutScheduled_ = true;
  afterFrame([this] {
    extentLayoutScheduled_ = false;
    if (attached()) markNeedsLayout();
  });
}

void CodeField::estimateWrappedRows() {
  if (!estimatePending_ || !std::isfinite(wrapWidth_)) return;
  estimatePending_ = false;
  const std::int64_t n = layout_.lineCount();
  if (n > kEstimateAllLines) {
    const std::int64_t step = std::max<std::int64_t>(n / 64, 1);
    double sum = 0;
    std::int64_t count = 0;
    for (std::int64_t line = 0; line < n; line += step) {
      if (!layout_.isMeasured(line)) recordExtent(line, paragraphFor(line));
      sum += layout_.rowsOf(line);
      ++count;
    }
    if (count > 0) layout_.setEstimate(sum / static_cast<double>(count));
  } else {
    for (std::int64_t line = 0; line < n; ++line) {
      if (!layout_.isMeasured(line)) recordExtent(line, paragraphFor(line));
    }
  }
}

double CodeField::getLineWidth(std::int64_t line) {
  const QString text = lineText(line);
  if (auto it = lineWidthCache_.find(line); it != lineWidthCache_.end()) return it->second;
  double w = text.size() <= kHighlightMaxUnits ? buildParagraph(text)->maxIntrinsicWidth()
                                               : paragraphFor(line)->maxIntrinsicWidth();
  w += cutMarkerWidth(line) + foldMarkerWidth(line);
  lineWidthCache_[line] = w;
  return w;
}

void CodeField::updateLongLineWidth(std::int64_t lineCount) {
  if (widestLine_ != 0 || lineCount == 0) return;
  const double top = scrollTop();
  const double extent = vpos() && vpos()->hasContentDimensions() ? vpos()->viewportDimension() : constraintsMin_.height();
  ViewLineLayout& l = lines();
  const std::int64_t from = l.nextVisible(std::max<std::int64_t>(l.lineAt(top) - kWidthScanLines, 0));
  const std::int64_t to = l.lineAt(top + extent) + kWidthScanLines;
  const std::int64_t last = std::min(lineCount - 1, to);
  for (std::int64_t line = from; line <= last;) {
    widestLine_ = std::max(widestLine_, getLineWidth(line));
    const std::int64_t next = l.nextVisible(line + 1);
    if (next <= line) break;
    line = next;
  }
}

std::vector<std::int64_t> CodeField::collectPaintLines(double top, double bottom) {
  ViewLineLayout& l = lines();
  if (l.lineCount() == 0) return {0};
  std::vector<std::int64_t> out;
  std::int64_t line = l.lineAt(top);
  for (;;) {
    const double extent = lineExtent(line);
    out.push_back(line);
    if (l.lineTop(line) + extent >= bottom) break;
    const std::int64_t next = l.nextVisible(line + 1);
    if (next <= line) break;
    line = next;
  }
  return out;
}

double CodeField::paintViewTop() const { return std::max(0.0, scrollTop() - innerPadding_->top); }

QPointF CodeField::toContent(QPointF p) const { return {p.x() - textLeft(), p.y() - innerPadding_->top + scrollTop()}; }

std::int64_t CodeField::getScrollbarLineNumberAtScrollOffset(double offset) {
  if (vpos() == nullptr || controller_->lineCount() == 0) return 1;
  const std::int64_t count = controller_->lineCount();
  return std::clamp<std::int64_t>(lineAtY(offset), 0, count - 1) + 1;
}

void CodeField::applyTextStyle() {
  const double size = fontSize();
  const double factor = textStyle_ && textStyle_->height && *textStyle_->height > 0 ? *textStyle_->height
                                                                                    : kDefaultHeightFactor;
  lineHeight_ = size * factor;
  gutterPadding_ = size;
  paragraphStyle_ = ParagraphStyle{paragraphFont(textStyle_.get(), size), size, lineHeight_};
  applyColors();
}

void CodeField::applyColors() {
  std::optional<ui::Color> color = textStyle_ ? textStyle_->color : std::nullopt;
  if (!color) {
    if (auto it = editorTheme_->find(QStringLiteral("root")); it != editorTheme_->end()) color = it->second.color;
  }
  textColor_ = color ? color->toQColor() : QColor(Qt::black);
  caretColor_ = selectionStyle_ && selectionStyle_->cursorColor ? selectionStyle_->cursorColor->toQColor() : textColor_;
}

void CodeField::rebuildHighlighter(bool layout) {
  syntaxHighlighter_->dispose();
  syntaxHighlighter_ = std::make_unique<SyntaxHighlighter>(textStyle_, editorTheme_, language_);
  highlighting_.reset();
  invalidateAll(layout);
  markNeedsLayout();
  markNeedsPaint();
}

void CodeField::invalidateAll(bool layout) {
  paragraphCache_.clear();
  sliceCache_.clear();
  shownBuffer_.reset();
  cutMarker_.reset();
  lineTextCache_.clear();
  lineWidthCache_.clear();
  bracketMatches_.clear();
  foldMarker_.reset();
  guideCache_.clear();
  foldGuideLevels_.clear();
  invalidateCaret();
  if (layout) {
    resetLineLayout();
    widestLine_ = 0;
  }
}

void CodeField::resetLineLayout() {
  layout_.lineHeight = lineHeight_;
  layout_.setEstimate(1);
  layout_.invalidateAll();
  estimatePending_ = true;
  caretInfoCache_.clear();
}

void CodeField::invalidateFrom(const LineEdit& edit) {
  const std::int64_t start = edit.line;
  const std::int64_t oldEnd = edit.line + edit.removed;
  const std::int64_t shift = edit.inserted - edit.removed;
  std::vector<std::pair<std::int64_t, ParagraphEntry>> moved;
  for (auto it = paragraphCache_.begin(); it != paragraphCache_.end();) {
    const std::int64_t line = it->first;
    if (line < start) {
      ++it;
    } else if (line <= oldEnd) {
      it = paragraphCache_.erase(it);
    } else if (shift == 0) {
      ++it;
    } else {
      moved.emplace_back(line + shift, std::move(it->second));
      it = paragraphCache_.erase(it);
    }
  }
  for (auto& [line, entry] : moved) paragraphCache_[line] = std::move(entry);
  dropFrom(lineTextCache_, start);
  dropFrom(lineWidthCache_, start);
  dropFrom(guideCache_, start);
  dropFrom(foldGuideLevels_, start);
  bracketMatches_.clear();
  invalidateCaret();
}

bool CodeField::spliceLayout(const LineEdit& edit) {
  if (layout_.lineCount() + edit.inserted - edit.removed != controller_->lineCount()) return false;
  layout_.splice(edit.line, edit.removed + 1, edit.inserted + 1);
  return true;
}

void CodeField::pruneViewportCaches(std::int64_t first, std::int64_t last) {
  const std::int64_t lo = std::max<std::int64_t>(first - kCacheKeepLines, 0);
  const std::int64_t hi = std::min(controller_->lineCount() - 1, last + kCacheKeepLines);
  pruneOutside(lineTextCache_, lo, hi);
  pruneOutside(lineWidthCache_, lo, hi);
  pruneOutside(paragraphCache_, lo, hi);
  if (caretInfoCache_.size() > kCachePruneSize) caretInfoCache_.clear();
  if (bracketMatches_.size() > kCachePruneSize) bracketMatches_.clear();
  if (guideCache_.size() > kCachePruneSize || foldGuideLevels_.size() > kCachePruneSize) {
    pruneOutside(guideCache_, lo, hi);
    pruneOutside(foldGuideLevels_, lo, hi);
    bracketMatches_.clear();
  }
}

}  // namespace quorvex
