/*
 * Shows a profile's proxy groups as a reorderable list under a header, with modes for sorting and
 * for selecting several groups. refresh() is the centre: it copies the groups and their issues
 * into rows_ and issues_, rebuilds the header and tells list_ how many rows there are, and the
 * list's item builder reads those copies by index. Mode and selection changes end in refresh() as
 * well. Reordering, copying and deleting leave rows_ alone; they go to the notifier of
 * proxyGroupsProvider and come back through the watch on it.
 */
#include "app/pages/profiles/custom/proxy_groups_section.h"

#include "app/features/custom_profiles/custom_profile_rules.h"
#include "app/l10n/app_localizations.h"
#include "app/models/enum_table.h"
#include "app/net/app_links.h"
#include "app/pages/profiles/custom/custom_profile_view.h"
#include "app/pages/profiles/custom_editors/edit_proxy_group_view.h"
#include "app/providers/actions/profiles_action.h"
#include "app/providers/state/custom_profile_cells.h"
#include "app/providers/state/custom_profile_issues_state.h"
#include "app/providers/state/proxy_groups.h"
#include "app/ui_toolkit/buttons/styled_text.h"
#include "app/ui_toolkit/buttons/tooltip.h"
#include "app/ui_toolkit/expand/null_status.h"
#include "app/ui_toolkit/glyphs/glyphs.h"
#include "app/ui_toolkit/layout/context.h"
#include "app/ui_toolkit/layout/measure.h"
#include "app/ui_toolkit/navigator/pop_scope.h"
#include "app/ui_toolkit/popups/context_menu_region.h"
#include "app/ui_toolkit/rows/decoration_list_item.h"
#include "app/ui_toolkit/rows/item_position.h"
#include "app/ui_toolkit/rows/list_sections.h"
#include "app/ui_toolkit/rows/reorderable_list.h"
#include "app/ui_toolkit/rows/sortable.h"
#include "app/ui_toolkit/single_child_view.h"
#include "app/ui_toolkit/typography.h"
#include "app/ui_toolkit/values/selection_marks.h"
#include "app/views/app_glyphs.h"
#include "app/views/custom_issues.h"
#include "app/views/null_status_illustration.h"
#include "app/views/scaffold.h"
#include "app/views/target_icon.h"

#include <QResizeEvent>

#include <algorithm>

namespace quorvex::pages {

namespace {

const AppLocalizations& groupTexts() { return currentAppLocalizations(); }

// A group's icon, its name as a mark while the icon has none.
QWidget* groupIcon(const ProxyGroup& g) {
  auto* icon = new views::CommonTargetIcon(QString::fromStdString(g.icon.value_or("")), QString::fromStdString(g.name));
  icon->setIconSize(32);
  return icon;
}

// Keeps its trailing views side by side, centred.
class TrailingPair : public ui::View {
 public:
  explicit TrailingPair(std::vector<QWidget*> children) : children_(std::move(children)) {
    for (QWidget* c : children_) c->setParent(this);
  }
  // Adds up the widths and takes the greatest height, each child measured without limits. Children
  // of 24 x 24 and 20 x 20 give 44 x 24.
  QSizeF measure(const ui::BoxConstraints& constraints) const override {
    double w = 0, h = 0;
    for (QWidget* c : children_) {
      const QSizeF s = ui::measureWidget(c, ui::BoxConstraints());
      w += s.width();
      h = std::max(h, s.height());
    }
    return constraints.sane().constrain(QSizeF(w, h));
  }

 protected:
  // Measures with the same open constraints as measure(), so the places add up to the size asked
  // for. With the 24 and 20 wide children above in a height of 24, the second one lands at x = 24,
  // y = 2. toAlignedRect() rounds outwards, so a fractional size does not cut a child off.
  void resizeEvent(QResizeEvent* event) override {
    View::resizeEvent(event);
    double x = 0;
    for (QWidget* c : children_) {
      const QSizeF s = ui::measureWidget(c, ui::BoxConstraints());
      c->setGeometry(QRectF(x, (height() - s.height()) / 2, s.width(), s.height()).toAlignedRect());
      x += s.width();
    }
  }

