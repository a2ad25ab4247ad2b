// The dashboard: the home page of status cards. It computes the density
// and scale from its size and the text scale, places them in a
// DashboardDensityScope, and shows its cards in one column; the core
// status button sits in its bar.
#pragma once

#include "app/common/task.h"
#include "app/models/app_settings.h"
#include "app/ui_toolkit/view.h"
#include "app/views/app_services.h"
#include "app/views/cell_bindings.h"
#include "app/views/dashboard/dashboard_density.h"
#include "app/views/scaffold.h"

#include <QPointer>

#include <functional>
#include <map>
#include <memory>
#include <vector>
#include <optional>
#include <string>

namespace quorvex::ui {
class ScrollView;
class WidgetSliver;
}  // namespace quorvex::ui

namespace quorvex::pages {

class ConnectionsTableCard;
class CurrentOutboundCard;

// Opens an address's quality sheet over the dashboard.
void openQualitySheet(QWidget* context, const views::AppServices& services, const std::string& ip);

// The page's density data for a body size and a text scale.
views::DashboardDensityData dashboardDensityFor(QSizeF body, double textScale);

class DashboardEditor;
class DesktopDashboard;
class ServiceStatusCard;

class DashboardBody : public ui::View {
 public:
  explicit DashboardBody(views::AppServices services, QWidget* parent = nullptr);
  ~DashboardBody() override;
  views::DashboardDensityData density() const;
  // Phone form: the single column of the chosen cards.
  bool phoneForm() const { return density().density == views::DashboardDensity::mobile; }
  int columns() const;
  bool editing() const { return editing_; }
  // Editing happens only in phone form; elsewhere the request is dropped.
  void setEditing(bool editing);
  // The page hears of a change of form or of editing.
  std::function<void()> onFormChanged;

  // The status card of the layout in use.
  CurrentOutboundCard* outboundCard() const;
  QWidget* column() const { return column_; }
  DashboardEditor* editor() const { return editor_; }
  DesktopDashboard* grid() const { return grid_; }
  // The kinds the single column shows, in order.
  const std::vector<DashboardWidget>& shownKinds() const { return shown_; }
  // The kind's one card of the single column and the editor (made on first use).
  QWidget* cardOf(DashboardWidget kind);

 protected:
  void layoutChildren() override;
  void dependenciesChanged() override;

 private:
  void place();
  void fillColumn();
  views::AppServices services_;
  views::CellBindings bindings_;
  // The form's density; the cards read the nearer scopes of their own set:
  // the single column's (and the editor's and the unused cards') always
  // phone form, the grid's the desktop density it was last shown at. A
  // change of form then only shows the other set: the hidden set is never
  // built again for a form it does not show.
  views::DashboardDensityScope* scope_;
  views::DashboardDensityScope* columnScope_;
  views::DashboardDensityScope* holderScope_;
  views::DashboardDensityScope* gridScope_ = nullptr;
  ui::ScrollView* scroll_;
  std::unique_ptr<ui::WidgetSliver> sliver_;
  QWidget* column_;
  QWidget* slot_;
  QWidget* holder_;
  ui::ScrollView* gridScroll_ = nullptr;
  std::unique_ptr<ui::WidgetSliver> gridSliver_;
  DesktopDashboard* grid_ = nullptr;
  DashboardEditor* editor_ = nullptr;
  std::map<DashboardWidget, QPointer<QWidget>> cards_;
  std::vector<DashboardWidget> shown_;
  bool editing_ = false;
  // The profile list is known and empty.
  bool noProfiles_ = false;
  bool wasPhone_ = true;
  int wasColumns_ = 0;
  // A form has been chosen once; a new one waits for a queued place.
  bool formSettled_ = false;
  // The column's cards wait for the phone form.
  bool columnPending_ = false;
  bool formWait_ = false;
  bool formNow_ = false;
  // Last: the queued place of a new form ends with the body.
  TaskScope tasks_;
};

class DashboardPage : public views::Scaffold {
 public:
  explicit DashboardPage(views::AppServices services, QWidget* parent = nullptr);
  DashboardBody* dashboardBody() const { return body_; }
  // Opens the quality sheet of `ip` once the page is on screen.
  void openQualitySheetWhenShown(std::string ip);
  // Opens the memory detail sheet once the page is on screen.
  void openMemorySheetWhenShown();
  // Runs `open` with the page once it is on screen (a sheet over it).
  void whenShown(std::function<void(DashboardPage*)> open);

 protected:
  void showEvent(QShowEvent* event) override;
  void dependenciesChanged() override;

 private:
  views::ScaffoldArgs argsNow();
  views::AppServices services_;
  DashboardBody* body_;
  std::optional<std::string> pendingQualityIp_;
  bool pendingMemory_ = false;
  std::function<void(DashboardPage*)> pendingOpen_;
};

// Puts the dashboard's route into the route table.
void registerDashboardRoutes();

}  // namespace quorvex::pages
