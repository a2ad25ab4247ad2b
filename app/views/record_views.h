// The small views of the record pages: the three record text styles, the
// card of a list item with its header line, the tone label, the
// timestamp, the arrow, a table cell's text and a wrapping row of views.
#pragma once

#include "app/models/enums.h"
#include "app/ui_toolkit/single_child_view.h"
#include "app/ui_toolkit/text_style.h"
#include "app/ui_toolkit/view.h"
#include "app/views/rebuild_view.h"

#include <QFont>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QPainter;
class QTextLayout;

namespace quorvex::ui {
class PressSurface;
class StyledText;
class TonalChip;
class Tooltip;
}  // namespace quorvex::ui

namespace quorvex::views {

struct RecordTextStyles {
  ui::TextStyle emphasised;  // subheadline, emphasised, on-surface
  ui::TextStyle plain;       // subheadline, on-surface
  ui::TextStyle secondary;   // footnote, on-surface-variant
  static RecordTextStyles of(QWidget* context);
};

// The accent colour of a tone (none for neutral).
std::optional<ui::Color> recordAccentColor(QWidget* context, RecordTone tone);

// Corners of a table header or row `height` high: a third of it, down to
// the nearest of 28, 24, 20, 16, 8, 4, 0.
double recordCornerRadius(double height);

// Views in a line that wraps: `spacing` between neighbours, `runSpacing`
// between lines; a view may ask for a wider gap before it.
class RecordWrap : public ui::View {
 public:
  explicit RecordWrap(double spacing = 6, double runSpacing = 6, QWidget* parent = nullptr);
  // Takes `view` over.
  void add(QWidget* view, double extraGapBefore = 0);
  void clear();
  // One line only: what does not fit is hidden.
  void setSingleLine(bool single) { single_ = single; }
  std::size_t count() const { return items_.size(); }
  QWidget* at(std::size_t i) const { return items_[i].view; }
  QSizeF measure(const ui::BoxConstraints& constraints) const override;
  // Places the views again at the current width (after a text in it changed
  // in place).
  void reflow() { flow(width(), true); }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct Item {
    QPointer<QWidget> view;
    double gap = 0;
  };
  // Places (when asked) and answers the height at `width`.
  double flow(double width, bool place) const;
  double spacing_, runSpacing_;
  bool single_ = false;
  std::vector<Item> items_;
};

// A small pill in the tone's label colours; a tap runs `onTap`.
class RecordLabel : public RebuildView<std::pair<ui::Color, ui::Color>> {
 public:
  RecordLabel(QString text, RecordTone tone = RecordTone::neutral, std::function<void()> onTap = nullptr,
              QWidget* parent = nullptr);
  const QString& text() const { return text_; }
  RecordTone tone() const { return tone_; }
  ui::TonalChip* chip() const;

 protected:
  void dependenciesChanged() override;
  bool event(QEvent* event) override;
  std::optional<std::pair<ui::Color, ui::Color>> currentLook() override;
  QWidget* build(const std::pair<ui::Color, ui::Color>& colors) override;

 private:
  QString text_;
  RecordTone tone_;
  std::function<void()> onTap_;
};

// One line of text drawn as QPainter::drawText(rect, flags, text) draws it,
// its shaping kept while the text, the painter's font, the rectangle and
// the flags stay: a live table repaints the cells of every row that moved
// on each poll. Texts that drawText reads specially (line breaks, tabs,
// length variants, trailing spaces, leading ones unless left aligned),
// underlined fonts and right-to-left painters go to drawText itself.
//
// A shaping depends on the text, the font, the resolution and the
// direction only: lines share them (a row taken over for another record
// shows texts that other rows shaped already), a few thousand per font.
class KeptTextLine {
 public:
  KeptTextLine();
  ~KeptTextLine();
  KeptTextLine(const KeptTextLine&) = delete;
  KeptTextLine& operator=(const KeptTextLine&) = delete;
  void draw(QPainter& painter, const QRectF& rect, int flags, const QString& text);
  // How often this line took another shaping, its own or one shared
  // (drawText's own draws not counted).
  int shapings() const { return shapings_; }
  // How many texts were shaped on this thread, shared or not.
  static int shapedTexts();
  // Lets the shapings go that no line draws any longer (once the rows of
  // thousands of records are gone, their texts need not stay); how many.
  static std::size_t dropUnheldShapings();
  // The shapings kept for sharing, over all fonts.
  static std::size_t sharedShapings();
  struct Shaped;

