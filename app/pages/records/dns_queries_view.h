// The DNS queries page: the core's DNS queries as a live table from 720 px
// (cards below), newest first, with a search, facet filters, sortable and
// resizable columns, a detail sheet per query and a button that clears the
// core's DNS cache.
#pragma once

#include "app/features/records/record_filter_state.h"
#include "app/features/records/record_list_controller.h"
#include "app/l10n/app_localizations.h"
#include "app/ui_toolkit/single_child_view.h"
#include "app/views/app_services.h"
#include "app/views/cell_bindings.h"
#include "app/views/record_feed_list.h"
#include "app/views/record_table.h"
#include "app/views/scaffold.h"

#include <QDateTime>
#include <QPointer>

namespace quorvex::views {
class LiveRecordWiring;
}

namespace quorvex::pages {

class RecordPageBody;

QDateTime dnsLocalTime(const DnsQuery& query);
// "YYYY-MM-DD HH:MM:SS" and "HH:MM:SS" of the query's local time.
QString dnsFullTime(const DnsQuery& query);
QString dnsTimeOfDay(const DnsQuery& query);

// The table's columns; "Source" only on wide tables (1000 px and more).
std::vector<views::RecordColumn<DnsQueryPtr>> dnsQueryColumns(QWidget* context, bool wide);
inline constexpr double kDnsSourceColumnFrom = 1000;

// The detail sheet's body: basic info, the error, the answers.
QWidget* dnsQueryDetailView(const DnsQuery& query, const AppLocalizations& t);

// The card of one query below 720 px.
class DnsQueryItem : public ui::SingleChildView {
 public:
  DnsQueryItem(DnsQueryPtr query, std::function<void()> onTap, QWidget* parent = nullptr);
};

class DnsQueriesView : public views::Scaffold {
 public:
  // `controller`: a sheet's, when the page is shown in one.
  DnsQueriesView(const views::AppServices& services, ui::ScrollController* controller = nullptr,
                 QWidget* parent = nullptr);
  ~DnsQueriesView() override;

  DnsQueryListController& list() { return list_; }
  RecordFilters<DnsQueryPtr>& filters() { return filters_; }
  views::RecordTableFrame<DnsQueryPtr>* frame() const { return frame_; }
  const std::shared_ptr<const std::vector<DnsQueryPtr>>& shown() const { return shown_; }
  void refresh();
  // Opens the detail sheet of the query; what the `query=N` route opens.
  void showDetail(const DnsQuery& query);
  void clearDnsCache();

 protected:
  void dependenciesChanged() override;

 private:
  void apply();
  void rebuildArgs();
  void addScrubHint(views::RecordFeedList<DnsQueryPtr>* list);
  QWidget* bodyFor(const views::RecordTable<DnsQueryPtr>* table, const std::shared_ptr<const std::vector<DnsQueryPtr>>& records);

  state::Container* cells_;
  DialogService* dialogs_;
  DnsQueryListController list_;
  RecordFilters<DnsQueryPtr> filters_;
  RecordSnapshots<DnsQuery> snapshots_;
  views::CellBindings bindings_;
  views::LiveRecordWiring* wiring_ = nullptr;
  RecordPageBody* body_ = nullptr;
  views::RecordTableFrame<DnsQueryPtr>* frame_ = nullptr;
  views::RecordFeedList<DnsQueryPtr>* rows_ = nullptr;
  views::RecordFeedList<DnsQueryPtr>* cards_ = nullptr;
  std::vector<ui::TableColumn> rowsColumns_;
  std::shared_ptr<const std::vector<DnsQueryPtr>> shown_;
  TaskScope tasks_;
};

}  // namespace quorvex::pages
