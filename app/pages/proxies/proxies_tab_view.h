// The proxies page in tab style: a strip with one tab per shown group and,
// under it, one swipeable page per group holding a grid of proxy cards.
// Switching tabs makes another group current.
#pragma once

#include "app/common/task.h"
#include "app/features/proxies/proxies_geometry.h"
#include "app/models/group_results.h"
#include "app/ui_toolkit/view.h"
#include "app/views/app_services.h"
#include "app/views/cell_bindings.h"

#include <QPointer>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quorvex::ui {
class NullStatus;
class OrmellListView;
class ScrollController;
class ScrollView;
class TabBarView;
class TabController;
class WidgetSliver;
}  // namespace quorvex::ui

namespace quorvex::pages {

// Scrolls to `offset` (clamped) in 300 ms, ease-out cubic; nothing when
// the controller has no position.
void animateScrollTo(ui::ScrollController& controller, double offset);

class ProxyGroupView;
class GroupTabs;

class ProxiesTabView : public ui::View {
 public:
  explicit ProxiesTabView(const views::AppServices& services, QWidget* parent = nullptr);
  ~ProxiesTabView() override;

  std::optional<Group> currentGroup() const;
  // Tests the current group (nothing without one).
  void delayTestCurrentGroup();
  void scrollToGroupSelected();

  ui::TabController* controller() const { return controller_.get(); }
  GroupTabs* tabs() const { return tabs_; }
  const std::vector<ProxyGroupView*>& pages() const { return pages_; }
  ui::NullStatus* emptyStatus() const { return empty_; }
  int columns() const { return columns_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void dependenciesChanged() override;

 private:
  void sync();
  void rebuildPages();
  void showEmpty(bool empty);
  void controllerListener(std::optional<int> index);

  views::AppServices services_;
  views::CellBindings bindings_;
  std::vector<Group> groups_;
  std::vector<std::string> names_;
  std::optional<std::string> currentName_;
  ProxyCardType cardType_ = ProxyCardType::standard;
  ProxiesLayout layout_ = ProxiesLayout::standard;
  bool searching_ = false;
  std::unique_ptr<ui::TabController> controller_;
  std::map<std::string, std::unique_ptr<ui::ScrollController>> scrollControllers_;
  GroupTabs* tabs_ = nullptr;
  ui::TabBarView* pager_ = nullptr;
  std::vector<ProxyGroupView*> pages_;
  ui::NullStatus* empty_ = nullptr;
  int columns_ = 2;
  int controllerListenerId_ = 0;
};

// One group's grid of cards.
class ProxyGroupView : public ui::View {
 public:
  ProxyGroupView(const views::AppServices& services, Group group, ui::ScrollController* scroll, int columns,
                 ProxyCardType cardType, std::string storageKey, QWidget* parent = nullptr);
  ~ProxyGroupView() override;
  void setGroup(Group group, int columns, ProxyCardType cardType);
  const Group& group() const { return group_; }
  ui::OrmellListView* list() const { return list_; }
  double rowExtent() const;
  // The row extent the list was built with.
  double listExtent() const { return extent_; }

 protected:
  void layoutChildren() override;

 private:
  QWidget* buildRow(std::size_t row, QWidget* recycled);
  views::AppServices services_;
  Group group_;
  int columns_;
  ProxyCardType cardType_;
  std::string storageKey_;
  double extent_ = 0;
  ui::OrmellListView* list_ = nullptr;
};

// The strip of group tabs with its end fade and the "Proxy group" menu.
class GroupTabs : public ui::View {
 public:
  explicit GroupTabs(QWidget* parent = nullptr);
  ~GroupTabs() override;
  void setController(ui::TabController* controller, std::vector<std::string> names);
  int selected() const { return selected_; }
  bool overflowing() const { return overflowing_; }
  double endFade() const { return endFade_; }
  const proxies::TabExtents& extents() const { return extents_; }
  ui::ScrollView* strip() const { return strip_; }
  QWidget* moreButton() const { return more_; }
  QSizeF measure(const ui::BoxConstraints& constraints) const override;

 protected:
  void layoutChildren() override;
  void dependenciesChanged() override;

 private:
  class Row;
  class Fade;
  void measureTabs();
  void follow();
  void handleAnimation();
  void reveal(bool animate);
  void handleMetrics();
  void buildMore();
  void place();

  ui::TabController* controller_ = nullptr;
  std::weak_ptr<const bool> controllerAlive_;
  int animationListener_ = 0;
  std::vector<std::string> names_;
  std::vector<QWidget*> tabs_;
  std::vector<QWidget*> labels_;
  proxies::TabExtents extents_;
  QString extentsKey_;
  int selected_ = 0;
  bool overflowing_ = false;
  double endFade_ = 0;
  ui::ScrollView* strip_ = nullptr;
  Row* row_ = nullptr;
  Fade* fade_ = nullptr;
  QWidget* more_ = nullptr;
  std::unique_ptr<ui::WidgetSliver> sliver_;
  // Last: ends the open menu's items with the tabs.
  TaskScope tasks_;
};

}  // namespace quorvex::pages
