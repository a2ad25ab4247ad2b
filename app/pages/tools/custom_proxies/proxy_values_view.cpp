/*
 * Shows two list pages, one for the strings at a key path and one for the string map of a field,
 * both working straight on the record in customProxyProvider. Neither page keeps its own copy:
 * values() and entries() read the record anew, each edit builds a complete new list, and save()
 * puts it into the record through the notifier. The change then returns through the cell binding,
 * which refreshes the embedded list editor. Reorder, delete, add, update and quick edit all take
 * this route.
 */
#include "app/pages/tools/custom_proxies/proxy_values_view.h"

#include "app/features/custom_proxies/proxy_field_rules.h"
#include "app/l10n/app_localizations.h"
#include "app/providers/state/custom_profile_cells.h"
#include "app/providers/state/edit_notifier.h"
#include "app/ui_toolkit/box_constraints.h"
#include "app/ui_toolkit/rows/decoration_list_item.h"
#include "app/ui_toolkit/text.h"
#include "app/views/forms/edit_views.h"
#include "app/views/forms/quick_edit.h"
#include "app/views/list_editor_page.h"

#include <nlohmann/json.hpp>

#include <QResizeEvent>

#include <algorithm>

namespace quorvex::pages {

namespace {

const AppLocalizations& valueTexts() { return currentAppLocalizations(); }

// Builds the row both pages use. While the list is selecting, a tap toggles the row; otherwise it
// calls onEdit.
QWidget* valueRow(const QString& title, std::optional<QString> subtitle, const views::ListEditorRow& row,
                  std::function<void()> onEdit) {
  ui::SelectedDecorationListItem::Args r;
  r.selected = row.selected;
  r.selecting = row.selecting;
  r.title = new ui::EmojiText(title, std::nullopt, 1);
  if (subtitle) r.subtitle = new ui::EmojiText(*subtitle, std::nullopt, 1);
  r.onToggle = row.toggle;
  // The tap handler copies what it needs, because `row` is a reference that need not live until
  // the tap.
  r.onTap = [selecting = row.selecting, toggle = row.toggle, onEdit] {
    if (selecting) {
      if (toggle) toggle();
      return;
    }
    onEdit();
  };
  return new ui::SelectedDecorationListItem(r);
}

}  // namespace

// ---- values ----

ProxyValuesView::ProxyValuesView(const views::AppServices& services, QString title, KeyPath path, int maxLength,
                                 QWidget* parent)
    : View(parent), services_(services), title_(std::move(title)), path_(std::move(path)), maxLength_(maxLength) {
  // The editor is the page's child: its callbacks run while the page lives;
  // the quick edit's sheet may outlive it, so its save is guarded.
  views::ListEditorPageArgs<QString, QString> a;
  a.title = title_;
  a.itemsOf = [this]() -> std::optional<std::vector<QString>> { return values(); };
  a.itemBuilder = [this](const QString& v, const views::ListEditorRow& row) -> QWidget* {
    return valueRow(v, std::nullopt, row,
                    [this, v] { detach(services_.run([this, v] { return handleAddOrUpdate(v); })); });
  };
  // The order lives in the record, so a move is saved as a whole reordered list.
  a.onReorder = [this](std::size_t from, std::size_t to) { save(views::copyAndReorder(values(), from, to)); };
  a.onAdd = [this] { detach(services_.run([this] { return handleAddOrUpdate(std::nullopt); })); };
  a.onQuickEdit = [this] {
    views::ListQuickEditOptions o;
    o.itemMaxLength = maxLength_;
    o.dialogs = services_.dialogService;
    detach(views::showListQuickEdit(
        this, values(), tasks_.guard([this](std::vector<QString> values) { save(values); }), title_, o));
  };
  a.emptyText = valueTexts().nullTip(title_);
  a.idOf = [](const QString& v) { return v; };
  // The ids are the texts themselves, so the filter goes by content: [a, b, c] with gone [b] saves
  // [a, c].
  a.onDelete = [this](const std::vector<QString>& gone) {
    std::vector<QString> kept;
    for (const QString& v : values())
      if (std::find(gone.begin(), gone.end(), v) == gone.end()) kept.push_back(v);
    save(kept);
  };
  a.dialogs = services_.dialogService;
  editor_ = new views::ListEditorPage<QString, QString>(std::move(a), this);
  // Also fires for this page's own save(), so no handler has to refresh the editor itself.
  bindings_.onChange(state::customProxyProvider, [this](const auto&) {
    if (editor_) editor_->refresh();
  });
}

ProxyValuesView::~ProxyValuesView() {
  // The listener uses editor_, so it is dropped before anything else is torn down; then the
  // pending coroutines and guarded callbacks of tasks_ are cancelled.
  bindings_.clear();
  tasks_.cancel();
}

std::vector<QString> ProxyValuesView::values() const {
  std::vector<QString> out;
  for (const auto& v : services_.cells.read(state::customProxyProvider).stringsOf(path_))
    out.push_back(QString::fromStdString(v));
  return out;
}

// Replaces the whole list at path_, so callers must pass every value that is to remain.
void ProxyValuesView::save(const std::vector<QString>& values) {
  Json list = Json::array();
  for (const QString& v : values) list.push_back(v.toStdString());
  // An empty list is written as null rather than as []: no values give null, a and b give
  // ["a","b"].
  const Json value = values.empty() ? Json(nullptr) : list;
  const KeyPath path = path_;
  // The lambda borrows path and value from this frame, so it relies on update() running it before
  // it returns.
  services_.cells.notifier(state::customProxyProvider).update([&](const CustomProxy& r) {
    return r.withValueAt(path, value);
  });
}

// Without a value the answer is appended; with one it takes the place of that value.
Task<void> ProxyValuesView::handleAddOrUpdate(std::optional<QString> value) {
  views::ListEntryCheck check;
  check.values = values();
  check.item = value;
  check.itemMaxLength = maxLength_;
  auto asking = views::showListEntryDialog(this, check);
  const std::optional<QString> answer = co_await asking;
  if (!answer) co_return;
  // Read again after the wait, since the record may have changed while the dialog was open; the
  // list given to the check may be stale.
  std::vector<QString> next = values();
  // From [a, b], adding c saves [a, b, c], and editing a into c saves [c, b]. If the old text is
  // gone by now, replace finds nothing and the list is saved as it was.
  if (!value) next.push_back(*answer);
  else std::replace(next.begin(), next.end(), *value, *answer);
  save(next);
}

QSizeF ProxyValuesView::measure(const ui::BoxConstraints& c) const { return ui::measureWidget(editor_, c); }

void ProxyValuesView::layoutChildren() { editor_->setGeometry(rect()); }

// ---- entries ----

ProxyEntriesView::ProxyEntriesView(const views::AppServices& services, QString title, ProxyField field,
                                   QWidget* parent)
    : View(parent), services_(services), title_(std::move(title)), field_(field) {
  // As for the values page: the editor's callbacks take the page, the
  // quick edit's save is guarded.
  views::ListEditorPageArgs<views::MapEntry, QString> a;
  a.title = title_;
  a.itemsOf = [this]() -> std::optional<std::vector<views::MapEntry>> { return entries(); };
  a.itemBuilder = [this](const views::MapEntry& e, const views::ListEditorRow& row) -> QWidget* {
    // The closure holds a copy of the entry, whose key later finds the place to replace.
    return valueRow(e.key, e.value, row,
                    [this, e] { detach(services_.run([this, e] { return handleAddOrUpdate(e); })); });
  };
  a.onReorder = [this](std::size_t from, std::size_t to) { save(views::copyAndReorder(entries(), from, to)); };
  a.onAdd = [this] { detach(services_.run([this] { return handleAddOrUpdate(std::nullopt); })); };
  a.onQuickEdit = [this] {
    views::MapQuickEditOptions o;
    o.ignoreKeyCase = true;
    // Keys the record counts as owned for this field are reserved, so the quick edit gets them
    // beside the entries; handleAddOrUpdate adds the same keys to its taken ones.
    for (const auto& k : services_.cells.read(state::customProxyProvider).ownedKeysOf(field_))
      o.reservedKeys.insert(QString::fromStdString(k));
    o.dialogs = services_.dialogService;
    detach(views::showMapQuickEdit(
        this, entries(), kEntryKeyMaxLength,
        tasks_.guard([this](std::vector<views::MapEntry> entries) { save(entries); }), title_,
        maxLength(field_), o));
  };
  a.emptyText = valueTexts().nullTip(title_);
  // Rows are identified by key alone, so a delete ignores the value.
  a.idOf = [](const views::MapEntry& e) { return e.key; };
  a.onDelete = [this](const std::vector<QString>& gone) {
    std::vector<views::MapEntry> kept;
    for (const auto& e : entries())
      if (std::find(gone.begin(), gone.end(), e.key) == gone.end()) kept.push_back(e);
    save(kept);
  };
  a.dialogs = services_.dialogService;
  editor_ = new views::ListEditorPage<views::MapEntry, QString>(std::move(a), this);
  bindings_.onChange(state::customProxyProvider, [this](const auto&) {
    if (editor_) editor_->refresh();
  });
}

ProxyEntriesView::~ProxyEntriesView() {
  bindings_.clear();
  tasks_.cancel();
}

std::vector<views::MapEntry> ProxyEntriesView::entries() const {
  std::vector<views::MapEntry> out;
  for (const auto& [k, v] : services_.cells.read(state::customProxyProvider).stringMapOf(field_))
    out.push_back({QString::fromStdString(k), QString::fromStdString(v)});
  return out;
}

// Replaces the whole map of the field. Unlike the values page, an empty list is passed on as an
// empty map, not as null.
void ProxyEntriesView::save(const std::vector<views::MapEntry>& entries) {
  TextMap map;
  for (const auto& e : entries) map.set(e.key.toStdString(), e.value.toStdString());
  const ProxyField field = field_;
  services_.cells.notifier(state::customProxyProvider).update([&](const CustomProxy& r) {
    return r.withEntries(field, map);
  });
}

Task<void> ProxyEntriesView::handleAddOrUpdate(std::optional<views::MapEntry> entry) {
  // Use this reference only before the co_await: the record may be replaced while the form is
  // open.
  const CustomProxy& r = services_.cells.read(state::customProxyProvider);
  views::MapEntryCheck check;
  check.entry = entry;
  // When an entry is edited its own key is in this list too; check.entry tells the form which one
  // it is.
  for (const auto& e : entries()) check.takenKeys.push_back(e.key);
  for (const auto& k : r.ownedKeysOf(field_)) check.takenKeys.push_back(QString::fromStdString(k));
  check.keyMaxLength = kEntryKeyMaxLength;
  check.valueMaxLength = maxLength(field_);
  check.ignoreKeyCase = true;
  auto asking = views::showMapEntryForm(this, check);
  const std::optional<views::MapEntry> answer = co_await asking;
  if (!answer) co_return;
  std::vector<views::MapEntry> next = entries();
  if (!entry) {
    next.push_back(*answer);
  } else {
    // The match is on the old key, so a renamed entry keeps its position: A=1, B=2 with A edited
    // into C=3 becomes C=3, B=2.
    for (auto& e : next)
      if (e.key == entry->key) e = *answer;
  }
  save(next);
}

QSizeF ProxyEntriesView::measure(const ui::BoxConstraints& c) const { return ui::measureWidget(editor_, c); }

void ProxyEntriesView::layoutChildren() { editor_->setGeometry(rect()); }

}  // namespace quorvex::pages
