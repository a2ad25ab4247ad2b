#include "app/pages/resources/library_page.h"

#include "app/l10n/app_localizations.h"
#include "app/pages/resources/resources_parts.h"
#include "app/ui_toolkit/expand/null_status.h"
#include "app/ui_toolkit/layout/context.h"
#include "app/ui_toolkit/layout/measure.h"
#include "app/ui_toolkit/scope.h"
#include "app/ui_toolkit/popups/popup_anchor.h"
#include "app/ui_toolkit/popups/popup_menu.h"
#include "app/ui_toolkit/rows/item_position.h"
#include "app/ui_toolkit/rows/reorderable_list.h"
#include "app/ui_toolkit/rows/sortable.h"
#include "app/ui_toolkit/scaffold/app_bar.h"
#include "app/views/forms/form_glyphs.h"
#include "app/views/scaffold.h"

#include <QApplication>
#include <QPointer>
#include <QResizeEvent>

namespace quorvex::pages {

namespace {
// Lays its one live child over its whole area.
class ListHost : public ui::View {
 protected:
  void resizeEvent(QResizeEvent* e) override {
    ui::View::resizeEvent(e);
    for (QWidget* w : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
      if (w->isVisibleTo(this)) w->setGeometry(rect());
  }
};
}  // namespace

LibraryPage::LibraryPage(const views::AppServices& services, QString title, QString emptyText,
                         views::NullStatusIllustration illustration, QWidget* parent)
    : PageHost(parent), services_(services), bindings_(services.cells), title_(std::move(title)) {
  host_ = new ListHost();
  ui::NullStatusSwitcher::Parts parts;
  parts.content = host_;
  parts.empty = new ui::NullStatus(views::illustrationOf(illustration), std::move(emptyText));
  switcher_ = new ui::NullStatusSwitcher(parts, true, false, false);
  views::ScaffoldArgs a;
  a.body = switcher_;
  a.title = title_;
  scaffold_ = new views::Scaffold(std::move(a), this);
  setFillsOnly();
  hostPage(scaffold_);
}

LibraryPage::~LibraryPage() { bindings_.clear(); }

void LibraryPage::setLoading(bool loading) {
  if (loading == loading_) return;
  loading_ = loading;
  rebuildBar();
}

void LibraryPage::rebuildList() {
  // Rows read the scopes of their place: wait until the page has one.
  if (!ui::ScopeBase::find(host_, typeid(ui::ViewScope)) || !ui::MeasureScope::nearest(host_)) {
    listPending_ = true;
    return;
  }
  listPending_ = false;
  // Made anew for every change: rows are cheap and few, and a fresh list
  // never shows a row built from an older record.
  ui::OrmellReorderableListView::Options o;
  o.itemCount = shownCount_;
  o.itemBuilder = [this](std::size_t i) -> QWidget* {
    QWidget* row = buildRow(i);
    auto* item = new ui::SortableItem(i, row);
    ui::ItemPositionProvider::place(item, ui::itemPositionOf(i, shownCount_));
    return item;
  };
  o.onReorder = [this](std::size_t from, std::size_t to) { reorder(from, to); };
  o.padding = ui::EdgeInsets{16, ui::contentTopPadding(this), 16, ui::mediaDataOf(this).padding.bottom() + 24};
  o.estimatedExtent = 64;
  double offset = 0;
  if (list_) {
    offset = list_->position().pixels();
    // Hidden with the focus, the old list would hand it down the tab chain
    // (to the bar's buttons); let go, it lands on the row now in its place.
    if (QWidget* focus = QApplication::focusWidget(); focus && list_->isAncestorOf(focus)) focus->clearFocus();
    list_->hide();
    list_->deleteLater();
  }
  list_ = new ui::OrmellReorderableListView(std::move(o), host_);
  list_->setGeometry(host_->rect());
  list_->show();
  if (offset > 0) list_->jumpTo(offset);
  focusPendingRow();
}

void LibraryPage::focusRowWhenShown(std::function<bool(std::size_t)> matches) {
  pendingFocus_ = std::move(matches);
  focusPendingRow();
}

bool LibraryPage::focusPendingRow() {
  if (!pendingFocus_ || !list_) return false;
  std::optional<std::size_t> index;
  for (std::size_t i = 0; i < shownCount_ && !index; ++i)
    if (pendingFocus_(i)) index = i;
  if (!index) return false;
  pendingFocus_ = nullptr;
  QWidget* row = list_->rowFor(*index);
  if (!row) {
    // Beyond the rows in view: the list goes to its end, where new entries stand.
    list_->jumpTo(list_->position().maxScrollExtent());
    row = list_->rowFor(*index);
  }
  if (!row) return false;
  QWidget* stop = nullptr;
  if ((row->focusPolicy() & Qt::TabFocus) == Qt::TabFocus) stop = row;
  for (QWidget* w : row->findChildren<QWidget*>()) {
    if (stop) break;
    if ((w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && w->isVisibleTo(row)) stop = w;
  }
  if (!stop) return false;
  stop->setFocus(Qt::OtherFocusReason);
  return true;
}

void LibraryPage::refresh() {
  const std::optional<std::size_t> n = count();
  const std::size_t before = shownCount_;
  shownCount_ = n.value_or(0);
  // The switcher places the list's host first: rows need its scopes.
  switcher_->update(!n, n && *n == 0, false);
  rebuildList();
  if ((before > 1) != (shownCount_ > 1) || before == 0) rebuildBar();
}

void LibraryPage::rebuildBar() {
  const AppLocalizations& t = resourceTexts(this);
  views::ScaffoldArgs a;
  a.title = title_;
  a.body = scaffold_->body();
  a.isLoading = loading_;
  a.sortable = shownCount_ > 1;
  const QString tip = t.add();
  a.trailing.push_back([this, tip]() -> QWidget* {
    return new ui::PopupAnchor(
        [tip](std::function<void()> open) -> QWidget* {
          return new ui::AppBarActionButton(
              ui::IconButtonData{.glyph = views::FormPageGlyphs::plus(), .onPressed = std::move(open), .tooltip = tip});
        },
        [this](QWidget*) -> QWidget* { return new ui::PopupMenu(addEntries()); }, ui::PopupPlacement::overAnchorEnd);
  });
  scaffold_->setArgs(std::move(a));
}

void LibraryPage::dependenciesChanged() {
  ui::View::dependenciesChanged();
  if (listPending_) rebuildList();
}

}  // namespace quorvex::pages
