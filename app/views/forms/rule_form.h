// The pieces every rule list shares: the form that adds or edits one rule,
// the "Quick actions" sheet of preset rules, the row of a rule (its target
// coloured, unresolvable targets flagged), the row that switches a global
// rule for one profile, and the height those rows take.
#pragma once

#include "app/common/task.h"
#include "app/features/profiles/extend_model.h"
#include "app/models/rules.h"
#include "app/ui_toolkit/glyphs/glyph.h"
#include "app/ui_toolkit/view.h"
#include "app/views/page_host.h"

#include <QMetaType>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace quorvex::ui {
class DecorationListItem;
class SelectedDecorationListItem;
class Switch;
class TextEditingController;
}  // namespace quorvex::ui

namespace quorvex {
class AppLocalizations;
}

namespace quorvex::views {

class FormPage;
class FormRow;
class PageColumn;
class Scaffold;

// A lightning bolt: the "Quick actions" button of rule lists.
const ui::GlyphPtr& ruleQuickActionsGlyph();

// List title + list subtitle + 14.
double ruleItemHeight(QWidget* context);

// The message of a rule form issue.
QString ruleIssueMessage(const profiles::RuleIssue& issue, const AppLocalizations& t);

// ---- RuleForm ----

class RuleForm : public PageHost {
 public:
  explicit RuleForm(std::optional<Rule> rule, std::function<void(Rule)> onDone = nullptr, QWidget* parent = nullptr);
  ~RuleForm() override;
  void setOnDone(std::function<void(Rule)> onDone) { onDone_ = std::move(onDone); }

  void setAction(RuleAction action);
  void setTarget(std::string target);
  void setNoResolve(bool on);
  void setSrc(bool on);
  ui::TextEditingController& content() { return *content_; }
  void submit();

  RuleAction action() const { return action_; }
  const std::string& target() const { return target_; }
  std::optional<profiles::RuleIssue> issue() const;
  std::optional<QString> errorMessage() const;
  bool showsParameters() const;
  FormPage* page() const { return page_; }
  FormRow* contentRow() const { return contentRow_; }

 private:
  void rebuildPage();
  void refresh();

  std::optional<Rule> rule_;
  std::function<void(Rule)> onDone_;
  RuleAction action_;
  std::string target_;
  bool noResolve_ = false;
  bool src_ = false;
  bool showIssues_ = false;
  std::unique_ptr<ui::TextEditingController> content_;
  FormPage* page_ = nullptr;
  FormRow* contentRow_ = nullptr;
};

// The form in a form sheet; the finished rule, or none when backed out.
Task<std::optional<Rule>> showRuleForm(QWidget* context, std::optional<Rule> rule);

// ---- RulePresetSheet ----

QString rulePresetLabel(profiles::RulePreset preset, const AppLocalizations& t);

class RulePresetSheet : public PageHost {
 public:
  // `onConfirm` gets the new rules after the sheet has asked to close.
  explicit RulePresetSheet(std::function<void(std::vector<Rule>)> onConfirm, QWidget* parent = nullptr);
  ~RulePresetSheet() override;
  void toggle(profiles::RulePreset preset);
  void confirm();
  const std::set<profiles::RulePreset>& chosen() const { return chosen_; }
  Scaffold* scaffold() const { return scaffold_; }

 private:
  void rebuild();
  std::function<void(std::vector<Rule>)> onConfirm_;
  std::set<profiles::RulePreset> chosen_;
  Scaffold* scaffold_ = nullptr;
  PageColumn* column_ = nullptr;
};

// The sheet; the chosen presets' rules, or none when closed without them.
Task<std::optional<std::vector<Rule>>> showRulePresetSheet(QWidget* context);

// ---- rows ----

struct RuleItemArgs {
  bool selected = false;
  bool selecting = false;
  Rule rule;
  bool matchAllowed = true;
  std::function<void()> onToggle;
  std::function<void(const Rule&)> onEdit;
  // Given: it alone decides whether the target is valid.
  std::function<std::optional<std::string>(const Rule&)> checker;
};

class RuleItem : public ui::View {
 public:
  explicit RuleItem(RuleItemArgs args, QWidget* parent = nullptr);
  const RuleItemArgs& args() const { return args_; }
  profiles::RuleLook look() const { return look_; }
  std::optional<std::string> message() const { return message_; }
  QString targetText() const;
  ui::SelectedDecorationListItem* item() const { return item_; }
  QWidget* infoButton() const { return info_; }
  // The alert the info button shows.
  QString infoText() const;
  QSizeF measure(const ui::BoxConstraints& constraints) const override;
  TaskScope& taskScope() { return tasks_; }

 protected:
  void layoutChildren() override;

 private:
  Task<void> showInfo();
  RuleItemArgs args_;
  profiles::RuleLook look_;
  std::optional<std::string> message_;
  ui::SelectedDecorationListItem* item_ = nullptr;
  QWidget* info_ = nullptr;
  TaskScope tasks_;
};

class RuleStatusItem : public ui::View {
 public:
  RuleStatusItem(bool enabled, const Rule& rule, std::function<void(bool)> onChanged, QWidget* parent = nullptr);
  ui::Switch* toggle() const { return switch_; }
  void tap();
  QSizeF measure(const ui::BoxConstraints& constraints) const override;

 protected:
  void layoutChildren() override;

 private:
  bool enabled_;
  std::function<void(bool)> onChanged_;
  ui::DecorationListItem* item_ = nullptr;
  ui::Switch* switch_ = nullptr;
};

}  // namespace quorvex::views

Q_DECLARE_METATYPE(quorvex::Rule)
Q_DECLARE_METATYPE(std::vector<quorvex::Rule>)
