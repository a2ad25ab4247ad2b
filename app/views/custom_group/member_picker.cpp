/*
 * Builds the page of pickable members and writes each tick straight back to the value under edit.
 * The host binding hides which kind of value that is: the page holds an untyped snapshot and
 * passes it back to the host for names and for writing. Cell changes, searches and ticks all end
 * in rebuild(), which recomputes the categories, filters them by the query and refreshes the list,
 * whose rows come from buildEntry() by index into shown_. Selection is kept apart from the
 * categories and lives as long as the page.
 */
#include "app/views/custom_group/member_picker.h"

#include "app/l10n/app_localizations.h"
#include "app/models/custom_profile.h"
#include "app/models/custom_proxy.h"
#include "app/models/enum_table.h"
#include "app/models/profile.h"
#include "app/providers/state/custom_profile_cells.h"
#include "app/providers/state/custom_proxies.h"
#include "app/providers/state/profiles.h"
#include "app/providers/state/settings_cells.h"
#include "app/ui_toolkit/buttons/tooltip.h"
#include "app/ui_toolkit/expand/null_status.h"
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/rows/collapsible_section.h"
#include "app/ui_toolkit/rows/decoration_list_item.h"
#include "app/ui_toolkit/values/selection_marks.h"
#include "app/views/custom_group/group_view_parts.h"
#include "app/views/custom_group/members_section.h"
#include "app/views/filter_texts.h"
#include "app/views/null_status_illustration.h"
#include "app/views/scaffold.h"

#include <algorithm>

