/*
 * Shows the stored profiles as a grid of cards, or an add button when there are none, with the
 * add, update and sort actions around it. ProfilesView watches one combined state; apply() sends a
 * change of the body to rebuildBody() and a change of the bar to rebuild(). The grid lays the
 * cards out in recycled rows and writes a selected id to the current profile cell. The sort sheet
 * works on its own copy of the list until it is saved. The route builder at the end opens these
 * same widgets by path.
 */
#include "app/pages/profiles/profiles_view.h"

#include "app/views/focus_return.h"

#include "app/pages/profiles/extend_page.h"
#include "app/pages/profiles/profile_edit_page.h"

#include "app/common/layout_constants.h"
#include "app/features/profiles/profiles_model.h"
#include "app/l10n/app_localizations.h"
#include "app/views/forms/named_url_form.h"
#include "app/views/forms/entry_dialog.h"
#include "app/ui_toolkit/glyphs/glyphs.h"
#include "app/pages/profiles/profile_item.h"
#include "app/pages/profiles/profiles_glyphs.h"
#include "app/pages/profiles/profiles_pages.h"
#include "app/providers/actions/action_providers.h"
#include "app/providers/actions/profiles_action.h"
#include "app/providers/state/busy_keys.h"
#include "app/providers/state/profiles.h"
#include "app/providers/state/runtime_cells.h"
#include "app/providers/state/settings_cells.h"
#include "app/providers/state/setup_values.h"
#include "app/ui_toolkit/expand/null_status.h"
#include "app/ui_toolkit/layout/context.h"
#include "app/ui_toolkit/layout/measure.h"
#include "app/ui_toolkit/lists/ormell_list.h"
#include "app/ui_toolkit/motion.h"
#include "app/ui_toolkit/navigator/deferred_push.h"
#include "app/ui_toolkit/navigator/navigator.h"
#include "app/ui_toolkit/popups/popup_anchor.h"
#include "app/ui_toolkit/popups/popup_menu.h"
#include "app/ui_toolkit/rows/decoration_list_item.h"
#include "app/ui_toolkit/rows/item_position.h"
#include "app/ui_toolkit/rows/reorderable_list.h"
#include "app/ui_toolkit/rows/sortable.h"
#include "app/ui_toolkit/buttons/styled_text.h"
#include "app/ui_toolkit/scaffold/app_bar.h"
#include "app/ui_toolkit/sheets/show_sheet.h"
#include "app/ui_toolkit/tonal/tonal_button.h"
#include "app/ui_toolkit/typography.h"
#include "app/views/app_glyphs.h"
#include "app/views/forms/form_glyphs.h"
#include "app/views/null_status_illustration.h"
#include "app/pages/profiles/custom/custom_profile_view.h"
#include "app/views/custom_profile_entry.h"
#include "app/views/route_table.h"
#include "app/pages/profiles/custom_editors/group_members_page.h"

#include <QEvent>
#include <QPointer>
#include <QTimer>

#include <unordered_set>

namespace quorvex::pages {

namespace {

// The grid's destructor stores its scroll offset under this key, and the next grid's first
// rebuildList() reads it back.
constexpr char kOffsetKey[] = "profiles";

// A widget with no localizations above it gets the current ones, so callers need no check.
const AppLocalizations& viewTexts(const QObject* context) {
  if (const AppLocalizations* l = AppLocalizations::maybeOf(context)) return *l;
  return currentAppLocalizations();
}

double lineOf(QWidget* context, ui::AppTextStyle style) {
  if (ui::MeasureScope::maybeOf(context)) return ui::MeasureScope::of(context).textHeight(style);
  const ui::TextRamp r = ui::rampOf(style);
  // Without a measure scope the height comes from the ramp, rounded up so that a line is not cut:
  // a line height of 17 at a text scale of 1.25 gives 21.25, so 22.
  return std::ceil(r.lineHeight * ui::mediaSettingsOf(context).textScale);
}

// One grid row: up to `columns` cards, `spacing` apart.
class ProfilesRow : public ui::View {
 public:
  // The services are copied, since a row is recycled and makes cards long after it was built.
  explicit ProfilesRow(const views::AppServices& services) : services_(services) {}
  std::vector<ProfileItem*> cards;
  double spacing = 16;
  int columns = 1;
  // Every row is one card high, whatever the cards hold.
  double extent = 0;
  // Takes the full width and the height the grid gave it; the cards are not asked.
  QSizeF measure(const ui::BoxConstraints& c) const override { return c.constrain(QSizeF(c.maxWidth, extent)); }
  // Shows the profiles from row * columns on. With 2 columns, row 1 takes indices 2 and 3; with 5
  // profiles, row 2 takes index 4 alone. Columns, spacing and extent must be set before this, as
  // the card positions are worked out at the end.
  void fill(const std::vector<Profile>& profiles, std::size_t row, std::optional<Int> current,
            const std::function<void(Int)>& onSelect) {
    const std::size_t start = row * static_cast<std::size_t>(columns);
    std::size_t n = 0;
    for (std::size_t i = start; i < profiles.size() && n < static_cast<std::size_t>(columns); ++i, ++n) {
      // Cards are keyed by profile: one that shows this profile further on
      // in the row comes to its place, with its watches and focus.
      for (std::size_t k = n + 1; k < cards.size(); ++k)
        if (cards[k]->profile().id == profiles[i].id) std::swap(cards[n], cards[k]);
      // One new card is enough, because n grows by one and the places before it are already
      // filled.
      if (cards.size() <= n) cards.push_back(new ProfileItem(services_, this));
      cards[n]->setProfile(profiles[i], current, onSelect);
      cards[n]->show();
    }
    // Surplus cards are hidden, not deleted, so a recycled row can use them again. liveCards()
    // relies on this hiding to leave them out.
    for (std::size_t k = n; k < cards.size(); ++k) cards[k]->hide();
    // place() reads this count, so it is set first.
    shown_ = n;
    place();
  }

