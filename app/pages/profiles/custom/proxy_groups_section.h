// The proxy groups of one custom profile under the editor's overview: rows
// with icon, type and problems; add, reorder in sort mode, select, copy
// under a free numbered name, and delete after a question that names the
// groups the profile still uses.
#pragma once

#include "app/common/task.h"
#include "app/models/dirar_config.h"
#include "app/providers/state/custom_profile_issues.h"
#include "app/ui_toolkit/popups/popup_menu_item.h"
#include "app/ui_toolkit/scaffold/icon_button_data.h"
#include "app/ui_toolkit/view.h"
#include "app/views/app_services.h"
#include "app/views/cell_bindings.h"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace quorvex::ui {
class GroupColumn;
class OrmellReorderableListView;
class SingleChildView;
}  // namespace quorvex::ui

namespace quorvex::pages {

class CustomProxyGroupsSection : public ui::View {
 public:
  // `top` (taken over) scrolls above the section.
  CustomProxyGroupsSection(views::AppServices services, Int profileId, QWidget* top, QWidget* parent = nullptr);
  ~CustomProxyGroupsSection() override;
  TaskScope& taskScope() { return tasks_; }

  // The header and rows appear once shown.
  void setShown(bool shown);
  bool shown() const { return shown_; }
  std::vector<ProxyGroup> groups() const;
  bool loaded() const;
  bool sorting() const { return sorting_; }
  std::set<Int> visibleSelection() const;
  bool selecting() const { return !visibleSelection().empty(); }
  bool showsEmpty() const { return showsEmpty_; }
  // What the header offers now.
  std::vector<ui::IconButtonData> headerActions() const;
  std::vector<ui::PopupMenuItem> menuItems(const ProxyGroup& group);
  ui::OrmellReorderableListView* list() const { return list_; }

  void toggleSorting();
  void toggleSelected(Int id);
  void selectAll();
  void clearModes();
  void duplicate(std::set<Int> ids);
  void remove(std::set<Int> ids, QString message);
  void addOrUpdate(std::optional<ProxyGroup> group);

  QSizeF measure(const ui::BoxConstraints& constraints) const override;

 protected:
  void layoutChildren() override;

 private:
  void refresh();
  void rebuildHeader();
  Task<void> confirmDelete(std::set<Int> ids, QString message);

  views::AppServices services_;
  Int profileId_;
  views::CellBindings bindings_;
  bool shown_ = false;
  bool sorting_ = false;
  bool showsEmpty_ = false;
  std::set<Int> selected_;
  std::vector<ProxyGroup> rows_;
  // The issues of the rows as of the last refresh: the row builder reads
  // these, never the cell, whose read may publish and refresh the list
  // from inside its own layout.
  std::map<Int, IssueList> issues_;
  ui::OrmellReorderableListView* list_ = nullptr;
  ui::SingleChildView* headerSlot_ = nullptr;
  ui::SingleChildView* emptySlot_ = nullptr;
  TaskScope tasks_;
};

}  // namespace quorvex::pages
