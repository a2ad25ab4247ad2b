// The table of one feed over its record type: the rows kept by their
// records' keys, sorted on the loop or taken sorted from a poll. Included
// by the table card's files only.
#pragma once

#include "app/common/task.h"
#include "app/features/records/tracker_info_model.h"
#include "app/pages/dashboard/dashboard_table.h"
#include "app/pages/dashboard/feed_columns.h"
#include "app/ui_toolkit/lists/ormell_list.h"
#include "app/ui_toolkit/rows/table_layout.h"
#include "app/views/dashboard/dashboard_kit.h"
#include "app/views/dashboard/dashboard_style.h"
#include "app/views/record_table.h"

#include <QPainter>
#include <QPointer>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>
#include <memory>

namespace quorvex::pages {

// The sort arrow and its gap beside a header title.
constexpr double kSortArrowRoom = 14;

inline std::string rowIdOf(const TrackerInfo& r) { return r.id; }
inline std::string rowIdOf(const DnsQuery& q) { return q.domain; }
// Whether a newer state of a record may show in the row built for the old
// one (its moving figures updated in place).
inline bool sameRowOf(const TrackerInfo& a, const TrackerInfo& b) { return sameTrackerRow(a, b); }
inline bool sameRowOf(const DnsQuery& a, const DnsQuery& b) { return a == b; }

// What every row of one built list shares.
template <class T>
struct RowShape {
  std::vector<ui::TableColumn> columns;
  std::vector<double> widths;
  double height = 0;
  std::vector<FeedColumn<T>> full;
  std::function<std::vector<QWidget*>(const T&)> cellsOf;
};

// One body row: the cells in the column widths, striped rows on the block
// colour. It is kept by its record's key while the records change, and
// shows a newer state of its record in place where the cells can.
template <class T>
class DashboardRow : public ui::View {
 public:
  DashboardRow(std::shared_ptr<const RowShape<T>> shape, const T& record, bool striped)
      : shape_(std::move(shape)), record_(record), striped_(striped) {
    setFixedHeight(static_cast<int>(std::round(shape_->height)));
    buildCells();
  }
  const T& record() const { return record_; }
  void showRecord(const T& record, bool striped) {
    if (striped != striped_) {
      striped_ = striped;
      update();
    }
    if (!sameRowOf(record_, record) || !updateCells(record)) {
      record_ = record;
      buildCells();
      return;
    }
    record_ = record;
  }
  QSizeF measure(const ui::BoxConstraints& c) const override { return c.constrain(QSizeF(c.maxWidth, height())); }

 protected:
  void resizeEvent(QResizeEvent* e) override {
    ui::View::resizeEvent(e);
    placeCells();
  }
  void paintEvent(QPaintEvent*) override {
    if (!striped_) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(views::kRecordTableMargin, 0, std::max(0.0, width() - 2 * views::kRecordTableMargin), height());
    stripe_.paint(p, r, 12, views::DashboardColors::of(this).block.toQColor());
  }

 private:
  views::DashboardShapeFill stripe_;
  bool updateCells(const T& record) {
    const auto& full = shape_->full;
    for (std::size_t i = 0; i < full.size(); ++i)
      if (full[i].update) {
        if (!full[i].update(cells_->cell(i), record)) return false;
        cells_->refit(i);
      }
    return true;
  }
  void buildCells() {
    delete cells_;
    cells_ = new ui::TableCells(shape_->columns, shape_->widths, shape_->height, 8, shape_->cellsOf(record_), this);
    placeCells();
    cells_->show();
  }
  void placeCells() {
    cells_->setGeometry(
        QRectF(views::kRecordTableMargin, 0, std::max(0.0, width() - 2 * views::kRecordTableMargin), height())
            .toAlignedRect());
  }
  std::shared_ptr<const RowShape<T>> shape_;
  T record_;
  bool striped_;
  ui::TableCells* cells_ = nullptr;
};

template <class T>
class DashboardTable : public DashboardTableBase {
 public:
  using ColumnsOf = std::function<std::vector<FeedColumn<T>>(double width)>;
  DashboardTable(std::string key, state::Container& cells, double rowHeight, ColumnsOf columnsOf,
                 std::function<QWidget*(QWidget*, const T&)> resultCell = nullptr)
      : DashboardTableBase(std::move(key), cells, rowHeight), columnsOf_(std::move(columnsOf)),
        resultCell_(std::move(resultCell)) {}

