// The table of one feed on the dashboard: its header with sort and
// resize, its rows, and its saved column widths.
#pragma once

#include "app/features/records/record_settings.h"
#include "app/features/records/record_sort.h"
#include "app/pages/dashboard/connection_feeds.h"
#include "app/providers/state/cell.h"
#include "app/ui_toolkit/rows/table_layout.h"
#include "app/ui_toolkit/view.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quorvex::views {
class RecordTableHeader;
}  // namespace quorvex::views

namespace quorvex::pages {

// Saved widths fit for layout: finite positive ones, at least the
// narrowest column width.
RecordColumnWidths dashboardColumnWidths(const RecordColumnWidths& saved);

// The key under which a feed's widths are saved.
std::string dashboardTableKey(DashboardFeed feed);
inline constexpr std::size_t kDashboardTableRows = 100;

// The table of one feed: the header with sort and resize, at most 100
// rows, "No data" when empty, faded out when the rows overflow.
class DashboardTableBase : public ui::View {
 public:
  DashboardTableBase(std::string tableKey, state::Container& cells, double rowHeight, QWidget* parent = nullptr);
  const std::string& tableKey() const { return key_; }
  const std::optional<RecordSort>& sort() const { return sort_; }
  const std::vector<double>& widths() const { return widths_; }
  const std::vector<ui::TableColumn>& tableColumns() const { return columns_; }
  views::RecordTableHeader* header() const { return header_; }
  // Taps on the header of column `index`.
  void tapHeader(std::size_t index);
  virtual std::size_t rowCount() const = 0;
  // The shown rows' ids (a connection's id, a query's domain), top first.
  virtual std::vector<std::string> rowIds() const = 0;
  // The widget of the shown row at `index`, none while it is not built.
  virtual QWidget* rowWidget(std::size_t index) const = 0;
  bool fadesOut() const { return fades_; }
  // How often the shown rows were sorted on the loop.
  int loopSorts() const { return loopSorts_; }
  QSizeF measure(const ui::BoxConstraints& constraints) const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  virtual void refreshColumns(double width) = 0;
  virtual bool descendingFirst(std::size_t index) const = 0;
  virtual QWidget* buildBody(double rowHeight) = 0;
  // Shows the records in the rows already built, kept by key; false when
  // the body must be built again. `fits` says whether a number of rows
  // keeps the body's fade as it is.
  virtual bool updateBody(const std::function<bool(std::size_t rows)>& fits) = 0;
  // Everything for the width now / the rows alone / the rows, or everything
  // when nothing is built yet.
  void rebuild();
  void rebuildBody();
  void refreshRecords();
  std::vector<ui::TableColumn> columns_;
  std::vector<double> widths_;
  std::optional<RecordSort> sort_;
  int loopSorts_ = 0;

 private:
  void resizeColumn(int index, double delta);
  void setWidthsInPlace();
  void showBody(bool keepRows);
  void saveWidths();
  std::string key_;
  state::Container& cells_;
  double rowHeight_;
  RecordColumnWidths user_;
  views::RecordTableHeader* header_ = nullptr;
  QWidget* headerBox_ = nullptr;
  QWidget* body_ = nullptr;
  double builtWidth_ = -1;
  bool fades_ = false;
};

}  // namespace quorvex::pages
