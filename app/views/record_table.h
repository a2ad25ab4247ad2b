// Record tables: columns with titles, widths, cells and sort keys; the
// header with sort arrows and resize handles; striped rows in the column
// widths; and the frame that shows a table from 720 px (list items below),
// keeps the sort and saves the dragged widths per table in the settings.
#pragma once

#include "app/features/records/record_settings.h"
#include "app/features/records/record_sort.h"
#include "app/providers/state/cell.h"
#include "app/ui_toolkit/rows/table_layout.h"
#include "app/ui_toolkit/view.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quorvex::ui {
class PressSurface;
}

namespace quorvex::views {

// From this width on the frame shows a table.
inline constexpr double kRecordTableMinWidth = 720;
// Rows and the header keep this far from the sides.
inline constexpr double kRecordTableMargin = 8;
inline constexpr double kRecordCellPadding = 8;

double recordRowHeight(double textScale);     // 20 scaled, plus 16
double recordHeaderHeight(double textScale);  // 16 scaled, plus 16
// The width a header cell needs for `title`: its width in the header style,
// rounded up, plus 16.
double recordHeaderWidth(QWidget* context, const QString& title);
// The sort arrow and its gap beside a sorted column's title.
inline constexpr double kRecordSortArrowRoom = 14;
// What a sortable column's header needs to show its title whole beside the
// arrow.
inline double recordSortedHeaderWidth(QWidget* context, const QString& title) {
  return recordHeaderWidth(context, title) + kRecordSortArrowRoom;
}
// The width a cell needs for `text` on one line: the text in the cell style,
// rounded up, plus the padding on both sides.
double recordCellWidth(QWidget* context, const QString& text);

template <class T>
struct RecordColumn {
  ui::TableColumn column;
  std::function<QWidget*(const T&)> cell;
  // None: the column does not reorder the rows.
  typename RecordSorter<T>::KeyOf sortKey = nullptr;
  bool descendingFirst = false;
  // Shows a newer state of the same record in the cell it built (a text
  // that moves: traffic, speeds, ages); none, or false: the cell cannot.
  std::function<bool(QWidget* cell, const T&)> update = nullptr;
  const QString& id() const { return column.id; }
};

template <class T>
struct RecordTable {
  std::vector<RecordColumn<T>> columns;
  std::vector<ui::TableColumn> tableColumns;
  std::vector<double> widths;
  double rowHeight = 36;
  std::vector<QWidget*> cellsOf(const T& record) const {
    std::vector<QWidget*> out;
    out.reserve(columns.size());
    for (const auto& c : columns) out.push_back(c.cell(record));
    return out;
  }
};

// The widths of a table row: saved widths that are usable, over the
// columns' own, in `available` (the frame's width less its margins).
std::vector<double> recordTableWidths(const std::vector<ui::TableColumn>& columns, const RecordColumnWidths& saved,
                                      double available);

// The header row: one pressable cell per column over the resize handles.
struct RecordHeaderArgs {
  std::vector<ui::TableColumn> columns;
  std::vector<double> widths;
  std::optional<RecordSort> sort;
  std::function<void(std::size_t column)> onSort;
  ui::TableColumnResizer::Callbacks resize;
};
class RecordTableHeader : public ui::View {
 public:
  explicit RecordTableHeader(RecordHeaderArgs args, QWidget* parent = nullptr);
  ui::TableColumnResizer* resizer() const { return resizer_; }
  const std::vector<QWidget*>& cells() const { return cells_; }
  const std::optional<RecordSort>& sort() const { return args_.sort; }
  // In place, so that a running drag keeps its handle.
  void setWidths(std::vector<double> widths);
  void setSort(std::optional<RecordSort> sort);
  QSizeF measure(const ui::BoxConstraints& constraints) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void buildCells();
  RecordHeaderArgs args_;
  ui::TableColumnResizer* resizer_ = nullptr;
  ui::TableCells* row_ = nullptr;
  std::vector<QWidget*> cells_;
};

// One row: the cells in the table's widths, the raised surface behind
// striped rows, pressable when there is a tap action.
class RecordTableRow : public ui::View {
 public:
  RecordTableRow(const std::vector<ui::TableColumn>& columns, const std::vector<double>& widths, double rowHeight,
                 std::vector<QWidget*> cells, bool striped, std::function<void()> onTap, QWidget* parent = nullptr);
  bool striped() const { return striped_; }
  void setStriped(bool striped);
  ui::TableCells* cells() const { return cells_; }
  std::size_t columnCount() const { return columns_; }
  // In place, as the header takes a drag.
  void setWidths(std::vector<double> widths);
  // Updates each cell that can show `record` in place; false (nothing
  // changed) when a cell could not, so the row must be built again.
  template <class T>
  bool updateCells(const RecordTable<T>& table, const T& record) {
    if (table.columns.size() != columns_) return false;
    // A row kept across a resize takes the table's widths now.
    cells_->setWidths(table.widths);
    for (std::size_t i = 0; i < columns_; ++i)
      if (table.columns[i].update) {
        if (!table.columns[i].update(cells_->cell(i), record)) return false;
        // Only the cells that changed are measured again.
        cells_->refit(i);
      }
    return true;
  }
  // Shows another record of the same table in this row: the cells that
  // can take it in place do, the others are made anew (the row and its
  // other cells stay); false when the table's columns are not this row's.
  template <class T>
  bool showRecord(const RecordTable<T>& table, const T& record) {
    if (table.columns.size() != columns_) return false;
    // It may have been built for the table at another width.
    cells_->setWidths(table.widths);
    for (std::size_t i = 0; i < columns_; ++i) {
      if (table.columns[i].update && table.columns[i].update(cells_->cell(i), record)) {
        cells_->refit(i);
        continue;
      }
      cells_->replaceCell(i, table.columns[i].cell(record));
    }
    return true;
  }
  QSizeF measure(const ui::BoxConstraints& constraints) const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void dependenciesChanged() override;
  bool event(QEvent* event) override;

