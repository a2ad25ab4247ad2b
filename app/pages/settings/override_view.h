// The views of one override spec on its target: the page (OverrideView),
// a section for another settings list (OverrideSection), one row per added
// key with its remove button, the add sheet and the YAML quick edit. None
// keeps state: every change is one update of the target and the views
// redraw from what they observe.
#pragma once

#include "app/common/task.h"
#include "app/features/overrides/override_binding.h"
#include "app/providers/state/cell.h"
#include "app/ui_toolkit/color.h"
#include "app/ui_toolkit/view.h"
#include "app/views/app_services.h"
#include "app/views/cell_bindings.h"
#include "app/views/null_status_illustration.h"
#include "app/views/page_host.h"

#include <QPointer>

#include <map>
#include <memory>
#include <vector>

namespace quorvex::ui {
class AnimatedEntries;
class NullStatus;
class NullStatusSwitcher;
class ScrollView;
class WidgetSliver;
}  // namespace quorvex::ui

namespace quorvex::views {
class ErrorBanner;
class Scaffold;
}  // namespace quorvex::views

namespace quorvex::pages {

using overrides::KeyId;
using overrides::OverrideBinding;
using OverrideBindingPtr = std::shared_ptr<OverrideBinding>;

// A binding whose custom-kind keys build their own entry rows.
class CustomOverrideEntries {
 public:
  virtual ~CustomOverrideEntries() = default;
  virtual QWidget* buildEntry(const views::AppServices& services, KeyId key,
                              std::function<QWidget*()> removeButton) const = 0;
};

// The row of one added key: its editor with a remove button as leading.
QWidget* buildOverrideEntry(const views::AppServices& services, const OverrideBindingPtr& binding, KeyId key);

// A plain column of children, stretched across its width inside a padding.
class OverrideColumn : public ui::View {
 public:
  explicit OverrideColumn(QMarginsF padding, QWidget* parent = nullptr);
  void setChildren(std::vector<QWidget*> children);
  void setPadding(QMarginsF padding);
  QSizeF measure(const ui::BoxConstraints& constraints) const override;
  void relayout();

 protected:
  void layoutChildren() override { place(); }

 private:
  void place();
  QMarginsF padding_;
  std::vector<QPointer<QWidget>> children_;
};

// The text of one custom-profile issue.
QString customIssueText(const CustomIssue& issue, const AppLocalizations& t);

class OverrideSectionBlock;

// The page body: the issue banner, the sections of the added keys and the
// page footer.
class OverrideList : public ui::View {
 public:
  OverrideList(const views::AppServices& services, OverrideBindingPtr binding, QWidget* parent = nullptr);
  ~OverrideList() override;
  void sync();
  // Section titles on screen (leaving ones too), and a section's row keys.
  std::vector<QString> sectionTitles() const;
  std::vector<KeyId> rowsOf(const QString& title) const;
  std::optional<QString> footerOf(const QString& title) const;
  views::ErrorBanner* banner() const { return banner_; }
  QWidget* entryOf(KeyId key) const;

 protected:
  void layoutChildren() override;

 private:
  views::AppServices services_;
  OverrideBindingPtr binding_;
  ui::ScrollView* scroll_ = nullptr;
  std::unique_ptr<ui::WidgetSliver> sliver_;
  OverrideColumn* column_ = nullptr;
  views::ErrorBanner* banner_ = nullptr;
  ui::AnimatedEntries* sections_ = nullptr;
  std::map<QString, QPointer<OverrideSectionBlock>> blocks_;
  QWidget* gap_ = nullptr;
  QWidget* footer_ = nullptr;
  bool firstSync_ = true;
  views::CellBindings bindings_{services_.cells};
};

class OverrideView : public views::PageHost {
 public:
  OverrideView(const views::AppServices& services, OverrideBindingPtr binding,
               views::NullStatusIllustration illustration, QWidget* parent = nullptr);
  ~OverrideView() override;

  const OverrideBinding& binding() const { return *binding_; }
  views::Scaffold* scaffold() const { return scaffold_; }
  ui::NullStatusSwitcher* switcher() const { return switcher_; }
  OverrideList* list() const { return list_; }
  ui::NullStatus* emptyState() const { return empty_; }
  bool showsEmpty() const { return binding_->isEmpty(); }

  void handleAdd();
  void handleQuickEdit();
  // Whether the quick edit may close with `edited` (applies it, or asks
  // whether to drop it when it cannot be applied).
  Task<bool> handleQuickEditPop(QString edited, QString initial);

 protected:
  void showEvent(QShowEvent* event) override;
  void dependenciesChanged() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void sync();
  void syncShown();
  void rebuildBar();
  void rebuildEmpty();
  views::AppServices services_;
  OverrideBindingPtr binding_;
  views::NullStatusIllustration illustration_;
  views::Scaffold* scaffold_ = nullptr;
  ui::NullStatusSwitcher* switcher_ = nullptr;
  OverrideList* list_ = nullptr;
  ui::NullStatus* empty_ = nullptr;
  bool wasEmpty_ = true;
  bool couldAdd_ = true;
  views::CellBindings bindings_{services_.cells};
  TaskScope tasks_;
};

// The spec as a section of another settings list: leading rows, the added
// keys, an add row while keys remain, and the target's description with
// the added keys' descriptions as footer. `leadingKeys` name the leading
// rows for the section's animation (none: by their place).
class OverrideSection : public ui::View {
 public:
  OverrideSection(const views::AppServices& services, QString title, OverrideBindingPtr binding,
                  std::vector<QWidget*> leading = {}, QWidget* parent = nullptr,
                  std::vector<QString> leadingKeys = {});
  ~OverrideSection() override;
  bool hasAddRow() const { return addRow_ != nullptr; }
  TaskScope& taskScope() { return tasks_; }
  QSizeF measure(const ui::BoxConstraints& constraints) const override;

 protected:
  void layoutChildren() override;
  void dependenciesChanged() override;

 private:
  void sync();
  views::AppServices services_;
  QString title_;
  // The add row's colour as built: the section is made before it has a theme.
  std::optional<ui::Color> addColor_;
  OverrideBindingPtr binding_;
  std::vector<QPointer<QWidget>> leading_;
  std::vector<QString> leadingKeys_;
  QWidget* section_ = nullptr;
  QWidget* addRow_ = nullptr;
  views::CellBindings bindings_{services_.cells};
  TaskScope tasks_;
};

// Opens the add sheet: the keys not yet added, fixed when it opens; a pick
// adds the key while `alive` lasts. Completes when the sheet closes.
Task<QVariant> showOverrideAddSheet(QWidget* context, OverrideBindingPtr binding, LifeWatch alive);

}  // namespace quorvex::pages
