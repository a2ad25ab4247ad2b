// The filters page: the library of named proxy-name filters, listed,
// searched, added, edited, reordered and deleted, with a form that keeps
// labels unique and lets the core judge the regex.
#pragma once

#include "app/common/task.h"
#include "app/features/settings/network_settings.h"
#include "app/models/app_settings.h"
#include "app/ui_toolkit/view.h"
#include "app/views/app_services.h"
#include "app/views/cell_bindings.h"
#include "app/views/list_editor_page.h"
#include "app/views/page_host.h"

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

namespace quorvex::ui {
class TextEditingController;
}
namespace quorvex::views {
class FormPage;
class FormRow;
}  // namespace quorvex::views

namespace quorvex::pages {

// The core's error for a regex, or none (also when it could not check).
using RegexCheck = std::function<Task<std::optional<QString>>(std::string regex)>;

struct FilterFormArgs {
  std::optional<Filter> filter;
  RegexCheck checkRegex;
  std::set<std::string> takenLabels;
};

class FilterForm : public views::PageHost {
 public:
  FilterForm(FilterFormArgs args, std::function<void(const Filter&)> onDone, QWidget* parent = nullptr);
  ~FilterForm() override;

  void setOnDone(std::function<void(const Filter&)> onDone) { onDone_ = std::move(onDone); }
  // Issues while shown; one core check per submit; closes (onDone) when
  // the core finds nothing wrong.
  void submit();
  std::optional<settings::FilterIssue> issue() const;
  bool submitting() const { return submitting_; }
  bool showsIssues() const { return showIssues_; }
  int checksSent() const { return checks_; }
  ui::TextEditingController& labelController() const { return *label_; }
  ui::TextEditingController& regexController() const { return *regex_; }
  views::FormPage* page() const { return page_; }
  views::FormRow* labelRow() const { return labelRow_; }
  views::FormRow* regexRow() const { return regexRow_; }
  TaskScope& taskScope() { return tasks_; }

 private:
  Task<void> runCheck(Filter filter);
  void refresh();
  FilterFormArgs args_;
  std::function<void(const Filter&)> onDone_;
  std::unique_ptr<ui::TextEditingController> label_, regex_;
  std::optional<QString> regexError_;
  bool submitting_ = false;
  bool showIssues_ = false;
  int checks_ = 0;
  views::FormPage* page_ = nullptr;
  views::FormRow* labelRow_ = nullptr;
  views::FormRow* regexRow_ = nullptr;
  TaskScope tasks_;
};

// The form in a form sheet: the new filter, or none when dismissed.
Task<std::optional<Filter>> showFilterForm(QWidget* context, FilterFormArgs args);

class FiltersView : public ui::View {
 public:
  using FormOpener = std::function<Task<std::optional<Filter>>(QWidget* context, FilterFormArgs args)>;
  explicit FiltersView(const views::AppServices& services, QWidget* parent = nullptr);
  ~FiltersView() override;
  TaskScope& taskScope() { return tasks_; }

  Filters filters() const;
  views::ListEditorPage<Filter, std::string>* editor() const { return editor_; }
  void setFormOpener(FormOpener opener) { openForm_ = std::move(opener); }

  Task<void> handleAddOrUpdate(std::optional<Filter> filter);
  void handleDelete(const std::set<std::string>& labels);
  void handleReorder(std::size_t from, std::size_t to);
  Task<std::optional<QString>> checkRegex(std::string regex);

  QSizeF measure(const ui::BoxConstraints& constraints) const override;

 protected:
  void layoutChildren() override;

 private:
  void save(Filters list);
  views::AppServices services_;
  views::ListEditorPage<Filter, std::string>* editor_ = nullptr;
  FormOpener openForm_;
  views::CellBindings bindings_{services_.cells};
  TaskScope tasks_;
};

QWidget* filtersView(const views::AppServices& services);

}  // namespace quorvex::pages
