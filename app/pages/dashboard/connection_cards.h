// The dashboard's traffic figures: the three feeds (live connections,
// recent requests, DNS queries), the polling of the core's connection
// count and list, the throttled counters of the request and DNS events,
// the "Connection stats" card and the connections table card with its
// sortable, resizable columns.
#pragma once

#include "app/common/scheduler.h"
#include "app/ui_toolkit/theme.h"
#include "app/common/task.h"
#include "app/features/records/record_settings.h"
#include "app/features/records/record_sort.h"
#include "app/models/core_results.h"
#include "app/providers/state/cell.h"
#include "app/ui_toolkit/rows/table_layout.h"
#include "app/ui_toolkit/view.h"
#include "app/views/active_polling.h"
#include "app/views/app_services.h"
#include "app/views/cell_bindings.h"
#include "app/views/dashboard/dashboard_density.h"
#include "app/views/record_table.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace quorvex::ui {
class RouteMotionHold;
class StyledText;
class ScaleDownBox;
}  // namespace quorvex::ui
namespace quorvex::views {
class DashboardConnectedButton;
class DashboardChip;
class RecordTableHeader;
}  // namespace quorvex::views

namespace quorvex::pages {

enum class DashboardFeed { connections, requests, dns };

// Where each shown row's key stands (the first of a key given twice).
using RowIndex = std::unordered_map<QString, std::size_t>;
// A list's first rows in a table's column sort, made off the loop with
// their index; shown while the table's records are `records` and its sort
// is still `sort`.
template <class T>
struct ColumnSorted {
  RecordSort sort;
  std::shared_ptr<const std::vector<T>> records;
  std::shared_ptr<const std::vector<T>> rows;
  std::shared_ptr<const RowIndex> index;
};
// Safe on a worker: copies of the column's key and the sort.
template <class T>
using ColumnSortJob = std::function<ColumnSorted<T>(std::shared_ptr<const std::vector<T>> records)>;
QString dashboardFeedLabel(DashboardFeed feed);

// The connection count (and, for the table card, the list) read from the
// core while the using view can be seen; updates to the list wait while
// the page's route moves. Members go in reverse: the count's listeners,
// then the route hold, then the polling.
class ConnectionsPolling {
 public:
  // What the table card adds: whether it shows live connections now, and
  // where a new list goes (newest first, with its TCP and UDP counts).
  struct ListSink {
    std::function<bool()> wantsList;
    std::function<bool()> hasList;
    // The table's column sort, taken on the loop as a poll starts and run
    // with the poll's own sort; null while the table is unsorted.
    std::function<ColumnSortJob<TrackerInfo>()> columnSort;
    std::function<void(std::shared_ptr<const std::vector<TrackerInfo>> list, int tcp, int udp,
                       ColumnSorted<TrackerInfo> rows)>
        apply;
  };
  ConnectionsPolling(QWidget* host, state::Container& cells, std::string stateName,
                     std::function<Duration()> interval, std::optional<ListSink> sink = std::nullopt);
  ~ConnectionsPolling();

  Int count() const { return count_; }
  // Called on every change of the count.
  void listen(QObject* owner, std::function<void(Int)> onCount);
  views::ActivePolling& polling() { return *polling_; }
  ui::RouteMotionHold& hold() { return *hold_; }
  Task<void> poll(views::ActivePolling::StillCurrent current);

