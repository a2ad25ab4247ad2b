// The dashboard's three traffic feeds (live connections, recent requests,
// DNS queries): their names, a table's rows sorted off the loop, and the
// sheet that opens a feed's full page.
#pragma once

#include "app/features/records/record_sort.h"
#include "app/views/app_services.h"

#include <QString>

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

class QWidget;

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

// Opens the feed's full page in a snap sheet; returns at once. Requests
// and DNS queries open at their newest records.
void openDashboardFeed(QWidget* context, const views::AppServices& services, DashboardFeed feed);

}  // namespace quorvex::pages
