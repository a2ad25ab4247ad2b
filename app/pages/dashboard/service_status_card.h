// The service status card: the first enabled services with a badge, a
// status text and a summary chip; it watches exactly the services it
// shows. Also the service status sheet, whose rows re-check on tap, and
// the manager that switches and orders the services.
#pragma once

#include "app/common/task.h"
#include "app/ui_toolkit/theme.h"
#include "app/features/dashboard/service_status_logic.h"
#include "app/pages/dashboard/status_holds.h"
#include "app/ui_toolkit/color.h"
#include "app/ui_toolkit/view.h"
#include "app/views/app_services.h"
#include "app/views/cell_bindings.h"
#include "app/views/dashboard/dashboard_density.h"

#include <QImage>
#include <QPainterPath>
#include <QSize>
#include <QVariant>

#include <memory>
#include <optional>
#include <set>
#include <vector>

class QPainter;

class QSvgRenderer;

namespace quorvex::views {
class DashboardChip;
}

namespace quorvex::pages {

// The badge's shape: the rounded square with, when there is a dot, a ring
// of radius d + g cut out around the dot's centre in the bottom right.
struct BadgeGeometry {
  double dotRadius = 0;
  double gap = 0;
  QPointF dotCentre;
};
BadgeGeometry badgeGeometry(double size);
QPainterPath badgeFillPath(double size, double radius, bool withDot);

class ServiceBadge : public ui::View {
 public:
  ServiceBadge(ServiceTarget target, double size, double radius, QWidget* parent = nullptr);
  ~ServiceBadge() override;
  void setDot(std::optional<ui::Color> dot);
  void setFill(std::optional<ui::Color> fill);
  void setIconColor(std::optional<ui::Color> color);
  void setActive(bool active);
  std::optional<ui::Color> dot() const { return dot_; }
  bool hasIcon() const;
  QSizeF measure(const ui::BoxConstraints& constraints) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  ServiceTarget target_;
  double size_;
  double radius_;
  bool active_ = true;
  std::optional<ui::Color> dot_, fill_, icon_;
  mutable std::unique_ptr<QSvgRenderer> renderer_;
  mutable QRgb rendererColor_ = 0;
  // What a paint shows; the picture of the last one is kept for it.
  struct Look {
    ui::Color fill, icon;
    std::optional<ui::Color> dot;
    QSize size;
    double ratio = 0;
    bool operator==(const Look&) const = default;
  };
  void paintLook(QPainter& painter, const Look& look);
  QImage kept_;
  Look keptLook_;
};

dashboard::ServicePhase servicePhaseOf(state::ProbePhase phase);
QString serviceLabelOf(ServiceTarget target);

// A tone's colour in the current theme (neutral: on-surface-variant).
ui::Color statusToneColor(QWidget* context, dashboard::StatusTone tone);

class ServiceStatusCard : public ui::View {
 public:
  ServiceStatusCard(views::AppServices services, int columns, QWidget* parent = nullptr);
  ~ServiceStatusCard() override;
  void setColumns(int columns);
  int columns() const { return columns_; }
  const std::vector<dashboard::ServiceView>& views() const { return views_; }
  const std::set<ServiceTarget>& watched() const { return watched_; }
  views::DashboardChip* summaryChip() const { return chip_; }
  QWidget* checkAllButton() const { return checkAll_; }
  QWidget* openButton() const { return open_; }
  QSizeF measure(const ui::BoxConstraints& constraints) const override;

 protected:
  void layoutChildren() override;
  void dependenciesChanged() override;

 private:
  void build();
  void syncShown(std::set<ServiceTarget> shown, int count);
  void applySync();
  views::AppServices services_;
  views::CellBindings bindings_;
  int columns_;
  ProbeStartHold hold_;
  std::vector<dashboard::ServiceView> views_;
  std::set<ServiceTarget> lastShown_;
  std::set<ServiceTarget> watched_;
  int lastCount_ = -1;
  bool syncScheduled_ = false;
  QWidget* card_ = nullptr;
  views::DashboardChip* chip_ = nullptr;
  QWidget* checkAll_ = nullptr;
  QWidget* open_ = nullptr;
  views::DashboardDensity builtDensity_ = views::DashboardDensity::mobile;
  // The theme and texts the children were built with.
  ui::LookStamp look_;
};

// The sheet over `context` (snap sizes 0.5625 and 0.9) with its own page
// stack; completes when it closes. `manage` opens the manager at once.
Task<QVariant> showServiceStatusSheet(QWidget* context, views::AppServices services, bool manage = false);

// The manager page: switches write "disabledServices", a drag writes
// "serviceOrder"; the last enabled service cannot be switched off.
class ServiceManageView;
QWidget* makeServiceManageView(views::AppServices services);
QWidget* makeServiceStatusSheet(views::AppServices services);

}  // namespace quorvex::pages
