// The columns of the feeds' tables and the cells they build.
#pragma once

#include "app/models/core_results.h"
#include "app/views/record_table.h"

#include <QDateTime>

#include <functional>
#include <vector>

class QWidget;

namespace quorvex::pages {

// A table column over records of one type; `update` shows a newer state of
// the same record in the cell it built.
template <class T>
using FeedColumn = views::RecordColumn<T>;

// The result cell of a DNS query: its error, a failing rcode, or the
// "Cache" pill and the first answer.
QWidget* dashboardDnsResultCell(QWidget* context, const DnsQuery& query);

// The feeds' columns; `now` dates the live durations.
std::vector<FeedColumn<TrackerInfo>> dashboardConnectionColumns(double width, std::function<QDateTime()> now = nullptr);
std::vector<FeedColumn<TrackerInfo>> dashboardRequestColumns();
std::vector<FeedColumn<DnsQuery>> dashboardDnsColumns();

}  // namespace quorvex::pages
