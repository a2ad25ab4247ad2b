// The page that edits a list kept in the app state: reorderable rows,
// selection with "Delete" and "Select all", a search over what the caller
// says to search, and an add button (a menu when there is more than one way
// to add). The page keeps no copy of the list: every change goes at once to
// the caller's callbacks, and the page reads the list again (refresh()) when
// the state changes.
#pragma once

#include "app/common/dialog_service.h"
#include "app/common/task.h"
#include "app/common/text_helpers.h"
#include "app/ui_toolkit/popups/popup_menu_item.h"
#include "app/ui_toolkit/expand/null_status.h"
#include "app/ui_toolkit/lists/scroll_view.h"
#include "app/ui_toolkit/view.h"
#include "app/views/null_status_illustration.h"
#include "app/views/page_host.h"
#include "app/views/scaffold.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace quorvex::ui {
class NullStatusSwitcher;
class OrmellListView;
class OrmellReorderableListView;
class ScrollView;
}  // namespace quorvex::ui

namespace quorvex::views {

// The bar's add button: the add action at once, or, with a quick edit
// action or extra entries, a menu of "Add", the extra entries and "Quick
// edit".
struct ListEditorAddActionArgs {
  std::function<void()> onAdd;
  std::function<void()> onQuickEdit = nullptr;
  std::vector<ui::PopupMenuItem> extraEntries;
};
class ListEditorAddAction : public ui::View {
 public:
  explicit ListEditorAddAction(ListEditorAddActionArgs args, QWidget* parent = nullptr);
  bool opensMenu() const { return opensMenu_; }
  // The menu's entries (empty when the button adds at once).
  std::vector<ui::PopupMenuItem> menuEntries() const;
  QWidget* button() const { return button_; }
  QSizeF measure(const ui::BoxConstraints& constraints) const override;

 protected:
  void layoutChildren() override;

 private:
  ListEditorAddActionArgs args_;
  bool opensMenu_ = false;
  QWidget* button_ = nullptr;
};

// What a row builder is told.
struct ListEditorRow {
  std::size_t index = 0;
  bool selecting = false;  // some row is selected
  bool selected = false;
  std::function<void()> toggle;  // flips this row's selection
};

template <class T, class K>
struct ListEditorPageArgs {
  QString title;  // also in the delete question
  // None while loading.
  std::function<std::optional<std::vector<T>>()> itemsOf;
  std::function<QWidget*(const T& item, const ListEditorRow& row)> itemBuilder;
  std::function<void(std::size_t oldIndex, std::size_t newIndex)> onReorder;
  std::function<void()> onAdd;
  std::function<void()> onQuickEdit{};
  std::vector<ui::PopupMenuItem> extraAddEntries;
  QString emptyText;
  std::optional<double> itemExtent;
  std::function<K(const T&)> idOf;
  // The ids to delete, in list order.
  std::function<void(const std::vector<K>&)> onDelete;
  // Given: the page offers a search over these texts.
  std::function<OptionalTexts(const T&)> searchTextsOf{};
  // Given: rows have context menus and the page a sort mode.
  std::function<std::vector<ui::PopupMenuItem>(const T&)> menuEntriesOf{};
  // Null: the installed dialog service.
  DialogService* dialogs = nullptr;
  // Bar actions before the add button while nothing is selected.
  std::vector<ui::IconButtonData> extraActions{};
  // The items' name in the delete question; none: the title.
  std::optional<QString> itemLabel{};
  // The empty state's picture; none: the data one.
  std::optional<NullStatusIllustration> emptyIllustration{};
  // Given: the delete question's text for the ids to delete (say, naming
  // who still uses them); none: "delete the selected ...".
  std::function<Task<QString>(const std::vector<K>&)> deleteMessageOf{};
};

// The page without its item type: items by index, ids as keys.
class ListEditorPageBase : public PageHost {
 public:
  ~ListEditorPageBase() override;

  Scaffold* scaffold() const { return scaffold_; }
  // Reads the items again (call it when the state changes).
  void refresh();
  void handleSearch(const QString& text);

  // What the page shows now.
  bool loading() const { return !count_; }
  bool searching() const;
  bool selecting() const { return !liveSelection_.empty(); }
  // Indices of the items the search shows, in order.
  const std::vector<std::size_t>& visible() const { return visible_; }
  // Ids selected that still exist, in item order.
  const std::vector<QString>& liveSelection() const { return liveSelection_; }
  std::vector<QString> visibleSelection() const;
  bool sortable() const;
  ui::NullStatusSwitcher* switcher() const { return switcher_; }
  ui::ScrollView* list() const { return list_; }
  bool listReorders() const;
  // The row of an item index as built (null while not built).
  QWidget* rowWidget(std::size_t index) const;
  // How often a row's content was built (memoised rows are not rebuilt).
  int rowBuilds() const { return rowBuilds_; }

  void toggle(std::size_t index);
  void selectAllVisible();
  void clearSelection();
  // Asks, then deletes the visible selection.
  void deleteSelected();
  TaskScope& taskScope() { return tasks_; }

