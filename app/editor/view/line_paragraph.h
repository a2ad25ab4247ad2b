// A laid-out line of the code field: one QTextLayout whose rows are all
// exactly one line height tall (the font's rows centred in them), with its
// measurements and the queries that caret, slices and pointer need.
#pragma once

#include "app/ui_toolkit/color.h"
#include "app/ui_toolkit/text_style.h"

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>
#include <QTextLayout>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class QPainter;

namespace quorvex {

// One entry of the editor theme: only what it sets.
struct HighlightStyle {
  std::optional<ui::Color> color;
  std::optional<ui::Color> backgroundColor;
  std::optional<int> fontWeight;
  std::optional<bool> italic;
  // `other`'s set fields over these.
  HighlightStyle merge(const HighlightStyle& other) const;
  bool operator==(const HighlightStyle&) const = default;
};

// Every paragraph of a field: font, size and the forced row height.
struct ParagraphStyle {
  QFont font;
  double fontSize = 14;
  double lineHeight = 14 * 1.2;
};

// What one run is drawn with.
struct TextFormatSpec {
  QColor color;
  std::optional<int> fontWeight;
  std::optional<bool> italic;
};

struct FormattedRun {
  int start = 0;
  int length = 0;
  TextFormatSpec format;
};

// A grapheme cluster of a paragraph: its UTF-16 range and x extent.
struct TextCluster {
  int start = 0;
  int end = 0;
  double left = 0;
  double right = 0;
};

class LineParagraph {
 public:
  // Lays `text` out (a single space when empty) at `maxWidth`, unbounded
  // when absent; `base` colours what no run covers.
  LineParagraph(const QString& text, const ParagraphStyle& style, const TextFormatSpec& base,
                const std::vector<FormattedRun>& runs, std::optional<double> maxWidth);
  LineParagraph(const LineParagraph&) = delete;
  LineParagraph& operator=(const LineParagraph&) = delete;

  const QString& text() const { return text_; }
  int rows() const { return rows_; }
  double height() const { return rows_ * lineHeight_; }
  // The width of the text laid out on one row (the widest row when wrapped).
  double maxIntrinsicWidth() const { return maxIntrinsic_; }
  double longestLine() const { return longest_; }
  void draw(QPainter& painter, QPointF origin) const;
  // Tight boxes of the UTF-16 range [start, end), one per row it spans.
  std::vector<QRectF> boxesForRange(int start, int end) const;
  // The cluster nearest to the point; none for an empty paragraph.
  std::optional<TextCluster> clusterAt(QPointF point) const;
  // The row holding the UTF-16 position (the earlier row at a wrap point
  // when `preferEarlier`).
  int rowOf(int position) const;

  // Paragraphs laid out by this process so far (benchmarks read it).
  static std::uint64_t layoutCount() { return layouts_.load(std::memory_order_relaxed); }

 private:
  QString text_;
  QTextLayout layout_;
  QColor base_;
  double lineHeight_;
  int rows_ = 1;
  double maxIntrinsic_ = 0;
  double longest_ = 0;
  static std::atomic<std::uint64_t> layouts_;
};

using ParagraphPtr = std::shared_ptr<const LineParagraph>;

// The font of a text style at its size (14 when absent), in pixels.
QFont paragraphFont(const ui::TextStyle* style, double fontSize);

}  // namespace quorvex
