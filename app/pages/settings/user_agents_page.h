// The user agents page: "Default" (no choice) above the saved entries, a
// tap chooses one, the edit button and the menu edit and delete, and sort
// mode reorders from two entries. Every list change writes back the shown
// entries; the choice is the patch's "global-ua".
#pragma once

#include "app/common/task.h"
#include "app/pages/settings/settings_parts.h"
#include "app/ui_toolkit/rows/reorderable_list.h"
#include "app/ui_toolkit/view.h"
#include "app/views/app_services.h"
#include "app/views/cell_bindings.h"
#include "app/views/page_host.h"

#include <QPointer>

#include <optional>
#include <string>
#include <vector>

namespace quorvex::views {
class Scaffold;
}

namespace quorvex::pages {

class UserAgentsView : public views::PageHost {
 public:
  explicit UserAgentsView(const views::AppServices& services, QWidget* parent = nullptr);
  ~UserAgentsView() override;
  TaskScope& taskScope() { return tasks_; }

  // What the page shows now.
  std::vector<std::string> entries() const;
  std::optional<std::string> selected() const;
  bool offersSort() const;
  views::Scaffold* scaffold() const { return scaffold_; }
  ui::OrmellReorderableListView* list() const { return list_; }

  // The dialog the page asks through (tests answer it).
  void setAsker(TextAsker asker) { asker_ = std::move(asker); }
  // The dialog's arguments for a new entry or an edit of `value`.
  ui::InputDialogArgs inputArgs(const std::optional<std::string>& value) const;

  void select(const std::optional<std::string>& value);
  Task<void> handleAdd();
  Task<void> handleEdit(std::string entry);
  Task<void> handleDelete(std::string entry);
  void handleReorder(std::size_t from, std::size_t to);

 protected:
  void dependenciesChanged() override;

 private:
  void save(const TextList& list);
  void rebuild();
  QWidget* defaultRow(std::size_t count);
  QWidget* entryRow(std::size_t index, std::size_t count);
  views::AppServices services_;
  views::Scaffold* scaffold_ = nullptr;
  QPointer<ui::OrmellReorderableListView> list_;
  TextAsker asker_;
  views::CellBindings bindings_{services_.cells};
  TaskScope tasks_;
};

QWidget* userAgentsView(const views::AppServices& services);

}  // namespace quorvex::pages
