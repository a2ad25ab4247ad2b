// The page that adds or edits one rule of a custom profile, in a nested
// form sheet over the rule under edit (ruleProvider of the sheet's scope):
// its type, content or rule set, target and the parameter switches. Every
// control replaces the rule under edit; only Save stores it.
#pragma once

#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/common/task.h"
#include "app/models/rules.h"
#include "app/providers/state/cell.h"
#include "app/ui_toolkit/single_child_view.h"
#include "app/ui_toolkit/view.h"
#include "app/views/app_services.h"
#include "app/views/cell_bindings.h"
#include "app/views/page_host.h"

namespace quorvex::ui {
class TextEditingController;
}

namespace quorvex::views {
class EndRow;
class FormPage;
class FormRow;
}  // namespace quorvex::views

namespace quorvex::pages {

// The 36 types the type picker offers: every type but SUB-RULE.
std::vector<RuleAction> editableRuleActions();

class RuleEditorPage : public views::PageHost {
 public:
  RuleEditorPage(views::AppServices services, Int profileId, QWidget* parent = nullptr);
  ~RuleEditorPage() override;
  TaskScope& taskScope() { return tasks_; }

  Rule rule() const;
  // Checks and stores the rule under edit; the reason when it is refused.
  Task<std::optional<QString>> saveRule();
  // Save as the bar's button does: an alert when refused, else the sheet
  // closes.
  void save();
  void setType(RuleAction action);
  void setTarget(std::string target);
  void setRuleSet(std::string name);
  void setNoResolve(bool on);
  void setSrc(bool on);
  views::FormPage* page() const { return page_; }
  views::FormRow* contentRow() const { return contentRow_; }
  views::FormRow* targetRow() const { return targetRow_; }
  views::FormRow* ruleSetRow() const { return ruleSetRow_; }
  ui::TextEditingController& content() const { return *content_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void rebuild();
  void refreshContentIssue();
  void update(const std::function<void(Rule&)>& change);
  Task<void> runSave();
  Task<void> pickType();
  Task<void> pickRuleSet();
  Task<void> pickTarget();
  Task<void> confirmDelete();

  views::AppServices services_;
  Int profileId_;
  std::unique_ptr<ui::TextEditingController> content_;
  views::FormPage* page_ = nullptr;
  views::FormRow* contentRow_ = nullptr;
  views::FormRow* targetRow_ = nullptr;
  views::FormRow* ruleSetRow_ = nullptr;
  views::EndRow* contentTrailing_ = nullptr;
  bool saveBound_ = false;
  views::CellBindings bindings_{services_.cells};
  TaskScope tasks_;
};

// The editor over a scope of its own (the route's page; nothing asks
// before leaving): a new rule, or the profile's rule of that id once the
// rules have loaded.
class RuleEditorHost : public ui::SingleChildView {
 public:
  RuleEditorHost(views::AppServices services, Int profileId, std::optional<Int> ruleId, QWidget* parent = nullptr);
  ~RuleEditorHost() override;
  // Null until the rule is known (and when the profile lacks it).
  RuleEditorPage* page() const { return page_; }
  QSizeF measure(const ui::BoxConstraints& constraints) const override;

 private:
  void open(const Rule& rule);
  views::AppServices services_;
  Int profileId_;
  std::unique_ptr<state::Container> scope_;
  RuleEditorPage* page_ = nullptr;
  QWidget* missing_ = nullptr;
  views::CellBindings bindings_{services_.cells};
  std::shared_ptr<void> loading_;
};

// Opens the editor in its sheet, from `rule` or from the blank rule.
Task<void> showRuleEditor(QWidget* context, const views::AppServices& services, Int profileId, std::optional<Rule> rule);

}  // namespace quorvex::pages
