// The page that adds or edits one proxy group of a custom profile, in a
// nested form sheet whose scope holds the group under edit
// (proxyGroupProvider): its name, type and icon, its members and options,
// the problems found while typing (the issue check, and the core's check of
// the filters 400 ms after the last change), quick edit as YAML, delete and
// save. Nothing reaches the profile before a save.
#pragma once

#include <QPointer>
#include <QString>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/common/task.h"
#include "app/models/custom_profile.h"
#include "app/models/dirar_config.h"
#include "app/providers/state/cell.h"
#include "app/ui_toolkit/single_child_view.h"
#include "app/ui_toolkit/view.h"
#include "app/views/app_services.h"
#include "app/views/cell_bindings.h"
#include "app/views/page_host.h"

namespace quorvex {
class AppLocalizations;
}

namespace quorvex::ui {
class OrmellReorderableListView;
class TextEditingController;
}  // namespace quorvex::ui

namespace quorvex::state {
class ProxyGroupIssueCheck;
}

namespace quorvex::views {
class FormRow;
class GroupOptionsSection;
class MembersSection;
class Scaffold;
class SliverCustomIssuesBanner;
}  // namespace quorvex::views

namespace quorvex::pages {

// The issue kinds that stop a save; the others only warn.
bool groupIssueBlocksSave(const CustomIssue& issue);
// The group's filter and exclude filter, "" when unset.
std::vector<std::string> groupFiltersOf(const ProxyGroup& group);
// The core's filter errors (0 the filter, 1 the exclude filter) as issues.
IssueList groupFilterIssues(const AppLocalizations& t, const std::map<Int, std::string>& errors);
// What a fresh new group keeps hidden until its first save attempt.
IssueList visibleGroupIssues(const IssueList& groupIssues, const IssueList& filterIssues, bool isNew, bool submitted);

class EditProxyGroupView : public views::PageHost {
 public:
  // `services.cells` is the sheet's scope, where the group is seeded.
  EditProxyGroupView(const views::AppServices& services, Int profileId, QWidget* parent = nullptr);
  ~EditProxyGroupView() override;
  TaskScope& taskScope() { return tasks_; }

  ProxyGroup group() const;
  bool isNew() const { return isNew_; }
  bool submitted() const { return submitted_; }
  bool saving() const { return saving_; }
  int formGeneration() const { return formGeneration_; }
  const std::map<Int, std::string>& filterErrors() const { return filterErrors_; }
  const IssueList& groupIssues() const { return groupIssues_; }
  IssueList visibleIssues() const;
  bool nameInvalid() const;
  // How many issue lists were taken (a list equal to the current one is
  // not taken).
  int issueUpdates() const { return issueUpdates_; }

  views::Scaffold* scaffold() const { return scaffold_; }
  views::SliverCustomIssuesBanner* banner() const { return banner_; }
  views::FormRow* nameRow() const { return nameRow_; }
  views::FormRow* typeRow() const { return typeRow_; }
  views::FormRow* iconRow() const { return iconRow_; }
  views::FormRow* deleteRow() const { return deleteRow_; }
  views::GroupOptionsSection* options() const { return options_; }
  views::MembersSection* members() const { return members_.get(); }
  ui::TextEditingController& nameController() const { return *name_; }

  // What the rows and actions do.
  void setName(const QString& name);
  void setType(GroupType type);
  void setIcon(std::optional<std::string> icon);
  // Replaces the group by the text's definition (throws when unreadable).
  void applyDefinitionText(const QString& text);
  Task<void> handleSave();
  Task<void> handleDelete();
  Task<void> handleQuickEdit();
  Task<void> showTypeOptions();
  Task<void> showIconPicker();
  // The save itself: true when stored.
  Task<bool> handleSaveProxyGroup();

  QSizeF measure(const ui::BoxConstraints& constraints) const override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void update(const std::function<void(ProxyGroup&)>& change);
  void checkGroup();
  void handleGroupIssues(IssueList issues);
  void scheduleFilterCheck();
  Task<void> runFilterCheck(std::uint64_t generation, std::vector<std::string> filters);
  void refreshIssues();
  void rebuild();
  void rebuildGeneral();
  void start(Task<void> (EditProxyGroupView::*step)());
  const std::optional<CustomProfileData>& data() const;

  views::AppServices services_;
  Int profileId_;
  bool isNew_ = false;
  bool submitted_ = false;
  bool saving_ = false;
  bool saveBound_ = false;
  int formGeneration_ = 0;
  std::uint64_t filterGeneration_ = 0;
  std::optional<std::uint64_t> filterTimer_;
  std::map<Int, std::string> filterErrors_;
  std::unique_ptr<state::ProxyGroupIssueCheck> issueCheck_;
  IssueList groupIssues_;
  int issueUpdates_ = 0;

  std::unique_ptr<ui::TextEditingController> name_;
  views::Scaffold* scaffold_ = nullptr;
  QWidget* body_ = nullptr;
  views::SliverCustomIssuesBanner* banner_ = nullptr;
  ui::OrmellReorderableListView* list_ = nullptr;
  QWidget* generalHolder_ = nullptr;
  views::FormRow* nameRow_ = nullptr;
  views::FormRow* typeRow_ = nullptr;
  views::FormRow* iconRow_ = nullptr;
  views::FormRow* deleteRow_ = nullptr;
  views::GroupOptionsSection* options_ = nullptr;
  std::unique_ptr<views::MembersSection> members_;
  views::CellBindings bindings_{services_.cells};
  TaskScope tasks_;
};

// Opens the editor in its sheet over `context`: the profile's group of
// `groupId`, or a new group for -1 (also when the group is not loaded).
Task<void> openProxyGroupEditor(QWidget* context, const views::AppServices& services, Int profileId, Int groupId);

// The group a new one starts as.
ProxyGroup newProxyGroup(Int profileId);

// The editor over a scope of its own (the route's page): a new group, or
// the profile's group of that id once the groups have loaded.
class ProxyGroupEditorHost : public ui::SingleChildView {
 public:
  ProxyGroupEditorHost(views::AppServices services, Int profileId, std::optional<Int> groupId, QWidget* parent = nullptr);
  ~ProxyGroupEditorHost() override;
  EditProxyGroupView* page() const { return page_; }
  QSizeF measure(const ui::BoxConstraints& constraints) const override;

 private:
  void open(const ProxyGroup& group);
  views::AppServices services_;
  Int profileId_;
  std::unique_ptr<state::Container> scope_;
  EditProxyGroupView* page_ = nullptr;
  QWidget* missing_ = nullptr;
  views::CellBindings bindings_{services_.cells};
  std::shared_ptr<void> loading_;
};

}  // namespace quorvex::pages
