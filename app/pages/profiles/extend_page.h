// How the app extends one downloaded or file profile: standard mode (added
// rules in front of the profile's, a match target, switches of the global
// added rules) or script mode (an extension script rewrites the profile).
// Every change is written at once; "Apply now" applies the current profile
// when what this page edits differs from what was last applied.
#pragma once

#include "app/common/text_helpers.h"
#include "app/features/profiles/extend_model.h"
#include "app/views/app_services.h"
#include "app/views/cell_bindings.h"
#include "app/views/page_host.h"
#include "app/ui_toolkit/view.h"

#include <QPointer>

#include <memory>
#include <optional>
#include <set>
#include <string>

namespace quorvex::ui {
class ArrivalHold;
class OrmellReorderableListView;
class SingleChildView;
}  // namespace quorvex::ui

namespace quorvex::views {
class ListItem;
class Scaffold;
}  // namespace quorvex::views

namespace quorvex::pages {

class StandardContent;

class ExtendView : public views::PageHost {
 public:
  ExtendView(views::AppServices services, Int profileId, QWidget* parent = nullptr);
  ~ExtendView() override;

  Int profileId() const { return profileId_; }
  // The inputs as read now (none while a list loads).
  std::optional<profiles::ExtendInputs> readInputs() const;
  bool applyOffered() const;
  bool applying() const { return applying_; }
  bool isCurrent() const;
  views::Scaffold* scaffold() const { return scaffold_; }
  StandardContent* standard() const { return standard_; }
  ui::ArrivalHold* arrivalHold() const { return hold_; }

  void applyNow();
  void setExtendType(ExtendType type);
  void toggleScript(Int scriptId);

  TaskScope& taskScope() { return tasks_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void refresh();
  void rebuildBody();
  QWidget* modeSection();
  QWidget* scriptBody();
  Task<void> handleApplyNow(profiles::ExtendInputs inputs);
  Task<void> checkUnappliedOnOpen();
  Task<void> updateProfile(std::function<Profile(const Profile&)> f);

  views::AppServices services_;
  Int profileId_;
  views::CellBindings bindings_;
  profiles::ExtendApplyState apply_;
  bool applying_ = false;
  std::optional<ExtendType> builtType_;
  views::Scaffold* scaffold_ = nullptr;
  ui::ArrivalHold* hold_ = nullptr;
  QPointer<StandardContent> standard_;
  bool ready_ = false;
  TaskScope tasks_;
};

// The standard mode's added rules, match target and the way to the global
// rules' switches.
class StandardContent : public ui::View {
 public:
  StandardContent(views::AppServices services, Int profileId, QWidget* modeSection, QWidget* parent = nullptr);
  ~StandardContent() override;

  std::vector<Rule> rules() const;
  std::set<Int> selection() const;
  void toggleSelected(Int ruleId);
  void selectAll();
  void deleteSelected();
  void clearSelection();
  void addOrUpdate(std::optional<Rule> rule);
  void quickActions();
  void selectMatchTarget();
  ui::OrmellReorderableListView* list() const { return list_; }
  views::ListItem* matchTargetRow() const { return matchRow_; }
  bool matchTargetInvalid() const;
  QSizeF measure(const ui::BoxConstraints& constraints) const override;
  TaskScope& taskScope() { return tasks_; }

 protected:
  void layoutChildren() override;

 private:
  void refresh();
  void rebuildHeader();
  void rebuildMatchTarget();
  void setSelection(std::set<Int> ids);
  Task<void> editRule(std::optional<Rule> rule);
  Task<void> addPresets();
  Task<void> confirmDelete();
  Task<void> pickMatchTarget();

  views::AppServices services_;
  Int profileId_;
  std::string selectionTag_;
  views::CellBindings bindings_;
  std::vector<Rule> shown_;
  ui::OrmellReorderableListView* list_ = nullptr;
  ui::SingleChildView* headerSlot_ = nullptr;
  ui::SingleChildView* matchSlot_ = nullptr;
  views::ListItem* matchRow_ = nullptr;
  TaskScope tasks_;
};

// The global added rules switched on or off for one profile.
class EditGlobalAddedRules : public views::PageHost {
 public:
  EditGlobalAddedRules(views::AppServices services, Int profileId, QWidget* parent = nullptr);
  ~EditGlobalAddedRules() override;
  // The rules the search shows, in order (empty while loading).
  std::vector<Rule> visibleRules() const;
  void handleSearch(const QString& text);
  void setEnabled(Int ruleId, bool on);
  views::Scaffold* scaffold() const { return scaffold_; }

 private:
  void refresh();
  void openAddedRules();
  views::AppServices services_;
  Int profileId_;
  views::CellBindings bindings_;
  SearchQuery query_;
  views::Scaffold* scaffold_ = nullptr;
  ui::SingleChildView* bodySlot_ = nullptr;
};

QWidget* extendView(const views::AppServices& services, Int profileId);
QWidget* editGlobalAddedRulesView(const views::AppServices& services, Int profileId);

}  // namespace quorvex::pages