 protected:
  void layoutChildren() override { place(); }

 private:
  void place() {
    // Divides by the column count and not by the cards shown, so a short last row keeps the card
    // width of the others. A width of 400 with 2 columns and a spacing of 16 gives 192 per card,
    // the second starting at 208.
    const double w = (width() - spacing * (columns - 1)) / std::max(1, columns);
    for (std::size_t i = 0; i < shown_ && i < cards.size(); ++i)
      cards[i]->setGeometry(QRectF(static_cast<double>(i) * (w + spacing), 0, w, height()).toAlignedRect());
  }
  views::AppServices services_;
  std::size_t shown_ = 0;
};

}  // namespace

// ---- the add menu ----

namespace {

// The alert a failed add left on top is answered before its form comes
// back, which would otherwise cover it.
Task<void> answered(QPointer<ui::Navigator> navigator) {
  ui::Route* top = navigator ? navigator->currentRoute() : nullptr;
  // The first route is the page at the bottom, not an alert, and would never be popped; a route
  // already popping is on its way out.
  if (!top || top->isFirst() || top->isPopping()) co_return;
  try {
    co_await top->popped();
  } catch (const std::exception&) {
    // Gone without an answer (the window closed): nothing to wait for.
  }
}

// Runs the form in a loop. A cancelled or empty form, a successful add and a batch end it; a
// single link that failed brings the form back with what the user had typed.
Task<void> addFromLinks(QWidget* context, views::AppServices services) {
  // Collected once, before the loop, so each return of the form gets the same set. Profiles
  // without a URL add nothing to it.
  std::unordered_set<std::string> existing;
  for (const Profile& p : *services.cells.read(state::profilesProvider))
    if (!p.url.empty()) existing.insert(p.url);
  const AppLocalizations& t = viewTexts(context);
  views::NamedUrlsFormArgs args;
  args.existing = std::move(existing);
  args.title = t.importFromLink();
  args.urlLabel = t.link();
  args.batchTip = t.batchLinkInputTip();
  args.withAgeSecretKey = true;
  args.urlValidator = views::profileLinkIssue;
  // The widget can be deleted during any of the waits below, so it is held weakly and checked
  // again before the form returns.
  QPointer<QWidget> opener(context);
  for (;;) {
    std::optional<std::vector<views::NamedUrl>> entries = co_await views::showNamedUrlsForm(opener, args);
    // The key of the earlier attempt is dropped as soon as the form closes, and filled in again
    // only for a retry.
    args.ageSecretKey.clear();
    if (!entries || entries->empty()) co_return;
    // Copied now because the entries are moved into the add below, and a retry needs them.
    const std::optional<views::NamedUrl> single =
        entries->size() == 1 ? std::optional<views::NamedUrl>(entries->front()) : std::nullopt;
    const bool added = co_await addProfilesFromNamedUrls(services, std::move(*entries));
    // A batch reports its failures itself; a single link the user can mend.
    if (added || !single) co_return;
    co_await answered(ui::Navigator::root());
    // The form comes back where the user is. Submit moved to Profiles: an
    // opener left out of sight there (the dashboard's sheet, its tab) would
    // show it only when its page came back, long after.
    if (!opener || !ui::Navigator::maybeOf(opener) || !opener->isVisible()) opener = ui::Navigator::root();
    // Without a root navigator there is nowhere to show the form, so the loop ends.
    if (!opener) co_return;
    args.label = single->label;
    args.url = single->url;
    args.ageSecretKey = single->ageSecretKey;
  }
}

// Stores the new profile first, since the editor opens by id, and takes it away again if the page
// has gone in the meantime.
Task<void> addCustom(QPointer<QWidget> context, views::AppServices services) {
  // With nowhere to open the editor, a stored profile would only be left behind.
  if (!context || !ui::Navigator::maybeOf(context)) co_return;
  ProfilesAction& action = services.action(state::profilesActionProvider);
  const Int id = co_await action.addCustomProfile(currentAppLocalizations().unnamed().toStdString());
  // Checked a second time because the widget may have been deleted or taken out of its navigator
  // while the profile was being stored.
  if (context && ui::Navigator::maybeOf(context)) {
    views::openCustomProfile(context, services, id, true);
    co_return;
  }
  // Reached only when the editor could not open; the unnamed profile would otherwise stay in the
  // list.
  co_await action.deleteProfile(id);
}

// Where the entries open what they open: the menu's own widgets are gone
// by the time an entry runs, and the control that opened it may go with
// the first added profile (the empty state's button); the navigator above
// stays.
QPointer<QWidget> openerOf(QWidget* context) {
  // Falls back to the widget itself when no navigator stands above it; a null context gives a null
  // pointer, which the entries check for.
  if (ui::Navigator* n = context ? ui::Navigator::maybeOf(context) : nullptr) return n;
  return context;
}

}  // namespace

// Returns whether the caller may consider the work done. No entries give false, a single entry
// gives the result of its add, and a batch gives true whatever became of its links, so the link
// form does not come back for it.
Task<bool> addProfilesFromNamedUrls(views::AppServices services, std::vector<views::NamedUrl> entries) {
  if (entries.empty()) co_return false;
  ProfilesAction& action = services.action(state::profilesActionProvider);
  if (entries.size() == 1) {
    const views::NamedUrl e = entries.front();
    std::optional<std::string> label;
    // A label of blanks counts as not given: it is passed on as no value, not as an empty string.
    if (!e.label.trimmed().isEmpty()) label = e.label.trimmed().toStdString();
    co_return co_await action.addProfileFromLink(e.url.trimmed().toStdString(), label, e.ageSecretKey.toStdString());
  }
  // The batch call takes the trimmed links alone.
  std::vector<std::string> links;
  for (const views::NamedUrl& e : entries) links.push_back(e.url.trimmed().toStdString());
  co_await action.addProfilesFromLinks(std::move(links));
  co_return true;
}

std::vector<ui::PopupMenuItem> addProfileMenuItems(QWidget* context, const views::AppServices& services) {
  const AppLocalizations& t = viewTexts(context);
  // Resolved while the menu is being made. The actions run later and must not use context, which
  // they therefore do not capture.
  const QPointer<QWidget> ctx = openerOf(context);
  std::vector<ui::PopupMenuItem> items;
  items.push_back({.label = t.qrcode(), .glyph = ProfilesGlyphs::qrcode(), .action = [services] {
                     detach(services.run([services] {
                       return services.action(state::profilesActionProvider).addProfileFormQrCode();
                     }));
                   }});
  items.push_back({.label = t.file(), .glyph = ProfilesGlyphs::file(), .action = [services] {
                     detach(services.run([services] {
                       return services.action(state::profilesActionProvider).addProfileFormFile();
                     }));
                   }});
  items.push_back({.label = t.link(), .glyph = ProfilesGlyphs::link(), .action = [ctx, services] {
                     // The opener is checked when the entry is chosen, not when the menu is made,
                     // as it may have been deleted in between.
                     if (ctx) detach(services.run([ctx, services] { return addFromLinks(ctx, services); }));
                   }});
  ui::PopupMenuItem custom{.label = t.customProfile(), .glyph = ProfilesGlyphs::custom(), .action = [ctx, services] {
                             // Needs no check here, because addCustom() begins with its own.
                             detach(services.run([ctx, services] { return addCustom(ctx, services); }));
                           }};
  custom.section = ui::PopupMenuSection{};
  items.push_back(custom);
  return items;
}

QWidget* makeAddProfileMenu(const views::AppServices& services, AddProfileTrigger builder) {
  // The entries are made while the anchor still stands in its page, not
  // from the popup's widget, which has no page above it.
  auto self = std::make_shared<QPointer<QWidget>>();
  // The content builder needs the anchor, which does not exist until this constructor returns. It
  // gets a shared slot instead, filled just below and read when the menu opens.
  auto* anchor = new ui::PopupAnchor(
      std::move(builder),
      [services, self](QWidget* context) -> QWidget* {
        // The popup's own widget serves only if the anchor has been deleted.
        return new ui::PopupMenu(addProfileMenuItems(*self ? self->data() : context, services));
      },
      ui::PopupPlacement::overAnchorEnd);
  *self = anchor;
  // ProfilesView::openAddMenu() finds the anchor by this name, so the two must stay the same.
  anchor->setObjectName(QStringLiteral("addProfileMenu"));
  return anchor;
}

// ---- update all and the sort save ----

Task<void> updateAllProfiles(views::AppServices services, std::vector<Profile> profiles) {
  // A pointer, so that the jobs can capture it by value; a reference captured by reference would
  // name a local of this function.
  ProfilesAction* action = &services.action(state::profilesActionProvider);
  std::vector<views::BatchJob> jobs;
  for (const Profile& p : profiles) {
    // Only URL profiles are updated; files and custom profiles get no job.
    if (p.type != ProfileType::url) continue;
    // Each job holds its own copy of the profile, since the loop's reference is gone when the job
    // runs.
    jobs.push_back({p.realLabel(), [action, p] { return action->updateProfile(p, true); }});
  }
  auto running = services.batchRun(std::move(jobs));
  co_await running;
}

Task<void> saveProfilesOrder(views::AppServices services, std::vector<Profile> working) {
  state::Profiles& list = services.cells.notifier(state::profilesProvider);
  // Merges the sorted copy into the list as it stands now. The sheet's copy was taken when it
  // opened, and profiles may have come or gone since.
  co_await list.reorder(profiles::mergeSortOrder(working, list.value()));
}

// ---- the grid ----

ProfilesGrid::ProfilesGrid(const views::AppServices& services, bool revealCurrent, QWidget* parent)
    : ui::View(parent), services_(services), revealCurrent_(revealCurrent) {}

ProfilesGrid::~ProfilesGrid() {
  // The list is a child widget and still alive here; Qt deletes the children after this body has
  // run.
  if (list_) profiles::storeOffset(kOffsetKey, list_->position().pixels());
}

int ProfilesGrid::columns() const {
  // Capped at 1, so a scale above that is treated as 1 when the columns are counted.
  const double scale = std::min(1.0, adaptiveScale(ui::mediaSettingsOf(const_cast<ProfilesGrid*>(this)).textScale));
  return profiles::columnsFor(width(), spacing_, scale);
}

double ProfilesGrid::rowHeight() const {
  auto* self = const_cast<ProfilesGrid*>(this);
  // Follows the text size, as both line heights do. resizeEvent() compares it with extent_ to
  // notice that the rows have become higher or lower.
  return profiles::itemHeight(lineOf(self, ui::AppTextStyle::headline), lineOf(self, ui::AppTextStyle::footnote));
}

// A changed number of profiles makes a new list; with the same number the list stays and is told
// that its items changed. The fields are set first because the row builder reads them.
void ProfilesGrid::setData(std::vector<Profile> profiles, std::optional<Int> currentId, double spacing) {
  const bool countChanged = profiles.size() != profiles_.size();
  profiles_ = std::move(profiles);
  currentId_ = currentId;
  spacing_ = spacing;
  if (!list_ || countChanged) {
    rebuildList();
    return;
  }
  // Rounded up so that a partly filled row counts: 5 profiles in 2 columns give (5 + 2 - 1) / 2 =
  // 3 rows.
  list_->itemsChanged((profiles_.size() + static_cast<std::size_t>(columns_) - 1) / static_cast<std::size_t>(columns_));
}

void ProfilesGrid::rebuildList() {
  // Read before the list is deleted, so a rebuild keeps its place. The first build starts from the
  // stored offset, or at the top if there is none.
  const double offset = list_ ? list_->position().pixels() : profiles::storedOffset(kOffsetKey).value_or(0);
  delete list_;
  // At least 1, because the row counts divide by it, even while the grid has no width.
  columns_ = std::max(1, columns());
  ui::OrmellListView::Options o;
  const std::size_t rows = (profiles_.size() + static_cast<std::size_t>(columns_) - 1) / static_cast<std::size_t>(columns_);
  o.itemCount = rows;
  // Kept so that the list, the rows and revealCurrent() work with one and the same height.
  extent_ = rowHeight();
  o.itemExtent = extent_;
  o.spacing = spacing_;
  // Kept in a field because revealCurrent() needs the same top and bottom padding to work out the
  // offset.
  padding_ = ui::EdgeInsets{16, ui::contentTopPadding(this), 16, ui::bottomInset(this) + 16};
  o.padding = padding_;
  // Called after this function has returned, whenever the list needs a row. It reads the fields of
  // the grid, which owns the list.
  o.itemBuilder = [this](std::size_t index, QWidget* recycled) -> QWidget* {
    // The recycled widget may be null, and the cast then gives null too, so a new row is made.
    auto* row = dynamic_cast<ProfilesRow*>(recycled);
    if (!row) row = new ProfilesRow(services_);
    row->columns = columns_;
    row->spacing = spacing_;
    row->extent = extent_;
    const views::AppServices services = services_;
    // Choosing a card only writes the cell. The grid marks the new current card when setData()
    // brings the id back.
    row->fill(profiles_, index, currentId_, [services](Int id) {
      services.cells.notifier(state::currentProfileIdProvider).setValue(std::optional<Int>(id));
    });
    return row;
  };
  // Qt holds a widget's updates off while it hands over a resize made while
  // it was hidden (the pager's picture of a page not shown yet does that)
  // and turns them back on for that widget alone: a list made meanwhile
  // would keep them off for good and never paint its cards.
  const bool heldByQt = testAttribute(Qt::WA_UpdatesDisabled) && !testAttribute(Qt::WA_ForceUpdatesDisabled) &&
                        (!parentWidget() || parentWidget()->updatesEnabled());
  // Turned on for the time the list is made and shown, and put back below so that Qt finds the
  // flag as it left it.
  if (heldByQt) setAttribute(Qt::WA_UpdatesDisabled, false);
  list_ = new ui::OrmellListView(o, this);
  list_->setGeometry(rect());
  list_->show();
  if (offset > 0) list_->jumpTo(offset);
  if (heldByQt) setAttribute(Qt::WA_UpdatesDisabled, true);
}

// Returns the cards of the rows the list has built at the moment, not one per profile. Far-off
// profiles have no card here.
std::vector<ProfileItem*> ProfilesGrid::liveCards() const {
  std::vector<ProfileItem*> out;
  if (!list_) return out;
  for (const auto& [index, row] : list_->sliver().liveRows()) {
    // Visibility is asked relative to the row, so cards of a page that is itself hidden still
    // count, while the surplus cards of a short row do not.
    if (auto* r = dynamic_cast<ProfilesRow*>(row))
      for (ProfileItem* c : r->cards)
        if (c->isVisibleTo(r)) out.push_back(c);
  }
  return out;
}

void ProfilesGrid::resizeEvent(QResizeEvent*) {
  // A new width can change the number of columns, and so which profiles share a row; the list is
  // then built anew. Otherwise it is only stretched. The first resize also builds a list if there
  // is none.
  if (!list_ || std::max(1, columns()) != columns_ || rowHeight() != extent_) rebuildList();
  else list_->setGeometry(rect());
}

void ProfilesGrid::showEvent(QShowEvent* event) {
  ui::View::showEvent(event);
  // Happens once per grid. A show while the page is not active leaves the flag unset, so a later
  // show can still do it.
  if (revealed_ || !revealCurrent_ || !ui::PageActivityScope::isActiveOf(this)) return;
  revealed_ = true;
  // Put off until the event loop runs again, when the list can have its dimensions. The timer is
  // bound to the grid and is dropped with it.
  QTimer::singleShot(0, this, [this] { revealCurrent(); });
}

void ProfilesGrid::revealCurrent() {
  if (!list_ || !currentId_) return;
  const ui::ScrollPosition& pos = list_->position();
  // Without dimensions there is no viewport or scroll range to reckon with, and the request is
  // dropped.
  if (!pos.hasContentDimensions()) return;
  std::optional<std::size_t> index;
  for (std::size_t i = 0; i < profiles_.size(); ++i)
    if (profiles_[i].id == *currentId_) index = i;
  // The current id may name a profile that is not in the list.
  if (!index) return;
  profiles::RevealInput in;
  in.index = *index;
  in.columns = columns_;
  in.itemHeight = extent_;
  in.spacing = spacing_;
  in.paddingTop = padding_.top;
  in.paddingBottom = padding_.bottom;
  in.viewport = pos.viewportDimension();
  in.offset = pos.pixels();
  in.minExtent = pos.minScrollExtent();
  in.maxExtent = pos.maxScrollExtent();
  // No target means no scrolling, and the stored offset stays in force.
  if (auto target = profiles::revealOffset(in)) list_->jumpTo(*target);
}

// ---- the page ----

ProfilesView::ProfilesView(const views::AppServices& services, bool inSheet, QWidget* parent)
    : views::Scaffold(views::ScaffoldArgs{}, parent), services_(services), bindings_(services.cells), inSheet_(inSheet) {
  // Made before the watch below, so that it exists whenever apply() builds the body. It has no
  // parent until rebuild() wraps it.
  host_ = new ui::View();
  bindings_.watch(state::profilesViewStateProvider, [this](const state::ProfilesViewState& s) { apply(s); });
}

// Ends the watches first, so that no state reaches apply() while the view is being taken down.
ProfilesView::~ProfilesView() { bindings_.clear(); }

const ProfilesState& ProfilesView::state() const {
  // Stands in until the first state arrives; being static, it can be returned by reference.
  static const ProfilesState none;
  return applied_ ? applied_->profiles : none;
}

void ProfilesView::apply(const state::ProfilesViewState& s) {
  // Compared with the previous state before that is overwritten, and stored before the rebuilds,
  // which read it through state(). On the first call there is no previous state.
  const state::ProfilesViewChange change = state::profilesViewChange(applied_, s);
  applied_ = s;
  if (change.body) rebuildBody();
  if (change.bar) rebuild();
}

// Keeps either the grid or the empty state in the host, never both: the one no longer wanted is
// deleted when the list becomes empty or gets its first profile. An existing one is kept, so the
// grid holds its scroll position across updates.
void ProfilesView::rebuildBody() {
  const ProfilesState& shown = state();
  const ViewMode mode = applied_ ? applied_->viewMode : ViewMode::mobile;
  const double spacing = cardSpacingOf(mode, ui::mediaSettingsOf(this).textScale);
  if (shown.profiles.empty()) {
    // The grid's destructor stores the scroll offset on the way.
    delete grid_;
    grid_ = nullptr;
    if (!empty_) {
      const AppLocalizations& t = viewTexts(this);
      const views::AppServices services = services_;
      emptyAnchor_ = makeAddProfileMenu(services, [t = &t](std::function<void()> open) -> QWidget* {
        return new ui::TonalButton(ui::TonalButtonSize::bar, views::FormPageGlyphs::plus(), t->addProfile(), std::move(open));
      });
      empty_ = new ui::NullStatus(views::illustrationOf(views::NullStatusIllustration::profile), t.noProfilesYet(),
                                  t.nullProfileDesc(), emptyAnchor_, host_);
    }
    empty_->setGeometry(host_->rect());
    empty_->show();
    return;
  }
  // The anchor sits inside the empty state and goes with it, so both pointers are cleared.
  if (empty_) {
    delete empty_;
    empty_ = nullptr;
    emptyAnchor_ = nullptr;
  }
  if (!grid_) {
    // Only the full page scrolls to the current profile on its first show; the sheet does not.
    grid_ = new ProfilesGrid(services_, !inSheet_, host_);
    grid_->setGeometry(host_->rect());
    grid_->show();
  }
  std::vector<Profile> list(shown.profiles.begin(), shown.profiles.end());
  grid_->setData(std::move(list), shown.currentProfileId, spacing);
}

// Builds the whole bar again from the current state and hands it to the scaffold, while the body
// is passed through unchanged.
void ProfilesView::rebuild() {
  const AppLocalizations& t = viewTexts(this);
  views::ScaffoldArgs a;
  a.title = t.profiles();
  a.isLoading = applied_ && applied_->loading;
  // The body fills the page and lays its one child out.
  class Fill : public ui::View {
   public:
    explicit Fill(QWidget* child) : child_(child) { child_->setParent(this); }
   protected:
    void resizeEvent(QResizeEvent*) override {
      child_->setGeometry(rect());
      // Reaches the grid or the empty state, whichever the host holds. Direct children only:
      // deeper widgets are laid out by their own parents.
      for (QWidget* w : child_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) w->setGeometry(child_->rect());
    }
   private:
    QWidget* child_;
  };
  // The wrapper is made once. Later calls give the scaffold the body it already has, so the host
  // and its grid survive a new bar.
  if (!body()) a.body = new Fill(host_);
  else a.body = body();
  // A sheet has no actions, and an empty page offers its own add button in the body.
  if (!inSheet_ && !state().profiles.empty()) {
    ui::IconButtonData update;
    update.glyph = ProfilesGlyphs::update();
    update.tooltip = t.update();
    update.onPressed = [this] { updateAll(); };
    a.actions.push_back(update);
    ui::IconButtonData sort;
    sort.glyph = views::AppGlyphs::sort();
    sort.tooltip = t.profilesSort();
    sort.onPressed = [this] { openSort(); };
    a.actions.push_back(sort);
    const views::AppServices services = services_;
    const QString tip = t.addProfile();
    // Holds copies of the services and the text, because it may run after this function has
    // returned, when its locals are gone.
    a.trailing.push_back([services, tip]() -> QWidget* {
      return makeAddProfileMenu(services, [tip](std::function<void()> open) -> QWidget* {
        return new ui::AppBarActionButton(
            ui::IconButtonData{.glyph = views::FormPageGlyphs::plus(), .onPressed = std::move(open), .tooltip = tip});
      });
    });
  }
  setArgs(std::move(a));
}

void ProfilesView::updateAll() {
  // A second press while updates run does nothing; runUpdateAll() clears the flag when the batch
  // is over.
  if (updatingAll_) return;
  updatingAll_ = true;
  // Copied, because the state can be replaced with each profile that is updated.
  std::vector<Profile> list(state().profiles.begin(), state().profiles.end());
  // The bar is built anew while the updates run.
  views::detachReturningFocus([&] {
    return services_.run([this, list = std::move(list)]() mutable { return runUpdateAll(std::move(list)); });
  });
}

// Bound to the page: leaving it lets the updates run on (they are not the
// page's), and only the flag is left unset.
Task<void> ProfilesView::runUpdateAll(std::vector<Profile> profiles) {
  auto updating = updateAllProfiles(services_, std::move(profiles));
  // The flag below is reached only once the whole batch is finished.
  co_await updating;
  updatingAll_ = false;
}

void ProfilesView::openSort() {
  const views::AppServices services = services_;
  // The sheet gets a copy, so list changes behind it do not disturb the sorting.
  std::vector<Profile> list(state().profiles.begin(), state().profiles.end());
  detach(ui::showSheet(this, [services, list]() -> QWidget* { return new ReorderableProfilesSheet(services, list); }));
}

void ProfilesView::openAddMenu() {
  // The bar's trailing controls may be hosted outside the page's own
  // widgets (the floating bar), so look in the whole window.
  for (auto* w : window()->findChildren<QWidget*>(QStringLiteral("addProfileMenu"))) {
    // By type: the anchor has no meta-object of its own.
    auto* anchor = dynamic_cast<ui::PopupAnchor*>(w);
    // Several anchors may bear the name; the first visible one is opened. If none is visible,
    // nothing happens.
    if (anchor && anchor->isVisible()) {
      anchor->open();
      return;
    }
  }
}

void ProfilesView::changeEvent(QEvent* event) {
  views::Scaffold::changeEvent(event);
  // The title and the tooltips are plain strings read when the bar is built, so a new language
  // needs a new bar.
  if (event->type() == QEvent::LanguageChange) rebuild();
}

// ---- the sort sheet ----

ReorderableProfilesSheet::ReorderableProfilesSheet(const views::AppServices& services, std::vector<Profile> profiles,
                                                   QWidget* parent)
    : PageHost(parent), services_(services), profiles_(std::move(profiles)) {
  const AppLocalizations& t = viewTexts(this);
  ui::OrmellReorderableListView::Options o;
  o.itemCount = profiles_.size();
  o.padding = ui::EdgeInsets{16, 8, 16, 16};
  // The index is a position in the working copy, which moveItem() keeps in step with the rows.
  o.itemBuilder = [this](std::size_t i) -> QWidget* {
    const Profile& p = profiles_[i];
    ui::DecorationListItem::Args args;
    args.title = new ui::StyledText(QString::fromStdString(p.realLabel()));
    args.trailing = new ui::SortHandle(i);
    auto* item = new ui::DecorationListItem(args);
    auto* row = new ui::ReorderDragStartListener(i, true, item);
    // On the row, where the list places it again after a move.
    ui::ItemPositionProvider::place(row, ui::itemPositionOf(i, profiles_.size()));
    // The same text as the key given below, so a row can be found by its profile id.
    row->setObjectName(QString::number(p.id));
    return row;
  };
  // Rows follow their profiles: a row keeps its label wherever it moves.
  o.keyOf = [this](std::size_t i) { return i < profiles_.size() ? QString::number(profiles_[i].id) : QString(); };
  // The list moves the rows itself after this; the working copy follows.
  o.onReorder = [this](std::size_t from, std::size_t to) { moveItem(from, to); };
  auto* list = new ui::OrmellReorderableListView(o);
  // Kept so that reorder() can send a move through the list.
  list_ = list;
  views::ScaffoldArgs a;
  a.title = t.profilesSort();
  a.body = list;
  ui::IconButtonData save;
  save.glyph = ui::Glyphs::check();
  save.tooltip = t.save();
  // Written with this-> because the local button data hides the method of the same name.
  save.onPressed = [this] { this->save(); };
  a.primaryAction = save;
  scaffold_ = new views::Scaffold(std::move(a), this);
  setFillsOnly();
  hostPage(scaffold_);
}

// Goes through the list, so that the rows move as well and onReorder changes the working copy.
// Calling moveItem() alone would leave the rows where they were.
void ReorderableProfilesSheet::reorder(std::size_t from, std::size_t to) {
  if (auto* l = dynamic_cast<ui::OrmellReorderableListView*>(list_)) l->reorder(from, to);
  else moveItem(from, to);
}

void ReorderableProfilesSheet::moveItem(std::size_t from, std::size_t to) {
  // Indices out of range and a move onto the same place are ignored.
  if (from >= profiles_.size() || to >= profiles_.size() || from == to) return;
  Profile moved = profiles_[from];
  profiles_.erase(profiles_.begin() + static_cast<std::ptrdiff_t>(from));
  // The target counts in the list without the moved item. Moving 0 to 2 in A, B, C leaves B, C
  // after the erase and gives B, C, A; the last index is then the end, where an insert is allowed.
  profiles_.insert(profiles_.begin() + static_cast<std::ptrdiff_t>(to), std::move(moved));
}

void ReorderableProfilesSheet::save() {
  const views::AppServices services = services_;
  // Both copies are made before the route closes, because the sheet may be deleted with it; the
  // save then uses nothing of the sheet.
  std::vector<Profile> working = profiles_;
  views::closeRouteWith(this, QVariant());
  detach(services.run([services, working] { return saveProfilesOrder(services, working); }));
}

}  // namespace quorvex::pages