 private:
  std::vector<QWidget*> children_;
};

// The gap above the first section: the content's top inset under the bar.
class SectionsTopGap : public ui::View {
 public:
  QSizeF measure(const ui::BoxConstraints& constraints) const override {
    const ui::BoxConstraints c = constraints.sane();
    // The padding is looked up from the widget's surroundings, which takes a non-const widget;
    // nothing is changed through the cast.
    const double top = ui::sectionsTopPadding(const_cast<SectionsTopGap*>(this));
    return c.constrain(QSizeF(c.hasBoundedWidth() ? c.maxWidth : 0, top));
  }

 protected:
  // The height comes from an inherited value, so a change of that value has to ask for a new
  // layout, or the gap would keep its old height.
  void dependenciesChanged() override {
    View::dependenciesChanged();
    updateGeometry();
  }
};

// The empty state below the header: it fills no viewport, so it takes a
// height of its own.
class EmptyStateBox : public ui::SingleChildView {
 public:
  explicit EmptyStateBox(QWidget* child) { setChild(child); }
  QSizeF measure(const ui::BoxConstraints& constraints) const override {
    const ui::BoxConstraints c = constraints.sane();
    return c.constrain(QSizeF(c.hasBoundedWidth() ? c.maxWidth : 0, kHeight));
  }

