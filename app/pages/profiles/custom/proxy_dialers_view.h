// "Dialer proxy": which proxy or group each custom proxy that the profile
// uses opens its own connections through. The picker never offers a
// choice that would lead back to the proxy.
#pragma once

#include "app/common/task.h"
#include "app/ui_toolkit/view.h"
#include "app/views/app_services.h"
#include "app/views/cell_bindings.h"
#include "app/views/page_host.h"

#include <optional>
#include <string>
#include <vector>

namespace quorvex {
struct CustomProxy;
}

namespace quorvex::ui {
class SingleChildView;
}

namespace quorvex::views {
class Scaffold;
template <class T>
struct SelectionSheetArgs;
}  // namespace quorvex::views

namespace quorvex::pages {

class CustomProxyDialersView : public views::PageHost {
 public:
  CustomProxyDialersView(views::AppServices services, Int profileId, QWidget* parent = nullptr);
  ~CustomProxyDialersView() override;
  TaskScope& taskScope() { return tasks_; }
  // The listed custom proxies' names, in order (empty while loading).
  std::vector<std::string> listedNames() const;
  bool loading() const;
  // Opens the picker of the proxy with this id.
  void select(Int proxyId);
  views::Scaffold* scaffold() const { return scaffold_; }

 private:
  void refresh();
  Task<void> pick(Int proxyId, std::string proxyName);

  views::AppServices services_;
  Int profileId_;
  views::CellBindings bindings_;
  views::Scaffold* scaffold_ = nullptr;
  ui::SingleChildView* body_ = nullptr;
  TaskScope tasks_;
};

// The picker's choices for the proxy as the cells hold them now: "" for
// none, then the loop-free local proxies and groups.
views::SelectionSheetArgs<std::string> dialerPickerArgs(state::Container& cells, Int profileId, const std::string& proxyName,
                                                         Int proxyId);

QWidget* customProxyDialersView(const views::AppServices& services, Int profileId);

}  // namespace quorvex::pages
