/*
 * Runs two full-page editors, one for a list of texts and one for a map of key and value entries,
 * on one shared page template. Every edit builds a new vector of entries, hands it to setEntries
 * and so to refresh, which brings the action bar, the rows and the empty panel in line. The
 * selection is kept apart, as a set of ids in the app state, and its changes arrive at the same
 * refresh. Nothing reaches the opener until a save closes the route with result(); the two open
 * functions at the end await that and turn it back into a typed value.
 */
#include "app/views/forms/edit_views.h"
#include "app/views/list_editor_page.h"

#include "app/l10n/app_localizations.h"
#include "app/providers/state/busy_keys.h"
#include "app/providers/state/runtime_cells.h"
#include "app/providers/state/snowflake.h"
#include "app/ui_toolkit/expand/null_status.h"
#include "app/ui_toolkit/glyphs/glyphs.h"
#include "app/ui_toolkit/layout/context.h"
#include "app/ui_toolkit/navigator/navigator.h"
#include "app/ui_toolkit/navigator/page_routes.h"
#include "app/ui_toolkit/navigator/pop_scope.h"
#include "app/ui_toolkit/rows/decoration_list_item.h"
#include "app/ui_toolkit/rows/item_position.h"
#include "app/ui_toolkit/rows/list_sections.h"
#include "app/ui_toolkit/rows/reorderable_list.h"
#include "app/ui_toolkit/single_child_view.h"
#include "app/ui_toolkit/text.h"
#include "app/views/forms/form_glyphs.h"
#include "app/views/forms/quick_edit.h"
#include "app/views/null_status_illustration.h"
#include "app/views/scaffold.h"

#include <QResizeEvent>

#include <algorithm>