 private:
  void restyle();
  bool striped_;
  double rowHeight_;
  std::size_t columns_;
  ui::PressSurface* surface_;
  ui::TableCells* cells_;
};

// What the frame does with widths, the sort and its header, whatever the
// record type.
class RecordTableFrameBase : public ui::View {
 public:
  // `cells` saves the widths (null: they are kept for the page's life only).
  RecordTableFrameBase(std::string tableId, state::Container* cells, QWidget* parent = nullptr);

  const std::string& tableId() const { return tableId_; }
  const RecordColumnWidths& columnWidths() const { return columnWidths_; }
  const std::optional<RecordSort>& sort() const { return sort_; }
  bool showsTable() const { return header_ != nullptr; }
  RecordTableHeader* header() const { return header_; }
  QWidget* body() const { return body_; }

  // A drag of the handle after column `index` by `delta`.
  void resizeColumn(int index, double delta);
  void saveColumnWidths();
  void resetColumnWidths();
  void setSort(std::optional<RecordSort> sort);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void dependenciesChanged() override;
  // Builds the header (a table) or none and the body for the width now;
  // `fresh`: the columns are made again too.
  virtual void rebuild(bool fresh) = 0;
  void setHeader(RecordTableHeader* header);
  void setBody(QWidget* body);
  void adopt(QWidget* child);
  void place();
  // The rows built so far take `widths_` (a drag changes no column).
  void spreadWidths();
  double tableWidth() const { return std::max(0.0, width() - 2 * kRecordTableMargin); }
  std::vector<ui::TableColumn> tableColumns_;
  std::vector<double> widths_;

