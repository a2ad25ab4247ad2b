// The dashboard: the home page of status cards. It computes the density
// and scale from its size and the text scale, places them in a
// DashboardDensityScope, and shows its cards in one column; the core
// status button sits in its bar.
#pragma once

#include "app/ui_toolkit/view.h"
#include "app/views/app_services.h"
#include "app/views/cell_bindings.h"
#include "app/views/dashboard/dashboard_density.h"
#include "app/views/scaffold.h"

#include <functional>
#include <optional>
#include <string>

namespace quorvex::ui {
class ScrollView;
class WidgetSliver;
}  // namespace quorvex::ui

namespace quorvex::pages {

class ConnectionsTableCard;
class CurrentOutboundCard;

// How the page opens an address's quality sheet (a placeholder page until
// the sheet is installed).
using QualitySheetOpener = std::function<void(QWidget* context, const views::AppServices& services, const std::string& ip)>;
void setQualitySheetOpener(QualitySheetOpener opener);
const QualitySheetOpener& qualitySheetOpener();

// The page's density data for a body size and a text scale.
views::DashboardDensityData dashboardDensityFor(QSizeF body, double textScale);

class DashboardBody : public ui::View {
 public:
  explicit DashboardBody(views::AppServices services, QWidget* parent = nullptr);
  ~DashboardBody() override;
  views::DashboardDensityData density() const;
  CurrentOutboundCard* outboundCard() const { return outbound_; }
  QWidget* column() const { return column_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void dependenciesChanged() override;

 private:
  void place();
  views::AppServices services_;
  views::DashboardDensityScope* scope_;
  ui::ScrollView* scroll_;
  std::unique_ptr<ui::WidgetSliver> sliver_;
  QWidget* column_;
  CurrentOutboundCard* outbound_ = nullptr;
  ConnectionsTableCard* table_ = nullptr;
};

class DashboardPage : public views::Scaffold {
 public:
  explicit DashboardPage(views::AppServices services, QWidget* parent = nullptr);
  DashboardBody* dashboardBody() const { return body_; }
  // Opens the quality sheet of `ip` once the page is on screen.
  void openQualitySheetWhenShown(std::string ip);
  // Opens the memory detail sheet once the page is on screen.
  void openMemorySheetWhenShown();

 protected:
  void showEvent(QShowEvent* event) override;
  void dependenciesChanged() override;

 private:
  views::ScaffoldArgs argsNow();
  views::AppServices services_;
  DashboardBody* body_;
  std::optional<std::string> pendingQualityIp_;
  bool pendingMemory_ = false;
};

// Puts the dashboard's route into the route table.
void registerDashboardRoutes();

}  // namespace quorvex::pages