  void setRecords(std::vector<T> records) { setRecords(std::make_shared<const std::vector<T>>(std::move(records))); }
  // `sorted`: the records' rows in a column sort made elsewhere, if any.
  void setRecords(std::shared_ptr<const std::vector<T>> records, ColumnSorted<T> sorted = {}) {
    records_ = records ? std::move(records) : std::make_shared<const std::vector<T>>();
    sorted_ = std::move(sorted);
    refreshRecords();
  }
  // The column sort as a job for a worker, giving what takeRows would.
  ColumnSortJob<T> columnSort() const {
    typename RecordSorter<T>::KeyOf keyOf = sortKey();
    if (!keyOf) return nullptr;
    return [keyOf = std::move(keyOf), sort = *sort_](std::shared_ptr<const std::vector<T>> records) {
      RecordSorter<T> sorter;
      auto rows = firstRows(*sorter.sort(records, keyOf, sort));
      auto index = indexOf(*rows);
      return ColumnSorted<T>{sort, std::move(records), std::move(rows), std::move(index)};
    };
  }
  std::size_t rowCount() const override { return rows_ ? rows_->size() : 0; }
  std::vector<std::string> rowIds() const override {
    std::vector<std::string> out;
    for (const T& r : rows()) out.push_back(rowIdOf(r));
    return out;
  }
  QWidget* rowWidget(std::size_t index) const override { return list_ ? list_->rowFor(index) : nullptr; }
  const std::vector<T>& rows() const {
    static const std::vector<T> none;
    return rows_ ? *rows_ : none;
  }

 protected:
  void refreshColumns(double width) override {
    full_ = columnsOf_(width);
    columns_.clear();
    // A fixed column is at least as wide as its title with the sort arrow
    // (any column may be sorted): the header shows whole words.
    for (auto& c : full_) {
      if (c.column.width)
        c.column.width = std::max(*c.column.width, views::recordHeaderWidth(this, c.column.title) + kSortArrowRoom);
      columns_.push_back(c.column);
    }
  }
  bool descendingFirst(std::size_t index) const override {
    return index < full_.size() && full_[index].descendingFirst;
  }
  QWidget* buildBody(double rowHeight) override {
    takeRows();
    list_ = nullptr;
    if (rows_->empty()) return nullptr;
    auto shape = std::make_shared<RowShape<T>>();
    shape->columns = columns_;
    shape->widths = widths_;
    shape->height = rowHeight;
    shape->full = full_;
    // The rows that share the shape are the table's own descendants.
    shape->cellsOf = [full = full_, resultCell = resultCell_, this](const T& r) {
      std::vector<QWidget*> cells;
      cells.reserve(full.size());
      for (const auto& c : full) cells.push_back(c.cell ? c.cell(r) : resultCell(this, r));
      return cells;
    };
    shape_ = shape;
    ui::OrmellListView::Options o;
    o.itemCount = rows_->size();
    o.itemExtent = rowHeight;
    o.spacing = 0;
    o.estimatedExtent = 64;
    o.padding = ui::EdgeInsets{0, 2, 0, 0};
    // Only the rows in view are built: every poll updates each built row,
    // and rows built ahead off screen would cost that for nothing seen.
    o.cacheExtent = 0;
    // Rows follow their records' keys when the records change.
    o.keyOf = [this](std::size_t i) { return i < rowCount() ? qs(rowIdOf((*rows_)[i])) : QString(); };
    o.findChildIndexCallback = [this](const QString& key) -> std::optional<std::size_t> {
      const auto at = index_->find(key);
      if (at == index_->end()) return std::nullopt;
      return at->second;
    };
    o.itemBuilder = [this](std::size_t i, QWidget* recycled) -> QWidget* {
      if (auto* row = static_cast<DashboardRow<T>*>(recycled)) {
        row->showRecord((*rows_)[i], i % 2 == 1);
        return row;
      }
      return new DashboardRow<T>(shape_, (*rows_)[i], i % 2 == 1);
    };
    list_ = new ui::OrmellListView(o);
    return list_;
  }
  bool updateBody(const std::function<bool(std::size_t)>& fits) override {
    // Inside the list's own layout the change would wait: build instead.
    if (!list_ || list_->layingOut()) return false;
    takeRows();
    if (rows_->empty() || !fits(rows_->size())) return false;
    list_->itemsChanged(rows_->size());
    // The rows that stayed show their records' newest state.
    for (const auto& [item, row] : list_->sliver().liveRows())
      if (item < rows_->size()) static_cast<DashboardRow<T>*>(row)->showRecord((*rows_)[item], item % 2 == 1);
    return true;
  }

