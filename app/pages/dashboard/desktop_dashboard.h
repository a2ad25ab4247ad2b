// The dashboard's desktop grid: a fixed arrangement of cards in two or four
// columns, the cells at most 440 × scale wide and centred; below the four
// columns' fixed rows the connections table and the groups when the height
// allows, else the summary row.
#pragma once

#include "app/features/dashboard/dashboard_layout.h"
#include "app/ui_toolkit/view.h"
#include "app/views/app_services.h"

#include <vector>

namespace quorvex::pages {

class ConnectionStatsCard;
class ConnectionsTableCard;
class CurrentOutboundCard;
class ProxyGroupsCard;
class ServiceStatusCard;

class DesktopDashboard : public ui::View {
 public:
  DesktopDashboard(views::AppServices services, QWidget* parent = nullptr);
  // Columns (2 or 4), spacing, scale, density and paddings of the grid.
  struct Metrics {
    int columns = 2;
    double spacing = 12;
    double scale = 1;
    bool compact = false;
    double top = 0;
    double bottom = 24;
    double tableMinHeight = 0;
  };
  void setMetrics(const Metrics& metrics);
  // The height of the scroll view the grid sits in.
  void setViewportHeight(double height);
  const Metrics& metrics() const { return m_; }
  dashboard::GridCells cells() const;
  // What the four columns show below their fixed rows.
  dashboard::FourthRow fourthRow() const;

  CurrentOutboundCard* outboundCard() const { return outbound_; }
  ServiceStatusCard* serviceCard() const { return services_card_; }
  ConnectionsTableCard* tableCard() const { return table_; }
  ProxyGroupsCard* groupsCard() const { return groups_; }
  QWidget* summaryGroups() const { return summaryGroups_; }
  ConnectionStatsCard* statsCard() const { return stats_; }

  QSizeF measure(const ui::BoxConstraints& constraints) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void layoutChildren() override;

 private:
  struct Item {
    QWidget* card;
    int span;
  };
  struct Row {
    double height;
    std::vector<Item> items;
    // Flex shares instead of spans (the table row).
    std::vector<int> flex;
  };
  std::vector<Row> rows(double width, double height, double* total) const;
  void place();

  views::AppServices services_;
  Metrics m_;
  double viewport_ = 0;
  CurrentOutboundCard* outbound_;
  QWidget* upload_;
  QWidget* download_;
  QWidget* modeBar_;
  QWidget* systemProxy_;
  QWidget* tun_;
  QWidget* intranet_;
  QWidget* profiles_;
  ServiceStatusCard* services_card_;
  QWidget* memory_;
  ConnectionStatsCard* stats_;
  QWidget* summaryGroups_;
  ConnectionsTableCard* table_;
  ProxyGroupsCard* groups_;
};

}  // namespace quorvex::pages
