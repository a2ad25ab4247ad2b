// Styled text: runs of one style each, laid out with QTextLayout (line
// height from the style, leading split evenly, tabular digits by padding),
// the emoji font scope and EmojiText, which sets emoji runs in that font.
#pragma once

#include "app/ui_toolkit/text_style.h"
#include "app/ui_toolkit/view.h"

#include <QString>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QPainter;
class QRegularExpression;
class QTextLayout;

namespace quorvex::ui {

struct TextRun {
  QString text;
  TextStyle style;
  bool operator==(const TextRun&) const = default;
};

// `text` without the explicit embedding, override and isolate controls
// (U+202A-U+202E, U+2066-U+2069), which let a text from outside show its
// characters in another order than they are. Marks (U+200E, U+200F) stay.
QString withoutBidiControls(QString text);

// Lays out runs in one paragraph; sizes in logical pixels. Bidirectional
// controls in the runs are not drawn (withoutBidiControls).
class TextPainter {
 public:
  TextPainter(std::vector<TextRun> runs, std::optional<int> maxLines = std::nullopt, double textScale = 1.0);
  ~TextPainter();
  TextPainter(const TextPainter&) = delete;
  TextPainter& operator=(const TextPainter&) = delete;

  // How each line sits in the laid-out width (left by default); only a
  // bounded width has a centre.
  void setAlignment(Qt::Alignment alignment) { alignment_ = alignment; }
  void layout(double maxWidth = BoxConstraints::kInfinity);
  QSizeF size() const { return size_; }
  // The width the text takes on one unbroken line.
  double maxIntrinsicWidth() const;
  std::optional<double> firstBaseline() const { return firstBaseline_; }
  int lineCount() const;
  // The text as laid out (after layout()).
  QString laidOutText() const;
  void paint(QPainter* painter, QPointF offset) const;
  // Paints [start, end) over a background of `selection`.
  void paint(QPainter* painter, QPointF offset, int start, int end, const QColor& selection) const;
  // The caret offset nearest `point` (in the layout's own coordinates):
  // above the first line is its line, below the last line the last one.
  int offsetAt(QPointF point) const;

 private:
  std::vector<TextRun> runs_;
  std::optional<int> maxLines_;
  double textScale_;
  Qt::Alignment alignment_ = Qt::AlignLeft;
  std::unique_ptr<QTextLayout> layout_;
  QSizeF size_;
  std::optional<double> firstBaseline_;
  // A function of the runs and the scale alone, which never change: a fit
  // text asks it on every measure and paint.
  mutable std::optional<double> maxIntrinsicWidth_;
};

// The application's emoji font: its family and a pattern matching one emoji
// sequence. Placed by the application root; dependants are told when the
// family differs or the pattern is another object.
struct EmojiFont {
  QString family;
  std::shared_ptr<const QRegularExpression> pattern;

  static std::shared_ptr<const EmojiFont> of(QWidget* context);
  // Replaces the scope's value on `host` only when it differs as above.
  static void place(QWidget* host, std::shared_ptr<const EmojiFont> font);
};

// The runs of `text`: emoji matches in the emoji family, the rest in
// `style`. An empty match yields no run; the walk still moves on.
std::vector<TextRun> emojiRunsOf(const QString& text, const std::optional<TextStyle>& style, const EmojiFont* font);

// A text view a SelectionArea above it can select in: its text, where a
// point falls in it, and the range to show as selected.
class SelectableTextSource {
 public:
  virtual ~SelectableTextSource() = default;
  virtual QWidget* selectableWidget() = 0;
  virtual QString selectableText() const = 0;
  // The caret offset nearest `local` (widget coordinates).
  virtual int selectableOffsetAt(QPointF local) const = 0;
  // [start, end) shown selected; start == end shows none.
  virtual void setSelectedRange(int start, int end) = 0;
};

// One or two lines of text with its emoji set in the emoji font.
class EmojiText : public View, public SelectableTextSource {
 public:
  EmojiText(QString text, std::optional<TextStyle> style = std::nullopt, int maxLines = 1,
            QWidget* parent = nullptr);

  void setText(QString text);
  QSizeF measure(const BoxConstraints& constraints) const override;
  std::optional<qreal> baseline() const override;
  // What is drawn at the present width: on one line, the text cut with an
  // ellipsis when it does not fit.
  QString shownText() const;

  // The width of `text` on one line at `context` (text scale, bold text and
  // emoji font of that place).
  static double widthOf(QWidget* context, const QString& text, const TextStyle& style);

  QWidget* selectableWidget() override { return this; }
  QString selectableText() const override { return text_; }
  int selectableOffsetAt(QPointF local) const override;
  void setSelectedRange(int start, int end) override;
  std::pair<int, int> selectedRange() const { return {selStart_, selEnd_}; }
  // How often a paint laid the text out (kept while text, width and font stay).
  int paintLayouts() const { return paintLayouts_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void dependenciesChanged() override;

 private:
  std::vector<TextRun> runs() const;
  QString text_;
  std::optional<TextStyle> style_;
  int maxLines_;
  int selStart_ = 0;
  int selEnd_ = 0;
  // The shown text laid out at the last paint: a live table repaints every
  // row that moved on each poll.
  struct Kept;
  std::shared_ptr<Kept> kept_;
  int paintLayouts_ = 0;
};

}  // namespace quorvex::ui
