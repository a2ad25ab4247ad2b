// The global added rules: rules of no profile that every standard profile
// puts in front of its own. Searched, reordered, added, added from presets
// and deleted here; the list lives in its cell and every change is written
// at once.
#pragma once

#include "app/models/rules.h"
#include "app/views/app_services.h"
#include "app/views/cell_bindings.h"
#include "app/views/route_table.h"
#include "app/ui_toolkit/view.h"

#include <QPointer>

namespace quorvex::views {
class ListEditorPageBase;
}

namespace quorvex::pages {

class AddedRulesView : public ui::View {
 public:
  explicit AddedRulesView(views::AppServices services, QWidget* parent = nullptr);
  ~AddedRulesView() override;
  TaskScope& taskScope() { return tasks_; }
  views::ListEditorPageBase* editor() const { return editor_; }
  // What the bar's buttons do.
  void add();
  void edit(const Rule& rule);
  void quickActions();
  QSizeF measure(const ui::BoxConstraints& constraints) const override;

 protected:
  void layoutChildren() override;

 private:
  Task<void> addOrUpdate(std::optional<Rule> rule);
  Task<void> addPresets();
  views::AppServices services_;
  views::CellBindings bindings_;
  views::ListEditorPageBase* editor_ = nullptr;
  TaskScope tasks_;
};

QWidget* addedRulesView(const views::AppServices& services);
// The route's page; `?sheet=add` or `?sheet=presets` opens that sheet over
// it, `?page=add` or `?page=presets` shows the rule form or the presets alone.
QWidget* addedRulesRoute(const views::AppServices& services, const views::RouteArgs& args);

}  // namespace quorvex::pages