 private:
  // The shown rows: the records in the column's order, at most 100, and
  // where each key stands (the first of a key given twice).
  static std::shared_ptr<const std::vector<T>> firstRows(const std::vector<T>& sorted) {
    return std::make_shared<const std::vector<T>>(sorted.begin(),
                                                  sorted.begin() + std::min(sorted.size(), kDashboardTableRows));
  }
  static std::shared_ptr<const RowIndex> indexOf(const std::vector<T>& rows) {
    auto index = std::make_shared<RowIndex>();
    index->reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) index->emplace(qs(rowIdOf(rows[i])), i);
    return index;
  }
  typename RecordSorter<T>::KeyOf sortKey() const {
    if (sort_)
      for (const auto& c : full_)
        if (c.column.id.toStdString() == sort_->columnId) return c.sortKey;
    return nullptr;
  }
  void takeRows() {
    if (!records_) records_ = std::make_shared<const std::vector<T>>();
    typename RecordSorter<T>::KeyOf keyOf = sortKey();
    auto oldRows = std::move(rows_);
    auto oldIndex = std::move(index_);
    if (keyOf && sorted_.rows && sorted_.index && sorted_.records == records_ && sorted_.sort == *sort_) {
      rows_ = sorted_.rows;
      index_ = sorted_.index;
      // What the loop sorted last is an older list now.
      sorter_ = RecordSorter<T>();
    } else {
      auto sorted = sorter_.sort(records_, keyOf, sort_);
      if (keyOf && lastSorted_.lock() != sorted) ++loopSorts_;
      lastSorted_ = sorted;
      rows_ = firstRows(*sorted);
      index_ = indexOf(*rows_);
    }
    // A full table's rows no longer shown, with their keys, are freed off
    // the loop.
    if (oldRows && oldRows->size() >= kDashboardTableRows && (oldRows.use_count() == 1 || oldIndex.use_count() == 1))
      detach(runInWorker([rows = std::move(oldRows), index = std::move(oldIndex)]() mutable {
        rows.reset();
        index.reset();
      }));
  }

  ColumnsOf columnsOf_;
  std::function<QWidget*(QWidget*, const T&)> resultCell_;
  std::vector<FeedColumn<T>> full_;
  std::shared_ptr<const std::vector<T>> records_;
  ColumnSorted<T> sorted_;
  std::weak_ptr<const std::vector<T>> lastSorted_;
  std::shared_ptr<const std::vector<T>> rows_;
  std::shared_ptr<const RowIndex> index_ = std::make_shared<const RowIndex>();
  std::shared_ptr<const RowShape<T>> shape_;
  QPointer<ui::OrmellListView> list_;
  RecordSorter<T> sorter_;
};

}  // namespace quorvex::pages
