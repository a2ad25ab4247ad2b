// The pages that edit a list of texts (ListEditView) or a map of texts
// (MapEditView) on a copy: entries are added, edited, reordered, selected
// and deleted, or rewritten all at once as text; nothing is written until
// Save, which closes the page with the new value for the row that opened it.
// Leaving with changes asks whether to save them.
#pragma once

#include "app/common/task.h"
#include "app/views/app_services.h"
#include "app/views/cell_bindings.h"
#include "app/views/forms/entry_dialog.h"
#include "app/views/page_host.h"
#include "app/ui_toolkit/view.h"

#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace quorvex::ui {
class SingleChildView;
class NullStatusSwitcher;
class OrmellReorderableListView;
}  // namespace quorvex::ui

namespace quorvex::views {

class Scaffold;

using MapEntries = std::vector<MapEntry>;

// ---- the working copy ----

// The entries and the copy made at the start. Changed: they differ at some
// position by element equality (a map entry is an object: one replaced by
// the form is a change even with the same key and value).
template <class E>
class EditEntries {
 public:
  explicit EditEntries(std::vector<E> initial) : entries_(initial), initial_(std::move(initial)) {}
  const std::vector<E>& entries() const { return entries_; }
  const std::vector<E>& initialEntries() const { return initial_; }
  void set(std::vector<E> entries) { entries_ = std::move(entries); }
  void reset() { entries_ = initial_; }
  bool changed() const { return entries_ != initial_; }

 private:
  std::vector<E> entries_;
  std::vector<E> initial_;
};

// The item at `from` moved to `to` (counted in the list without it); out of
// range changes nothing.
template <class E>
std::vector<E> copyAndReorder(std::vector<E> list, std::size_t from, std::size_t to) {
  if (from >= list.size()) return list;
  E item = std::move(list[from]);
  list.erase(list.begin() + static_cast<std::ptrdiff_t>(from));
  to = std::min(to, list.size());
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(to), std::move(item));
  return list;
}

using IdSet = std::set<std::string>;
// `id` added when absent, removed when present.
IdSet addOrRemove(IdSet set, const std::string& id);
// Empty when `selection` holds every one of `ids`, else exactly `ids`.
IdSet selectAllOf(const IdSet& selection, const std::vector<std::string>& ids);

// ---- the pages ----

struct ListEditViewArgs {
  QString title = {};
  std::optional<QString> tip = {};
  std::vector<QString> values = {};
  // None: the value as plain text.
  std::function<QWidget*(const QString&)> titleOf = {};
  std::optional<int> itemMaxLength = {};
  ItemValidator itemValidator = {};
};

struct MapEditViewArgs {
  QString title = {};
  std::optional<QString> tip = {};
  MapEntries map = {};
  // None: the key, and the value below it.
  std::function<QWidget*(const MapEntry&)> titleOf = {};
  std::function<QWidget*(const MapEntry&)> subtitleOf = {};
  int keyMaxLength = 512;
  int valueMaxLength = 2048;
};

// What the two pages share: the scaffold, the selection, the list, the
// questions. E is a text on a list page and an entry object on a map page.
template <class E>
class EditViewState : public PageHost {
 public:
  ~EditViewState() override;

  const std::vector<E>& entries() const { return entries_.entries(); }
  bool changed() const { return entries_.changed(); }
  bool selecting() const { return !selection().empty(); }
  IdSet selection() const;
  const std::string& selectionTag() const { return tag_; }
  Scaffold* scaffold() const { return scaffold_; }
  ui::NullStatusSwitcher* switcher() const { return switcher_; }
  ui::OrmellReorderableListView* list() const { return list_; }

  // What the bar and the rows do.
  Task<void> handleAdd();
  Task<void> handleEdit(std::size_t index);
  void handleQuickEdit();
  void handleReorder(std::size_t from, std::size_t to);
  void handleSelected(std::size_t index);
  void handleSelectAll();
  Task<void> handleDelete();
  Task<void> handleReset();
  void handleSave();
  // Back: true when the page may leave (Back while selecting clears it).
  Task<bool> leaveCheck();

  // Entries replaced from outside (quick edit's result).
  void setEntries(std::vector<E> entries);
  // The value Save closes the page with.
  virtual QVariant result() const = 0;

  TaskScope& taskScope() { return tasks_; }

 protected:
  EditViewState(const AppServices& services, QString title, std::optional<QString> tip, std::vector<E> initial,
                QWidget* parent);
  // Called once by the page after construction.
  void build();
  virtual std::string idOf(const E& entry) const = 0;
  virtual QWidget* rowTitle(const E& entry) const = 0;
  virtual QWidget* rowSubtitle(const E& entry) const = 0;
  virtual Task<std::optional<E>> askEntry(std::optional<E> current) = 0;
  virtual void quickEdit() = 0;

  void showEvent(QShowEvent* event) override;

  AppServices services_;
  QString title_;

 private:
  void setSelection(IdSet ids);
  void refresh();
  void rebuildBar();
  void ensureBody();
  void syncEmpty();
  QWidget* buildRow(std::size_t index);
  DialogService* dialogs() const { return services_.dialogs(); }

  std::optional<QString> tip_;
  EditEntries<E> entries_;
  std::string tag_;
  CellBindings bindings_;
  Scaffold* scaffold_ = nullptr;
  ui::SingleChildView* bodyHost_ = nullptr;
  ui::NullStatusSwitcher* switcher_ = nullptr;
  ui::OrmellReorderableListView* list_ = nullptr;
  QPointer<QWidget> empty_;
  TaskScope tasks_;
};

using MapEntryRef = std::shared_ptr<const MapEntry>;

class ListEditView : public EditViewState<QString> {
 public:
  ListEditView(const AppServices& services, ListEditViewArgs args, QWidget* parent = nullptr);
  QVariant result() const override;
  // The validator's message shown under a value, none for a good one.
  std::optional<QString> subtitleMessage(const QString& value) const;

 protected:
  std::string idOf(const QString& entry) const override { return entry.toStdString(); }
  QWidget* rowTitle(const QString& entry) const override;
  QWidget* rowSubtitle(const QString& entry) const override;
  Task<std::optional<QString>> askEntry(std::optional<QString> current) override;
  void quickEdit() override;

 private:
  ListEditViewArgs args_;
};

class MapEditView : public EditViewState<MapEntryRef> {
 public:
  MapEditView(const AppServices& services, MapEditViewArgs args, QWidget* parent = nullptr);
  QVariant result() const override;
  // The entries in order, a later one with a key winning.
  static MapEntries mapOf(const std::vector<MapEntryRef>& entries);

 protected:
  std::string idOf(const MapEntryRef& entry) const override { return entry->key.toStdString(); }
  QWidget* rowTitle(const MapEntryRef& entry) const override;
  QWidget* rowSubtitle(const MapEntryRef& entry) const override;
  Task<std::optional<MapEntryRef>> askEntry(std::optional<MapEntryRef> current) override;
  void quickEdit() override;

 private:
  MapEditViewArgs args_;
};

// Push the page; the new value when the user saved, none otherwise.
Task<std::optional<std::vector<QString>>> openListEditView(QWidget* context, const AppServices& services,
                                                           ListEditViewArgs args);
Task<std::optional<MapEntries>> openMapEditView(QWidget* context, const AppServices& services, MapEditViewArgs args);

}  // namespace quorvex::views

Q_DECLARE_METATYPE(quorvex::views::MapEntries)
