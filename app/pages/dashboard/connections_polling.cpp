/*
 * Polls the core for its connections and hands the results on in two ways: the count goes to
 * listeners at once, the sorted list goes to the sink when the route has settled. Each poll takes
 * one of three paths: reset when the core is not connected, read and sort the list when the sink
 * wants it, or read just the count. After each wait the poll checks that it is still current
 * before it shows anything. Errors end in the log, not in the caller.
 */
#include "app/pages/dashboard/connections_polling.h"

#include "app/common/common_print.h"
#include "app/core/core_method.h"
#include "app/providers/actions/action_providers.h"
#include "app/providers/actions/core_queries_action.h"
#include "app/providers/state/runtime_cells.h"
#include "app/ui_toolkit/navigator/route_motion_hold.h"

#include <algorithm>

namespace quorvex::pages {

SortedConnections sortConnections(std::vector<TrackerInfo> list) {
  // The sort is stable, so connections with equal start times keep the order the core gave: starts
  // 10, 30, 30 become 30, 30, 10 with the two 30s unswapped.
  std::stable_sort(list.begin(), list.end(),
                   [](const TrackerInfo& a, const TrackerInfo& b) { return a.start.micros > b.start.micros; });
  SortedConnections out;
  for (const TrackerInfo& info : list)
    if (QString::fromStdString(info.metadata.network).toLower() == QLatin1String("tcp")) ++out.tcp;
  // Taken before the list is moved away. With 5 connections of which 3 are TCP this gives 2, and
  // an empty network name falls in here too.
  out.udp = static_cast<int>(list.size()) - out.tcp;
  out.list = std::move(list);
  return out;
}

ConnectionsPolling::ConnectionsPolling(QWidget* host, state::Container& cells, std::string stateName,
                                       std::function<Duration()> interval, std::optional<ListSink> sink)
    : cells_(cells), sink_(std::move(sink)) {
  views::ActivePolling::Options o;
  o.stateName = std::move(stateName);
  // The callback holds this object's address, so the object must stay in place while polling_
  // exists.
  o.poll = [this](views::ActivePolling::StillCurrent current) { return poll(std::move(current)); };
  o.pollInterval = std::move(interval);
  polling_ = std::make_unique<views::ActivePolling>(host, std::move(o));
  hold_ = std::make_unique<ui::RouteMotionHold>(host);
}

ConnectionsPolling::~ConnectionsPolling() {
  // This body runs before the members are destroyed, so sink_ still stands while the hold goes,
  // whose updates point into it.
  listeners_.clear();
  hold_.reset();
  polling_.reset();
}

void ConnectionsPolling::listen(QObject* owner, std::function<void(Int)> onCount) {
  // Entries of destroyed owners are cleared out here, at the next registration; until then
  // setCount skips them. The new listener is not called with the present count, so the owner reads
  // count() itself.
  std::erase_if(listeners_, [](const auto& l) { return l.first.isNull(); });
  listeners_.emplace_back(QPointer<QObject>(owner), std::move(onCount));
}

void ConnectionsPolling::setCount(Int count) {
  if (count == count_) return;
  // Stored before the calls, so a listener that reads count() gets the new value. Listeners must
  // not call listen() from here, as it changes the vector being walked.
  count_ = count;
  for (auto& [owner, f] : listeners_)
    if (owner) f(count_);
}

Task<void> ConnectionsPolling::poll(views::ActivePolling::StillCurrent current) {
  if (cells_.read(state::coreStatusProvider) != CoreStatus::connected) {
    setCount(0);
    // Asking hasList first avoids clearing an already empty table on every poll while
    // disconnected.
    if (sink_ && sink_->hasList() && current()) {
      ListSink* sink = &*sink_;
      hold_->updateWhenRouteSettled([sink] { sink->apply(nullptr, 0, 0, {}); });
    }
    co_return;
  }
  CoreQueriesAction& core = *cells_.read(state::coreQueriesActionProvider);
  // Unlike a lost connection, this leaves the last count and list as they are.
  if (!core.available()) co_return;
  try {
    if (sink_ && sink_->wantsList()) {
      std::shared_ptr<const std::vector<TrackerInfo>> list;
      {
        // The finished read lets go of the list here, so that the worker
        // below holds the last reference.
        auto reading = core.connections();
        list = co_await reading;
      }
      if (!current()) co_return;
      struct Sorted {
        std::shared_ptr<const std::vector<TrackerInfo>> list;
        int tcp = 0, udp = 0;
        ColumnSorted<TrackerInfo> rows;
      };
      ColumnSortJob<TrackerInfo> columnSort = sink_->columnSort ? sink_->columnSort() : nullptr;
      // Captures nothing, so the same code can run on the loop or on a worker. sortConnections
      // works on a copy of the reading, whose reference is dropped before the column sort starts
      // on the newest-first list.
      auto sort = [](std::shared_ptr<const std::vector<TrackerInfo>> read, const ColumnSortJob<TrackerInfo>& column) {
        auto out = std::make_shared<Sorted>();
        SortedConnections s = sortConnections(*read);
        read.reset();
        out->tcp = s.tcp;
        out->udp = s.udp;
        out->list = std::make_shared<const std::vector<TrackerInfo>>(std::move(s.list));
        if (column) out->rows = column(out->list);
        return out;
      };
      std::shared_ptr<Sorted> sorted;
      // 199 connections are sorted right here, 200 go to the worker.
      if (list->size() >= kSortConnectionsOffLoopFrom) {
        // Thousands of connections sort on a worker, in the poll's order
        // and the table's column, and the reading is freed there; the loop
        // only shows them.
        auto sorting = runInWorker([list = std::move(list), columnSort = std::move(columnSort), sort]() mutable {
          return sort(std::move(list), columnSort);
        });
        sorted = co_await sorting;
        if (!current()) co_return;
      } else {
        sorted = sort(std::move(list), columnSort);
      }
      // The count does not wait for the route, only the list does. The update may run after this
      // poll has returned, so it shares ownership of the result.
      setCount(static_cast<Int>(sorted->list->size()));
      ListSink* sink = &*sink_;
      hold_->updateWhenRouteSettled(
          [sink, sorted] { sink->apply(std::move(sorted->list), sorted->tcp, sorted->udp, std::move(sorted->rows)); });
    } else {
      // Also the path of a table card that is showing another feed: its count stays fresh without
      // a list being fetched.
      Task<Int> reading = core.connectionCount();
      const Int count = co_await reading;
      if (!current()) co_return;
      setCount(count);
    }
  } catch (...) {
    // Kept as a pointer because it is used twice, for the message and for the log level. A failed
    // read lands here before setCount, so the last count stays shown.
    const std::exception_ptr failure = std::current_exception();
    std::string text;
    try {
      std::rethrow_exception(failure);
    } catch (const std::exception& e) {
      text = e.what();
    } catch (...) {
      text = "unknown error";
    }
    commonPrint().log("dashboard connections error: " + text, coreFailureLevel(failure));
  }
}

}  // namespace quorvex::pages