 private:
  void setCount(Int count);
  state::Container& cells_;
  std::optional<ListSink> sink_;
  std::unique_ptr<views::ActivePolling> polling_;
  std::unique_ptr<ui::RouteMotionHold> hold_;
  Int count_ = 0;
  std::vector<std::pair<QPointer<QObject>, std::function<void(Int)>>> listeners_;
};

// Newest first, and how many are TCP (every other network counts as UDP).
struct SortedConnections {
  std::vector<TrackerInfo> list;
  int tcp = 0;
  int udp = 0;
};
SortedConnections sortConnections(std::vector<TrackerInfo> list);
// From this many connections a poll sorts them off the loop.
inline constexpr std::size_t kSortConnectionsOffLoopFrom = 200;

// A count cell's value shown with at most one rebuild per 300 ms: the first
// change after a quiet spell shows 300 ms later, and the value shown is
// the newest one when the wait ends.
class ThrottledCount : public ui::View {
 public:
  using Builder = std::function<QWidget*(Int count)>;
  ThrottledCount(state::Container& cells, const state::Cell<Int>& cell, Builder builder, QWidget* parent = nullptr);
  ~ThrottledCount() override;
  Int shown() const { return count_; }
  int rebuilds() const { return rebuilds_; }
  bool timerPending() const { return timer_.has_value(); }
  // Taken out of the view tree (dropping a pending wait) and put back in
  // (showing the newest value at once).
  void deactivate();
  void activate();
  QSizeF measure(const ui::BoxConstraints& constraints) const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void received(Int value);
  void fire();
  void rebuild();
  void cancel();
  views::CellBindings bindings_;
  Builder builder_;
  Int count_ = 0;
  Int latest_ = 0;
  bool active_ = true;
  int rebuilds_ = 0;
  std::optional<Scheduler::TimerId> timer_;
  QWidget* child_ = nullptr;
  TaskScope tasks_;  // last
};

// Opens the feed's full page in a snap sheet; returns at once. Requests
// and DNS queries open at their newest records.
void openDashboardFeed(QWidget* context, const views::AppServices& services, DashboardFeed feed);

class ConnectionStatsCard : public ui::View {
 public:
  explicit ConnectionStatsCard(views::AppServices services, QWidget* parent = nullptr);
  ~ConnectionStatsCard() override;
  ConnectionsPolling& connections() { return *connections_; }
  // The three press surfaces, in feed order.
  const std::vector<QWidget*>& stats() const { return stats_; }
  QSizeF measure(const ui::BoxConstraints& constraints) const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  views::AppServices services_;
  std::unique_ptr<ConnectionsPolling> connections_;
  QWidget* card_ = nullptr;
  std::vector<QWidget*> stats_;
};

// ---- connections table ---------------------------------------------------------------------------

// Layout measures of the table card (unscaled; times the dashboard scale).
double connectionsTabHeight(views::DashboardDensity density);
double connectionsRowHeight(views::DashboardDensity density);
double connectionsTabInset(views::DashboardDensity density);
// From the card's top edge to the top of the table.
double connectionsTableTop(views::DashboardDensity density, double scale);
// Room for the header row and three rows.
double connectionsTableMinHeight(views::DashboardDensity density, double scale);

// A table column over records of one type; `update` shows a newer state of
// the same record in the cell it built.
template <class T>
using FeedColumn = views::RecordColumn<T>;

// The result cell of a DNS query: its error, a failing rcode, or the
// "Cache" pill and the first answer.
QWidget* dashboardDnsResultCell(QWidget* context, const DnsQuery& query);

// Saved widths fit for layout: finite positive ones, at least the
// narrowest column width.
RecordColumnWidths dashboardColumnWidths(const RecordColumnWidths& saved);

// The feeds' columns; `now` dates the live durations.
std::vector<FeedColumn<TrackerInfo>> dashboardConnectionColumns(double width, std::function<QDateTime()> now = nullptr);
std::vector<FeedColumn<TrackerInfo>> dashboardRequestColumns();
std::vector<FeedColumn<DnsQuery>> dashboardDnsColumns();

// The key under which a feed's widths are saved.
std::string dashboardTableKey(DashboardFeed feed);
inline constexpr std::size_t kDashboardTableRows = 100;
// From this header width on the TCP and UDP chips show.
inline constexpr double kConnectionChipsFrom = 620;

class DashboardTableBase;

class ConnectionsTableCard : public ui::View {
 public:
  explicit ConnectionsTableCard(views::AppServices services, QWidget* parent = nullptr);
  ~ConnectionsTableCard() override;

  DashboardFeed feed() const { return feed_; }
  void select(DashboardFeed feed);
  ConnectionsPolling& connections() { return *connections_; }
  const std::vector<TrackerInfo>& connectionList() const;
  int tcpCount() const { return tcp_; }
  int udpCount() const { return udp_; }
  const std::vector<TrackerInfo>& requestsCopy() const { return requests_; }
  const std::vector<DnsQuery>& dnsCopy() const { return dns_; }
  DashboardTableBase* table() const { return table_; }
  bool chipsShown() const;
  const std::vector<views::DashboardConnectedButton*>& segments() const { return segments_; }
  // The box that scales the feed tabs down when they do not fit.
  ui::ScaleDownBox* tabsBox() const { return tabsBox_; }
  QSizeF measure(const ui::BoxConstraints& constraints) const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void dependenciesChanged() override;

 private:
  void build();
  void buildTable(ColumnSorted<TrackerInfo> rows = {});
  void refreshChips();
  void takeSnapshot();
  void scheduleSnapshot(DashboardFeed feed);
  void applyList(std::shared_ptr<const std::vector<TrackerInfo>> list, int tcp, int udp,
                 ColumnSorted<TrackerInfo> rows);
  views::AppServices services_;
  views::CellBindings bindings_;
  DashboardFeed feed_ = DashboardFeed::connections;
  // Shared with the table: a poll's thousands of connections are not copied.
  std::shared_ptr<const std::vector<TrackerInfo>> list_;
  int tcp_ = 0;
  int udp_ = 0;
  std::vector<TrackerInfo> requests_;
  std::vector<DnsQuery> dns_;
  std::optional<Scheduler::TimerId> copyTimer_;
  bool watching_ = false;
  std::unique_ptr<ConnectionsPolling> connections_;
  QWidget* card_ = nullptr;
  QWidget* header_ = nullptr;
  ui::ScaleDownBox* tabsBox_ = nullptr;
  QWidget* chips_ = nullptr;
  views::DashboardChip* tcpChip_ = nullptr;
  views::DashboardChip* udpChip_ = nullptr;
  QWidget* tableBox_ = nullptr;
  DashboardTableBase* table_ = nullptr;
  std::vector<views::DashboardConnectedButton*> segments_;
  views::DashboardDensity builtDensity_ = views::DashboardDensity::mobile;
  // The theme and texts the children were built with.
  ui::LookStamp look_;
  TaskScope tasks_;  // last
};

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
