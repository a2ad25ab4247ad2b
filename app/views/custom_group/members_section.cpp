/*
 * Shows the members of a proxy group or the filters of a provider as an editable, animated list,
 * and ties that list to the cell holding the value. Edits go one way: a row's remove button, a
 * drag or the picker writes through the host binding, the cell fires, and handleMembers() brings
 * the rows in line. members_ mirrors the cell, while entries_ also keeps rows that are still
 * animating out, so row indexes refer to entries_. A row leaves entries_ for good when
 * handleLeft() hears that its transition ended.
 */
#include "app/views/custom_group/members_section.h"

#include "app/l10n/app_localizations.h"
#include "app/models/custom_profile.h"
#include "app/models/custom_proxy.h"
#include "app/models/enum_table.h"
#include "app/providers/state/custom_profile_cells.h"
#include "app/providers/state/custom_proxies.h"
#include "app/providers/state/edit_notifier.h"
#include "app/providers/state/settings_cells.h"
#include "app/ui_toolkit/buttons/tooltip.h"
#include "app/ui_toolkit/color_scheme.h"
#include "app/ui_toolkit/layout/context.h"
#include "app/ui_toolkit/motion.h"
#include "app/ui_toolkit/rows/animated_entries.h"
#include "app/ui_toolkit/rows/decoration_list_item.h"
#include "app/ui_toolkit/rows/item_position.h"
#include "app/ui_toolkit/rows/list_sections.h"
#include "app/ui_toolkit/rows/reorderable_list.h"
#include "app/ui_toolkit/rows/sortable.h"
#include "app/ui_toolkit/sheets/paged_sheet.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/ticker.h"
#include "app/ui_toolkit/tonal/chip.h"
#include "app/views/custom_group/group_view_parts.h"
#include "app/views/custom_group/member_picker.h"
#include "app/views/custom_issues.h"
#include "app/views/forms/form_page.h"
#include "app/views/forms/nested_form_sheet.h"

#include <algorithm>
#include <map>

namespace quorvex::views {

using groups::Member;
using groups::MemberKind;
using groups::MemberList;

namespace {

// Adapts one host trait to the untyped interface: Host says how to read and replace the members of
// its Value, and the cell supplies and stores that Value. Snapshots travel as void pointers, so an
// origin must come from snapshot() of the same binding; any other would be cast to the wrong type.
template <class Host>
class HostBindingOf final : public MemberHostBinding {
 public:
  using V = typename Host::Value;
  using Cell = state::NotifierProvider<state::EditNotifier<V>>;
  HostBindingOf(const Cell& cell, bool group) : cell_(cell), group_(group) {}

  bool isGroup() const override { return group_; }
  const std::vector<MemberKind>& kinds() const override { return Host::kinds(); }
  MemberList members(state::Container& cells) const override { return Host::membersOf(cells.read(cell_)); }
  void onMembersChange(CellBindings& bindings, std::function<void(const MemberList&)> onChange) const override {
    // Compared by content: other edits of the value fire nothing.
    bindings.onFieldChange(cell_, [](const V& v) { return Host::membersOf(v); }, std::move(onChange));
  }
  void update(state::Container& cells, const std::function<MemberList(MemberList)>& change) const override {
    // The change is applied to the members of the value as it is at the time of the update, and
    // the rest of the value is left to withMembers(), so callers need not read the cell first.
    cells.notifier(cell_).update([&](const V& v) { return Host::withMembers(v, change(Host::membersOf(v))); });
  }
  std::shared_ptr<const void> snapshot(state::Container& cells) const override {
    // A copy, so later edits of the cell do not reach it. The shared pointer still destroys it as
    // a V after conversion to void.
    return std::make_shared<const V>(cells.read(cell_));
  }
  TextList namesOf(const void* origin, MemberKind kind) const override {
    return Host::namesOf(*static_cast<const V*>(origin), kind);
  }
  std::string ownName(const void* origin) const override {
    // Only a proxy group reports a name of its own; for other values the result is empty.
    if constexpr (std::is_same_v<V, ProxyGroup>) return static_cast<const V*>(origin)->name;
    else return {};
  }
  void writePicked(state::Container& cells, const void* origin, const MemberList& picked) const override {
    // The new value is built from the origin, not from what the cell holds now, so repeated calls
    // with different picks do not pile up.
    cells.notifier(cell_).setValue(groups::withPicked<Host>(*static_cast<const V*>(origin), picked));
  }

