// The connection count and list read from the core while a card shows:
// the polling, the list sorted newest first with its TCP and UDP counts.
#pragma once

#include "app/common/scheduler.h"
#include "app/common/task.h"
#include "app/models/core_results.h"
#include "app/pages/dashboard/connection_feeds.h"
#include "app/providers/state/cell.h"
#include "app/views/active_polling.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quorvex::ui {
class RouteMotionHold;
}  // namespace quorvex::ui

namespace quorvex::pages {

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

}  // namespace quorvex::pages