 private:
  static constexpr double kHeight = 280;
};

// One line of body text, one of subheadline text and 20, at least 56.
double groupRowExtent() {
  const double body = ui::rampOf(ui::AppTextStyle::body).lineHeight;
  const double sub = ui::rampOf(ui::AppTextStyle::subheadline).lineHeight;
  return ui::listTwoLineRowHeightFor(body, sub);
}

}  // namespace

CustomProxyGroupsSection::CustomProxyGroupsSection(views::AppServices services, Int profileId, QWidget* top,
                                                   QWidget* parent)
    : View(parent), services_(services), profileId_(profileId), bindings_(services.cells) {
  // The two slots stay in the list's header for good and refresh() swaps only their children. The
  // header column, with the caller's top view in it, is therefore built just once.
  headerSlot_ = new ui::SingleChildView();
  emptySlot_ = new ui::SingleChildView();
  ui::OrmellReorderableListView::Options o;
  o.header = new ui::GroupColumn({new SectionsTopGap(), top, headerSlot_, emptySlot_});
  o.itemExtent = groupRowExtent();
  // Reads rows_, issues_ and selected_ as they are when the list asks for a row, so these must be
  // up to date before itemsChanged() is called.
  o.itemBuilder = [this](std::size_t i) -> QWidget* {
    // An index past the end gets a blank view instead of reading outside rows_: with three rows,
    // index 3 ends here.
    if (i >= rows_.size()) return new ui::View();
    const ProxyGroup& g = rows_[i];
    const bool selecting = this->selecting();
    const bool selected = selected_.count(g.id) != 0;
    const Int id = g.id;
    const IssueList issues = [&] {
      const auto found = issues_.find(id);
      return found == issues_.end() ? IssueList{} : found->second;
    }();
    ui::DecorationListItem::Args r;
    r.leading = groupIcon(g);
    r.title = new ui::TooltipText(new ui::StyledText(QString::fromStdString(g.name), std::nullopt, 1));
    r.subtitle = new ui::StyledText(QString::fromStdString(std::string(enumName(g.type))), std::nullopt, 1);
    auto* check = new ui::Checkbox(selected);
    check->setOnChanged([this, id](bool) { toggleSelected(id); });
    std::vector<QWidget*> trailing;
    if (!issues.empty()) trailing.push_back(new views::CustomIssueButton(issues, services_.dialogs()));
    trailing.push_back(check);
    r.trailing = new TrailingPair(std::move(trailing));
    r.selected = selected;
    r.error = !issues.empty();
    // The tap may come after refresh() has replaced rows_, which would leave g dangling, so the
    // handler owns a copy. selecting is fixed in the same way when the row is built, which is why
    // a selection change has to go through refresh().
    const ProxyGroup copy = g;
    r.onTap = [this, id, copy, selecting] {
      if (selecting) toggleSelected(id);
      else addOrUpdate(copy);
    };
    auto* row = new ui::DecorationListItem(std::move(r));
    QWidget* inner = row;
    // While groups are being selected the row's menu has no items, which leaves the header's
    // actions as the way to delete.
    auto* menu = new ui::ContextMenuRegion(selecting ? std::vector<ui::PopupMenuItem>{} : menuItems(g), inner);
    auto* sortable = new ui::SortableItem(i, menu);
    ui::ItemPositionProvider::place(menu, ui::itemPositionOf(i, rows_.size()));
    return sortable;
  };
  // Only the notifier is told of the move. The new order reaches rows_ when the watched cell
  // changes.
  o.onReorder = [this](std::size_t from, std::size_t to) {
    detach(services_.cells.notifier(state::proxyGroupsProvider(profileId_)).order(from, to));
  };
  o.padding = ui::EdgeInsets{16, 0, 16, 24};
  list_ = new ui::OrmellReorderableListView(std::move(o), this);
  list_->show();
  ui::SortModeScope::place(this, false);

  auto changed = [this](const auto&) { refresh(); };
  bindings_.watch(state::proxyGroupsProvider(profileId_), changed);
  bindings_.watch(state::customProfileIssuesProvider(profileId_), changed);
  // Back in sort or selection mode only leaves the mode.
  new ui::PopGuard(this, [this](QWidget*) -> Task<bool> {
    // The mode is cleared and the pop refused in one go, so one Back leaves the mode and a further
    // one can leave the page.
    if (sorting_ || selecting()) {
      clearModes();
      return Task<bool>::fromValue(false);
    }
    return Task<bool>::fromValue(true);
  });
}

// The watch callbacks call refresh() on this section, so they are ended before its members are
// destroyed.
CustomProxyGroupsSection::~CustomProxyGroupsSection() { bindings_.clear(); }

// An unchanged value returns early and spares a rebuild of the header and rows.
void CustomProxyGroupsSection::setShown(bool shown) {
  if (shown_ == shown) return;
  shown_ = shown;
  refresh();
}

// Returns a copy, empty both when there are no groups and when they are not read yet. Use loaded()
// to tell the two apart.
std::vector<ProxyGroup> CustomProxyGroupsSection::groups() const {
  const auto& v = services_.cells.read(state::proxyGroupsProvider(profileId_));
  return v.data ? *v.data : std::vector<ProxyGroup>{};
}

bool CustomProxyGroupsSection::loaded() const {
  return services_.cells.read(state::proxyGroupsProvider(profileId_)).data != nullptr;
}

// refresh() does not prune selected_, so ids of groups deleted elsewhere can linger in it. The
// header works with this set, which is worked out against the present groups.
std::set<Int> CustomProxyGroupsSection::visibleSelection() const {
  return custom_profiles::visibleSelection(selected_, groups());
}

// The order matters: rows_ and issues_ are filled first, and itemsChanged() comes last because the
// item builder reads both. A hidden section takes empty copies.
void CustomProxyGroupsSection::refresh() {
  rows_ = shown_ ? groups() : std::vector<ProxyGroup>{};
  issues_.clear();
  if (shown_) {
    const CustomProfileIssues& all = services_.cells.read(state::customProfileIssuesProvider(profileId_));
    for (const ProxyGroup& g : rows_)
      if (const IssueList* found = all.proxyGroups.find(g.id)) issues_[g.id] = *found;
  }
  // loaded() keeps the empty box away while the groups are still being read; until then the
  // section shows its header and no rows.
  showsEmpty_ = shown_ && loaded() && rows_.empty();
  // Hiding empties both slots and sets the list to no rows, but list_ itself stays, and with it
  // the top view in its header.
  if (!shown_) {
    headerSlot_->setChild(nullptr);
    emptySlot_->setChild(nullptr);
    list_->itemsChanged(0);
    return;
  }
  rebuildHeader();
  if (showsEmpty_)
    emptySlot_->setChild(new EmptyStateBox(new ui::NullStatus(views::illustrationOf(views::NullStatusIllustration::data),
                                                              groupTexts().proxyGroupEmpty())));
  else
    emptySlot_->setChild(nullptr);
  list_->itemsChanged(rows_.size());
}

std::vector<ui::IconButtonData> CustomProxyGroupsSection::headerActions() const {
  const AppLocalizations& t = groupTexts();
  // The header's buttons live in this section.
  auto* section = const_cast<CustomProxyGroupsSection*>(this);
  std::vector<ui::IconButtonData> out;
  const std::set<Int> visible = visibleSelection();
  if (visible.empty()) {
    // Sorting is offered from two groups up. The sorting_ test keeps the button when the count
    // falls during sorting: if one of two groups goes, size() is 1, yet the button that ends the
    // mode remains.
    if (sorting_ || groups().size() > 1) {
      ui::IconButtonData sort = views::sortModeAction(
          section, [section] { section->toggleSorting(); }, sorting_);
      out.push_back(sort);
    }
    out.push_back({views::AppGlyphs::plusCircle(), [section] { section->addOrUpdate(std::nullopt); }, t.add()});
  } else {
    const QString message = t.deleteMultipTip(t.proxyGroup());
    // The handler holds the ids that were visible when the header was built. A changed selection
    // rebuilds the header through refresh(), so the button acts on what the rows show as ticked.
    out.push_back(
        {views::AppGlyphs::trash(), [section, visible, message] { section->remove(visible, message); }, t.delete_()});
    out.push_back({ui::Glyphs::selectAll(), [section] { section->selectAll(); }, t.selectAll()});
  }
  return out;
}

void CustomProxyGroupsSection::rebuildHeader() {
  headerSlot_->setChild(new ui::ListHeader(groupTexts().proxyGroup(), headerActions()));
}

std::vector<ui::PopupMenuItem> CustomProxyGroupsSection::menuItems(const ProxyGroup& group) {
  const AppLocalizations& t = groupTexts();
  // The actions keep only the id, since the group reference belongs to rows_ and may be gone when
  // an item is chosen.
  const Int id = group.id;
  const QString message = t.confirmDeleteProxyGroup();
  return {ui::PopupMenuItem{.label = t.copy(),
                            .glyph = ui::Glyphs::copy(),
                            // A menu's items may be chosen after its row went.
                            .action = tasks_.guard([this, id] { duplicate({id}); })},
          ui::PopupMenuItem{.label = t.delete_(),
                            .glyph = views::AppGlyphs::trash(),
                            .action = tasks_.guard([this, id, message] { remove({id}, message); }),
                            .destructive = true}};
}

// The scope gets the new mode before refresh(), so rows built there already find it.
void CustomProxyGroupsSection::toggleSorting() {
  sorting_ = !sorting_;
  ui::SortModeScope::place(this, sorting_);
  refresh();
}

void CustomProxyGroupsSection::toggleSelected(Int id) {
  std::set<Int> next = selected_;
  // erase() returns how many ids it removed, so 0 means the id was not selected and has to be
  // added. From {1, 2}, toggling 2 gives {1}, and toggling it again gives {1, 2}.
  if (!next.erase(id)) next.insert(id);
  selected_ = std::move(next);
  refresh();
}

// Works as a toggle: when all groups are selected already, it clears the selection. The comparison
// uses the visible ids because a leftover id of a deleted group, such as 9 in {1, 2, 9}, would
// make selected_ differ from {1, 2} although both groups are ticked.
void CustomProxyGroupsSection::selectAll() {
  std::set<Int> all;
  for (const ProxyGroup& g : groups()) all.insert(g.id);
  const std::set<Int> visible = visibleSelection();
  selected_ = visible == all ? std::set<Int>{} : all;
  refresh();
}

// Leaves both modes with a single refresh() at the end. The scope is placed again only if sorting
// was on.
void CustomProxyGroupsSection::clearModes() {
  selected_ = {};
  if (sorting_) {
    sorting_ = false;
    ui::SortModeScope::place(this, false);
  }
  refresh();
}

// Each copy takes a new id from snowflake(). Unread profile data is passed on as a null pointer,
// and when no copies come back nothing is written.
void CustomProxyGroupsSection::duplicate(std::set<Int> ids) {
  const std::optional<CustomProfileData>& data = services_.cells.read(state::customProfileDataProvider(profileId_));
  std::map<Int, ProxyGroup> copies = custom_profiles::duplicateGroups(groups(), ids, data ? &data->proxies : nullptr,
                                                                      [] { return snowflake().id(); });
  if (copies.empty()) return;
  detach(services_.cells.notifier(state::proxyGroupsProvider(profileId_)).insertAfterEach(std::move(copies)));
}

// Shared by the header's button and the row menu, which differ in the ids and the question text.
// Nothing is deleted before confirmDelete() has its answer.
void CustomProxyGroupsSection::remove(std::set<Int> ids, QString message) {
  detach(services_.run([&] { return confirmDelete(std::move(ids), std::move(message)); }));
}

// Runs in a fixed order: find which of the groups are in use, name them in the question, and
// delete only after a yes. ids is copied into the lookup because delAll() needs it afterwards.
Task<void> CustomProxyGroupsSection::confirmDelete(std::set<Int> ids, QString message) {
  ProfilesAction& action = services_.action(state::profilesActionProvider);
  auto asking = services_.run([&action, id = profileId_, ids] { return action.groupsInUse(id, ids); });
  const auto inUse = co_await asking;
  std::vector<std::string> names;
  // Without a result the names stay empty and the question is still asked, just without naming
  // groups in use.
  if (inUse)
    for (const std::string& n : *inUse) names.push_back(n);
  const AppLocalizations& t = groupTexts();
  DialogService* dialogs = services_.dialogs();
  // With no dialog service the question cannot be asked, so nothing is deleted.
  if (!dialogs) co_return;
  MessageOptions o;
  o.title = t.tip();
  o.destructive = true;
  o.confirmText = t.delete_();
  auto confirming = dialogs->showMessage(custom_profiles::deleteGroupsMessage(t, names, message), o);
  const std::optional<bool> answer = co_await confirming;
  // The answer has three states: a dismissed dialog (nullopt) and a no (false) both stop here, and
  // only true goes on.
  if (answer != true) co_return;
  detach(services_.cells.notifier(state::proxyGroupsProvider(profileId_)).delAll({ids.begin(), ids.end()}));
  // The whole selection is dropped, also when a row's menu deleted a single group. The rows
  // themselves go once the cell reports the deletion.
  selected_ = {};
  refresh();
}

void CustomProxyGroupsSection::addOrUpdate(std::optional<ProxyGroup> group) {
  // Only the id is handed to the editor, not the group the row had copied. The header's add button
  // passes no group, which becomes -1.
  const Int groupId = group ? group->id : -1;
  // The editor's road is a free coroutine: bound to this section's scope, its failures reported by the runner.
  detach(services_.run([&] { return tasks_.start([&] { return openProxyGroupEditor(this, services_, profileId_, groupId); }); }));
}

QSizeF CustomProxyGroupsSection::measure(const ui::BoxConstraints& c) const { return ui::measureWidget(list_, c); }

void CustomProxyGroupsSection::layoutChildren() { list_->setGeometry(rect()); }

}  // namespace quorvex::pages
