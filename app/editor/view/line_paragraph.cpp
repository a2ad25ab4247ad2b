/*
 * Lays one line of code out with QTextLayout on a grid of equal row heights and answers geometry
 * queries from it. The constructor does the shaping and measuring; drawing and the queries
 * afterwards only read the finished layout. Box tops and the row under a point are derived from
 * lineHeight_, so they have to follow the same grid on which the constructor places its rows.
 * Positions are UTF-16 units of the stored text.
 */
#include "app/editor/view/line_paragraph.h"

#include <QPainter>
#include <QTextLine>

#include <algorithm>
#include <cmath>

namespace quorvex {

std::atomic<std::uint64_t> LineParagraph::layouts_{0};

HighlightStyle HighlightStyle::merge(const HighlightStyle& o) const {
  // Set means present, not true: an italic of false in o still replaces true here, while an absent
  // field keeps this one's value.
  HighlightStyle out = *this;
  if (o.color) out.color = o.color;
  if (o.backgroundColor) out.backgroundColor = o.backgroundColor;
  if (o.fontWeight) out.fontWeight = o.fontWeight;
  if (o.italic) out.italic = o.italic;
  return out;
}

QFont paragraphFont(const ui::TextStyle* style, double fontSize) {
  QFont font;
  if (style != nullptr) {
    ui::TextStyle s = *style;
    s.fontSize = fontSize;
    font = s.toQFont();
  }
  // Rounded and at least 1, as Qt takes only positive pixel sizes: 13.5 becomes 14 and 0.3 becomes
  // 1.
  font.setPixelSize(std::max(1, static_cast<int>(std::lround(fontSize))));
  // Code keeps its shapes: no ligatures or kerning that move the caret.
  font.setKerning(false);
  return font;
}

LineParagraph::LineParagraph(const QString& text, const ParagraphStyle& style, const TextFormatSpec& base,
                             const std::vector<FormattedRun>& runs, std::optional<double> maxWidth)
    : text_(text.isEmpty() ? QStringLiteral(" ") : text), base_(base.color), lineHeight_(style.lineHeight) {
  layouts_.fetch_add(1, std::memory_order_relaxed);
  QFont font = style.font;
  if (base.fontWeight) font.setWeight(static_cast<QFont::Weight>(*base.fontWeight));
  if (base.italic) font.setItalic(*base.italic);
  layout_.setText(text_);
  layout_.setFont(font);
  layout_.setCacheEnabled(true);
  QTextOption option;
  option.setWrapMode(maxWidth ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
  option.setTextDirection(Qt::LeftToRight);
  option.setUseDesignMetrics(true);
  layout_.setTextOption(option);
  if (!runs.empty()) {
    QList<QTextLayout::FormatRange> formats;
    formats.reserve(static_cast<qsizetype>(runs.size()));
    for (const FormattedRun& r : runs) {
      QTextLayout::FormatRange f;
      f.start = r.start;
      f.length = r.length;
      f.format.setForeground(r.format.color);
      if (r.format.fontWeight) f.format.setFontWeight(*r.format.fontWeight);
      if (r.format.italic) f.format.setFontItalic(*r.format.italic);
      formats.push_back(f);
    }
    layout_.setFormats(formats);
  }
  layout_.beginLayout();
  int row = 0;
  for (;;) {
    QTextLine line = layout_.createLine();
    if (!line.isValid()) break;
    // Laid out now, so that its measurements are known below; an
    // unbounded line takes the widest width the layout engine holds.
    line.setLineWidth(maxWidth ? std::max(1.0, *maxWidth) : 3.0e7);
    // Centres the font's row in its grid row: with a line height of 20 and a font row of 16, row 1
    // sits at 22.
    line.setPosition(QPointF(0, row * lineHeight_ + (lineHeight_ - line.height()) / 2));
    longest_ = std::max(longest_, line.naturalTextWidth());
    ++row;
  }
  layout_.endLayout();
  rows_ = std::max(row, 1);
  maxIntrinsic_ = longest_;
}

void LineParagraph::draw(QPainter& painter, QPointF origin) const {
  painter.setPen(base_);
  layout_.draw(&painter, origin);
}

// A position at a wrap point belongs to the later row: with rows 0 to 10 and 10 to 15, position 10
// is on row 1. The end of the text, 15, passes the loop and takes the last row.
int LineParagraph::rowOf(int position) const {
  const int n = layout_.lineCount();
  for (int i = 0; i < n; ++i) {
    const QTextLine line = layout_.lineAt(i);
    if (position < line.textStart() + line.textLength()) return i;
  }
  return std::max(n - 1, 0);
}

std::vector<QRectF> LineParagraph::boxesForRange(int start, int end) const {
  std::vector<QRectF> out;
  start = std::clamp(start, 0, static_cast<int>(text_.size()));
  end = std::clamp(end, 0, static_cast<int>(text_.size()));
  if (end <= start) return out;
  const int n = layout_.lineCount();
  for (int i = 0; i < n; ++i) {
    const QTextLine line = layout_.lineAt(i);
    const int ls = line.textStart();
    const int le = ls + line.textLength();
    // The part of the range on this row: 8 to 12 over rows 0 to 10 and 10 to 15 gives 8 to 10,
    // then 10 to 12.
    const int a = std::max(start, ls);
    const int b = std::min(end, le);
    if (a >= b) continue;
    const double x0 = line.cursorToX(a);
    const double x1 = line.cursorToX(b);
    const double top = i * lineHeight_;
    // Right-to-left text can run x backwards, so the edges are sorted.
    out.emplace_back(QPointF(std::min(x0, x1), top), QPointF(std::max(x0, x1), top + lineHeight_));
  }
  return out;
}

std::optional<TextCluster> LineParagraph::clusterAt(QPointF point) const {
  const int n = layout_.lineCount();
  if (n == 0 || text_.isEmpty()) return std::nullopt;
  const int row = std::clamp(static_cast<int>(std::floor(point.y() / lineHeight_)), 0, n - 1);
  const QTextLine line = layout_.lineAt(row);
  const int ls = line.textStart();
  const int le = ls + line.textLength();
  if (le <= ls) return std::nullopt;
  int pos = line.xToCursor(point.x(), QTextLine::CursorOnCharacter);
  // Held on this row's own characters, so a point right of the text gives the row's last cluster
  // and not the next row's first.
  pos = std::clamp(pos, ls, le - 1);
  // Back to the start of the cluster that holds pos.
  if (!layout_.isValidCursorPosition(pos)) pos = layout_.previousCursorPosition(pos);
  int end = layout_.nextCursorPosition(pos);
  if (end <= pos) end = std::min(pos + 1, le);
  return TextCluster{pos, end, line.cursorToX(pos), line.cursorToX(end)};
}

}  // namespace quorvex