namespace quorvex::views {

using groups::Member;
using groups::MemberKind;
using groups::PickerCategory;
using groups::PickerCategoryKind;

MemberPicker::MemberPicker(AppServices services, std::shared_ptr<const MemberHostBinding> host,
                           std::optional<std::int64_t> profileId, QWidget* parent)
    : PageHost(parent), services_(services), host_(std::move(host)), profileId_(profileId), bindings_(services.cells) {
  // Read once: what counts as taken stays that of the opening.
  origin_ = host_->snapshot(services_.cells);
  scaffold_ = new Scaffold({}, this);
  hostPage(scaffold_);
  auto refresh = [this](const auto&) { rebuild(true); };
  // These bindings mirror the cells that categories() reads. A filters-only host reads nothing but
  // the presets, so it listens to the settings alone. A new cell read there needs a binding here,
  // or the page goes stale.
  if (host_->isGroup()) {
    if (profileId_) bindings_.onChange(state::customProfileDataProvider(*profileId_), refresh);
    bindings_.onChange(state::customProxiesProvider, refresh);
    bindings_.onChange(state::appProviderNamesProvider(ProviderKind::proxy), refresh);
    bindings_.onChange(state::profilesProvider, refresh);
  }
  bindings_.onFieldChange(state::appSettingProvider, &AppSettingProps::filters, refresh);
  rebuild(true);
}

// Collects two sorts of input for the model: names already held, taken from the snapshot, and
// candidates, read live from the cells. So a proxy created while the page is open can appear,
// while one ticked here does not count as taken and keeps its row.
std::vector<PickerCategory> MemberPicker::categories() const {
  const AppLocalizations& t = groupTexts(this);
  groups::PickerInputs in;
  in.groupHost = host_->isGroup();
  // The raw pointer stays valid because origin_ is held by the page. Only the host that made the
  // snapshot may interpret it.
  const void* o = origin_.get();
  in.ownName = host_->ownName(o);
  in.includeParts = host_->namesOf(o, MemberKind::filter);
  in.excludeParts = host_->namesOf(o, MemberKind::excludeFilter);
  in.presets = services_.cells.read(state::appSettingProvider).filters;
  if (in.groupHost) {
    in.takenProxies = host_->namesOf(o, MemberKind::proxy);
    in.takenProviders = host_->namesOf(o, MemberKind::provider);
    in.allProxiesOn = !host_->namesOf(o, MemberKind::allProxies).empty();
    in.allProvidersOn = !host_->namesOf(o, MemberKind::allProviders).empty();
    in.allProxiesTitle = t.allReferencedProxies().toStdString();
    in.allProvidersTitle = t.allReferencedProxyProviders().toStdString();
    const auto& proxies = services_.cells.read(state::customProxiesProvider);
    // There may be no data yet; the category inputs then lack custom proxies until the binding on
    // this cell triggers another rebuild.
    if (proxies.data)
      for (const CustomProxy& p : *proxies.data) in.customProxies.emplace_back(p.name(), p.type());
    if (profileId_)
      if (const auto& data = services_.cells.read(state::customProfileDataProvider(*profileId_)))
        for (const ProxyGroup& g : data->proxyGroups) in.groups.emplace_back(g.name, std::string(enumWire(g.type)));
    for (const std::string& n : services_.cells.read(state::appProviderNamesProvider(ProviderKind::proxy)))
      in.providerNames.push_back(n);
    {
      for (const Profile& p : *services_.cells.read(state::profilesProvider)) {
        if (p.type == ProfileType::custom) continue;
        // A label of blanks only counts as none, so it falls back to the default label instead of
        // giving a row without a visible title.
        QString label = QString::fromStdString(p.label).trimmed();
        if (label.isEmpty()) label = QString::fromStdString(p.defaultLabel());
        in.providerTypes.emplace_back(label.toStdString(),
                                      (p.type == ProfileType::url ? t.url() : t.file()).toStdString());
      }
    }
  }
  return groups::pickerCategories(in);
}

bool MemberPicker::offersSearch() const {
  // An active query keeps the search on offer even when it narrows the list below the threshold.
  // If 12 entries shrink to 2, judging by the count alone would take the field away in the middle
  // of typing.
  return query_.isNotEmpty() || groups::entryCount(shown_) >= groups::kPickerSearchFrom;
}

QString MemberPicker::categoryTitle(PickerCategoryKind kind) const {
  const AppLocalizations& t = groupTexts(this);
  switch (kind) {
    case PickerCategoryKind::basicStrategy: return t.basicStrategy();
    case PickerCategoryKind::autoInclude: return t.autoInclude();
    case PickerCategoryKind::localProxies: return t.localProxies();
    case PickerCategoryKind::proxyGroup: return t.proxyGroup();
    case PickerCategoryKind::proxyProviders: return t.proxyProviders();
    case PickerCategoryKind::filters: return t.filters();
    case PickerCategoryKind::excludeFilter: return t.excludeFilter();
  }
  return {};
}

void MemberPicker::toggle(const Member& member) {
  // The moved-from selection_ is assigned again at once, so it is whole before writePicked() reads
  // it.
  selection_ = groups::toggledSelection(std::move(selection_), member);
  // From the opening value every time: unticking undoes exactly.
  host_->writePicked(services_.cells, origin_.get(), selection_);
  rebuild(false);
}

void MemberPicker::search(const QString& text) {
  query_ = SearchQuery(text.toStdString());
  rebuild(true);
}

QWidget* MemberPicker::buildEntry(std::size_t category, std::size_t entry) {
  // The indexes come from the list view and refer to shown_ as it is now; null answers a request
  // that no longer fits.
  if (category >= shown_.size() || entry >= shown_[category].entries.size()) return nullptr;
  const groups::PickerEntry e = shown_[category].entries[entry];
  const bool selected = std::find(selection_.begin(), selection_.end(), e.member()) != selection_.end();
  ui::DecorationListItem::Args a;
  a.title = new ui::TooltipLabel(QString::fromStdString(e.title), std::nullopt, 1);
  if (e.subtitle) {
    const QString sub = QString::fromStdString(*e.subtitle);
    if (e.kind == MemberKind::filter || e.kind == MemberKind::excludeFilter) a.subtitle = new FilterRegexText(sub);
    else a.subtitle = new ui::TooltipLabel(sub, std::nullopt, 1);
  }
  a.selected = selected;
  if (selected) a.trailing = new ui::SelectionCheck();
  // The member is captured by value, since the row and its indexes may be gone when the microtask
  // runs. Passing this as the last argument ties the task to the page.
  const Member m = e.member();
  // The tick rebuilds the rows, this one among them: after the tap.
  a.onTap = [this, m] { ui::FrameScheduler::instance().scheduleMicrotask([this, m] { toggle(m); }, this); };
  return new ui::DecorationListItem(std::move(a));
}

// With structure false, the method tries to leave the scaffold alone and only rebuild the rows; it
// still does the full work if the categories turn out different. With structure true, the scaffold
// always gets new arguments, which also brings the search state up to date.
void MemberPicker::rebuild(bool structure) {
  const AppLocalizations& t = groupTexts(this);
  const auto before = shown_;
  // Must be set before the rest: offersSearch(), the empty state and buildEntry() all read shown_.
  shown_ = groups::matchingCategories(categories(), query_);
  std::vector<ui::CollapsibleGroup> groupsList;
  for (const PickerCategory& c : shown_) {
    ui::CollapsibleGroup g;
    g.title = categoryTitle(c.kind);
    g.key = g.title;
    g.count = c.entries.size();
    groupsList.push_back(std::move(g));
  }
  // The selection takes no part in categories(), so a tick alone leaves before and shown_ equal,
  // and the title, search field and empty state need no update.
  if (!structure && groups_ && before == shown_) {
    // Only marks changed: the rows are built again in place.
    groups_->setGroups(std::move(groupsList));
    return;
  }
  ScaffoldArgs args;
  args.title = host_->isGroup() ? t.addNodes() : t.addFilters();
  if (offersSearch()) args.searchState = AppBarSearchState{[this](const QString& text) { search(text); }, std::nullopt};
  // The list and its switcher are reused once built, so a search or a cell change does not replace
  // the widgets on screen. Both are QPointers, so if either was destroyed the pair is created
  // anew.
  if (groups_ && switcher_) {
    // Folding is turned off during a search, so that matches are not hidden inside a closed group.
    groups_->setCollapsible(!query_.isNotEmpty());
    groups_->setGroups(std::move(groupsList));
    switcher_->update(false, shown_.empty(), query_.isNotEmpty());
    args.body = switcher_;
  } else {
    auto* list = new ui::SliverCollapsibleGroups(
        std::move(groupsList),
        [this](std::size_t g, std::size_t e) -> QWidget* { return buildEntry(g, e); },
        !query_.isNotEmpty(), 64);
    groups_ = list;
    auto* empty = new ui::NullStatus(illustrationOf(NullStatusIllustration::data), t.noData());
    switcher_ = new ui::NullStatusSwitcher({.content = list, .empty = empty}, false, shown_.empty(),
                                           query_.isNotEmpty(), this);
    args.body = switcher_;
  }
  scaffold_->setArgs(std::move(args));
}

}  // namespace quorvex::views
