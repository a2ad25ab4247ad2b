// Long lines. While lines do not wrap, a line over 10000 scalars shows its
// first 10000 and the cut marker; a shown line over 4096 UTF-16 units keeps
// its full paragraph for measuring and hit testing but paints only a slice
// around the view, grown from the previous slice while scrolling.
#include "app/editor/text_offsets.h"
#include "app/editor/view/code_field.h"
#include "app/ui_toolkit/lists/scroll_position.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quorvex {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr std::int64_t kMinSliceStep = 64;

// Moves a slice edge off the low half of a surrogate pair.
std::int64_t unitBoundary(const QString& text, std::int64_t at) {
  if (at > 0 && at < text.size() && QChar::isLowSurrogate(text.at(at).unicode()) &&
      QChar::isHighSurrogate(text.at(at - 1).unicode())) {
    return at + 1;
  }
  return at;
}

std::int64_t unitBoundaryBack(const QString& text, std::int64_t at) {
  if (at > 0 && at < text.size() && QChar::isLowSurrogate(text.at(at).unicode()) &&
      QChar::isHighSurrogate(text.at(at - 1).unicode())) {
    return at - 1;
  }
  return at;
}

double advanceOf(const LineSlice& s) {
  return std::max(1.0, s.paragraph->maxIntrinsicWidth() / static_cast<double>(std::max<std::int64_t>(s.end - s.start, 1)));
}

}  // namespace

std::int64_t CodeField::ropeLineEnd(std::int64_t line) {
  Rope& rope = controller_->rope();
  if (line + 1 < rope.lineCount()) return rope.getLineStartOffset(line + 1) - 1;
  return rope.length();
}

QString CodeField::shownBufferLine(const QString& bufferText) {
  if (shownBuffer_ && shownBuffer_->second.isSharedWith(bufferText)) return shownBuffer_->first;
  const std::int64_t limit = cutsLongLines() ? TextOffsets(bufferText).toUtf16Offset(kCutScalars) : bufferText.size();
  QString shown = limit < bufferText.size() ? bufferText.left(static_cast<qsizetype>(limit)) : bufferText;
  shownBuffer_ = std::make_pair(shown, bufferText);
  return shown;
}

bool CodeField::isCut(std::int64_t line) {
  if (!cutsLongLines()) return false;
  const QString text = lineText(line);
  if (text.size() < kCutScalars) return false;
  if (controller_->hasActiveBuffer() && controller_->bufferedLine() == line) {
    return !text.isSharedWith(controller_->bufferedText());
  }
  return ropeLineEnd(line) - controller_->rope().getLineStartOffset(line) > kCutScalars;
}

ParagraphPtr CodeField::cutMarkerParagraph() {
  if (!cutMarker_) cutMarker_ = buildParagraph(QStringLiteral(" \u2026"));
  return cutMarker_;
}

double CodeField::cutMarkerWidth(std::int64_t line) { return isCut(line) ? cutMarkerParagraph()->maxIntrinsicWidth() : 0; }

const LineSlice* CodeField::cachedSlice(std::int64_t line) const {
  auto it = sliceCache_.find(line);
  return it == sliceCache_.end() ? nullptr : &it->second;
}

std::optional<LineSlice> CodeField::sliceInView(std::int64_t line, const QString& text, const ParagraphPtr& paragraph) {
  if (text.size() <= kHighlightMaxUnits) return std::nullopt;
  const double left = -textLeft();
  const double top = paintViewTop() - lineTop(line);
  const QRectF view(QPointF(left, top), QPointF(left + viewportWidth(), top + viewportHeight()));
  const LineSlice* previous = nullptr;
  if (auto it = sliceCache_.find(line); it != sliceCache_.end() && it->second.text == text) previous = &it->second;
  if (previous && previous->cover.left <= view.left() && previous->cover.right >= view.right() &&
      previous->cover.top <= view.top() && previous->cover.bottom >= view.bottom()) {
    return *previous;
  }
  LineSlice slice = lineWrap_ ? sliceRows(text, paragraph, view, previous) : sliceColumns(text, paragraph, view, previous);
  sliceCache_[line] = slice;
  return slice;
}

static SliceCover edges(double l, double t, double r, double b) { return SliceCover{l, t, r, b}; }

