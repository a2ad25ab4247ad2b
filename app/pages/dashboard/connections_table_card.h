// The connections table card: the three feeds as tabs, the TCP and UDP
// chips, and the table of the chosen feed.
#pragma once

#include "app/common/scheduler.h"
#include "app/common/task.h"
#include "app/models/core_results.h"
#include "app/pages/dashboard/connections_polling.h"
#include "app/pages/dashboard/dashboard_table.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/view.h"
#include "app/views/app_services.h"
#include "app/views/cell_bindings.h"
#include "app/views/dashboard/dashboard_density.h"

#include <memory>
#include <optional>
#include <vector>

namespace quorvex::ui {
class ScaleDownBox;
}  // namespace quorvex::ui
namespace quorvex::views {
class DashboardConnectedButton;
class DashboardChip;
}  // namespace quorvex::views

namespace quorvex::pages {

// Layout measures of the table card (unscaled; times the dashboard scale).
double connectionsTabHeight(views::DashboardDensity density);
double connectionsRowHeight(views::DashboardDensity density);
double connectionsTabInset(views::DashboardDensity density);
// From the card's top edge to the top of the table.
double connectionsTableTop(views::DashboardDensity density, double scale);
// Room for the header row and three rows.
double connectionsTableMinHeight(views::DashboardDensity density, double scale);

// From this header width on the TCP and UDP chips show.
inline constexpr double kConnectionChipsFrom = 620;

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

}  // namespace quorvex::pages
