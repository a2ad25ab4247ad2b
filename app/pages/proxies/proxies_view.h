// The proxies page: the groups of the running configuration as tabs or as
// foldable sections, a search over proxy names and types, the delay test
// and scroll actions of tab style and the menu of view options.
#pragma once

#include "app/common/task.h"
#include "app/models/enums.h"
#include "app/models/theme_window.h"
#include "app/providers/state/proxies_view_state.h"
#include "app/views/app_services.h"
#include "app/views/cell_bindings.h"
#include "app/views/route_table.h"
#include "app/views/scaffold.h"

#include <memory>
#include <optional>

namespace quorvex::pages {

class ProxiesTabView;
class ProxiesListView;

class ProxiesView : public views::Scaffold {
 public:
  // `style`: shown instead of the stored one until the user picks one.
  ProxiesView(const views::AppServices& services, bool inSheet = false, std::optional<ProxiesType> style = std::nullopt,
              QWidget* parent = nullptr);
  ~ProxiesView() override;

  ProxiesTabView* tabView() const { return tab_; }
  ProxiesListView* listView() const { return list_; }
  bool isTabStyle() const { return tabStyle_; }
  // The menu as it stands (tests read it).
  std::vector<ui::PopupMenuItem> buildMenuItems() const;

 protected:
  void changeEvent(QEvent* event) override;

 private:
  // Shows `s`, redoing only the parts it changes; the same state twice does nothing.
  void apply(const state::ProxiesViewState& s);
  void rebuild();
  void applyStyle();
  void updateStyle(const std::function<ProxiesStyleProps(ProxiesStyleProps)>& change);

  views::AppServices services_;
  views::CellBindings bindings_;
  bool inSheet_;
  std::optional<ProxiesType> forced_;
  bool tabStyle_ = false;
  // The state last applied (none before the first).
  std::optional<state::ProxiesViewState> applied_;
  QWidget* host_ = nullptr;
  ProxiesTabView* tab_ = nullptr;
  ProxiesListView* list_ = nullptr;
  std::shared_ptr<std::unique_ptr<views::PendingLoad>> pendingGroups_;
  // Last: ends the picks of a menu still open when the page goes.
  TaskScope tasks_;
};

// The routes "proxies", "proxies?style=list" and "proxies?style=tab".
void registerProxiesRoutes();

}  // namespace quorvex::pages
