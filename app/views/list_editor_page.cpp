/*
 * Runs a page that edits a list of keyed items, with search, selection, deletion and reordering,
 * on top of a model made of callbacks. Changes to the model, the query or the selection end in
 * rebuild(), which reads the model again, derives the keys, the visible indices and the live
 * selection, and gives the scaffold new arguments. If the shown keys or the kind of list changed,
 * a new list view is made; otherwise syncRows() updates the rows in place. The selection is held
 * by key, so it survives items changing places.
 */
#include "app/views/list_editor_page.h"

#include "app/ui_toolkit/expand/null_status.h"
#include "app/ui_toolkit/glyphs/glyphs.h"
#include "app/ui_toolkit/layout/context.h"
#include "app/ui_toolkit/lists/ormell_list.h"
#include "app/ui_toolkit/popups/context_menu_region.h"
#include "app/ui_toolkit/popups/popup_anchor.h"
#include "app/ui_toolkit/popups/popup_menu.h"
#include "app/ui_toolkit/rows/item_position.h"
#include "app/ui_toolkit/rows/reorderable_list.h"
#include "app/ui_toolkit/rows/sortable.h"
#include "app/ui_toolkit/scaffold/app_bar.h"
#include "app/ui_toolkit/scope.h"
#include "app/l10n/app_localizations.h"
#include "app/views/app_glyphs.h"
#include "app/views/null_status_illustration.h"

#include <QResizeEvent>

#include <algorithm>

namespace quorvex::views {

namespace {

const AppLocalizations& editorTexts(const QWidget* context) {
  // The texts found around the widget come first; the application's current ones serve where the
  // lookup finds none.
  if (const AppLocalizations* l = AppLocalizations::maybeOf(context)) return *l;
  return currentAppLocalizations();
}

ui::GlyphPtr plusCircleGlyph() { return AppGlyphs::plusCircle(); }

}  // namespace

// ---- ListEditorAddAction -------------------------------------------------------------

ListEditorAddAction::ListEditorAddAction(ListEditorAddActionArgs args, QWidget* parent)
    : ui::View(parent), args_(std::move(args)) {
  // A plain button is enough when adding is the only choice. One extra entry already turns it into
  // a menu of two: add, then that entry.
  opensMenu_ = static_cast<bool>(args_.onQuickEdit) || !args_.extraEntries.empty();
  ui::IconButtonData d;
  d.glyph = plusCircleGlyph();
  d.tooltip = editorTexts(this).add();
  if (!opensMenu_) {
    d.onPressed = args_.onAdd;
    button_ = new ui::AppBarActionButton(d, nullptr, this);
  } else {
    // menuEntries() gives nothing until opensMenu_ is set, so this has to come after it. The popup
    // builder captures a copy of the entries and needs no pointer back to this view.
    auto entries = menuEntries();
    button_ = new ui::PopupAnchor(
        [d](std::function<void()> open) -> QWidget* {
          ui::IconButtonData data = d;
          data.onPressed = std::move(open);
          return new ui::AppBarActionButton(data);
        },
        [entries](QWidget*) -> QWidget* { return new ui::PopupMenu(entries); }, ui::PopupPlacement::overAnchorEnd);
    button_->setParent(this);
  }
  button_->show();
}

// Add comes first, the caller's entries follow in their order, and quick edit closes the menu when
// there is a handler for it.
std::vector<ui::PopupMenuItem> ListEditorAddAction::menuEntries() const {
  std::vector<ui::PopupMenuItem> out;
  if (!opensMenu_) return out;
  ui::PopupMenuItem add;
  add.label = editorTexts(this).add();
  add.glyph = AppGlyphs::plus();
  add.action = args_.onAdd;
  out.push_back(add);
  out.insert(out.end(), args_.extraEntries.begin(), args_.extraEntries.end());
  if (args_.onQuickEdit) {
    ui::PopupMenuItem quick;
    quick.label = editorTexts(this).quickEdit();
    quick.glyph = ui::Glyphs::edit();
    quick.action = args_.onQuickEdit;
    out.push_back(quick);
  }
  return out;
}

QSizeF ListEditorAddAction::measure(const ui::BoxConstraints& c) const { return ui::measureWidget(button_, c); }

void ListEditorAddAction::layoutChildren() { button_->setGeometry(rect()); }

// ---- rows ----------------------------------------------------------------------------

// A row of the list: its content is built again only when one of its seven
// memo values changes.
class ListEditorPageBase::Row : public ui::View {
 public:
  // What a built row depends on besides its key and the item's data. Anything new that changes how
  // a row is built must be added here, or fillRow() takes the old content for current.
  struct Memo {
    std::size_t index = 0;
    ui::ItemPosition position = ui::ItemPosition::startAndEnd;
    bool selecting = false, selected = false, reorderable = false;
    int page = 0;  // the page's arguments generation
    bool operator==(const Memo&) const = default;
  };
  QWidget* content() const { return content_; }
  void setContent(QWidget* content, const Memo& memo) {
    // The old content may be running the tap handler that led here, through toggle() and
    // rebuild(), so it is deleted later and not at once.
    if (content_) content_->deleteLater();
    content_ = content;
    memo_ = memo;
    content->setParent(this);
    content->setGeometry(rect());
    content->show();
    updateGeometry();
  }
  const std::optional<Memo>& memo() const { return memo_; }
  QString key;
  QSizeF measure(const ui::BoxConstraints& c) const override {
    return content_ ? ui::measureWidget(content_, c) : QSizeF(c.constrainWidth(0), 0);
  }