 private:
  std::string tableId_;
  state::Container* cells_;
  RecordColumnWidths columnWidths_;
  std::optional<RecordSort> sort_;
  RecordTableHeader* header_ = nullptr;
  QPointer<QWidget> body_;
  std::vector<QPointer<QWidget>> bodies_;
  int lastWidth_ = -1;
};

template <class T>
class RecordTableFrame : public RecordTableFrameBase {
 public:
  using List = std::shared_ptr<const std::vector<T>>;
  using ColumnsOf = std::function<std::vector<RecordColumn<T>>(double width)>;
  // Gets the table (none below 720 px) and the records in display order;
  // answers the body (the same object again keeps it).
  using Builder = std::function<QWidget*(const RecordTable<T>* table, const List& records)>;

  RecordTableFrame(std::string tableId, state::Container* cells, bool reverse, ColumnsOf columnsOf, Builder builder,
                   QWidget* parent = nullptr)
      : RecordTableFrameBase(std::move(tableId), cells, parent), reverse_(reverse), columnsOf_(std::move(columnsOf)),
        builder_(std::move(builder)) {}

  void setRecords(List records) {
    records_ = std::move(records);
    build(false);
  }
  const List& records() const { return records_; }
  const std::optional<RecordTable<T>>& table() const { return table_; }

 protected:
  void rebuild(bool fresh) override { build(fresh); }

 private:
  struct Key {
    int width;
    RecordColumnWidths widths;
    double rowHeight;
    bool operator==(const Key&) const = default;
  };

  void build(bool forceFresh) {
    if (!records_) records_ = std::make_shared<const std::vector<T>>();
    // Nothing is built before the frame knows its width.
    if (width() <= 0) return;
    if (width() < kRecordTableMinWidth) {
      table_.reset();
      key_.reset();
      setHeader(nullptr);
      setBody(builder_(nullptr, records_));
      return;
    }
    const double rowHeight = recordRowHeight(textScale());
    const Key key{width(), columnWidths(), rowHeight};
    const bool fresh = forceFresh || !key_ || !header() || key_->width != key.width || key_->rowHeight != rowHeight;
    if (fresh || !(key_->widths == key.widths)) {
      RecordTable<T> t;
      if (fresh || !table_) {
        t.columns = columnsOf_(width());
        for (const auto& c : t.columns) t.tableColumns.push_back(c.column);
      } else {
        t.columns = table_->columns;
        t.tableColumns = table_->tableColumns;
      }
      t.widths = recordTableWidths(t.tableColumns, columnWidths(), tableWidth());
      t.rowHeight = rowHeight;
      table_ = std::move(t);
      key_ = key;
      tableColumns_ = table_->tableColumns;
      widths_ = table_->widths;
      if (!fresh) header()->setWidths(widths_);
      // Rows kept from the last build (a body the builder gives again)
      // stand under the new header.
      spreadWidths();
    }
    if (fresh) {
      RecordHeaderArgs h;
      h.columns = table_->tableColumns;
      h.widths = table_->widths;
      h.sort = sort();
      h.onSort = [this](std::size_t i) {
        if (!table_ || i >= table_->columns.size()) return;
        const auto& c = table_->columns[i];
        setSort(nextRecordSort(sort(), c.id().toStdString(), c.descendingFirst));
      };
      h.resize.onResize = [this](int index, double delta) { resizeColumn(index, delta); };
      h.resize.onResizeEnd = [this] { saveColumnWidths(); };
      h.resize.onReset = [this] { resetColumnWidths(); };
      setHeader(new RecordTableHeader(std::move(h)));
    }
    typename RecordSorter<T>::KeyOf keyOf;
    if (const auto& s = sort())
      for (const auto& c : table_->columns)
        if (c.id().toStdString() == s->columnId) keyOf = c.sortKey;
    setBody(builder_(&*table_, sorter_.sort(records_, keyOf, sort(), reverse_)));
  }
  double textScale() const;

  bool reverse_;
  ColumnsOf columnsOf_;
  Builder builder_;
  List records_;
  RecordSorter<T> sorter_;
  std::optional<RecordTable<T>> table_;
  std::optional<Key> key_;
};

double recordTextScale(const QWidget* context);
template <class T>
double RecordTableFrame<T>::textScale() const {
  return recordTextScale(this);
}

}  // namespace quorvex::views
