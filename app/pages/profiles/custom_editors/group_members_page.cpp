/*
 * Waits for a profile's proxy groups, shows the wanted group's members and options in one
 * reorderable list, and turns custom editor paths into pages. The watch on proxyGroupsProvider
 * leads to open(), which seeds a container of the page's own with the group; the rows and the
 * options work on that container, so the stored group is not touched. A group that is not in the
 * loaded list leaves a no-data notice instead. The debug route and customEditorRoute() both read
 * ids through routeId(), which throws on a bad one.
 */
#include "app/pages/profiles/custom_editors/group_members_page.h"

#include "app/pages/profiles/custom_editors/custom_rules_view.h"
#include "app/pages/profiles/custom_editors/edit_proxy_group_view.h"
#include "app/pages/profiles/custom_editors/rule_editor.h"
#include "app/providers/state/rule_lists.h"

#include "app/l10n/app_localizations.h"
#include "app/models/profile.h"
#include "app/providers/state/custom_profile_cells.h"
#include "app/providers/state/edit_notifier.h"
#include "app/providers/state/profiles.h"
#include "app/providers/state/proxy_groups.h"
#include "app/ui_toolkit/expand/null_status.h"
#include "app/ui_toolkit/layout/context.h"
#include "app/ui_toolkit/rows/list_sections.h"
#include "app/ui_toolkit/rows/reorderable_list.h"
#include "app/views/custom_group/group_options_section.h"
#include "app/views/custom_group/group_view_parts.h"
#include "app/views/custom_group/members_section.h"
#include "app/views/forms/nested_form_sheet.h"
#include "app/views/null_status_illustration.h"
#include "app/views/route_table.h"
#include "app/views/scaffold.h"

#include <QPointer>

namespace quorvex::pages {

GroupMembersPage::GroupMembersPage(views::AppServices services, Int profileId, Int groupId, QWidget* parent)
    : PageHost(parent), services_(services), profileId_(profileId), groupId_(groupId) {
  views::ProfileIdProvider::place(this, profileId);
  views::ScaffoldArgs args;
  args.title = views::groupTexts(this).nodes();
  scaffold_ = new views::Scaffold(std::move(args), this);
  hostPage(scaffold_);
  // Held until one of the two outcomes, open() or the missing branch below, resets it.
  loading_ = std::make_unique<views::PendingLoad>();
  bindings_.watch(state::proxyGroupsProvider(profileId), [this](const auto& value) {
    // The watch outlives the first answer. Once a group is open or known to be missing, later
    // group lists are ignored; taking them would replace the scope and lose the edits in it.
    if (scope_ || missing_ || !value.data) return;
    const std::vector<ProxyGroup> groups = *value.data;
    for (const ProxyGroup& g : groups) {
      if (g.id == groupId_) {
        open(g);
        return;
      }
    }
    missing_ = true;
    views::ScaffoldArgs a = scaffold_->args();
    a.body = new ui::NullStatus(views::illustrationOf(views::NullStatusIllustration::data),
                                views::groupTexts(this).noData());
    scaffold_->setArgs(std::move(a));
    loading_.reset();
  });
}

GroupMembersPage::~GroupMembersPage() {
  // The watch ends first, so no late group list can call open() on a page that is being torn down.
  bindings_.clear();
  // The rows hold cells of the scope: they go first.
  delete scaffold_;
  // Dropped only after the list is gone, because the list's builder and reorder callbacks hold a
  // raw pointer to it.
  members_.reset();
  scope_.reset();
}

// Reads the seeded cell, so the result carries the edits made so far and can differ from the
// stored group.
std::optional<ProxyGroup> GroupMembersPage::edited() const {
  if (!scope_) return std::nullopt;
  return scope_->read(state::proxyGroupProvider);
}

void GroupMembersPage::open(const ProxyGroup& group) {
  scope_ = std::make_unique<state::Container>(services_.cells,
                                              std::vector<state::Container::Override>{
                                                  state::seedOverride(state::proxyGroupProvider, group)});
  // Same dialogs, but cells from the new scope: whatever is built with these services reads and
  // changes the seeded group.
  const views::AppServices inner{*scope_, services_.dialogService};
  members_ = views::proxyGroupMembersSliver(inner, this);
  // Placed at once, so its rows take their colours from this page.
  options_ = new views::GroupOptionsSection(inner, this);
  ui::OrmellReorderableListView::Options o;
  o.itemCount = members_->itemCount();
  views::MembersSection* members = members_.get();
  o.itemBuilder = [members](std::size_t i) { return members->buildItem(i); };
  o.onReorder = [members](std::size_t from, std::size_t to) { members->reorder(from, to); };
  o.header = members_->header();
  o.footer = new ui::GroupColumn({members_->addRow(), new ui::ListSectionGap(), options_});
  o.padding = ui::EdgeInsets{16, ui::contentTopPadding(this), 16, ui::mediaDataOf(this).padding.bottom() + 24};
  auto* list = new ui::OrmellReorderableListView(std::move(o));
  list_ = list;
  // The list is built from the section's count, header and rows, and the section needs the list in
  // turn, so they are joined once both exist.
  members_->attach(list);
  views::ScaffoldArgs a = scaffold_->args();
  a.body = list;
  scaffold_->setArgs(std::move(a));
  loading_.reset();
}

namespace {

// The text must be there and be a number: "12" gives 12, while "12a", an empty text and a missing
// one throw. Only the form is checked, not whether the id exists.
Int routeId(const std::optional<std::string>& text, const char* what) {
  bool ok = false;
  const Int id = text ? QString::fromStdString(*text).toLongLong(&ok) : 0;
  if (!ok) throw views::RouteError(std::string("the ") + what + " id is missing or not a number");
  return id;
}

}  // namespace

QWidget* customEditorRoute(const views::AppServices& services, Int profileId, const std::vector<std::string>& path,
                           const views::RouteArgs&) {
  if (path.size() == 1 && path[0] == "rules") return new CustomRulesView(services, profileId);
  if (path.size() == 2 && path[0] == "rules") {
    // "new", or the id of one of the profile's rules.
    if (path[1] == "new") return new RuleEditorHost(services, profileId, std::nullopt);
    return new RuleEditorHost(services, profileId, routeId(path[1], "rule"));
  }
  if (path.size() == 2 && path[0] == "groups") {
    // "new", or the id of one of the profile's groups.
    if (path[1] == "new") return new ProxyGroupEditorHost(services, profileId, std::nullopt);
    return new ProxyGroupEditorHost(services, profileId, routeId(path[1], "group"));
  }
  return nullptr;
}

void registerCustomEditorRoutes() {
  views::routeTable().add(
      {"tools/debug/group-members", [](const views::AppServices& services, const views::RouteArgs& args) -> QWidget* {
         const Int profile = views::routeProfileId(services, args.value("profile").value_or(std::string()));
         const Int group = routeId(args.value("group"), "group");
         // An unknown profile id and a profile of another type both leave this false and end in
         // the same error, before a page is made.
         bool custom = false;
         for (const Profile& p : *services.cells.read(state::profilesProvider))
           if (p.id == profile) custom = p.type == ProfileType::custom;
         if (!custom) throw views::RouteError("no such custom profile: " + std::to_string(profile));
         return new GroupMembersPage(services, profile, group);
       }});
}

}  // namespace quorvex::pages
