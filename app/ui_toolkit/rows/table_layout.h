// Record tables: the columns' widths from their own settings, the widths
// the user dragged and the room there is; a row of cells in those widths;
// and the header overlay whose handles resize neighbouring columns.
#pragma once

#include "app/ui_toolkit/view.h"

#include <QFont>
#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace quorvex::ui {

struct TableColumn {
  QString id;
  QString title;
  std::optional<double> width;  // fixed width
  double flex = 0;              // 0 for fixed columns
  bool endAligned = false;
  bool operator==(const TableColumn&) const = default;
};

using TableUserWidths = std::map<QString, double>;

// No column narrower than this by sharing or by a drag.
inline constexpr double kTableMinColumnWidth = 48;

std::vector<double> tableColumnWidths(const std::vector<TableColumn>& columns, const TableUserWidths& user,
                                      double available);
// The user widths after dragging the end edge of column `index` by `delta`;
// the table's total width never changes.
TableUserWidths resizedTableColumns(const std::vector<TableColumn>& columns, const std::vector<double>& widths,
                                    const TableUserWidths& user, int index, double delta);

// The start edges of the resize handles, from the start side (one fewer
// than the columns).
std::vector<double> tableHandleStarts(const std::vector<double>& widths, double handleWidth = 12);

// QFontMetricsF(font).horizontalAdvance(text), remembered per font for the
// last texts measured on the loop's thread: a table's cells measure the
// same figures again and again as their rows follow the records. For fonts
// made without a paint device (the cache does not tell resolutions apart).
double tableTextAdvance(const QFont& font, const QString& text);
// How many texts the cache keeps per font, and how many fonts.
inline constexpr std::size_t kTableTextAdvanceTexts = 4096;
inline constexpr std::size_t kTableTextAdvanceFonts = 8;

// One row of cells, each in its column's width with the cell padding on both
// sides, centred vertically at the start (or the end for end-aligned columns).
class TableCells : public View {
 public:
  TableCells(std::vector<TableColumn> columns, std::vector<double> widths, double rowHeight, double cellPadding,
             std::vector<QWidget*> cells, QWidget* parent = nullptr);
  void setWidths(std::vector<double> widths);
  QWidget* cell(std::size_t column) const { return column < cells_.size() ? cells_[column] : nullptr; }
  // Places the cells again after their content changed size: all, or one.
  void refit() { place(); }
  void refit(std::size_t column);
  // Puts `cell` in place of the column's cell (deleted), placed at once.
  void replaceCell(std::size_t column, QWidget* cell);
  QSizeF measure(const BoxConstraints& constraints) const override;
  // A cell's rectangle, for tests and painting.
  QRectF cellRect(std::size_t column) const;

 protected:
  void layoutChildren() override;

 private:
  void place();
  std::vector<TableColumn> columns_;
  std::vector<double> widths_;
  double rowHeight_, cellPadding_;
  std::vector<QWidget*> cells_;
};

class TableResizeHandle;

// The header row with a 12 px drag handle centred on every column boundary.
class TableColumnResizer : public View {
 public:
  struct Callbacks {
    std::function<void(int index, double delta)> onResize;
    std::function<void()> onResizeEnd;
    std::function<void()> onReset;
  };
  TableColumnResizer(std::vector<TableColumn> columns, std::vector<double> widths, Callbacks callbacks,
                     QWidget* child, QWidget* parent = nullptr);
  void setWidths(std::vector<double> widths);
  QSizeF measure(const BoxConstraints& constraints) const override;
  const std::vector<TableResizeHandle*>& handles() const { return handles_; }

 protected:
  void layoutChildren() override;
  void changeEvent(QEvent* event) override;

 private:
  void place();
  void rebuildHandles();
  std::vector<TableColumn> columns_;
  std::vector<double> widths_;
  Callbacks callbacks_;
  QWidget* child_;
  std::vector<TableResizeHandle*> handles_;
};

// A handle: the column-resize cursor, a 2 × 16 pill while hovered or
// dragged, horizontal drags reported as deltas, a double click as a reset.
class TableResizeHandle : public QWidget {
 public:
  static constexpr int kWidth = 12;
  TableResizeHandle(std::function<void(double)> onDelta, std::function<void()> onEnd,
                    std::function<void()> onDoubleTap, QWidget* parent);
  bool hovering() const { return hovering_; }
  bool dragging() const { return dragging_; }
  bool pillVisible() const { return hovering_ || dragging_; }

 protected:
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  std::function<void(double)> onDelta_;
  std::function<void()> onEnd_, onDoubleTap_;
  bool hovering_ = false, dragging_ = false;
  double lastX_ = 0;
};

}  // namespace quorvex::ui
