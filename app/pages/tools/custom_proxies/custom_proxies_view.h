// The app's custom proxies: one list for every custom profile, searched,
// selected, reordered and deleted here, edited one at a time in the proxy
// editor's sheet or all at once as share links. Leaving after a change
// applies the current profile again when its groups use one of the proxies.
#pragma once

#include "app/common/task.h"
#include "app/models/custom_profile.h"
#include "app/models/custom_proxy.h"
#include "app/providers/actions/custom_proxies_action.h"
#include "app/providers/state/cell.h"
#include "app/ui_toolkit/view.h"
#include "app/views/app_services.h"
#include "app/views/cell_bindings.h"

#include <QString>

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace quorvex::views {
template <class T, class K>
class ListEditorPage;
}

namespace quorvex::pages {

// A row of the list: the proxy and the problems shown with it.
struct CustomProxyRow {
  CustomProxy proxy;
  IssueList issues;
  bool operator==(const CustomProxyRow&) const = default;
};

class CustomProxiesView : public ui::View {
 public:
  explicit CustomProxiesView(const views::AppServices& services, QWidget* parent = nullptr);
  ~CustomProxiesView() override;

  views::ListEditorPage<CustomProxyRow, Int>* editor() const { return editor_; }
  TaskScope& taskScope() { return tasks_; }

  // Opens the editor sheet for the proxy, or for a new one.
  Task<void> handleAddOrUpdate(std::optional<CustomProxy> proxy);
  Task<void> handleQuickEdit();
  // Applies an edited link text; throws (MessageException, QuickEditCancelled) when it cannot.
  Task<void> applyLinks(QString text, std::vector<std::string> links, std::vector<CustomProxy> proxies);

  QSizeF measure(const ui::BoxConstraints& constraints) const override;

 protected:
  void layoutChildren() override;

 private:
  CustomProxiesAction& action() const { return services_.action(state::customProxiesActionProvider); }
  std::vector<CustomProxy> current() const;
  void seen(const std::vector<CustomProxy>& list);
  Task<bool> confirmReplaced(std::vector<CustomProxy> before, std::vector<CustomProxy> after);

  views::AppServices services_;
  views::ListEditorPage<CustomProxyRow, Int>* editor_ = nullptr;
  std::set<std::string> namesSeen_;
  std::optional<std::vector<CustomProxy>> first_, latest_;
  views::CellBindings bindings_{services_.cells};
  TaskScope tasks_;
};

using quorvex::customProxiesDeleteMessage;

// The list as it matters to the core: empty options left out.
std::vector<CustomProxy> appliedProxies(const std::vector<CustomProxy>& list);

QWidget* customProxiesView(const views::AppServices& services);

}  // namespace quorvex::pages
