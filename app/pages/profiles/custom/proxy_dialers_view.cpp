/*
 * Lists the custom proxies that dialedProxiesOf() picks for a profile, each with its present
 * dialer and its issues, and lets the user change the dialer in a sheet. The page keeps no copy of
 * this data: refresh() reads the cells and builds the rows anew when one of four watched cells
 * changes. A tap goes through select() to pick(), which shows the sheet, waits for its route to
 * close and writes the answer to proxyDialersProvider; that write returns to the page as a cell
 * change. Inside the picker an empty string means "no dialer", while the cell is given nullopt for
 * it.
 */
#include "app/pages/profiles/custom/proxy_dialers_view.h"

#include "app/features/custom_profiles/custom_profile_rules.h"
#include "app/l10n/app_localizations.h"
#include "app/models/custom_proxy.h"
#include "app/models/enum_table.h"
#include "app/providers/state/custom_profile_cells.h"
#include "app/providers/state/custom_profile_issues_state.h"
#include "app/providers/state/custom_proxies.h"
#include "app/ui_toolkit/buttons/styled_text.h"
#include "app/ui_toolkit/buttons/tooltip.h"
#include "app/ui_toolkit/expand/null_status.h"
#include "app/ui_toolkit/layout/measure.h"
#include "app/ui_toolkit/navigator/page_routes.h"
#include "app/ui_toolkit/rows/decoration_list_item.h"
#include "app/ui_toolkit/rows/item_position.h"
#include "app/ui_toolkit/rows/list_sections.h"
#include "app/ui_toolkit/sheets/show_sheet.h"
#include "app/ui_toolkit/single_child_view.h"
#include "app/views/custom_issues.h"
#include "app/views/forms/entry_dialog.h"
#include "app/views/forms/nested_form_sheet.h"
#include "app/views/forms/page_column.h"
#include "app/views/null_status_illustration.h"
#include "app/views/scaffold.h"
#include "app/views/selection_sheet.h"

#include <QPointer>
#include <QResizeEvent>

#include <map>
#include <memory>

namespace quorvex::pages {

namespace {

const AppLocalizations& dialerTexts() { return currentAppLocalizations(); }

// nullopt covers two cases: the dialers are not read yet, or this proxy has none. The callers
// treat both alike, as a row without a subtitle or as the picker's "" entry.
std::optional<std::string> assignedDialer(state::Container& cells, Int profileId, Int proxyId) {
  const auto& v = cells.read(state::proxyDialersProvider(profileId));
  if (!v.data) return std::nullopt;
  if (const std::string* t = v.data->find(proxyId)) return *t;
  return std::nullopt;
}

// The picker in its sheet, following the cells while it is open.
class DialerPickerSheet : public ui::View {
 public:
  DialerPickerSheet(state::Container& cells, Int profileId, std::string proxyName, Int proxyId,
                    std::function<void(const std::string&)> onSelected)
      : cells_(cells), profileId_(profileId), proxyName_(std::move(proxyName)), proxyId_(proxyId),
        onSelected_(std::move(onSelected)), bindings_(cells) {
    sheet_ = new views::SelectionSheet<std::string>(args(), this);
    sheet_->show();
    setFocusProxy(sheet_);
    // Fresh args replace the old ones while the sheet is open, so a change to the proxies, the
    // groups or the assignment reaches it without reopening. sheet_ has to exist before the
    // watches start, since this callback uses it.
    auto changed = [this](const auto&) { sheet_->setArgs(args()); };
    bindings_.watch(state::customProfileDataProvider(profileId_), changed);
    bindings_.watch(state::customProxiesProvider, changed);
    bindings_.watch(state::proxyDialersProvider(profileId_), changed);
  }
  // The watch callbacks reach sheet_ through this, so they have to end before the members go.
  ~DialerPickerSheet() override { bindings_.clear(); }
  QSizeF measure(const ui::BoxConstraints& c) const override { return ui::measureWidget(sheet_, c); }

 protected:
  void layoutChildren() override { sheet_->setGeometry(rect()); }

