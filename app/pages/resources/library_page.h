// The frame of the user's library pages (rule providers, scripts): the
// scaffold with its loading mark, a sort mode from two entries on, the
// three-entry add menu, and the reorderable list of rows with its loading
// and empty states. The subclass says what the rows are.
#pragma once

#include "app/common/task.h"
#include "app/ui_toolkit/popups/popup_menu_item.h"
#include "app/ui_toolkit/view.h"
#include "app/views/app_services.h"
#include "app/views/cell_bindings.h"
#include "app/views/null_status_illustration.h"
#include "app/views/page_host.h"

#include <QString>

#include <functional>
#include <optional>

namespace quorvex::ui {
class NullStatusSwitcher;
class OrmellReorderableListView;
}  // namespace quorvex::ui

namespace quorvex::views {
class Scaffold;
}

namespace quorvex::pages {

class LibraryPage : public views::PageHost {
 public:
  ~LibraryPage() override;
  TaskScope& taskScope() { return tasks_; }
  views::Scaffold* scaffold() const { return scaffold_; }
  ui::OrmellReorderableListView* list() const { return list_; }
  // The add menu's entries, in order.
  virtual std::vector<ui::PopupMenuItem> addEntries() = 0;

 protected:
  LibraryPage(const views::AppServices& services, QString title, QString emptyText,
              views::NullStatusIllustration illustration, QWidget* parent);
  // None while the list loads.
  virtual std::optional<std::size_t> count() const = 0;
  virtual QWidget* buildRow(std::size_t index) = 0;
  virtual void reorder(std::size_t from, std::size_t to) = 0;
  // Shows the rows and states again.
  void refresh();
  // Gives the keys to the first row that `matches` once the list shows it
  // (an entry just added: its row is made with the next refresh).
  void focusRowWhenShown(std::function<bool(std::size_t index)> matches);
  void setLoading(bool loading);

  void dependenciesChanged() override;

  views::AppServices services_;
  views::CellBindings bindings_;
  TaskScope tasks_;

 private:
  void rebuildBar();
  void rebuildList();
  bool focusPendingRow();
  QString title_;
  bool loading_ = false;
  bool listPending_ = false;
  std::size_t shownCount_ = 0;
  std::function<bool(std::size_t)> pendingFocus_;
  views::Scaffold* scaffold_ = nullptr;
  ui::NullStatusSwitcher* switcher_ = nullptr;
  QWidget* host_ = nullptr;
  ui::OrmellReorderableListView* list_ = nullptr;
};

}  // namespace quorvex::pages