 private:
  QString text_;
  QFont font_;
  QSizeF size_;
  int flags_ = 0;
  int dpi_ = 0;
  Qt::LayoutDirection direction_ = Qt::LeftToRight;
  std::shared_ptr<const Shaped> shaped_;
  int shapings_ = 0;
};

// How many shapings the lines share per font, and for how many fonts.
inline constexpr std::size_t kKeptLinesPerFont = 1024;
inline constexpr std::size_t kKeptLineFonts = 8;

// Text in a given style, in at most `maxLines` lines, cut with an ellipsis.
class RecordLineText : public ui::View {
 public:
  RecordLineText(QString text, std::function<ui::TextStyle(QWidget*)> style, Qt::Alignment align = Qt::AlignLeft,
                 int maxLines = 1, QWidget* parent = nullptr);
  // The text read again on every change of what the view depends on (a
  // language switch among them).
  RecordLineText(std::function<QString()> text, std::function<ui::TextStyle(QWidget*)> style,
                 Qt::Alignment align = Qt::AlignLeft, int maxLines = 1, QWidget* parent = nullptr);
  const QString& text() const { return text_; }
  // In place: a row that follows its record keeps its cells. A cell whose
  // row places it again itself leaves its parents' layout alone.
  void setText(QString text, bool relayoutParents = true);
  void setStyle(std::function<ui::TextStyle(QWidget*)> style);
  QString shownText() const;
  ui::TextStyle style() const;
  QSizeF measure(const ui::BoxConstraints& constraints) const override;
  std::optional<qreal> baseline() const override;
  // Whether the text shows cut short at the current width.
  bool isCut() const;
  // While cut short, a tooltip carries the whole text (off by default: the
  // tables have many cells and show the text elsewhere).
  void setTooltipWhenCut(bool on);
  // The tooltip once one was needed; its message is empty while not cut.
  ui::Tooltip* tooltip() const { return tooltip_; }
  const KeptTextLine& keptLine() const { return kept_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void dependenciesChanged() override;
  // The one-line paint's shaped text; a subclass that cuts its text itself
  // draws through it too.
  KeptTextLine kept_;
  // The height of one line in the looks now.
  double lineHeight() const;

 private:
  void syncTooltip();
  // The style, its colour and the text scale, read from the scopes once and
  // again only when they change: a table repaints many cells per frame.
  struct Looks {
    ui::TextStyle style;
    ui::Color color;
    double scale = 1;
    QFont font;
  };
  const Looks& looks() const;
  QString text_;
  std::function<QString()> textOf_;
  std::function<ui::TextStyle(QWidget*)> style_;
  Qt::Alignment align_;
  int maxLines_;
  mutable std::optional<Looks> looks_;
  // The one-line size of the text in those looks: a table's cells are
  // measured again on every update of their row, most with the same text.
  mutable std::optional<QSizeF> natural_;
  // The one-line cut for the text and width it was made at.
  struct Cut {
    QString text;
    int width = 0;
    QString shown;
  };
  mutable std::optional<Cut> cut_;
  bool tooltipWhenCut_ = false;
  ui::Tooltip* tooltip_ = nullptr;
};

// The header line's text: caption, tabular figures, on-surface-variant.
ui::TextStyle recordHeaderTextStyle(QWidget* context);
// A timestamp in the header line.
QWidget* recordTimestamp(const QString& text);
// "→" in the monospace secondary style.
QWidget* recordArrow();
// A table cell: the text ("—" when empty) in the subheadline style, 20 px
// lines, tabular figures; muted in on-surface-variant.
QWidget* recordCellText(const QString& text, bool muted = false, Qt::Alignment align = Qt::AlignLeft);
// Sets a cell made by recordCellText to show `text`; false for any other cell.
bool updateRecordCellText(QWidget* cell, const QString& text, bool muted = false);
QString recordCellShown(const QString& text);

// The header line of a card: leading views at the start, the trailing text
// at the far end; the text moves under them when the line is too narrow.
class RecordHeader : public ui::View {
 public:
  RecordHeader(std::vector<QWidget*> leading, std::optional<QString> trailing = std::nullopt,
               QWidget* parent = nullptr);
  QSizeF measure(const ui::BoxConstraints& constraints) const override;
  RecordWrap* leading() const { return leading_; }
  // The trailing text (null without one).
  RecordLineText* trailing() const;
  // Places the views again after a text in it changed in place; false when
  // that changes the header's height (its card must be measured again).
  bool reflow();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  double place(double width, bool apply) const;
  RecordWrap* leading_;
  QWidget* trailing_ = nullptr;
  // The height of the last placing.
  mutable double placed_ = -1;
};

// A pressable card at the raised surface level, 24 px corners: the header
// on top, the body below.
class RecordListItem : public ui::SingleChildView {
 public:
  RecordListItem(QWidget* header, QWidget* body, std::function<void()> onTap = nullptr, QWidget* parent = nullptr);
  ui::PressSurface* surface() const { return surface_; }

 protected:
  void dependenciesChanged() override;
  bool event(QEvent* event) override;

 private:
  void restyle();
  ui::PressSurface* surface_;
};

}  // namespace quorvex::views