 private:
  // dialerPickerArgs() leaves onSelected unset. Adding it here gives it to the first build and to
  // each later setArgs(); args passed on without this step would lose the callback at the first
  // cell change.
  views::SelectionSheetArgs<std::string> args() {
    views::SelectionSheetArgs<std::string> a = dialerPickerArgs(cells_, profileId_, proxyName_, proxyId_);
    a.onSelected = onSelected_;
    return a;
  }
  state::Container& cells_;
  Int profileId_;
  std::string proxyName_;
  Int proxyId_;
  std::function<void(const std::string&)> onSelected_;
  views::CellBindings bindings_;
  views::SelectionSheet<std::string>* sheet_ = nullptr;
};

}  // namespace

views::SelectionSheetArgs<std::string> dialerPickerArgs(state::Container& cells, Int profileId, const std::string& proxyName,
                                                         Int proxyId) {
  const AppLocalizations& t = dialerTexts();
  const std::optional<CustomProfileData>& data = cells.read(state::customProfileDataProvider(profileId));
  const auto& proxies = cells.read(state::customProxiesProvider);
  // A named fallback keeps the conditional below an lvalue. With a temporary vector there, the
  // conditional would copy the real list too, and the pointers in choices would outlive that copy.
  static const std::vector<CustomProxy> none;
  const custom_profiles::DialerChoices choices =
      custom_profiles::dialerChoicesOf(proxies.data ? *proxies.data : none, data ? &*data : nullptr, proxyName);
  // The second lines are kept by name in a shared map, which the lookup inside the returned args
  // holds on to after this function ends. Proxies and groups have separate maps, so a proxy and a
  // group of the same name each show their own type.
  auto seconds = std::make_shared<std::map<std::string, QString>>();
  std::vector<std::string> locals;
  for (const CustomProxy* p : choices.proxies) {
    locals.push_back(p->name());
    seconds->emplace(p->name(), QString::fromStdString(p->type()));
  }
  auto groupSeconds = std::make_shared<std::map<std::string, QString>>();
  std::vector<std::string> groups;
  for (const ProxyGroup* g : choices.groups) {
    groups.push_back(g->name);
    groupSeconds->emplace(g->name, QString::fromStdString(std::string(enumName(g->type))));
  }
  auto lookup = [](std::shared_ptr<std::map<std::string, QString>> m) {
    return [m](QWidget*, const std::string& n) -> std::optional<QString> {
      auto it = m->find(n);
      if (it == m->end()) return std::nullopt;
      return it->second;
    };
  };
  views::SelectionSheetArgs<std::string> a;
  a.title = t.dialerProxy();
  // The untitled first section holds one entry, "", and is there even when nothing else can be
  // chosen. Two local proxies and no group, for example, give two sections: this one and the local
  // proxies.
  a.sections.push_back({std::nullopt, {std::string()}});
  if (!locals.empty()) a.sections.push_back({t.localProxies(), locals, lookup(seconds)});
  if (!groups.empty()) a.sections.push_back({t.proxyGroup(), groups, lookup(groupSeconds)});
  const QString noneText = t.none();
  a.labelOf = [noneText](const std::string& v) { return v.empty() ? noneText : QString::fromStdString(v); };
  state::Container* c = &cells;
  // Reads the cell at the time of the call, so the mark follows the assignment. A missing dialer
  // becomes "", which marks the first section's entry. The container is held by pointer and must
  // outlive the args.
  a.selectedOf = [c, profileId, proxyId]() -> std::optional<std::string> {
    return assignedDialer(*c, profileId, proxyId).value_or("");
  };
  return a;
}

CustomProxyDialersView::CustomProxyDialersView(views::AppServices services, Int profileId, QWidget* parent)
    : PageHost(parent), services_(services), profileId_(profileId), bindings_(services.cells) {
  views::ProfileIdProvider::place(this, profileId_);
  body_ = new ui::SingleChildView();
  views::ScaffoldArgs a;
  a.title = dialerTexts().dialerProxy();
  a.body = body_;
  scaffold_ = new views::Scaffold(std::move(a), this);
  hostPage(scaffold_);
  setFocusProxy(scaffold_);
  // body_ is set by now, which refresh() needs. The direct call after the watches gives the page
  // its first content without waiting for a cell to change.
  auto changed = [this](const auto&) { refresh(); };
  bindings_.watch(state::customProxiesProvider, changed);
  bindings_.watch(state::customProfileDataProvider(profileId_), changed);
  bindings_.watch(state::proxyDialersProvider(profileId_), changed);
  bindings_.watch(state::customProfileIssuesProvider(profileId_), changed);
  refresh();
}

CustomProxyDialersView::~CustomProxyDialersView() { bindings_.clear(); }

// Only the proxies and the profile data count. The dialers may still be unread: rows then appear
// without subtitles and gain them at the refresh() that the dialers' cell triggers.
bool CustomProxyDialersView::loading() const {
  return !services_.cells.read(state::customProxiesProvider).data ||
         !services_.cells.read(state::customProfileDataProvider(profileId_)).has_value();
}

// Makes the same dialedProxiesOf() call as refresh(), so the names stand in the order of the rows.
// The early return while loading is what permits the two dereferences below.
std::vector<std::string> CustomProxyDialersView::listedNames() const {
  std::vector<std::string> out;
  if (loading()) return out;
  const auto& proxies = services_.cells.read(state::customProxiesProvider);
  const std::optional<CustomProfileData>& data = services_.cells.read(state::customProfileDataProvider(profileId_));
  for (const CustomProxy* p : custom_profiles::dialedProxiesOf(*proxies.data, *data)) out.push_back(p->name());
  return out;
}

void CustomProxyDialersView::refresh() {
  const AppLocalizations& t = dialerTexts();
  const bool isLoading = loading();
  std::vector<QWidget*> rows;
  if (!isLoading) {
    const auto& proxies = services_.cells.read(state::customProxiesProvider);
    const std::optional<CustomProfileData>& data = services_.cells.read(state::customProfileDataProvider(profileId_));
    const CustomProfileIssues& issues = services_.cells.read(state::customProfileIssuesProvider(profileId_));
    const std::vector<const CustomProxy*> listed = custom_profiles::dialedProxiesOf(*proxies.data, *data);
    for (std::size_t i = 0; i < listed.size(); ++i) {
      const CustomProxy& p = *listed[i];
      // The tap handler keeps the id and not p, because the list behind the pointer may be
      // replaced before the tap comes. select() looks the proxy up again.
      const Int id = p.id;
      ui::DecorationListItem::Args r;
      r.title = new ui::TooltipText(new ui::StyledText(QString::fromStdString(p.name()), std::nullopt, 1));
      if (const std::optional<std::string> dialer = assignedDialer(services_.cells, profileId_, id))
        r.subtitle = new ui::StyledText(QString::fromStdString(*dialer), std::nullopt, 1);
      // No entry and an empty list are treated alike, so the error look and the button need at
      // least one issue.
      if (const IssueList* found = issues.dialers.find(id); found && !found->empty()) {
        r.trailing = new views::CustomIssueButton(*found, services_.dialogs());
        r.error = true;
      }
      r.onTap = [this, id] { select(id); };
      auto* row = new ui::DecorationListItem(std::move(r));
      ui::ItemPositionProvider::place(row, ui::itemPositionOf(i, listed.size()));
      rows.push_back(row);
    }
  }
  // Having no rows while loading does not count as empty, or the empty note would be asked for
  // before the data is read.
  const bool empty = !isLoading && rows.empty();
  ui::NullStatusSwitcher::Parts parts;
  parts.content = new views::PageColumn({ui::generateSection(std::move(rows))});
  parts.empty = new ui::NullStatus(views::illustrationOf(views::NullStatusIllustration::data), t.appProxiesEmpty());
  parts.deferLoading = true;
  body_->setChild(new ui::NullStatusSwitcher(parts, isLoading, empty, false));
}

// Opens nothing when the proxies are unread or the id is no longer among them. The name is copied
// because pick() goes on after this loop and its references have ended.
void CustomProxyDialersView::select(Int proxyId) {
  const auto& proxies = services_.cells.read(state::customProxiesProvider);
  if (!proxies.data) return;
  for (const CustomProxy& p : *proxies.data)
    if (p.id == proxyId) {
      const std::string name = p.name();
      detach(services_.run([&] { return pick(proxyId, name); }));
      return;
    }
}

Task<void> CustomProxyDialersView::pick(Int proxyId, std::string proxyName) {
  state::Container* cells = &services_.cells;
  const Int profileId = profileId_;
  // The callback is made before the sheet it closes exists, so both share a holder that is filled
  // once the sheet is built. The QPointer inside turns null when the sheet is deleted, and a late
  // choice is then ignored.
  auto sheet = std::make_shared<QPointer<QWidget>>();
  auto shown = ui::showSheet(this, [cells, profileId, proxyName, proxyId, sheet]() -> QWidget* {
    auto* s = new DialerPickerSheet(*cells, profileId, proxyName, proxyId, [sheet](const std::string& v) {
      if (*sheet) views::closeRouteWith(*sheet, QVariant(QString::fromStdString(v)));
    });
    *sheet = s;
    return s;
  });
  const QVariant v = co_await shown;
  // An invalid value means the route closed without a choice, and the assignment stays. Choosing
  // "none" is different: it arrives as a valid but empty string and becomes nullopt below, whereas
  // choosing "hk" stores "hk".
  if (!v.isValid()) co_return;
  const std::string chosen = v.toString().toStdString();
  auto& dialers = services_.cells.notifier(state::proxyDialersProvider(profileId_));
  auto setting = dialers.set(proxyId, chosen.empty() ? std::nullopt : std::optional<std::string>(chosen));
  co_await setting;
}

QWidget* customProxyDialersView(const views::AppServices& services, Int profileId) {
  return new CustomProxyDialersView(services, profileId);
}

}  // namespace quorvex::pages