 protected:
  void layoutChildren() override {
    if (content_) content_->setGeometry(rect());
  }

 private:
  // Turns null by itself if the content is destroyed elsewhere, which the checks in measure() and
  // layoutChildren() rely on.
  QPointer<QWidget> content_;
  std::optional<Memo> memo_;
};

// A list view that owns nothing of the page: rows ask the page for content.
ListEditorPageBase::ListEditorPageBase(QWidget* parent) : PageHost(parent) {
  scaffold_ = new Scaffold(ScaffoldArgs{}, this);
  hostPage(scaffold_);
}

ListEditorPageBase::~ListEditorPageBase() {
  // Deleted here, while the model and the keys still exist. Left to the base class, the scaffold
  // and its rows would outlive the members that their callbacks use.
  delete scaffold_;
  scaffold_ = nullptr;
}

void ListEditorPageBase::setModel(Model model) {
  model_ = std::move(model);
  // The new number makes each row's memo differ, so all built rows are made again even under equal
  // keys. refresh() leaves the number alone and so keeps unchanged rows.
  ++generation_;
  rebuild();
}

void ListEditorPageBase::refresh() { rebuild(); }

void ListEditorPageBase::handleSearch(const QString& text) {
  query_ = SearchQuery(text.toStdString());
  rebuild();
}

// A query left from an earlier model has no effect once a model without search is set.
bool ListEditorPageBase::searching() const { return model_.hasSearch && query_.isNotEmpty(); }

bool ListEditorPageBase::sortable() const {
  // Reads the live selection and the count, so rebuild() must have derived both before it asks. A
  // count not yet known is taken as 0.
  return static_cast<bool>(model_.menuEntries) && liveSelection_.empty() && count_.value_or(0) >= 2;
}

std::vector<QString> ListEditorPageBase::visibleSelection() const {
  // With a and c selected and a search showing b and c, the result is c alone. Deleting then
  // touches only what the user can see.
  if (!searching()) return liveSelection_;
  std::vector<QString> out;
  for (std::size_t i : visible_)
    if (selection_.count(keys_[i])) out.push_back(keys_[i]);
  return out;
}

void ListEditorPageBase::toggle(std::size_t index) {
  if (index >= keys_.size()) return;
  // A reference into keys_, good only until rebuild() clears that vector.
  const QString& key = keys_[index];
  if (!selection_.erase(key)) selection_.insert(key);
  rebuild();
}

void ListEditorPageBase::selectAllVisible() {
  std::set<QString> ids;
  for (std::size_t i : visible_) ids.insert(keys_[i]);
  // Works as a switch. With b and c visible and a and c selected, the first call selects exactly b
  // and c, dropping the hidden a; the second clears everything. When nothing is visible the test
  // is true as well, and the selection is cleared.
  const bool all = std::all_of(ids.begin(), ids.end(), [&](const QString& k) { return selection_.count(k) != 0; });
  selection_ = all ? std::set<QString>{} : ids;
  rebuild();
}

void ListEditorPageBase::clearSelection() {
  if (selection_.empty()) return;
  selection_.clear();
  rebuild();
}

void ListEditorPageBase::deleteSelected() {
  const std::vector<QString> visible = visibleSelection();
  if (visible.empty()) return;
  // Selected items outside the search results are not deleted; they are set aside to stay selected
  // afterwards.
  std::vector<QString> hidden;
  for (const QString& k : liveSelection_)
    if (std::find(visible.begin(), visible.end(), k) == visible.end()) hidden.push_back(k);
  DialogService* dialogs = model_.dialogs ? model_.dialogs : dialogService();
  if (!dialogs) return;
  const QString item = model_.itemLabel.value_or(model_.title);
  detach(confirmDelete(visible, hidden, item, dialogs));
}

// The parameters are taken by value because the coroutine goes on after deleteSelected() has
// returned. They also fix what is deleted at the moment of asking, whatever is selected while the
// dialog is open.
Task<void> ListEditorPageBase::confirmDelete(std::vector<QString> visible, std::vector<QString> hidden, QString title,
                                             DialogService* dialogs) {
  MessageOptions options;
  options.destructive = true;
  options.confirmText = editorTexts(this).delete_();
  QString message = editorTexts(this).deleteMultipTip(title);
  if (model_.deleteMessage) {
    auto asking = model_.deleteMessage(visible);
    message = co_await asking;
  }
  // An empty answer is treated like a refusal: only an explicit true goes on to delete.
  const std::optional<bool> answer = co_await dialogs->showMessage(message, options);
  // The page's task scope ends this coroutine when the page goes.
  if (answer != true) co_return;
  // The model deletes first, so that the rebuild below already reads the shorter list.
  if (model_.onDelete) model_.onDelete(visible);
  selection_ = std::set<QString>(hidden.begin(), hidden.end());
  rebuild();
}

void ListEditorPageBase::rebuild() {
  // A call that arrives during a rebuild, say from a model callback, is dropped and not queued.
  if (building_) return;
  building_ = true;
  // No count means the items are still loading. The derived lists are then empty, but selection_
  // is kept, so the selection comes back once its keys do.
  count_ = model_.read ? model_.read() : std::nullopt;
  keys_.clear();
  visible_.clear();
  liveSelection_.clear();
  if (count_) {
    for (std::size_t i = 0; i < *count_; ++i) keys_.push_back(model_.keyOf(i));
    // Holds indices into keys_, not keys: if only the second and fifth items match, it is 1 and 4.
    for (std::size_t i = 0; i < *count_; ++i)
      if (!searching() || model_.matches(i, query_)) visible_.push_back(i);
    // Keeps the selected keys that still exist, in list order. A key whose item is gone stays in
    // selection_ but no longer counts as selected.
    if (!selection_.empty())
      for (const QString& k : keys_)
        if (selection_.count(k)) liveSelection_.push_back(k);
  }
  const bool isSelecting = !liveSelection_.empty();

  ScaffoldArgs args;
  args.title = model_.title;
  if (isSelecting) {
    const AppLocalizations& texts = editorTexts(this);
    ui::IconButtonData del;
    del.glyph = AppGlyphs::trash();
    del.tooltip = texts.delete_();
    // When the search hides all selected items there is nothing to delete, so the button gets no
    // handler.
    if (!visibleSelection().empty()) del.onPressed = [this] { deleteSelected(); };
    ui::IconButtonData all;
    all.glyph = ui::Glyphs::selectAll();
    all.tooltip = texts.selectAll();
    all.onPressed = [this] { selectAllVisible(); };
    args.selectionActions = {del, all};
  }
  args.sortable = sortable();
  if (model_.hasSearch) args.searchState = AppBarSearchState{[this](const QString& t) { handleSearch(t); }, std::nullopt};
  if (!isSelecting) {
    args.actions = model_.extraActions;
    ListEditorAddActionArgs add{model_.onAdd, model_.onQuickEdit, model_.extraAddEntries};
    args.trailing = {[add] { return static_cast<QWidget*>(new ListEditorAddAction(add)); }};
  }

  // The list is made again when its kind or its items change; otherwise
  // its rows follow in place.
  const bool wantReorder = !searching();
  const std::size_t shownCount = searching() ? visible_.size() : keys_.size();
  // Compares the keys and their order. An item whose data changed under the same key keeps the
  // list, and its row is renewed by syncRows().
  const bool remake = !list_ || wantReorder != listIsReorderable_ || shownKeys_ != shownKeysNow();
  if (remake) {
    rebuildBody(true);
    args.body = switcher_;
  } else {
    args.body = scaffold_->body();
    syncRows();
    // Going from loading to an empty list leaves the shown keys equal, so no list is made and the
    // switcher has to be told here.
    if (switcher_) switcher_->update(!count_, shownCount == 0, searching());
  }
  scaffold_->setArgs(std::move(args));
  building_ = false;
}

std::vector<QString> ListEditorPageBase::shownKeysNow() const {
  std::vector<QString> out;
  if (searching()) {
    for (std::size_t i : visible_) out.push_back(keys_[i]);
  } else {
    out = keys_;
  }
  return out;
}

void ListEditorPageBase::rebuildBody(bool) {
  // Recorded first: the next rebuild() compares against these two to decide whether this list can
  // stay.
  shownKeys_ = shownKeysNow();
  listIsReorderable_ = !searching();
  const double top = ui::contentTopPadding(this);
  const double bottom = ui::mediaDataOf(this).padding.bottom() + 24;
  ui::ScrollView* list = nullptr;
  if (listIsReorderable_) {
    ui::OrmellReorderableListView::Options o;
    o.itemCount = shownKeys_.size();
    // The row count is fixed at this point, so the list must be replaced whenever the shown keys
    // change.
    o.itemBuilder = [this](std::size_t i) { return makeRow(i, nullptr); };
    o.onReorder = [this](std::size_t from, std::size_t to) {
      if (model_.onReorder) model_.onReorder(from, to);
    };
    o.itemExtent = model_.itemExtent;
    o.padding = ui::EdgeInsets{16, top, 16, bottom};
    o.estimatedExtent = 64;
    list = new ui::OrmellReorderableListView(std::move(o));
  } else {
    ui::OrmellListView::Options o;
    o.itemCount = shownKeys_.size();
    o.itemBuilder = [this](std::size_t i, QWidget* recycled) { return makeRow(i, recycled); };
    o.itemExtent = model_.itemExtent;
    o.padding = ui::EdgeInsets{16, top, 16, bottom};
    o.estimatedExtent = 64;
    list = new ui::OrmellListView(std::move(o));
  }
  ui::NullStatusSwitcher::Parts parts;
  parts.content = list;
  parts.empty = new ui::NullStatus(illustrationOf(model_.emptyIllustration.value_or(NullStatusIllustration::data)), model_.emptyText);
  parts.deferLoading = !count_;
  // Made under the page: its no-results panel reads the texts where it stands.
  switcher_ = new ui::NullStatusSwitcher(parts, !count_, shownKeys_.empty(), searching(), this);
  list_ = list;
  listCount_ = shownKeys_.size();
}

bool ListEditorPageBase::listReorders() const { return list_ && listIsReorderable_; }

QWidget* ListEditorPageBase::makeRow(std::size_t shown, QWidget*) {
  auto* row = new Row();
  // Turns a position on screen into a model index: with visible_ holding 1 and 4, the second shown
  // row is item 4. A widget offered for reuse is ignored, and a new row is made.
  const std::size_t index = searching() ? visible_[shown] : shown;
  fillRow(row, index);
  return row;
}

void ListEditorPageBase::fillRow(Row* row, std::size_t index) {
  const std::size_t n = keys_.size();
  const QString key = keys_[index];
  Row::Memo memo;
  memo.index = index;
  memo.position = ui::itemPositionOf(index, n);
  memo.selecting = !liveSelection_.empty();
  memo.selected = selection_.count(key) != 0 && std::find(liveSelection_.begin(), liveSelection_.end(), key) != liveSelection_.end();
  memo.reorderable = !searching();
  memo.page = generation_;
  // The memo cannot tell that an item's data changed under the same key and index, so the model is
  // asked.
  const bool same = model_.sameItemAs(index, key);
  if (row->key == key && same && row->memo() && *row->memo() == memo) return;
  row->key = key;
  ListEditorRow info;
  info.index = index;
  info.selecting = memo.selecting;
  info.selected = memo.selected;
  // Holds the key and looks up its index when called, because the index from build time may have
  // moved by then. If the key is gone, nothing happens.
  info.toggle = [this, key] {
    auto it = std::find(keys_.begin(), keys_.end(), key);
    if (it != keys_.end()) toggle(static_cast<std::size_t>(it - keys_.begin()));
  };
  QWidget* view = model_.buildRow(index, info);
  ++rowBuilds_;
  // A temporary parent that carries the position, so the view can already find it before it is
  // placed in the row.
  auto* host = new ui::View();
  ui::ItemPositionProvider::place(host, memo.position);
  view->setParent(host);
  QWidget* wrapped = view;
  // Without a menu the row gets a drag listener directly; with one, the menu region goes inside
  // the sortable item. During a search both drag wrappers are left out.
  if (!model_.menuEntries) {
    if (memo.reorderable) wrapped = new ui::ReorderDragStartListener(index, true, view);
  } else {
    // While items are being selected the region stays but has no entries.
    auto entries = memo.selecting ? std::vector<ui::PopupMenuItem>{} : model_.menuEntries(index);
    wrapped = new ui::ContextMenuRegion(std::move(entries), view);
    if (memo.reorderable) wrapped = new ui::SortableItem(index, wrapped);
  }
  row->setContent(wrapped, memo);
  ui::ItemPositionProvider::place(row, memo.position);
  // Only after setContent() has moved the content to the row: a view without wrappers is still a
  // child of this host until then and would be deleted with it.
  delete host;
}

void ListEditorPageBase::syncRows() {
  if (!list_) return;
  auto sync = [this](QWidget* w) {
    if (auto* row = dynamic_cast<Row*>(w)) {
      // Rows are matched by key, and fillRow() returns early for those that did not change. Rows
      // the list has not built yet need nothing here, as makeRow() reads the current state.
      auto it = std::find(keys_.begin(), keys_.end(), row->key);
      if (it != keys_.end()) fillRow(row, static_cast<std::size_t>(it - keys_.begin()));
    }
  };
  for (QWidget* child : list_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) sync(child);
}

QWidget* ListEditorPageBase::rowWidget(std::size_t index) const {
  // Takes an index into the whole list, also during a search. Null for an index past the end and
  // for an item that has no visible row at the moment.
  if (!list_ || index >= keys_.size()) return nullptr;
  for (QWidget* child : list_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
    if (auto* row = dynamic_cast<Row*>(child); row && row->key == keys_[index] && row->isVisible()) return row;
  return nullptr;
}

}  // namespace quorvex::views
