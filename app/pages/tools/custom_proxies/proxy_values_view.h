// The pages of a custom proxy's list and map settings, pushed inside the
// editor's sheet: they read the record under edit at every change and write
// every accepted change back to it at once (the editor's Save stores it).
#pragma once

#include "app/common/task.h"
#include "app/models/custom_proxy.h"
#include "app/providers/state/cell.h"
#include "app/ui_toolkit/view.h"
#include "app/views/app_services.h"
#include "app/views/cell_bindings.h"
#include "app/views/forms/entry_dialog.h"

#include <QString>

#include <optional>
#include <vector>

namespace quorvex::views {
// Declared only, as this header holds nothing but pointers to the editor.
template <class T, class K>
class ListEditorPage;
}

namespace quorvex::pages {

// Edits the list of strings found at one key path of the record.
class ProxyValuesView : public ui::View {
 public:
  // `maxLength` limits a single item, in the entry dialog and in the quick edit alike.
  ProxyValuesView(const views::AppServices& services, QString title, KeyPath path, int maxLength,
                  QWidget* parent = nullptr);
  ~ProxyValuesView() override;

  std::vector<QString> values() const;
  void save(const std::vector<QString>& values);
  // None adds a value; otherwise the given one is replaced. A dismissed dialog writes nothing.
  Task<void> handleAddOrUpdate(std::optional<QString> value);
  views::ListEditorPage<QString, QString>* editor() const { return editor_; }
  TaskScope& taskScope() { return tasks_; }
  QSizeF measure(const ui::BoxConstraints& constraints) const override;

 protected:
  void layoutChildren() override;

 private:
  views::AppServices services_;
  QString title_;
  KeyPath path_;
  int maxLength_;
  // Owned by the page as its Qt child, not by this pointer.
  views::ListEditorPage<QString, QString>* editor_ = nullptr;
  // Must stay below services_: members are initialized in declaration order, and this one takes
  // its cells.
  views::CellBindings bindings_{services_.cells};
  TaskScope tasks_;
};

// Edits the string map of one field, with keys compared regardless of case in its forms.
class ProxyEntriesView : public ui::View {
 public:
  ProxyEntriesView(const views::AppServices& services, QString title, ProxyField field, QWidget* parent = nullptr);
  ~ProxyEntriesView() override;

  // The entries in the order the record's map yields them.
  std::vector<views::MapEntry> entries() const;
  void save(const std::vector<views::MapEntry>& entries);
  // None adds an entry; otherwise the one with the given entry's key is replaced, key and value
  // together.
  Task<void> handleAddOrUpdate(std::optional<views::MapEntry> entry);
  views::ListEditorPage<views::MapEntry, QString>* editor() const { return editor_; }
  TaskScope& taskScope() { return tasks_; }
  QSizeF measure(const ui::BoxConstraints& constraints) const override;

 protected:
  void layoutChildren() override;

 private:
  views::AppServices services_;
  QString title_;
  ProxyField field_;
  views::ListEditorPage<views::MapEntry, QString>* editor_ = nullptr;
  // Depends on services_ being declared first, as in the values page.
  views::CellBindings bindings_{services_.cells};
  TaskScope tasks_;
};

}  // namespace quorvex::pages