 private:
  // Held by reference: the provider object has to outlive the binding, which the two hosts below
  // keep for the life of the program.
  const Cell& cell_;
  bool group_;
};

// Keeps the order of the list, so the key at position i belongs to the member at position i.
std::vector<QString> keysOf(const MemberList& list) {
  std::vector<QString> out;
  out.reserve(list.size());
  for (const Member& m : list) out.push_back(memberKey(m));
  return out;
}

// A row of the list: remove button, title with its kind chip, the tip of
// an invalid member and the sort handle.
QWidget* memberRow(QWidget* context, const MembersSection::RowLook& look, MemberKind kind, std::size_t index,
                   std::function<void()> remove, DialogService* dialogs) {
  const auto scheme = ui::colorScheme(context);
  ui::DecorationListItem::Args a;
  a.title = new ui::TooltipLabel(look.title, std::nullopt, 1);
  // Without a colour scheme the chip is dropped altogether, because its colours have no other
  // source.
  if (look.subtitle && scheme) {
    ui::Color bg = scheme->secondaryContainer, fg = scheme->onSecondaryContainer;
    if (kind == MemberKind::filter) bg = scheme->tertiaryContainer, fg = scheme->onTertiaryContainer;
    if (kind == MemberKind::excludeFilter) bg = scheme->errorContainer, fg = scheme->onErrorContainer;
    // The chip keeps its own width at the start; the gap takes the rest.
    auto* rest = new QWidget();
    // The empty widget is the flexible child. In a row 300 wide with a chip of 80 it takes 220,
    // which fills the row and puts the chip at the start; without it EndRow would push the chip to
    // the end.
    a.subtitle = new EndRow({new ui::TonalChip(*look.subtitle, bg, fg), rest}, rest, 0);
  }
  a.leading = new EntryButton(std::move(remove), false);
  std::vector<QWidget*> trailing;
  if (!look.valid) trailing.push_back(new InfoMessageButton(look.invalidMessage, dialogs));
  trailing.push_back(new ui::SortHandle(index));
  a.trailing = new EndRow(std::move(trailing));
  a.error = !look.valid;
  return new ui::DecorationListItem(std::move(a));
}

}  // namespace

std::shared_ptr<const MemberHostBinding> groupMembersHost() {
  // Created on first use and then shared by every section and picker of this kind; the binding
  // holds no state of the edited value.
  static const auto h = std::make_shared<const HostBindingOf<groups::GroupMembers>>(state::proxyGroupProvider, true);
  return h;
}

std::shared_ptr<const MemberHostBinding> providerFiltersHost() {
  static const auto h =
      std::make_shared<const HostBindingOf<groups::ProviderFilters>>(state::proxyProviderOptionsProvider, false);
  return h;
}

QString memberKey(const Member& m) {
  // The kind goes first, so a proxy and a provider of the same name get different keys. As the
  // number holds no colon, a colon inside the name cannot make two members look alike.
  return QString::number(static_cast<int>(m.kind)) + QLatin1Char(':') + QString::fromStdString(m.name);
}

// The order matters: the lists are filled and the transitions created before any binding is set
// up, because both handleMembers() and refreshRows() use transitions_.
MembersSection::MembersSection(AppServices services, std::shared_ptr<const MemberHostBinding> host, QWidget* context)
    : services_(services), host_(std::move(host)), context_(context), bindings_(services.cells) {
  members_ = host_->members(services_.cells);
  entries_ = members_;
  // The transitions' ticks may come after the section went.
  transitions_ = std::make_unique<ui::EntryTransitions>(
      context, tasks_.guard([this](const QString& key) { handleLeft(key); }));
  transitions_->place(keysOf(entries_), 1);
  host_->onMembersChange(bindings_, [this](const MemberList& list) { handleMembers(list); });
  // The rows follow the profile's groups, the custom proxies and the presets.
  auto refresh = [this](const auto&) { refreshRows(); };
  // Only group rows look at profile data, so a provider's filters do not listen to it. The profile
  // is looked up once here; the binding stays with that id.
  if (auto id = profileId(); id && host_->isGroup())
    bindings_.onChange(state::customProfileDataProvider(*id), refresh);
  if (host_->isGroup()) bindings_.onChange(state::customProxiesProvider, refresh);
  bindings_.onFieldChange(state::appSettingProvider, &AppSettingProps::filters, refresh);
}

MembersSection::~MembersSection() {
  // Guarded callbacks are cancelled first and the bindings cleared next, so that neither can call
  // into the section while transitions_ is being disposed.
  tasks_.cancel();
  bindings_.clear();
  if (transitions_) transitions_->dispose();
}

std::optional<std::int64_t> MembersSection::profileId() const {
  return context_ ? ProfileIdProvider::maybeOf(context_) : std::nullopt;
}

QWidget* MembersSection::header() {
  if (!header_) {
    const AppLocalizations& t = groupTexts(context_);
    header_ = new ui::ListHeader(host_->isGroup() ? t.nodes() : t.filters());
  }
  return header_;
}

QWidget* MembersSection::addRow() {
  if (!addRow_) {
    const AppLocalizations& t = groupTexts(context_);
    // The row lives in the owner's list, which may outlast the section.
    auto open = tasks_.guard([this] { openPicker(); });
    ui::TextStyle style;
    if (auto scheme = ui::colorScheme(context_)) style.color = scheme->primary;
    addRow_ = new FormRow({.title = host_->isGroup() ? t.addNodes() : t.addFilters(),
                           .titleStyle = style,
                           .leading = new EntryButton(open, true),
                           .onPressed = open});
    // With no members the add row is the only one and is rounded as both first and last; otherwise
    // it closes the list.
    ui::ItemPositionProvider::place(addRow_, members_.empty() ? ui::ItemPosition::startAndEnd : ui::ItemPosition::end);
  }
  return addRow_;
}

// Works out title, chip text and validity for one member from the current cells. It stores
// nothing, so a row shows a change only when it is built again, which refreshRows() brings about.
MembersSection::RowLook MembersSection::lookOf(const Member& m) const {
  const AppLocalizations& t = groupTexts(context_);
  RowLook look;
  look.title = QString::fromStdString(m.name);
  const std::optional<std::int64_t> id = profileId();
  const std::optional<CustomProfileData>* data =
      id && host_->isGroup() ? &services_.cells.read(state::customProfileDataProvider(*id)) : nullptr;
  // False for a filters host, without a profile id, or while the profile's data is absent. Proxies
  // then pass as valid, so no error shows merely because there is nothing to check against.
  const bool loaded = data && data->has_value();
  switch (m.kind) {
    case MemberKind::proxy: {
      if (loaded) {
        for (const ProxyGroup& g : (*data)->proxyGroups)
          if (g.name == m.name) look.subtitle = QString::fromStdString(std::string(enumWire(g.type)));
      }
      // The sources are tried in order: the profile's groups, the custom proxies, then the basic
      // targets. A name that is both a group and a custom proxy therefore shows the group's type,
      // and one found nowhere has no chip.
      if (!look.subtitle) {
        const auto& proxies = services_.cells.read(state::customProxiesProvider);
        if (proxies.data)
          for (const CustomProxy& p : *proxies.data)
            if (p.name() == m.name) look.subtitle = QString::fromStdString(p.type());
      }
      if (!look.subtitle) {
        const auto& basic = groups::basicTargets();
        if (std::find(basic.begin(), basic.end(), m.name) != basic.end()) look.subtitle = t.basicStrategy();
      }
      // Validity is separate from the chip: a name with a known type is still marked invalid if
      // the loaded profile has it neither as a rule target nor as a proxy.
      look.valid = !loaded || (*data)->ruleTargets.contains(m.name) || (*data)->proxies.contains(m.name);
      look.invalidMessage = t.invalidProxy(QString::fromStdString(m.name));
      break;
    }
    case MemberKind::provider:
      look.subtitle = t.proxyProviders();
      look.valid = !id || services_.cells.read(state::customProfileProxyProviderIsValidProvider({*id, m.name}));
      look.invalidMessage = t.invalidProxyProvider(QString::fromStdString(m.name));
      break;
    case MemberKind::allProxies:
      look.title = t.allReferencedProxies();
      look.subtitle = t.autoInclude();
      break;
    case MemberKind::allProviders:
      look.title = t.allReferencedProxyProviders();
      look.subtitle = t.autoInclude();
      break;
    case MemberKind::filter:
    case MemberKind::excludeFilter: {
      // A later preset with the same pattern wins.
      for (const Filter& f : services_.cells.read(state::appSettingProvider).filters)
        if (f.regex == m.name) look.title = QString::fromStdString(f.label);
      look.subtitle = m.kind == MemberKind::filter ? t.filters() : t.excludeFilter();
      break;
    }
  }
  return look;
}

bool MembersSection::isLeaving(const Member& m) const { return transitions_->isLeaving(memberKey(m)); }

// Called by index into entries_. The layers go from the inside out: the row, the drag listener,
// then the transition that animates the whole.
QWidget* MembersSection::buildItem(std::size_t index) {
  if (index >= entries_.size() || !context_) return nullptr;
  const Member m = entries_[index];
  const QString key = memberKey(m);
  const bool leaving = transitions_->isLeaving(key);
  // Removal is bound to the member, not to its index, which may have shifted by the time the
  // button is pressed.
  QWidget* row = memberRow(context_, lookOf(m), m.kind, index, tasks_.guard([this, m] { remove(m); }),
                           services_.dialogs());
  ui::ItemPositionProvider::place(row, transitions_->positionOf(key));
  // A row on its way out cannot be dragged, since it is no longer part of the value.
  auto* listener = new ui::ReorderDragStartListener(index, !leaving, row);
  auto* transition = new ui::EntryTransition(listener);
  transition->setAnimation(transitions_->animationOf(key), leaving);
  return transition;
}

void MembersSection::attach(ui::OrmellReorderableListView* list) {
  list_ = list;
  refreshRows();
}

void MembersSection::update(const std::function<MemberList(MemberList)>& change) {
  host_->update(services_.cells, change);
}

void MembersSection::remove(const Member& m) {
  update([m](MemberList list) {
    // Takes out the first equal member only. If it is already gone, as after a second press while
    // the row animates out, the list goes back unchanged.
    auto it = std::find(list.begin(), list.end(), m);
    if (it != list.end()) list.erase(it);
    return list;
  });
}

// Turns a drag between visible rows into a new member list. The index to counts positions after
// the dragged row was taken out. Take rows A, B, C, D with B leaving, and A dragged from 0 to 2:
// copy is B, C, D, target counts only C and becomes 1, next is C, D, and the result is C, A, D.
void MembersSection::reorder(std::size_t from, std::size_t to) {
  if (from >= entries_.size()) return;
  MemberList copy = entries_;
  const Member moved = copy[from];
  copy.erase(copy.begin() + static_cast<long>(from));
  // Rows still leaving are neither counted nor written back.
  std::size_t target = 0;
  for (std::size_t i = 0; i < std::min(to, copy.size()); ++i)
    if (!isLeaving(copy[i])) ++target;
  MemberList next;
  for (const Member& m : copy)
    if (!isLeaving(m)) next.push_back(m);
  next.insert(next.begin() + static_cast<long>(std::min(target, next.size())), moved);
  // Replaces the whole list, ignoring the one passed in, because next already holds the final
  // order.
  update([next](MemberList) { return next; });
}

// Merges a new member list into the rows on screen. sync() compares old and new keys and returns
// those to show, including rows that should stay while they animate out.
void MembersSection::handleMembers(const MemberList& list) {
  std::map<QString, Member> byKey;
  // The old entries are needed too: a row that is leaving is absent from the new list, yet its key
  // may come back from sync(), and at() throws for an unknown key.
  for (const Member& m : entries_) byKey.emplace(memberKey(m), m);
  for (const Member& m : list) byKey.emplace(memberKey(m), m);
  members_ = list;
  // Picks made in the picker over the editor arrive while the editor is
  // covered: its list is not laid out again as a row grows there, so they
  // come in at once instead of staying folded to nothing.
  const bool seen = context_ && context_->isVisible() && ui::TickerMode::enabledAt(context_);
  const std::vector<QString> shown =
      transitions_->sync(keysOf(entries_), keysOf(list),
                         seen ? ui::motionDuration(context_, std::chrono::milliseconds(300)) : ui::Duration::zero());
  MemberList next;
  for (const QString& k : shown) next.push_back(byKey.at(k));
  entries_ = std::move(next);
  refreshRows();
}

void MembersSection::handleLeft(const QString& key) {
  // A member added again while its row was leaving is back in members_, so the late end of that
  // transition must not drop the row.
  for (const Member& m : members_)
    if (memberKey(m) == key) return;
  std::erase_if(entries_, [&](const Member& m) { return memberKey(m) == key; });
  refreshRows();
}

void MembersSection::refreshRows() {
  // Positions are set before the list is told to rebuild, as buildItem() asks transitions_ for
  // them.
  transitions_->place(keysOf(entries_), 1);
  if (addRow_)
    ui::ItemPositionProvider::place(addRow_, members_.empty() ? ui::ItemPosition::startAndEnd : ui::ItemPosition::end);
  // The count includes rows still leaving, matching the indexes buildItem() accepts. Before
  // attach() there is no list, and this step is skipped.
  if (list_) list_->itemsChanged(entries_.size());
}

void MembersSection::openPicker() {
  if (!context_) return;
  // The page factory gets copies rather than this, so building the picker does not depend on the
  // section still being alive.
  const AppServices services = services_;
  const auto host = host_;
  const std::optional<std::int64_t> id = profileId();
  detach(ui::showInSheet(context_, [services, host, id]() -> QWidget* { return new MemberPicker(services, host, id); }));
}

std::unique_ptr<MembersSection> proxyGroupMembersSliver(AppServices services, QWidget* context) {
  return std::make_unique<MembersSection>(services, groupMembersHost(), context);
}

std::unique_ptr<MembersSection> proxyProviderFiltersSliver(AppServices services, QWidget* context) {
  return std::make_unique<MembersSection>(services, providerFiltersHost(), context);
}

}  // namespace quorvex::views