namespace quorvex::pages {

namespace {

// The stored profile the route names; a missing one refuses the route.
Profile routeProfile(const views::AppServices& services, const std::string& idText) {
  const Int id = views::routeProfileId(services, idText);
  // Relies on the line above having refused an id that is not stored. The profile is returned by
  // value, so later changes to the list do not touch it.
  return *state::profileWithId(services.cells.read(state::profilesProvider), id);
}

}  // namespace

// Registers one route whose builder tells the pages apart by the number and names of the
// sub-paths. Paths that match no case end in the error at the bottom.
void registerProfilesRoutes() {
  installCustomProfileEditor();
  views::RouteEntry page;
  page.name = "profiles";
  page.isPage = true;
  page.takesSubPages = true;
  page.builder = [](const views::AppServices& services, const views::RouteArgs& args) -> QWidget* {
    const std::vector<std::string>& sub = args.subPages;
    if (sub.empty()) {
      auto* view = new ProfilesView(services, false);
      if (auto menu = args.value("menu")) {
        // Refused at once, rather than when the timer runs and nobody is left to receive the
        // error.
        if (*menu != "add" && *menu != "card") throw views::RouteError("unknown menu: " + *menu + " (add or card)");
        const bool add = *menu == "add";
        // The timer ends with the view it is given.
        QTimer::singleShot(400, view, [view, add] {
          // A card menu needs the grid and at least one built card; with an empty list the page
          // just stays as it is.
          if (add) view->openAddMenu();
          else if (view->grid() && !view->grid()->liveCards().empty()) view->grid()->liveCards().front()->openMenu();
        });
      }
      return view;
    }
    // The list as the dashboard's profile card shows it in a sheet.
    if (sub.size() == 1 && sub[0] == "sheet") return new ProfilesView(services, true);
    if (sub.size() == 2 && sub[0] == "add" && sub[1] == "link") {
      // The form as the Link entry opens it, over the page.
      auto* view = new ProfilesView(services, false);
      // Delayed so that the page can be put in place first, since the form opens from it. Deleting
      // the view drops the timer.
      QTimer::singleShot(300, view, [view, services] {
        detach(services.run([view, services] { return addFromLinks(view, services); }));
      });
      return view;
    }
    if (sub.size() >= 2 && sub[1] == "custom") {
      // `?new=1`: as the add menu opens it; `providers?edit=NAME`: the options of one provider over the page.
      const std::optional<Profile> profile = routeProfile(services, sub[0]);
      // The custom editor works only on profiles of that type, so another type is refused even
      // though its id exists.
      if (profile->type != ProfileType::custom) throw views::RouteError("no such custom profile: " + sub[0]);
      // What follows the first two parts: for 12/custom/providers the profile is 12 and the rest
      // holds providers.
      const std::vector<std::string> rest(sub.begin() + 2, sub.end());
      // A deeper path is offered to the editors first; a null answer passes it on to the custom
      // profile page below.
      if (!rest.empty())
        if (QWidget* w = customEditorRoute(services, profile->id, rest, args)) return w;
      return customProfileRoutePage(services, profile->id, rest, args.value("edit"),
                                    args.value("new") == std::optional<std::string>("1"));
    }
    if (sub.size() == 2 && (sub[1] == "edit" || sub[1] == "extend")) {
      const std::optional<Profile> profile = routeProfile(services, sub[0]);
      if (sub[1] == "edit") return editProfileView(services, *profile);
      // `?page=global`: the switches of the global added rules.
      if (args.value("page") == std::optional<std::string>("global")) return editGlobalAddedRulesView(services, profile->id);
      return extendView(services, profile->id);
    }
    if (sub.size() == 2 && (sub[1] == "qr" || sub[1] == "preview")) {
      const std::optional<Profile> profile = routeProfile(services, sub[0]);
      if (sub[1] == "preview") return makePreviewProfileView(services, *profile);
      // The QR code is a dialog over the ordinary page, not a page of its own.
      auto* view = new ProfilesView(services, false);
      const Profile p = *profile;
      QTimer::singleShot(300, view, [services, p] {
        const AppLocalizations& t = currentAppLocalizations();
        // Without a dialog service the page is shown alone.
        if (services.dialogs())
          detach(services.dialogs()->showQrCode(QString::fromStdString(p.url), t.shareQrcodeTip(),
                                                QString::fromStdString(p.realLabel())));
      });
      return view;
    }
    // Also reached by a known name with too many parts, such as 12/edit/more.
    throw views::RouteError("unknown profiles page");
  };
  views::routeTable().add(std::move(page));
}

}  // namespace quorvex::pages
