/*
 * Shows the stored proxies in a list editor page and turns its gestures into store actions. Rows
 * are built from two cells, the proxies and their issues; a change in either refreshes the page,
 * so the handlers write through action() and never touch the rows themselves. Quick edit turns a
 * snapshot of the list into share links, hands the edited text back with that snapshot and
 * replaces the list, asking first when proxies would be lost. Lists are also recorded as they
 * load, which lets the destructor decide whether the current profile needs applying again.
 */
#include "app/pages/tools/custom_proxies/custom_proxies_view.h"

#include "app/common/app_exception.h"
#include "app/common/common_print.h"
#include "app/common/dialog_service.h"
#include "app/features/custom_proxies/share_link_edit.h"
#include "app/l10n/app_localizations.h"
#include "app/models/profile.h"
#include "app/pages/tools/custom_proxies/custom_proxies_parts.h"
#include "app/pages/tools/custom_proxies/edit_custom_proxy_view.h"
#include "app/providers/actions/dirar_providers_action.h"
#include "app/providers/actions/profiles_action.h"
#include "app/providers/state/custom_proxies.h"
#include "app/providers/state/proxy_groups.h"
#include "app/providers/state/proxy_verdicts.h"
#include "app/providers/state/runtime_cells.h"
#include "app/providers/state/snowflake.h"
#include "app/ui_toolkit/box_constraints.h"
#include "app/ui_toolkit/rows/decoration_list_item.h"
#include "app/ui_toolkit/navigator/pop_scope.h"
#include "app/ui_toolkit/text.h"
#include "app/ui_toolkit/values/selection_marks.h"
#include "app/views/custom_issues.h"
#include "app/views/forms/quick_edit.h"
#include "app/views/list_editor_page.h"

#include <QResizeEvent>

#include <algorithm>

