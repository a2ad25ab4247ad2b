// The "Options" section of a proxy group under edit (proxyGroupProvider of
// the services' scope): one row per shown option, in table order, then
// "Add setting" while options remain. Every edit replaces the group under
// edit at once; the section depends only on the group's type and strategy,
// each row watches its own value.
#pragma once

#include "app/common/task.h"
#include "app/features/custom_groups/group_options.h"
#include "app/models/custom_profile.h"
#include "app/providers/state/cell.h"
#include "app/ui_toolkit/view.h"
#include "app/views/app_services.h"
#include "app/views/cell_bindings.h"

#include <QPointer>

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace quorvex::ui {
class AnimatedEntries;
class GroupColumn;
class ListHeader;
}  // namespace quorvex::ui

namespace quorvex::views {

class FormRow;
class GroupOptionRow;

class GroupOptionsSection : public ui::View {
 public:
  explicit GroupOptionsSection(AppServices services, QWidget* parent = nullptr);
  ~GroupOptionsSection() override;
  TaskScope& taskScope() { return tasks_; }

  // The shown set becomes the present options of the group under edit (on
  // opening, and after the group was replaced by a quick edit).
  void seedShown();
  // The group's empty-fallback issues that the editor shows now.
  void setEmptyFallbackIssues(IssueList issues);

  const groups::OptionSet& shown() const { return shown_; }
  // Rows on screen, leaving ones included, and whether one is leaving.
  std::vector<groups::GroupOption> displayedRows() const;
  bool isLeaving(groups::GroupOption option) const;
  GroupOptionRow* rowOf(groups::GroupOption option) const;
  QWidget* addRow() const { return addRow_; }

  void addOption(groups::GroupOption option);
  void removeOption(groups::GroupOption option);
  // The sheets: each writes its pick into the group as it is when the pick
  // comes back; a dismissal changes nothing.
  Task<void> showAddSheet();
  Task<void> showStrategyOptions();
  Task<void> showDefaultSelectedOptions();
  Task<void> showEmptyFallbackOptions();

  // The group under edit, or the one kept for a leaving row.
  ProxyGroup groupFor(groups::GroupOption option) const;
  const IssueList& emptyFallbackIssues() const { return fallbackIssues_; }
  const AppServices& services() const { return services_; }
  void openSheet(groups::GroupOption option);

  QSizeF measure(const ui::BoxConstraints& constraints) const override;

 protected:
  void layoutChildren() override;

 private:
  void rebuild();
  ProxyGroup group() const;

  AppServices services_;
  groups::OptionSet shown_;
  std::map<groups::GroupOption, ProxyGroup> beforeRemoval_;
  IssueList fallbackIssues_;
  ui::GroupColumn* column_ = nullptr;
  ui::ListHeader* header_ = nullptr;
  ui::AnimatedEntries* rows_ = nullptr;
  QPointer<QWidget> addRow_;
  std::map<groups::GroupOption, QPointer<GroupOptionRow>> optionRows_;
  CellBindings bindings_;
  TaskScope tasks_;
};

// One option's row: watches its own value while the option is shown; a
// leaving row shows the group as it was before the removal.
class GroupOptionRow : public ui::View {
 public:
  GroupOptionRow(GroupOptionsSection* section, groups::GroupOption option, QWidget* parent = nullptr);
  ~GroupOptionRow() override;
  groups::GroupOption option() const { return option_; }
  FormRow* row() const { return row_; }
  // The value text of a picker row, the field text of a number or text
  // row, or "on"/"off" of a switch row, as shown now.
  QString shownValue() const;
  // Follows no more changes; shows `group` from now on.
  void freeze(const ProxyGroup& group);
  void resume();
  bool frozen() const;
  void setIssues(const IssueList& issues);
  // What a press on the row or a switch does.
  void press();
  // The edit control of a text or number row (null for the others).
  QWidget* field() const;

  QSizeF measure(const ui::BoxConstraints& constraints) const override;

 protected:
  void layoutChildren() override;

 private:
  struct Parts;
  void show(const ProxyGroup& group);
  void write(std::function<ProxyGroup(ProxyGroup)> change);
  QPointer<GroupOptionsSection> section_;
  groups::GroupOption option_;
  FormRow* row_ = nullptr;
  std::unique_ptr<Parts> parts_;
  CellBindings bindings_;
};

}  // namespace quorvex::views