LineSlice CodeField::sliceColumns(const QString& text, const ParagraphPtr& paragraph, const QRectF& view,
                                  const LineSlice* previous) {
  const double w = view.width();
  const double wantLeft = view.left() - w;
  const double wantRight = view.right() + w;
  const double margin = 2 * fontSize();
  const double prevEnd = previous ? previous->origin.x() + previous->paragraph->maxIntrinsicWidth() : 0;
  const std::int64_t length = text.size();

  if (previous && wantLeft > 0 && previous->origin.x() <= wantLeft && wantLeft < prevEnd) {
    if (const std::optional<TextCluster> c = clusterIn(*previous, wantLeft)) {
      std::int64_t s = c->start;
      std::int64_t e = s;
      ParagraphPtr candidate;
      for (;;) {
        const double advance = advanceOf(*previous);
        const auto n = static_cast<std::int64_t>(std::ceil((wantRight - c->left) / advance));
        e = unitBoundary(text, std::clamp<std::int64_t>(s + std::max(n, kMinSliceStep), 0, length));
        s = e;
        candidate = plainParagraph(text.mid(c->start, e - c->start), std::nullopt);
        if (e >= length || candidate->maxIntrinsicWidth() - margin >= wantRight - c->left) break;
      }
      const double right = e < length ? c->left + candidate->maxIntrinsicWidth() - margin : kInf;
      return makeSlice(text, c->start, e, previous, edges(c->left, -kInf, right, kInf), QPointF(c->left, 0), candidate,
                       std::nullopt);
    }
  }
  if (previous && previous->origin.x() < wantRight && wantRight < prevEnd) {
    if (const std::optional<TextCluster> c = clusterIn(*previous, wantRight)) {
      std::int64_t s = c->end;
      std::int64_t d = s;
      ParagraphPtr candidate;
      for (;;) {
        const double advance = advanceOf(*previous);
        const auto n = static_cast<std::int64_t>(std::ceil((c->right - wantLeft) / advance));
        d = unitBoundaryBack(text, std::clamp<std::int64_t>(s - std::max(n, kMinSliceStep), 0, length));
        candidate = plainParagraph(text.mid(d, c->end - d), std::nullopt);
        if (d < 1 || candidate->maxIntrinsicWidth() - margin >= c->right - wantLeft) break;
        s = d;
      }
      const double cw = candidate->maxIntrinsicWidth();
      const double left = d != 0 ? c->right - cw + margin : -kInf;
      return makeSlice(text, d, c->end, previous, edges(left, -kInf, c->right, kInf), QPointF(c->right - cw, 0),
                       candidate, std::nullopt);
    }
  }
  // A fresh slice from the glyphs nearest each edge of the wanted span.
  const double y = lineHeight_ / 2;
  std::optional<TextCluster> startGlyph, endGlyph;
  if (wantLeft > 0) startGlyph = paragraph->clusterAt(QPointF(wantLeft, y));
  if (wantRight < paragraph->maxIntrinsicWidth()) endGlyph = paragraph->clusterAt(QPointF(wantRight, y));
  const std::int64_t d = unitBoundaryBack(text, startGlyph ? startGlyph->start : 0);
  std::int64_t e = unitBoundary(text, endGlyph ? endGlyph->end : length);
  e = std::max(d, e);
  const double left = d != 0 && startGlyph ? startGlyph->left : -kInf;
  const double right = e < length && endGlyph ? endGlyph->right : kInf;
  const double originX = d != 0 && startGlyph ? startGlyph->left : 0;
  return makeSlice(text, d, e, previous, edges(left, -kInf, right, kInf), QPointF(originX, 0), nullptr, std::nullopt);
}

LineSlice CodeField::sliceRows(const QString& text, const ParagraphPtr& paragraph, const QRectF& view,
                               const LineSlice* previous) {
  const auto rows = static_cast<std::int64_t>(std::round(paragraph->height() / lineHeight_));
  const std::int64_t lastRow = rows < 2 ? 0 : rows - 1;
  const double h = view.height();
  const auto firstRow = static_cast<std::int64_t>(std::floor((view.top() - h) / lineHeight_));
  const std::int64_t wantedLast = std::min(lastRow, static_cast<std::int64_t>(std::ceil((view.bottom() + h) / lineHeight_)));
  const auto rowStart = [&](std::int64_t row) -> std::int64_t {
    const std::optional<TextCluster> c = paragraph->clusterAt(QPointF(0, (static_cast<double>(row) + 0.5) * lineHeight_));
    return c ? c->start : text.size();
  };
  const std::int64_t r0 = std::max<std::int64_t>(firstRow, 0);
  const std::int64_t start = unitBoundaryBack(text, firstRow > 0 ? rowStart(r0) : 0);
  std::int64_t end = wantedLast == lastRow ? text.size() : unitBoundaryBack(text, rowStart(wantedLast + 1));
  end = std::max(start, end);
  const double top = firstRow > 0 ? static_cast<double>(r0) * lineHeight_ : -kInf;
  const double bottom = wantedLast == lastRow ? kInf : static_cast<double>(wantedLast + 1) * lineHeight_;
  return makeSlice(text, start, end, previous, edges(-kInf, top, kInf, bottom),
                   QPointF(0, static_cast<double>(r0) * lineHeight_), nullptr, wrapWidth_);
}

LineSlice CodeField::makeSlice(const QString& text, std::int64_t start, std::int64_t end, const LineSlice* previous,
                               SliceCover cover, QPointF origin, ParagraphPtr paragraph, std::optional<double> width) {
  const QString part = text.mid(start, end - start);
  std::int64_t scalarStart;
  if (!previous) {
    scalarStart = TextOffsets(text).toScalarOffset(start);
  } else if (start < previous->start) {
    scalarStart = previous->scalarStart - scalarLength(text.mid(start, previous->start - start));
  } else {
    scalarStart = previous->scalarStart + scalarLength(text.mid(previous->start, start - previous->start));
  }
  LineSlice s;
  s.cover = cover;
  s.end = end;
  s.origin = origin;
  s.paragraph = paragraph ? std::move(paragraph) : plainParagraph(part, width);
  s.scalarStart = scalarStart;
  s.scalarEnd = scalarStart + scalarLength(part);
  s.start = start;
  s.text = text;
  return s;
}

std::optional<TextCluster> CodeField::clusterIn(const LineSlice& slice, double x) const {
  const std::optional<TextCluster> c = slice.paragraph->clusterAt(QPointF(x - slice.origin.x(), lineHeight_ / 2));
  if (!c) return std::nullopt;
  const auto start = static_cast<int>(slice.start);
  return TextCluster{start + c->start, start + c->end, slice.origin.x() + c->left, slice.origin.x() + c->right};
}

}  // namespace quorvex