namespace quorvex::pages {

namespace {

const AppLocalizations& listTexts() { return currentAppLocalizations(); }

// The core's message for a proxy, without its credentials.
IssueList displayedIssues(const IssueList& issues, const CustomProxy& proxy) {
  // Order and count stay the same. Only core rejections are rewritten, because their text comes
  // from the core and can quote the definition; the other issues pass through untouched.
  IssueList out;
  for (const CustomIssue& i : issues) {
    if (const auto* core = i.as<CoreRejectedIssue>())
      out.push_back(CoreRejectedIssue{withoutSecrets(core->message, {proxy.definition})});
    else out.push_back(i);
  }
  return out;
}

QString joinedNames(const std::vector<std::string>& names) {
  QStringList out;
  for (const auto& n : names) out << QString::fromStdString(n);
  return out.join(QStringLiteral(", "));
}

}  // namespace

std::vector<CustomProxy> appliedProxies(const std::vector<CustomProxy>& list) {
  std::vector<CustomProxy> out = list;
  // A difference in emptyOptions alone therefore does not count as a change when the destructor
  // compares two lists. Order still counts: [A, B] and [B, A] remain different.
  for (auto& p : out) p.emptyOptions = {};
  return out;
}

CustomProxiesView::CustomProxiesView(const views::AppServices& services, QWidget* parent)
    : View(parent), services_(services) {
  const AppLocalizations& t = listTexts();
  // The editor is the page's child: its callbacks run while the page lives.
  views::ListEditorPageArgs<CustomProxyRow, Int> a;
  a.title = t.proxies();
  a.itemsOf = [this]() -> std::optional<std::vector<CustomProxyRow>> {
    const auto& v = services_.cells.read(state::customProxiesProvider);
    // Returning nullopt keeps a list that has not loaded apart from one that loaded empty.
    if (!v.data) return std::nullopt;
    const state::ProxyIssueMap& all = services_.cells.read(state::customProxyListIssuesProvider);
    std::vector<CustomProxyRow> rows;
    rows.reserve(v.data->size());
    for (const CustomProxy& p : *v.data) {
      // Issues are looked up by proxy id. A proxy without an entry gets an empty list, which
      // leaves the row without an issue button and without the error mark.
      const IssueList* found = all.find(p.id);
      rows.push_back({p, found ? displayedIssues(*found, p) : IssueList{}});
    }
    return rows;
  };
  a.itemBuilder = [this](const CustomProxyRow& item, const views::ListEditorRow& row) -> QWidget* {
    const CustomProxy& p = item.proxy;
    const IssueList& issues = item.issues;
    const QString name = p.name().empty() ? QStringLiteral("-") : QString::fromStdString(p.name());
    auto* check = new ui::Checkbox(row.selected);
    check->setOnChanged([toggle = row.toggle](bool) {
      if (toggle) toggle();
    });
    QWidget* issue = issues.empty() ? nullptr : new views::CustomIssueButton(issues, services_.dialogService);
    ui::DecorationListItem::Args r;
    r.title = new ui::EmojiText(name, std::nullopt, 1);
    r.subtitle = new ui::EmojiText(QString::fromStdString(p.type()), std::nullopt, 1);
    r.trailing = new SideBySide(issue, check);
    r.selected = row.selected;
    r.error = !issues.empty();
    // What a tap does is fixed when the row is built: the proxy and the selecting flag are copies.
    // With a selection open the tap toggles the row, otherwise it opens the editor on the record
    // the row was drawn from.
    r.onTap = [this, p, selecting = row.selecting, toggle = row.toggle] {
      if (selecting) {
        if (toggle) toggle();
        return;
      }
      detach(services_.run([this, p] { return handleAddOrUpdate(p); }));
    };
    return new ui::DecorationListItem(r);
  };
  a.onReorder = [this](std::size_t from, std::size_t to) {
    detach(services_.run([this, from, to] { return action().order(from, to); }));
  };
  a.onAdd = [this] { detach(services_.run([this] { return handleAddOrUpdate(std::nullopt); })); };
  a.onQuickEdit = [this] { detach(services_.run([this] { return handleQuickEdit(); })); };
  a.emptyText = t.noProxiesYet();
  a.idOf = [](const CustomProxyRow& r) { return r.proxy.id; };
  a.onDelete = [this](const std::vector<Int>& ids) {
    detach(services_.run([this, ids] { return action().remove(ids); }));
  };
  a.deleteMessageOf = [this](const std::vector<Int>& ids) -> Task<QString> {
    const QString fallback = listTexts().deleteMultipTip(listTexts().proxies());
    return action().deleteMessage(std::set<Int>(ids.begin(), ids.end()), fallback);
  };
  a.searchTextsOf = [](const CustomProxyRow& r) {
    OptionalTexts out;
    for (const auto& s : r.proxy.searchFields()) out.push_back(s);
    return out;
  };
  a.dialogs = services_.dialogService;
  editor_ = new views::ListEditorPage<CustomProxyRow, Int>(std::move(a), this);

  // Back with a selection clears it and stays.
  new ui::PopGuard(this, [this](QWidget*) -> Task<bool> {
    if (editor_ && editor_->selecting()) {
      editor_->clearSelection();
      return Task<bool>::fromValue(false);
    }
    return Task<bool>::fromValue(true);
  });

  bindings_.watch(state::customProxiesProvider, [this](const state::StoreValue<std::vector<CustomProxy>>& v) {
    // A store value without data leaves first_ and latest_ alone, so a reload in between does not
    // look like an emptied list.
    if (v.data) seen(*v.data);
    if (editor_) editor_->refresh();
  });
  bindings_.onChange(state::customProxyListIssuesProvider, [this](const auto&) {
    if (editor_) editor_->refresh();
  });
}

CustomProxiesView::~CustomProxiesView() {
  // Bindings go first, so no store change can call into a view that is being destroyed.
  bindings_.clear();
  tasks_.cancel();
  // Compares where the page started with where it ended, so a change undone before leaving applies
  // nothing. Renaming B to C turns [A, B] into [A, C]: the lists differ, and the names passed on
  // are A, B and C, so a group that still uses B is found too. If the list never loaded, both are
  // unset and nothing runs.
  if (first_ && latest_ && appliedProxies(*first_) != appliedProxies(*latest_)) {
    if (DirarProvidersAction* action = services_.cells.read(state::dirarProvidersActionProvider))
      detach(action->applyIfProxiesNamed(namesSeen_));
  }
}

void CustomProxiesView::seen(const std::vector<CustomProxy>& list) {
  // Names are added and not taken out again, which keeps the old name of a renamed or deleted
  // proxy.
  for (const auto& p : list) namesSeen_.insert(p.name());
  if (!first_) first_ = list;
  latest_ = list;
}

std::vector<CustomProxy> CustomProxiesView::current() const {
  const auto& v = services_.cells.read(state::customProxiesProvider);
  // Before the list has loaded this is empty, so confirmReplaced() finds nothing removed and does
  // not ask.
  return v.data ? *v.data : std::vector<CustomProxy>{};
}

Task<void> CustomProxiesView::handleAddOrUpdate(std::optional<CustomProxy> proxy) {
  auto opening = openCustomProxyEditor(this, services_, std::move(proxy));
  co_await opening;
}

Task<void> CustomProxiesView::handleQuickEdit() {
  const auto& v = services_.cells.read(state::customProxiesProvider);
  if (!v.data) co_return;
  // Copied because the cell can change while this coroutine waits. The links and the later
  // applyLinks() call must both refer to this same list.
  const std::vector<CustomProxy> proxies = *v.data;
  std::vector<std::string> links;
  std::optional<std::string> failure;
  try {
    auto encoding = action().shareLinks(proxies);
    links = co_await encoding;
  } catch (const TaskCancelled&) {
    // Cancellation must pass through; caught below, it would be shown to the user as an alert.
    throw;
  } catch (const std::exception& e) {
    failure = compactError(e);
  }
  // The alert is shown here because C++ does not allow co_await inside a catch handler.
  if (failure) {
    auto alert = services_.dialogs()->showAlert(QString::fromStdString(*failure));
    co_await alert;
    co_return;
  }
  const QString text = QString::fromStdString(ShareLinkEdit::textOf(links));
  views::QuickEditOptions options;
  options.invalidMessage = listTexts().shareLinksInvalid();
  options.schema = EditorSchema::shareLinks;
  options.dialogs = services_.dialogService;
  auto apply = [watch = tasks_.watch(), this, links, proxies](const QString& edited) -> Task<void> {
    // The dialog may submit after the page's tasks are cancelled; throwing here comes before the
    // first use of this.
    if (!watch.alive()) throw views::QuickEditCancelled();
    return applyLinks(edited, links, proxies);
  };
  auto editing = views::showQuickEdit(this, apply, text, listTexts().proxies(), options);
  co_await editing;
}

Task<void> CustomProxiesView::applyLinks(QString text, std::vector<std::string> links,
                                         std::vector<CustomProxy> proxies) {
  auto applying = action().linksApplied(text.toStdString(), std::move(links), std::move(proxies));
  std::vector<CustomProxy> next = co_await applying;
  // Compared with the store as it is now, not with the snapshot, so a proxy added while the dialog
  // was open is named if the result would drop it.
  auto asking = confirmReplaced(current(), next);
  // Refusing throws before setAll(), which leaves the stored list as it was.
  if (!(co_await asking)) throw views::QuickEditCancelled();
  auto writing = action().setAll(std::move(next));
  co_await writing;
}

// Matches by id, so a proxy that was edited or renamed but kept its id is not a loss. From ids 1,
// 2, 3 to 1, 3, 9 the question names 2 as removed and 9 as added; from 1, 2, 3 to 1, 2, 3, 9
// nothing is lost and no question is asked.
Task<bool> CustomProxiesView::confirmReplaced(std::vector<CustomProxy> before, std::vector<CustomProxy> after) {
  std::set<Int> afterIds, beforeIds;
  for (const auto& p : after) afterIds.insert(p.id);
  for (const auto& p : before) beforeIds.insert(p.id);
  const AppLocalizations& t = listTexts();
  // A proxy without a name is still one the user loses: it is named so.
  const auto shown = [&t](const CustomProxy& p) {
    return p.name().empty() ? t.unnamed().toStdString() : p.name();
  };
  std::vector<std::string> removed, added;
  for (const auto& p : before)
    if (!afterIds.count(p.id)) removed.push_back(shown(p));
  if (removed.empty()) co_return true;
  for (const auto& p : after)
    if (!beforeIds.count(p.id)) added.push_back(shown(p));
  const QString body = added.empty() ? t.proxiesRemovedTip(joinedNames(removed))
                                     : t.proxiesReplacedTip(joinedNames(removed), joinedNames(added));
  MessageOptions options;
  options.title = t.tip();
  options.confirmText = t.confirm();
  options.destructive = true;
  auto asking = services_.dialogs()->showMessage(body, options);
  const std::optional<bool> answer = co_await asking;
  // A dialog closed without an answer gives nullopt, which counts as a refusal.
  co_return answer == true;
}

QSizeF CustomProxiesView::measure(const ui::BoxConstraints& constraints) const {
  return ui::measureWidget(editor_, constraints);
}

void CustomProxiesView::layoutChildren() { editor_->setGeometry(rect()); }

QWidget* customProxiesView(const views::AppServices& services) { return new CustomProxiesView(services); }

}  // namespace quorvex::pages
