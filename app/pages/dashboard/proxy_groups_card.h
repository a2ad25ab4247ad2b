// The proxy groups card: the groups of the running configuration as tiles
// (icon, name, selected proxy), or in its summary form as a count with a
// stack of the first icons. A tile opens the proxies page in a sheet at
// that group.
#pragma once

#include "app/common/task.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/view.h"
#include "app/views/app_services.h"
#include "app/views/cell_bindings.h"
#include "app/views/dashboard/dashboard_density.h"

#include <QVariant>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quorvex {
struct Group;
}

namespace quorvex::pages {

// Opens the proxies page in a sheet (at `groupName` when given) with its
// search blanked; the search comes back when the sheet closes.
Task<void> showProxiesSheet(QWidget* context, views::AppServices services,
                            std::optional<std::string> groupName = std::nullopt);

// The first four group icons overlapping, then "+n" for the rest.
class GroupIconStack : public ui::View {
 public:
  GroupIconStack(const std::vector<Group>& groups, double size, QWidget* parent = nullptr);
  int shown() const { return shown_; }
  int rest() const { return rest_; }
  QSizeF measure(const ui::BoxConstraints& constraints) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double size_;
  double width_ = 0;
  int shown_ = 0;
  int rest_ = 0;
  std::vector<double> offsets_;
};

class ProxyGroupsCard : public ui::View {
 public:
  // `summary`: the summary form in every density.
  ProxyGroupsCard(views::AppServices services, bool summary = false, QWidget* parent = nullptr);
  ~ProxyGroupsCard() override;
  // The tiles' press surfaces in group order (the full form only).
  const std::vector<QWidget*>& tiles() const { return tiles_; }
  int tileColumns() const { return columns_; }
  QWidget* timeoutChip() const { return timeoutChip_; }
  GroupIconStack* iconStack() const { return stack_; }
  QSizeF measure(const ui::BoxConstraints& constraints) const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void dependenciesChanged() override;

 private:
  void build();
  void place();
  views::AppServices services_;
  views::CellBindings bindings_;
  std::unique_ptr<views::CellBindings> groupBindings_;
  bool summary_;
  bool building_ = false;
  QWidget* card_ = nullptr;
  QWidget* tilesBox_ = nullptr;
  std::vector<QWidget*> tiles_;
  QWidget* timeoutChip_ = nullptr;
  GroupIconStack* stack_ = nullptr;
  int columns_ = 0;
  double builtWidth_ = -1;
  views::DashboardDensity builtDensity_ = views::DashboardDensity::mobile;
  // The theme and texts the children were built with.
  ui::LookStamp look_;
};

// Kept for the grid: the summary form.
class ProxyGroupsSummaryCard : public ProxyGroupsCard {
 public:
  explicit ProxyGroupsSummaryCard(views::AppServices services, QWidget* parent = nullptr)
      : ProxyGroupsCard(services, true, parent) {}
};

}  // namespace quorvex::pages
