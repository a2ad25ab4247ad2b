// The rules of one custom profile: a list editor over the profile's rules
// with copy and delete in each row's menu, reordering, the preset rules put
// before the first rule, and a quick edit of the whole list as text that
// is checked line by line before it replaces the list in one write.
#pragma once

#include "app/common/task.h"
#include "app/models/rules.h"
#include "app/ui_toolkit/view.h"
#include "app/views/app_services.h"
#include "app/views/cell_bindings.h"

#include <QPointer>
#include <QString>

#include <optional>
#include <set>

namespace quorvex::views {
class ListEditorPageBase;
}

namespace quorvex::pages {

class CustomRulesView : public ui::View {
 public:
  CustomRulesView(views::AppServices services, Int profileId, QWidget* parent = nullptr);
  ~CustomRulesView() override;
  TaskScope& taskScope() { return tasks_; }
  views::ListEditorPageBase* editor() const { return editor_; }
  Int profileId() const { return profileId_; }

  void duplicate(const std::set<Int>& ids);
  void confirmDelete(const Rule& rule);
  void quickEdit();
  void quickActions();
  void addOrUpdate(std::optional<Rule> rule);
  // What the quick edit does with a saved text: checks it whole, then
  // replaces the list, or throws the first line's problem.
  Task<void> applyQuickEdit(const QString& text);
  // The row's issue text; none while the profile's data is loading.
  std::optional<std::string> issueOf(const Rule& rule) const;

  QSizeF measure(const ui::BoxConstraints& constraints) const override;

 protected:
  void layoutChildren() override;

 private:
  Task<void> runConfirmDelete(Rule rule);
  Task<void> runQuickEdit();
  Task<void> runQuickActions();
  Task<void> runAddOrUpdate(std::optional<Rule> rule);
  views::AppServices services_;
  Int profileId_;
  views::CellBindings bindings_;
  views::ListEditorPageBase* editor_ = nullptr;
  TaskScope tasks_;
};

}  // namespace quorvex::pages
