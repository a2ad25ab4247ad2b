// What both connection feeds draw with: the table columns and cells, the
// card of a connection, the table row, the context menu and the detail
// sheet with its tabs.
#pragma once

#include "app/features/records/tracker_info_model.h"
#include "app/l10n/app_localizations.h"
#include "app/models/tun_mitm.h"
#include "app/providers/state/cell.h"
#include "app/ui_toolkit/popups/popup_menu_item.h"
#include "app/ui_toolkit/view.h"
#include "app/views/detail_tabs.h"
#include "app/views/record_table.h"
#include "app/views/tracker_cells.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <vector>

namespace quorvex::pages {

using views::DetailTabs;

using CloseConnection = std::function<void(const TrackerInfo&)>;

// "1.5KB" and its speed form "1.5KB/s".
QString trackerTrafficText(Int bytes);
QString trackerSpeedText(std::optional<Int> bytesPerSecond);
QString trackerFullTime(const TrackerInfo& info);
QString trackerTimeOfDay(const TrackerInfo& info);

// Thresholds of the table's columns.
inline constexpr double kTrackerWideFrom = 1000;
inline constexpr double kTrackerFullFrom = 1200;
// The columns of a feed's table at `width`; `now` dates the durations.
std::vector<views::RecordColumn<TrackerInfoPtr>> trackerInfoColumns(QWidget* context, bool live, double width,
                                                                    std::function<QDateTime()> now = nullptr);

// Cells.
using views::trackerRuleText;
using views::trackerTargetText;
QWidget* trackerExitChip(const std::string& name);
// Shows `name` in a cell made by trackerExitChip, in place; false when the
// cell cannot (a chip for no name, or a dash for one).
bool updateTrackerExitChip(QWidget* cell, const std::string& name);

// "Copy host", "Copy destination", and "Close connection" in its own
// section when there is a close action.
std::vector<ui::PopupMenuItem> trackerInfoMenuItems(QWidget* context, const TrackerInfo& info,
                                                    CloseConnection close, const AppLocalizations& t);

// Opens the detail sheet of the connection as it is now.
void showTrackerInfoDetail(QWidget* context, state::Container* cells, const TrackerInfo& info, const QString& title);

// The card of a connection. `latest` gives the connection a tap opens (its
// newest state); none: the card's own.
struct TrackerItemArgs {
  bool live = false;
  CloseConnection close;
  QString detailTitle;
  std::function<TrackerInfoPtr()> latest;
  state::Container* cells = nullptr;
  QDateTime now;
};
QWidget* trackerInfoItem(TrackerInfoPtr info, TrackerItemArgs args);
// Shows `now` in the live card built by trackerInfoItem for `was`, in
// place (its age at `time`, its speeds); false when the card must be built
// again.
bool updateTrackerInfoItem(QWidget* built, const TrackerInfoPtr& was, const TrackerInfoPtr& now,
                           const QDateTime& time = {});
// The table row of a connection; a tap opens `latest` when given.
QWidget* trackerInfoTableRow(TrackerInfoPtr info, const views::RecordTable<TrackerInfoPtr>& table, bool striped,
                             TrackerItemArgs args);
// Shows `now` in the row built by trackerInfoTableRow for `was`, in place;
// false when the row must be built again.
bool updateTrackerInfoTableRow(QWidget* built, const TrackerInfoPtr& was, const TrackerInfoPtr& now,
                               const views::RecordTable<TrackerInfoPtr>& table, bool striped);
// Shows another connection in the row built by trackerInfoTableRow: its
// cells and its menu follow `now`, the row stays (a tap opens what `args`'
// `latest` gives). False when the row is not one of `table`'s.
bool rebindTrackerInfoTableRow(QWidget* built, const TrackerInfoPtr& now, const views::RecordTable<TrackerInfoPtr>& table,
                               bool striped, const TrackerItemArgs& args);
// The stripe of a built table row, for a row whose place changed.
void setTrackerInfoTableRowStriped(QWidget* built, bool striped);

// The lines of the overview, as the sheet shows them: sections of
// (label, value) with empty values left out; the chain comes separately.
struct TrackerDetailSection {
  QString title;
  std::vector<std::pair<QString, QString>> rows;
};
std::vector<TrackerDetailSection> trackerDetailSections(const TrackerInfo& info, const AppLocalizations& t);

// The tabs the detail shows: the overview, and "HTTP requests" while the
// connection went through MITM with the engine and its capture on.
bool trackerShowsHttpRequests(const TrackerInfo& info, const Mitm& mitm);

// The sheet's body: the tabs over the connection, following the MITM
// settings while it is open.
QWidget* trackerInfoDetailView(const TrackerInfo& info, state::Container* cells);

}  // namespace quorvex::pages