namespace quorvex::views {

namespace {

const AppLocalizations& editTexts() { return currentAppLocalizations(); }

QWidget* plainText(const QString& text, std::optional<ui::TextStyle> style = std::nullopt) {
  return new ui::EmojiText(text, std::move(style), 1);
}

}  // namespace

// Toggles one id in a copy of the set: erase returns 0 when the id was absent, and only then is it
// inserted. So {a, b} with b gives {a}, and with c gives {a, b, c}.
IdSet addOrRemove(IdSet set, const std::string& id) {
  if (!set.erase(id)) set.insert(id);
  return set;
}

// A second press undoes the first: with ids a and b, a selection of {a} becomes {a, b}, and {a, b}
// becomes empty. The result is built from `ids` alone, so an id that no longer belongs to an entry
// drops out. No ids at all also gives an empty set.
IdSet selectAllOf(const IdSet& selection, const std::vector<std::string>& ids) {
  const bool all = std::all_of(ids.begin(), ids.end(), [&](const std::string& id) { return selection.count(id) > 0; });
  if (all) return {};
  return IdSet(ids.begin(), ids.end());
}

// ---- the shared state ----

template <class E>
EditViewState<E>::EditViewState(const AppServices& services, QString title, std::optional<QString> tip,
                                std::vector<E> initial, QWidget* parent)
    : PageHost(parent),
      services_(services),
      title_(std::move(title)),
      tip_(std::move(tip)),
      entries_(std::move(initial)),
      tag_(state::uniqueId()),
      bindings_(services.cells) {}

template <class E>
EditViewState<E>::~EditViewState() = default;

// Called by each page's own constructor. It makes the frame with an empty body host; the list
// itself waits for ensureBody, which needs the page to be shown.
template <class E>
void EditViewState<E>::build() {
  bodyHost_ = new ui::SingleChildView();
  ScaffoldArgs s;
  s.title = title_;
  s.body = bodyHost_;
  scaffold_ = new Scaffold(std::move(s), this);
  setFillsOnly();
  hostPage(scaffold_);
  // The selection lives in the app state under this page's tag; watching
  // it keeps it for the page's life.
  bindings_.onChange(state::itemsProvider(tag_), [this](const state::ItemSet&) { refresh(); });
  new ui::PopGuard(this, [this](QWidget*) { return leaveCheck(); });
  rebuildBar();
}

// The cell may hold a null set, which counts as nothing selected. The caller gets a copy, so it
// can alter it and pass it to setSelection without touching the shared one.
template <class E>
IdSet EditViewState<E>::selection() const {
  const state::ItemSet& set = services_.cells.read(state::itemsProvider(tag_));
  return set ? *set : IdSet{};
}

// Puts a new immutable set in the cell instead of changing the old one. The watcher set up in
// build() answers the change with refresh(), so callers that only change the selection don't
// refresh themselves.
template <class E>
void EditViewState<E>::setSelection(IdSet ids) {
  services_.cells.notifier(state::itemsProvider(tag_)).setValue(std::make_shared<const IdSet>(std::move(ids)));
}

template <class E>
void EditViewState<E>::setEntries(std::vector<E> entries) {
  entries_.set(std::move(entries));
  refresh();
}

template <class E>
void EditViewState<E>::refresh() {
  rebuildBar();
  // Before the first show there is no list to update. Entries set by then aren't lost, as
  // ensureBody reads the current ones.
  if (!switcher_) return;
  // Also needed when only the selection changed and the count is the same: buildRow fixes the
  // selected mark and the tap's meaning into each row as it is made.
  list_->itemsChanged(entries().size());
  switcher_->update(false, entries().empty(), false);
  syncEmpty();
}

// Starts from the scaffold's present arguments and empties just the parts set here, so the title
// and body stay as they are. While rows are selected the bar offers delete and select all;
// otherwise it offers the add action, joined by save and reset once the entries have changed.
template <class E>
void EditViewState<E>::rebuildBar() {
  if (!scaffold_) return;
  const AppLocalizations& t = editTexts();
  const bool selectingNow = selecting();
  const bool offerSave = !selectingNow && changed();
  ScaffoldArgs s = scaffold_->args();
  s.confirmAction.reset();
  s.actions.clear();
  s.selectionActions.clear();
  s.trailing.clear();
  if (offerSave) {
    s.confirmAction = ui::IconButtonData{.glyph = ui::Glyphs::check(), .onPressed = [this] { handleSave(); },
                                         .tooltip = t.save()};
    s.actions.push_back(ui::IconButtonData{.glyph = FormPageGlyphs::reset(),
                                           .onPressed = [this] { detach(handleReset()); },
                                           .tooltip = t.reset()});
  }
  if (selectingNow) {
    s.selectionActions.push_back(ui::IconButtonData{.glyph = FormPageGlyphs::trash(),
                                                    .onPressed = [this] { detach(handleDelete()); },
                                                    .tooltip = t.delete_()});
    s.selectionActions.push_back(ui::IconButtonData{.glyph = ui::Glyphs::selectAll(),
                                                    .onPressed = [this] { handleSelectAll(); },
                                                    .tooltip = t.selectAll()});
  } else {
    s.trailing.push_back([this]() -> QWidget* {
      return new ListEditorAddAction(
          {.onAdd = [this] { detach(handleAdd()); }, .onQuickEdit = [this] { handleQuickEdit(); }, .extraEntries = {}});
    });
  }
  scaffold_->setArgs(std::move(s));
}

// Builds the list, the empty panel and the switcher between them once. Later show events stop at
// the first check, so the list and its scroll state aren't thrown away when the page is shown
// again.
template <class E>
void EditViewState<E>::ensureBody() {
  if (switcher_) return;
  ui::OrmellReorderableListView::Options o;
  o.itemCount = entries().size();
  o.itemBuilder = [this](std::size_t i) { return buildRow(i); };
  o.onReorder = [this](std::size_t from, std::size_t to) { handleReorder(from, to); };
  if (tip_) o.footer = new ui::ListFooter(*tip_);
  o.estimatedExtent = 64;
  o.padding = ui::EdgeInsets{16, ui::contentTopPadding(this), 16, ui::bottomInset(this) + 16};
  list_ = new ui::OrmellReorderableListView(std::move(o));
  auto* empty = new ui::NullStatus(illustrationOf(NullStatusIllustration::data), editTexts().noData(),
                                   tip_.value_or(QString()));
  // Never loading: the copy is there from the start.
  switcher_ = new ui::NullStatusSwitcher({.content = list_, .empty = empty, .deferLoading = false}, false,
                                         entries().empty(), false);
  bodyHost_->setChild(switcher_);
  empty_ = empty;
  syncEmpty();
}

template <class E>
void EditViewState<E>::syncEmpty() {
  // The panel stays out of sight behind a list with rows.
  if (empty_ && switcher_ && switcher_->current() != empty_ && switcher_->leaving() != empty_) empty_->hide();
}

template <class E>
QWidget* EditViewState<E>::buildRow(std::size_t index) {
  const std::vector<E>& list = entries();
  // The list may ask for a row by an index that a shorter list no longer has; it gets a blank
  // widget instead of a read past the end.
  if (index >= list.size()) return new QWidget();
  const E& entry = list[index];
  const std::string id = idOf(entry);
  const bool selectingNow = selecting();
  ui::SelectedDecorationListItem::Args a;
  a.selected = selection().count(id) > 0;
  a.selecting = selectingNow;
  a.title = rowTitle(entry);
  a.subtitle = rowSubtitle(entry);
  a.onToggle = [this, index] { handleSelected(index); };
  // The mode is the one at the time the row was built. Entering or leaving selection goes through
  // refresh, which has the rows made anew with the right tap.
  a.onTap = [this, index, selectingNow] {
    if (selectingNow) handleSelected(index);
    else detach(handleEdit(index));
  };
  auto* row = new ui::SelectedDecorationListItem(std::move(a));
  auto* drag = new ui::ReorderDragStartListener(index, true, row);
  ui::ItemPositionProvider::place(drag, ui::itemPositionOf(index, list.size()));
  return drag;
}

template <class E>
Task<void> EditViewState<E>::handleAdd() {
  std::optional<E> added = co_await askEntry(std::nullopt);
  if (!added) co_return;
  // Read after the dialog has closed, so the new entry is added to the entries as they are now,
  // not as they were when it opened.
  std::vector<E> next = entries();
  next.push_back(std::move(*added));
  setEntries(std::move(next));
}

template <class E>
Task<void> EditViewState<E>::handleEdit(std::size_t index) {
  if (index >= entries().size()) co_return;
  // A copy, not a reference: the vector may be replaced while the dialog is open.
  const E current = entries()[index];
  std::optional<E> edited = co_await askEntry(current);
  if (!edited) co_return;
  // Equal values share one id: each of them is replaced.
  const std::string id = idOf(current);
  // Matches by id instead of by `index`, which may be out of date after the wait. When equal texts
  // share an id, editing the first of [a, b, a] to c gives [c, b, c].
  std::vector<E> next;
  for (const E& e : entries()) next.push_back(idOf(e) == id ? *edited : e);
  setEntries(std::move(next));
}

template <class E>
void EditViewState<E>::handleQuickEdit() {
  quickEdit();
}

template <class E>
void EditViewState<E>::handleReorder(std::size_t from, std::size_t to) {
  setEntries(copyAndReorder(entries(), from, to));
}

template <class E>
void EditViewState<E>::handleSelected(std::size_t index) {
  if (index >= entries().size()) return;
  setSelection(addOrRemove(selection(), idOf(entries()[index])));
}

template <class E>
void EditViewState<E>::handleSelectAll() {
  std::vector<std::string> ids;
  for (const E& e : entries()) ids.push_back(idOf(e));
  setSelection(selectAllOf(selection(), ids));
}

// Without a dialog service nothing can be confirmed, so nothing is deleted. A dismissed dialog
// gives no answer and counts as a refusal, just like false.
template <class E>
Task<void> EditViewState<E>::handleDelete() {
  DialogService* d = dialogs();
  if (!d) co_return;
  auto asked = d->showMessage(editTexts().deleteMultipTip(title_),
                              MessageOptions{.confirmText = editTexts().delete_(), .destructive = true});
  const std::optional<bool> answer = co_await asked;
  if (answer != true) co_return;
  const IdSet gone = selection();
  std::vector<E> next;
  for (const E& e : entries())
    if (!gone.count(idOf(e))) next.push_back(e);
  // The entries go before the selection is cleared, so the refresh that the cleared selection sets
  // off already sees the shorter list.
  entries_.set(std::move(next));
  setSelection({});
  refresh();
}

template <class E>
Task<void> EditViewState<E>::handleReset() {
  DialogService* d = dialogs();
  if (!d) co_return;
  auto asked = d->showMessage(editTexts().resetPageChangesTip(),
                              MessageOptions{.confirmText = editTexts().reset(), .destructive = true});
  const std::optional<bool> answer = co_await asked;
  if (answer != true) co_return;
  // Returns to the entries the page was opened with. The selection needs no clearing, because
  // reset is offered only while nothing is selected.
  entries_.reset();
  refresh();
}

template <class E>
void EditViewState<E>::handleSave() {
  closeRouteWith(this, result());
}

// True lets the page go, false keeps it. With rows selected, the first attempt to leave just ends
// the selection. With changes, the user is asked: no answer stays on the page, yes saves, no
// leaves without saving. If there is no dialog service to ask with, the page stays so that the
// changes aren't dropped unasked.
template <class E>
Task<bool> EditViewState<E>::leaveCheck() {
  if (selecting()) {
    setSelection({});
    co_return false;
  }
  if (!changed()) co_return true;
  DialogService* d = dialogs();
  if (!d) co_return false;
  const std::optional<bool> answer = co_await d->showSaveChanges();
  if (!answer) co_return false;
  if (*answer) {
    // Saving closes the route itself with the result, so the attempt that led here must be
    // refused, or the page would be asked to go twice.
    handleSave();
    co_return false;
  }
  // Cancel: the changes go with the page.
  co_return true;
}

template <class E>
void EditViewState<E>::showEvent(QShowEvent* event) {
  View::showEvent(event);
  // The list's paddings come from the place the page is shown in.
  ensureBody();
}

// The template's members are defined in this source file, so other sources can link only against
// the types instantiated here. A page over another entry type needs its own line.
template class EditViewState<QString>;
template class EditViewState<MapEntryRef>;

// ---- the list page ----

ListEditView::ListEditView(const AppServices& services, ListEditViewArgs args, QWidget* parent)
    : EditViewState<QString>(services, args.title, args.tip, args.values, parent), args_(std::move(args)) {
  // Run from here because the base constructor is finished and args_ is set by now; virtual calls
  // made inside the base constructor wouldn't reach this class.
  build();
}

QVariant ListEditView::result() const {
  QStringList out;
  for (const QString& v : entries()) out << v;
  return out;
}

// An invalid text may stay in the list; its row then shows the validator's message as an error
// subtitle. Without a validator no row has one.
std::optional<QString> ListEditView::subtitleMessage(const QString& value) const {
  if (!args_.itemValidator) return std::nullopt;
  return args_.itemValidator(value);
}

QWidget* ListEditView::rowTitle(const QString& entry) const {
  return args_.titleOf ? args_.titleOf(entry) : plainText(entry);
}

QWidget* ListEditView::rowSubtitle(const QString& entry) const {
  const std::optional<QString> message = subtitleMessage(entry);
  if (!message) return nullptr;
  ui::TextStyle style;
  if (auto scheme = ui::contextColorScheme(const_cast<ListEditView*>(this))) style.color = scheme->error;
  return new ui::EmojiText(*message, style, 2);
}

Task<std::optional<QString>> ListEditView::askEntry(std::optional<QString> current) {
  auto asked = showListEntryDialog(this, ListEntryCheck{.values = entries(),
                                                        .item = std::move(current),
                                                        .itemMaxLength = args_.itemMaxLength,
                                                        .itemValidator = args_.itemValidator});
  std::optional<QString> value = co_await asked;
  co_return value;
}

void ListEditView::quickEdit() {
  // The quick edit's page may outlive this one.
  detach(showListQuickEdit(
      this, entries(), taskScope().guard([this](std::vector<QString> values) { setEntries(std::move(values)); }),
      title_, {.itemMaxLength = args_.itemMaxLength, .itemValidator = args_.itemValidator, .dialogs = services_.dialogs()}));
}

// ---- the map page ----

namespace {

// Gives each entry an object of its own. A quick edit passes through here too, so its result
// consists of new objects even where the texts are the same.
std::vector<MapEntryRef> entryObjects(const MapEntries& map) {
  std::vector<MapEntryRef> out;
  for (const MapEntry& e : map) out.push_back(std::make_shared<const MapEntry>(e));
  return out;
}

}  // namespace

MapEditView::MapEditView(const AppServices& services, MapEditViewArgs args, QWidget* parent)
    : EditViewState<MapEntryRef>(services, args.title, args.tip, entryObjects(args.map), parent),
      args_(std::move(args)) {
  build();
}

// Folds repeated keys into one: the last value wins but keeps the place of the first. So a=1, b=2,
// a=3 becomes a=3, b=2.
MapEntries MapEditView::mapOf(const std::vector<MapEntryRef>& entries) {
  MapEntries out;
  for (const MapEntryRef& e : entries) {
    auto same = std::find_if(out.begin(), out.end(), [&](const MapEntry& o) { return o.key == e->key; });
    if (same != out.end()) same->value = e->value;
    else out.push_back(*e);
  }
  return out;
}

QVariant MapEditView::result() const { return QVariant::fromValue(mapOf(entries())); }

QWidget* MapEditView::rowTitle(const MapEntryRef& entry) const {
  return args_.titleOf ? args_.titleOf(*entry) : plainText(entry->key);
}

QWidget* MapEditView::rowSubtitle(const MapEntryRef& entry) const {
  return args_.subtitleOf ? args_.subtitleOf(*entry) : plainText(entry->value);
}

Task<std::optional<MapEntryRef>> MapEditView::askEntry(std::optional<MapEntryRef> current) {
  MapEntryCheck check{.keyMaxLength = args_.keyMaxLength, .valueMaxLength = args_.valueMaxLength};
  if (current) check.entry = **current;
  // Every key goes in, the edited entry's own included; check.entry holds the entry being edited.
  for (const MapEntryRef& e : entries()) check.takenKeys.push_back(e->key);
  auto asked = showMapEntryForm(this, std::move(check));
  const std::optional<MapEntry> result = co_await asked;
  if (!result) co_return std::nullopt;
  // A new object even when nothing differs: the page counts it as changed.
  co_return std::make_shared<const MapEntry>(*result);
}

void MapEditView::quickEdit() {
  MapEntries current;
  for (const MapEntryRef& e : entries()) current.push_back(*e);
  detach(showMapQuickEdit(
      this, std::move(current), args_.keyMaxLength,
      taskScope().guard([this](MapEntries parsed) { setEntries(entryObjects(parsed)); }),
      title_, args_.valueMaxLength, {.dialogs = services_.dialogs()}));
}

// ---- opening them ----

Task<std::optional<std::vector<QString>>> openListEditView(QWidget* context, const AppServices& services,
                                                           ListEditViewArgs args) {
  // Copied before the first wait: `services` is a reference and may not outlive the caller's
  // statement, while the page builder keeps its own copy.
  AppServices s = services;
  auto pushed = ui::pushPage(context, [s, args]() -> QWidget* { return new ListEditView(s, args); });
  const QVariant v = co_await pushed;
  // A page closed without a result gives none, which callers must tell apart from a saved empty
  // list: that one comes back as an empty vector.
  if (!v.isValid() || !v.canConvert<QStringList>()) co_return std::nullopt;
  const QStringList list = v.toStringList();
  co_return std::vector<QString>(list.begin(), list.end());
}

Task<std::optional<MapEntries>> openMapEditView(QWidget* context, const AppServices& services, MapEditViewArgs args) {
  AppServices s = services;
  auto pushed = ui::pushPage(context, [s, args]() -> QWidget* { return new MapEditView(s, args); });
  const QVariant v = co_await pushed;
  // As with the list, none means nothing was saved, while an empty map is a saved value.
  if (!v.isValid() || !v.canConvert<MapEntries>()) co_return std::nullopt;
  co_return v.value<MapEntries>();
}

}  // namespace quorvex::views