 protected:
  struct Model {
    QString title;
    // Reads the items; answers their count or none while loading.
    std::function<std::optional<std::size_t>()> read;
    std::function<QString(std::size_t index)> keyOf;
    std::function<bool(std::size_t index, const SearchQuery& query)> matches;
    std::function<QWidget*(std::size_t index, const ListEditorRow& row)> buildRow;
    // A token that changes when the item at index is another object/value.
    std::function<bool(std::size_t index, const QString& key)> sameItemAs;
    std::function<void(std::size_t, std::size_t)> onReorder;
    std::function<void()> onAdd, onQuickEdit;
    std::vector<ui::PopupMenuItem> extraAddEntries;
    QString emptyText;
    std::optional<double> itemExtent;
    std::function<void(const std::vector<QString>& keys)> onDelete;
    bool hasSearch = false;
    std::function<std::vector<ui::PopupMenuItem>(std::size_t index)> menuEntries;
    DialogService* dialogs = nullptr;
    std::vector<ui::IconButtonData> extraActions;
    std::optional<QString> itemLabel;
    std::optional<NullStatusIllustration> emptyIllustration;
    std::function<Task<QString>(const std::vector<QString>& keys)> deleteMessage;
  };
  explicit ListEditorPageBase(QWidget* parent);
  void setModel(Model model);

 private:
  class Row;
  void rebuild();
  void rebuildBody(bool itemsChanged);
  void syncRows();
  std::vector<QString> shownKeysNow() const;
  QWidget* makeRow(std::size_t index, QWidget* recycled);
  void fillRow(Row* row, std::size_t index);
  Task<void> confirmDelete(std::vector<QString> visible, std::vector<QString> hidden, QString title,
                           DialogService* dialogs);

  Model model_;
  SearchQuery query_;
  std::set<QString> selection_;
  std::optional<std::size_t> count_;
  std::vector<QString> keys_;
  std::vector<std::size_t> visible_;
  std::vector<QString> liveSelection_;
  Scaffold* scaffold_ = nullptr;
  QPointer<ui::NullStatusSwitcher> switcher_;
  QPointer<ui::ScrollView> list_;
  bool listIsReorderable_ = false;
  std::size_t listCount_ = 0;
  int rowBuilds_ = 0;
  int generation_ = 0;
  std::vector<QString> shownKeys_;
  bool building_ = false;
  TaskScope tasks_;
};

template <class T, class K>
class ListEditorPage : public ListEditorPageBase {
 public:
  explicit ListEditorPage(ListEditorPageArgs<T, K> args, QWidget* parent = nullptr) : ListEditorPageBase(parent) {
    setArgs(std::move(args));
  }

  void setArgs(ListEditorPageArgs<T, K> args) {
    args_ = std::move(args);
    Model m;
    m.title = args_.title;
    m.read = [this]() -> std::optional<std::size_t> {
      items_ = args_.itemsOf ? args_.itemsOf() : std::nullopt;
      ids_.clear();
      if (!items_) return std::nullopt;
      for (const T& item : *items_) {
        const K id = args_.idOf(item);
        ids_.emplace(keyText(id), id);
      }
      return items_->size();
    };
    m.keyOf = [this](std::size_t i) { return keyText(args_.idOf((*items_)[i])); };
    m.matches = [this](std::size_t i, const SearchQuery& query) {
      const T& item = (*items_)[i];
      if constexpr (::quorvex::detail::IsSharedPtr<T>::value) {
        if (item)
          return query.matchesText(texts_.textFor(item, [&] { return SearchQuery::textOf(args_.searchTextsOf(item)); }));
      }
      return query.matches(args_.searchTextsOf(item));
    };
    m.buildRow = [this](std::size_t i, const ListEditorRow& row) { return args_.itemBuilder((*items_)[i], row); };
    m.sameItemAs = [this](std::size_t i, const QString& key) {
      const T& item = (*items_)[i];
      auto [it, fresh] = shown_.try_emplace(key, item);
      if (fresh) return false;
      if (it->second == item) return true;
      it->second = item;
      return false;
    };
    m.onReorder = args_.onReorder;
    m.onAdd = args_.onAdd;
    m.onQuickEdit = args_.onQuickEdit;
    m.extraAddEntries = args_.extraAddEntries;
    m.emptyText = args_.emptyText;
    m.itemExtent = args_.itemExtent;
    m.onDelete = [this](const std::vector<QString>& keys) {
      if (args_.onDelete) args_.onDelete(idsOf(keys));
    };
    m.hasSearch = static_cast<bool>(args_.searchTextsOf);
    if (args_.menuEntriesOf)
      m.menuEntries = [this](std::size_t i) { return args_.menuEntriesOf((*items_)[i]); };
    m.dialogs = args_.dialogs;
    m.extraActions = args_.extraActions;
    m.itemLabel = args_.itemLabel;
    m.emptyIllustration = args_.emptyIllustration;
    if (args_.deleteMessageOf)
      m.deleteMessage = [this](const std::vector<QString>& keys) { return args_.deleteMessageOf(idsOf(keys)); };
    shown_.clear();
    setModel(std::move(m));
  }
  const ListEditorPageArgs<T, K>& args() const { return args_; }

 private:
  std::vector<K> idsOf(const std::vector<QString>& keys) const {
    std::vector<K> ids;
    for (const QString& k : keys)
      if (auto it = ids_.find(k); it != ids_.end()) ids.push_back(it->second);
    return ids;
  }
  static QString keyText(const K& id) {
    if constexpr (std::is_convertible_v<K, QString>) return QString(id);
    else if constexpr (std::is_same_v<K, std::string>) return QString::fromStdString(id);
    else return QString::number(id);
  }

  ListEditorPageArgs<T, K> args_;
  std::optional<std::vector<T>> items_;
  std::map<QString, K> ids_;
  // The item each row was last built from (its memo).
  std::map<QString, T> shown_;
  SearchTextCache texts_;
};

}  // namespace quorvex::views
