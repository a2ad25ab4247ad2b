// The logs page: the app's log buffer as a live feed, newest entry at the
// top, with a level filter, a search over payload and level, and an export
// of the whole buffer. Routing lines and dial failures show their parts.
#pragma once

#include "app/features/records/record_filter_state.h"
#include "app/features/records/record_list_controller.h"
#include "app/ui_toolkit/single_child_view.h"
#include "app/views/app_services.h"
#include "app/views/cell_bindings.h"
#include "app/views/record_feed_list.h"
#include "app/views/scaffold.h"

#include <QPointer>

namespace quorvex::views {
class LiveRecordWiring;
}

namespace quorvex::pages {

class RecordPageBody;

RecordTone logTone(LogLevel level);

// The card of one entry.
class LogItem : public ui::SingleChildView {
 public:
  explicit LogItem(LogItemPtr log, QWidget* parent = nullptr);
  const LogItemPtr& log() const { return log_; }
  // The plain text of the body, as selected and copied.
  QString bodyText() const;

 private:
  LogItemPtr log_;
  QWidget* body_;
};

class LogsView : public views::Scaffold {
 public:
  explicit LogsView(const views::AppServices& services, QWidget* parent = nullptr);
  ~LogsView() override;

  LogListController& list() { return list_; }
  RecordFilters<LogItemPtr>& filters() { return filters_; }
  views::RecordFeedList<LogItemPtr>* feed() const { return feed_; }
  RecordPageBody* recordBody() const { return body_; }
  // The entries shown now, in list order (oldest first).
  const std::shared_ptr<const std::vector<LogItemPtr>>& shown() const { return shown_; }
  // Reads the buffer now (what the throttled refresh runs).
  void refresh();
  void exportLogs();

 protected:
  void dependenciesChanged() override;
  void showEvent(QShowEvent* event) override;

 private:
  void apply();
  void rebuildArgs();
  views::ScaffoldArgs argsNow();

  state::Container* cells_;
  DialogService* dialogs_;
  LogListController list_;
  RecordFilters<LogItemPtr> filters_;
  RecordSnapshots<Log> snapshots_;
  views::CellBindings bindings_;
  RecordPageBody* body_ = nullptr;
  views::RecordFeedList<LogItemPtr>* feed_ = nullptr;
  views::LiveRecordWiring* wiring_ = nullptr;
  std::shared_ptr<const std::vector<LogItemPtr>> shown_;
  std::optional<bool> wide_;
  // A change of form, inset or theme heard while out of sight and inactive,
  // taken up when next shown.
  bool applyPending_ = false;
  TaskScope tasks_;
};

}  // namespace quorvex::pages
