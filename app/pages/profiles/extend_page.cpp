/*
 * Shows how a profile is extended, either by its own rule list or by one script, and offers to
 * apply the result. The data lives in shared cells: controls write through a cell's notifier, and
 * the watches made in the constructors rebuild what changed, so a handler does not redraw after
 * its write. refresh hands the inputs it has read to the apply state, which decides whether the
 * apply button is offered. A nested page turns global rules on or off for this one profile.
 * Destroying the page asks the setup action for an automatic apply.
 */
#include "app/pages/profiles/extend_page.h"

#include "app/views/route_table.h"

#include "app/common/app_path.h"
#include "app/l10n/app_localizations.h"
#include "app/providers/actions/setup_action.h"
#include "app/providers/state/busy_keys.h"
#include "app/providers/state/profiles.h"
#include "app/providers/state/resource_lists.h"
#include "app/providers/state/rule_lists.h"
#include "app/providers/state/runtime_cells.h"
#include "app/providers/state/settings_cells.h"
#include "app/providers/state/setup_values.h"
#include "app/ui_toolkit/buttons/styled_button.h"
#include "app/ui_toolkit/buttons/styled_text.h"
#include "app/ui_toolkit/expand/null_status.h"
#include "app/ui_toolkit/glyphs/glyphs.h"
#include "app/ui_toolkit/layout/context.h"
#include "app/ui_toolkit/layout/measure.h"
#include "app/ui_toolkit/navigator/deferred_push.h"
#include "app/ui_toolkit/navigator/page_routes.h"
#include "app/ui_toolkit/navigator/pop_scope.h"
#include "app/ui_toolkit/rows/decoration_list_item.h"
#include "app/ui_toolkit/rows/item_position.h"
#include "app/ui_toolkit/rows/list_sections.h"
#include "app/ui_toolkit/rows/reorderable_list.h"
#include "app/ui_toolkit/sheets/paged_sheet.h"
#include "app/ui_toolkit/sheets/show_sheet.h"
#include "app/ui_toolkit/single_child_view.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/tonal/tonal_button.h"
#include "app/ui_toolkit/typography.h"
#include "app/ui_toolkit/values/selection_marks.h"
#include "app/views/app_glyphs.h"
#include "app/views/forms/entry_dialog.h"
#include "app/views/forms/nested_form_sheet.h"
#include "app/views/forms/page_column.h"
#include "app/views/forms/rule_form.h"
#include "app/views/list_item.h"
#include "app/views/null_status_illustration.h"
#include "app/views/record_views.h"
#include "app/views/scaffold.h"
#include "app/views/selection_sheet.h"
#include "app/views/settings_pages.h"
#include "app/views/shared_visuals.h"

#include <QResizeEvent>

#include <algorithm>
#include <chrono>

namespace quorvex::pages {

namespace {

const AppLocalizations& extendTexts() { return currentAppLocalizations(); }

QString extendQs(const std::string& s) { return QString::fromStdString(s); }

// The part of a profile this page depends on, compared by value, so it can be watched as one field
// of the profile list.
struct ProfileSelection {
  ExtendType extendType = ExtendType::standard;
  std::optional<Int> scriptId;
  std::optional<std::string> matchTarget;
  bool operator==(const ProfileSelection&) const = default;
};

// Falls back to the standard type with no script and no match target, both while the list is not
// there yet and when no profile has this id. Callers cannot tell these cases from a profile with
// default settings.
ProfileSelection selectionOf(const state::ProfileList& list, Int id) {
  if (list)
    for (const Profile& p : *list)
      if (p.id == id) return {p.extendType, p.scriptId, p.matchTarget};
  return {};
}

// A row that opens somewhere: the title and a chevron.
views::ListItem* moreRow(const QString& title, std::function<void()> onTap) {
  return new views::ListItem({.title = new ui::StyledText(title, std::nullopt, 1), .trailing = new ui::DisclosureIndicator()},
                             std::move(onTap));
}

// The gap above a list that scrolls under the bar: the content's top inset
// where the list stands.
class ContentTopGap : public ui::View {
 public:
  // With an unbounded width the gap asks for width 0 and leaves the rest to the constraints; only
  // its height carries meaning.
  QSizeF measure(const ui::BoxConstraints& constraints) const override {
    const ui::BoxConstraints c = constraints.sane();
    // The padding is looked up through the widget's place in the tree and takes a non-const
    // pointer, hence the cast in a const method.
    const double top = ui::sectionsTopPadding(const_cast<ContentTopGap*>(this));
    return c.constrain(QSizeF(c.hasBoundedWidth() ? c.maxWidth : 0, top));
  }

 protected:
  // The inset measured above can change with the surroundings, so the cached size has to be
  // dropped or the list would keep the old gap.
  void dependenciesChanged() override {
    View::dependenciesChanged();
    updateGeometry();
  }
};

// The scripts library is another family's page: reached by its route.
QWidget* scriptsPage(const views::AppServices& services) {
  if (const views::RouteEntry* e = views::routeTable().find("tools/advanced/scripts"); e && e->builder)
    return e->builder(services, views::RouteArgs{});
  // Reached when the route is not registered or has no builder: a titled page with an empty body,
  // so the sheet still has something to show.
  views::ScaffoldArgs a;
  a.title = extendTexts().script();
  a.body = new ui::View();
  return new views::Scaffold(std::move(a));
}

// Turns the selection's text ids back into numbers. An entry that does not start with a number, or
// is out of range, makes stoll throw and is skipped: {"7", "12", "x"} gives {7, 12}. A null set
// gives an empty one.
std::set<Int> idsOf(const state::ItemSet& set) {
  std::set<Int> out;
  if (!set) return out;
  for (const std::string& s : *set) {
    try {
      out.insert(std::stoll(s));
    } catch (...) {
    }
  }
  return out;
}

}  // namespace

// ---- ExtendView ----

ExtendView::ExtendView(views::AppServices services, Int profileId, QWidget* parent)
    : PageHost(parent), services_(services), profileId_(profileId), bindings_(services.cells) {
  views::ProfileIdProvider::place(this, profileId_);
  // Starts as not ready; refresh releases it once the inputs can be read.
  hold_ = new ui::ArrivalHold(this, false);
  views::ScaffoldArgs a;
  a.title = extendTexts().extend();
  a.body = new ui::View();
  scaffold_ = new views::Scaffold(std::move(a), this);
  hostPage(scaffold_);
  setFocusProxy(scaffold_);
  // Generic over its argument because the watched cells have different value types; refresh reads
  // each cell itself and ignores what is passed.
  auto changed = [this](const auto&) { refresh(); };
  bindings_.watchField(state::profilesProvider,
                       [id = profileId_](const state::ProfileList& l) { return selectionOf(l, id); }, changed);
  bindings_.watch(state::profileRulesProvider(profileId_), changed);
  bindings_.watch(state::profileDisabledRuleIdsProvider(profileId_), changed);
  bindings_.watch(state::currentProfileIdProvider, changed);
  // Scripts appear only in the script body. builtType_ is empty until the first rebuild, and an
  // empty optional never equals script, so a report that early builds nothing.
  bindings_.watch(state::scriptsProvider, [this](const auto&) {
    if (builtType_ == ExtendType::script) rebuildBody();
  });
  // Loaded for the match target row, read there when needed.
  bindings_.watch(state::dirarConfigProvider(profileId_), [](const auto&) {});
  // The core reads a profile back only once it is set up: a page opened
  // before that reads it again then.
  auto initialised = std::make_shared<std::optional<bool>>();
  bindings_.watch(state::initProvider, [this, initialised](const bool& now) {
    // Counts only a change from false to true seen by this page. The stored value starts empty,
    // and empty does not equal false, so a first report of true does not trigger another read.
    const bool rose = *initialised == false && now;
    *initialised = now;
    if (rose) services_.cells.invalidate(state::dirarConfigProvider(profileId_));
  });
  // From here on refresh does its work. Reports that arrive while the watches above are being set
  // up are ignored, and the one explicit call below builds the page from all the cells together.
  ready_ = true;
  refresh();
  // Asked only for the current profile, at opening.
  if (isCurrent()) detach(services_.run([this] { return checkUnappliedOnOpen(); }));
}

ExtendView::~ExtendView() {
  // A running apply ends with the page: its clean-up must not rebuild it.
  ready_ = false;
  // The watches capture this, so they go before the members they would touch.
  bindings_.clear();
  if (SetupAction* setup = services_.cells.read(state::setupActionProvider)) setup->autoApplyProfile();
}

bool ExtendView::isCurrent() const { return services_.cells.read(state::currentProfileIdProvider) == profileId_; }

// Collects what an apply depends on. Gives nothing until both the rules and the disabled ids have
// loaded, so a half-loaded state is never compared as if it were the user's choice.
std::optional<profiles::ExtendInputs> ExtendView::readInputs() const {
  const auto& rules = services_.cells.read(state::profileRulesProvider(profileId_));
  const auto& disabled = services_.cells.read(state::profileDisabledRuleIdsProvider(profileId_));
  if (!rules.data || !disabled.data) return std::nullopt;
  const ProfileSelection sel = selectionOf(services_.cells.read(state::profilesProvider), profileId_);
  return profiles::ExtendInputs{sel.extendType, sel.scriptId, sel.matchTarget, *rules.data, *disabled.data};
}

bool ExtendView::applyOffered() const { return apply_.offered(isCurrent()); }

// Brings the page in line with the cells. The order matters: the inputs are observed first,
// because the hold and the button below ask the apply state about them.
void ExtendView::refresh() {
  if (!ready_) return;
  apply_.observe(readInputs());
  const ExtendType type = services_.cells.read(state::extendTypeProvider(profileId_));
  // The standard body is rebuilt only when the type changes, since it watches its own cells and a
  // new one would lose its selection. The script body has no watches, so each refresh rebuilds it
  // to move the check mark to the chosen script.
  if (!builtType_ || *builtType_ != type) rebuildBody();
  else if (type == ExtendType::script) rebuildBody();
  hold_->setReady(apply_.inputs().has_value());

  const AppLocalizations& t = extendTexts();
  // Read after rebuildBody, which stores the new body in these arguments. A copy taken earlier
  // would put the previous body back when it is set below.
  views::ScaffoldArgs a = scaffold_->args();
  a.isLoading = applying_;
  a.trailing.clear();
  // While an apply runs the button stays in the bar but gets no press handler, even if the apply
  // state would no longer offer it.
  if (applyOffered() || applying_) {
    const bool enabled = !applying_ && apply_.inputs().has_value();
    const QString label = t.applyNow();
    // The bar takes a builder rather than a widget, so the state and the label are captured by
    // value as they were at this refresh.
    a.trailing.push_back([this, enabled, label]() -> QWidget* {
      std::function<void()> press;
      if (enabled) press = [this] { applyNow(); };
      return new ui::FilledButton(new ui::StyledText(label, std::nullopt, 1), nullptr, std::move(press));
    });
  }
  scaffold_->setArgs(std::move(a));
}

// Builds new rows on each call, because the result is handed to whichever body is being built. The
// marks show the type at that moment; they stay right since a change of type rebuilds the body.
QWidget* ExtendView::modeSection() {
  const AppLocalizations& t = extendTexts();
  const ExtendType type = services_.cells.read(state::extendTypeProvider(profileId_));
  std::vector<QWidget*> rows;
  auto row = [&](ExtendType mode, const QString& title, const QString& subtitle) {
    ui::DecorationListItem::Args r;
    r.title = new ui::StyledText(title, std::nullopt, 1);
    r.subtitle = new ui::StyledText(subtitle, std::nullopt, 2);
    r.selected = mode == type;
    if (mode == type) r.trailing = new ui::SelectionBadge(24, ui::Glyphs::check(), false);
    r.onTap = [this, mode] { setExtendType(mode); };
    rows.push_back(new ui::DecorationListItem(std::move(r)));
  };
  row(ExtendType::standard, t.standard(), t.standardModeDesc());
  row(ExtendType::script, t.script(), t.scriptModeDesc());
  return ui::generateSection(std::move(rows), t.extendMode());
}

QWidget* ExtendView::scriptBody() {
  const AppLocalizations& t = extendTexts();
  std::vector<QWidget*> rows;
  const std::optional<Int> chosen = selectionOf(services_.cells.read(state::profilesProvider), profileId_).scriptId;
  const auto& scripts = services_.cells.read(state::scriptsProvider);
  // Until the scripts have loaded the group is empty, while the mode rows and the link to the
  // library are already there.
  if (scripts.data)
    for (const Script& s : *scripts.data) {
      ui::DecorationListItem::Args r;
      r.title = new ui::StyledText(extendQs(s.label), std::nullopt, 1);
      // With no script chosen the optional is empty and equals no id, so no row is marked.
      r.selected = chosen == s.id;
      if (r.selected) r.trailing = new ui::SelectionCheck();
      const Int id = s.id;
      r.onTap = [this, id] { toggleScript(id); };
      rows.push_back(new ui::DecorationListItem(std::move(r)));
    }
  // Copied so that the sheet's builder holds its own services and does not reach into the page
  // when it runs.
  const views::AppServices services = services_;
  auto* more = moreRow(t.goToConfigureScript(), [this, services] {
    detach(ui::showInSheet(this, [services] { return scriptsPage(services); }));
  });
  return new views::PageColumn({modeSection(), new ui::ListHeader(t.extendScript()), ui::generateGroup(std::move(rows)),
                                new views::ColumnGap(16), ui::generateGroup({more})});
}

// Builds the body for the current type and records that type, which refresh compares against next
// time. Anything held only by the old StandardContent, such as its selection tag, does not carry
// over.
void ExtendView::rebuildBody() {
  const ExtendType type = services_.cells.read(state::extendTypeProvider(profileId_));
  builtType_ = type;
  QWidget* body = nullptr;
  if (type == ExtendType::script) {
    body = scriptBody();
    // Cleared so that standard_ does not go on pointing at the list body being replaced.
    standard_ = nullptr;
  } else {
    auto* standard = new StandardContent(services_, profileId_, modeSection());
    standard_ = standard;
    body = standard;
  }
  views::ScaffoldArgs a = scaffold_->args();
  a.body = body;
  scaffold_->setArgs(std::move(a));
}

// Changes the type alone. The chosen script and the match target stay in the profile, so switching
// to the other mode and back finds them again.
void ExtendView::setExtendType(ExtendType type) {
  detach(services_.run([this, type] {
    return updateProfile([type](const Profile& p) {
      Profile next = p;
      next.extendType = type;
      return next;
    });
  }));
}

void ExtendView::toggleScript(Int scriptId) {
  detach(services_.run([this, scriptId] {
    return updateProfile([scriptId](const Profile& p) {
      Profile next = p;
      // Tapping the chosen script clears the choice: with script 5 chosen, 5 leaves none and 8
      // replaces it. At most one script is chosen at a time.
      if (next.scriptId == scriptId) next.scriptId.reset();
      else next.scriptId = scriptId;
      return next;
    });
  }));
}

// Takes a function over the profile instead of a finished copy, so each caller changes its own
// field and passes the others through unchanged.
Task<void> ExtendView::updateProfile(std::function<Profile(const Profile&)> f) {
  auto writing = services_.cells.notifier(state::profilesProvider).updateProfile(profileId_, std::move(f));
  co_await writing;
}

void ExtendView::applyNow() {
  // A press while an apply is running is dropped, so two applies started from this page never
  // overlap.
  if (applying_) return;
  const std::optional<profiles::ExtendInputs> inputs = apply_.inputs();
  if (!inputs) return;
  // The inputs are copied at the press. What is later recorded as applied is this copy, not
  // whatever the rules have become by then.
  detach(services_.run([this, in = *inputs] { return handleApplyNow(in); }));
}

Task<void> ExtendView::handleApplyNow(profiles::ExtendInputs inputs) {
  applying_ = true;
  refresh();
  SetupAction* setup = services_.cells.read(state::setupActionProvider);
  // Ends the busy state on every way out of the coroutine, an exception included. Its destructor
  // runs after apply_.applied below, so the refresh it makes already sees the new applied inputs
  // and can drop the button.
  struct Reset {
    ExtendView* view;
    ~Reset() {
      view->applying_ = false;
      view->refresh();
    }
  } reset{this};
  // The busy line stays at least this long, however fast the apply is.
  auto waiting = delay(std::chrono::milliseconds(600));
  auto applying = services_.run([setup] {
    SetupAction::ApplyOptions o;
    return setup->applyProfile(o);
  });
  std::optional<bool> ok = co_await applying;
  co_await waiting;
  // An empty or false result records nothing and shows no banner, so the changes still count as
  // unapplied.
  if (ok == true) {
    apply_.applied(std::move(inputs));
    // The core has just read the profile again: so do the rows' checks (a
    // read before the core ran, or of an older file, would keep them wrong).
    services_.cells.invalidate(state::dirarConfigProvider(profileId_));
    if (DialogService* d = services_.dialogs()) d->showBanner(extendTexts().applied(), BannerLevel::success);
  }
}

// Asks the setup action whether the inputs in force are already applied, as they may have changed
// before this page was opened. No answer counts as not applied; without a setup action the state
// is left as it is.
Task<void> ExtendView::checkUnappliedOnOpen() {
  SetupAction* setup = services_.cells.read(state::setupActionProvider);
  if (!setup) co_return;
  auto asking = services_.run([setup] { return setup->inputsApplied(); });
  const std::optional<bool> applied = co_await asking;
  if (applied != true) {
    apply_.markUnappliedOnOpen();
    refresh();
  }
}

void ExtendView::resizeEvent(QResizeEvent* event) {
  PageHost::resizeEvent(event);
  // Set again after the base class has handled the resize, so the hold takes up no room on the
  // page.
  hold_->setGeometry(0, 0, 0, 0);
}

// ---- StandardContent ----

StandardContent::StandardContent(views::AppServices services, Int profileId, QWidget* modeSection, QWidget* parent)
    : View(parent), services_(services), profileId_(profileId), selectionTag_(uniqueId()), bindings_(services.cells) {
  // The two slots stay in place for the life of the list and only their child is swapped, so a new
  // heading or match row does not require a new list.
  headerSlot_ = new ui::SingleChildView();
  matchSlot_ = new ui::SingleChildView();
  const AppLocalizations& t = extendTexts();
  auto* controlGlobal = moreRow(t.controlGlobalAddedRules(), [this] {
    views::AppServices s = services_;
    const Int id = profileId_;
    detach(ui::pushPage(this, [s, id]() -> QWidget* { return new EditGlobalAddedRules(s, id); }));
  });
  auto* header = new ui::GroupColumn({new ContentTopGap(), modeSection, headerSlot_});
  auto* footer = new ui::GroupColumn(
      {new views::ColumnGap(16), ui::generateGroup({matchSlot_}), new views::ColumnGap(16), ui::generateGroup({controlGlobal})});
  ui::OrmellReorderableListView::Options o;
  o.header = header;
  o.footer = footer;
  o.itemExtent = views::ruleItemHeight(nullptr);
  o.itemBuilder = [this](std::size_t i) -> QWidget* {
    // refresh replaces shown_ before it tells the list the new count, so an index from the longer,
    // older list can still arrive; it gets an empty view.
    if (i >= shown_.size()) return new ui::View();
    const std::set<Int> selected = selection();
    const Rule& rule = shown_[i];
    views::RuleItemArgs r;
    r.rule = rule;
    r.selected = selected.count(rule.id) != 0;
    // One selected rule puts all rows in selecting mode, not just its own.
    r.selecting = !selected.empty();
    const Int id = rule.id;
    r.onToggle = [this, id] { toggleSelected(id); };
    r.onEdit = [this](const Rule& edit) { addOrUpdate(edit); };
    // Once the profile's configuration is read back, a target is judged by
    // its groups and proxies; before that every unknown name is flagged.
    const auto& config = services_.cells.read(state::dirarConfigProvider(profileId_));
    if (config.data) {
      // Holds its own copy of the configuration, so a later read cannot change it under the row;
      // the watch on that cell refreshes the rows instead. An empty result means the target is
      // accepted.
      r.checker = [config = *config.data](const Rule& rule) -> std::optional<std::string> {
        if (profiles::ruleTargetKnown(rule, true, config)) return std::nullopt;
        const AppLocalizations& t = extendTexts();
        const QString text = rule.ruleAction == RuleAction::SUB_RULE ? t.invalidSubRule(extendQs(rule.subRule.value_or("")))
                                                                     : t.invalidPolicy(extendQs(rule.ruleTarget.value_or("")));
        return text.toStdString();
      };
    }
    auto* item = new views::RuleItem(std::move(r));
    auto* host = new ui::ReorderDragStartListener(i, true, item);
    ui::ItemPositionProvider::place(host, ui::itemPositionOf(i, shown_.size()));
    return host;
  };
  o.onReorder = [this](std::size_t from, std::size_t to) {
    // The indices go straight to the rules cell and shown_ is not touched here; the new order
    // comes back through the watch. The task captures the notifier rather than this view.
    auto* rules = &services_.cells.notifier(state::profileRulesProvider(profileId_));
    detach(services_.run([rules, from, to] { return rules->order(from, to); }));
  };
  o.padding = ui::EdgeInsets{16, 0, 16, 24};
  list_ = new ui::OrmellReorderableListView(std::move(o), this);
  list_->show();
  auto changed = [this](const auto&) { refresh(); };
  bindings_.watch(state::profileRulesProvider(profileId_), changed);
  // A change of selection changes both the heading's buttons and the rows' marks, so it takes the
  // same full refresh as a change of rules.
  bindings_.watch(state::itemsProvider(selectionTag_), changed);
  bindings_.watchField(
      state::profilesProvider,
      [id = profileId_](const state::ProfileList& l) { return selectionOf(l, id).matchTarget; },
      [this](const auto&) { rebuildMatchTarget(); });
  // The configuration decides whether the match target and the rules' targets are known, so both
  // are drawn again when it arrives or is read anew.
  bindings_.watch(state::dirarConfigProvider(profileId_), [this](const auto&) {
    rebuildMatchTarget();
    refresh();
  });
  // Back with a selection only clears it.
  new ui::PopGuard(this, [this](QWidget*) -> Task<bool> {
    // False keeps the page open. The first back clears the selection, and the next one, with
    // nothing selected, leaves.
    if (!selection().empty()) {
      clearSelection();
      return Task<bool>::fromValue(false);
    }
    return Task<bool>::fromValue(true);
  });
}

StandardContent::~StandardContent() { bindings_.clear(); }

// Returns a copy, and an empty list while the rules have not loaded.
std::vector<Rule> StandardContent::rules() const {
  const auto& v = services_.cells.read(state::profileRulesProvider(profileId_));
  return v.data ? *v.data : std::vector<Rule>{};
}

std::set<Int> StandardContent::selection() const {
  return idsOf(services_.cells.read(state::itemsProvider(selectionTag_)));
}

// The cell holds ids as text, so each number is written out here and read back by idsOf: {7, 12}
// is stored as "7" and "12". A new set is stored each time; the old one is not edited in place.
void StandardContent::setSelection(std::set<Int> ids) {
  auto next = std::make_shared<std::set<std::string>>();
  for (Int id : ids) next->insert(std::to_string(id));
  services_.cells.notifier(state::itemsProvider(selectionTag_)).setValue(std::move(next));
}

void StandardContent::toggleSelected(Int ruleId) {
  std::set<Int> s = selection();
  // erase returns 0 when the id was not selected, and only then is it added.
  if (!s.erase(ruleId)) s.insert(ruleId);
  setSelection(std::move(s));
}

void StandardContent::selectAll() {
  std::set<Int> all;
  for (const Rule& r : rules()) all.insert(r.id);
  const std::set<Int> now = selection();
  // Makes the button a toggle. With rules 1, 2 and 3, a selection of {1, 2} becomes all three, and
  // a selection of all three becomes none. Without rules the test holds trivially and the
  // selection is cleared.
  const bool every = std::all_of(all.begin(), all.end(), [&](Int id) { return now.count(id) != 0; });
  setSelection(every ? std::set<Int>{} : all);
}

void StandardContent::clearSelection() { setSelection({}); }

void StandardContent::deleteSelected() { detach(services_.run([this] { return confirmDelete(); })); }

Task<void> StandardContent::confirmDelete() {
  DialogService* dialogs = services_.dialogs();
  if (!dialogs) co_return;
  const AppLocalizations& t = extendTexts();
  MessageOptions o;
  o.title = t.tip();
  o.destructive = true;
  o.confirmText = t.delete_();
  auto asking = dialogs->showMessage(t.deleteMultipTip(t.rule()), o);
  const std::optional<bool> answer = co_await asking;
  // A dialog closed without an answer gives an empty optional and deletes nothing, like a refusal.
  if (answer != true) co_return;
  // Read after the answer, so what is deleted is the selection as it stands at the confirmation.
  const std::set<Int> s = selection();
  auto* rules = &services_.cells.notifier(state::profileRulesProvider(profileId_));
  // The ids are copied into the task before the selection is cleared below; the page does not wait
  // for the deletion to finish.
  detach(services_.run([rules, ids = std::vector<Int>(s.begin(), s.end())] { return rules->delAll(ids); }));
  clearSelection();
}

void StandardContent::addOrUpdate(std::optional<Rule> rule) {
  detach(services_.run([this, r = std::move(rule)] { return editRule(r); }));
}

// Serves both adding and editing: without a rule the form starts from nothing, and a form left
// without a result changes nothing.
Task<void> StandardContent::editRule(std::optional<Rule> rule) {
  auto shown = views::showRuleForm(this, std::move(rule));
  std::optional<Rule> done = co_await shown;
  if (!done) co_return;
  // Set on each result, since the rule is stored in this profile's list whatever id the form
  // returned.
  done->profileId = profileId_;
  auto* rules = &services_.cells.notifier(state::profileRulesProvider(profileId_));
  detach(services_.run([rules, rule = *done] { return rules->put(rule); }));
}

void StandardContent::quickActions() { detach(services_.run([this] { return addPresets(); })); }

Task<void> StandardContent::addPresets() {
  auto shown = views::showRulePresetSheet(this);
  std::optional<std::vector<Rule>> rules = co_await shown;
  if (!rules || rules->empty()) co_return;
  // Ties each preset to this profile before all of them are stored in one call.
  for (Rule& r : *rules) r.profileId = profileId_;
  auto* list = &services_.cells.notifier(state::profileRulesProvider(profileId_));
  detach(services_.run([list, all = std::move(*rules)] { return list->putAll(all); }));
}

void StandardContent::refresh() {
  // Must come first: itemsChanged makes the list ask the item builder for rows, and the builder
  // reads shown_.
  shown_ = rules();
  rebuildHeader();
  list_->itemsChanged(shown_.size());
}

void StandardContent::rebuildHeader() {
  const AppLocalizations& t = extendTexts();
  std::vector<ui::IconButtonData> actions;
  // The handlers receive the view as an argument, so the lambdas below need no capture of their
  // own.
  auto action = [&](ui::GlyphPtr glyph, const QString& tip, std::function<void(StandardContent*)> f) {
    ui::IconButtonData d;
    d.glyph = std::move(glyph);
    d.tooltip = tip;
    d.onPressed = [this, f] { f(this); };
    actions.push_back(d);
  };
  // Without a selection the heading offers presets and adding; with one it offers deleting and
  // selecting all.
  if (selection().empty()) {
    action(views::ruleQuickActionsGlyph(), t.quickActions(), [](StandardContent* s) { s->quickActions(); });
    action(views::AppGlyphs::plusCircle(), t.add(), [](StandardContent* s) { s->addOrUpdate(std::nullopt); });
  } else {
    action(views::AppGlyphs::trash(), t.delete_(), [](StandardContent* s) { s->deleteSelected(); });
    action(ui::Glyphs::selectAll(), t.selectAll(), [](StandardContent* s) { s->selectAll(); });
  }
  headerSlot_->setChild(new ui::ListHeader(t.addedRules(), std::move(actions)));
}

bool StandardContent::matchTargetInvalid() const {
  const auto& config = services_.cells.read(state::dirarConfigProvider(profileId_));
  const ProfileSelection sel = selectionOf(services_.cells.read(state::profilesProvider), profileId_);
  // A configuration that has not loaded is passed as null, which leaves that case to the shared
  // check.
  return profiles::matchTargetInvalid(sel.matchTarget, config.data ? &*config.data : nullptr);
}

void StandardContent::rebuildMatchTarget() {
  const AppLocalizations& t = extendTexts();
  const ProfileSelection sel = selectionOf(services_.cells.read(state::profilesProvider), profileId_);
  const bool invalid = matchTargetInvalid();
  // A missing target and an empty one read the same to the user: the profile's own setting is
  // followed.
  const QString shown = sel.matchTarget && !sel.matchTarget->empty() ? extendQs(*sel.matchTarget) : t.followProfile();
  auto* value = new views::RecordLineText(
      shown,
      [invalid](QWidget* c) {
        ui::TextStyle st = views::toJetBrainsMono(ui::textStyleOf(c, ui::AppTextStyle::subheadline));
        const ui::ColorSchemePtr s = ui::colorScheme(c);
        st.color = invalid ? s->error : s->onSurfaceVariant;
        return st;
      },
      Qt::AlignRight);
  auto* row = new views::ListItem({.title = new ui::StyledText(t.matchTarget(), std::nullopt, 1), .trailing = value},
                                  [this] { selectMatchTarget(); });
  matchRow_ = row;
  matchSlot_->setChild(row);
}

void StandardContent::selectMatchTarget() { detach(services_.run([this] { return pickMatchTarget(); })); }

// Opens the sheet of targets and stores the pick. Sections come from the configuration if it has
// loaded; the row for following the profile is there in either case.
Task<void> StandardContent::pickMatchTarget() {
  const AppLocalizations& t = extendTexts();
  const auto& config = services_.cells.read(state::dirarConfigProvider(profileId_));
  const profiles::MatchTargetChoices choices = profiles::matchTargetChoices(config.data ? &*config.data : nullptr);
  views::SelectionSheetArgs<std::string> a;
  a.title = t.matchTarget();
  // The empty string stands for following the profile. It is labelled by labelOf and turned back
  // into no target when stored.
  a.sections.push_back({std::nullopt, {std::string()}});
  a.sections.push_back({t.basicStrategy(), choices.basic});
  // Splits the choices into names for the section and a lookup from name to kind for the rows'
  // second text. If a name occurs twice, emplace keeps the first kind, so both rows show that one.
  auto kinds = [](const std::vector<profiles::NamedChoice>& list) {
    auto names = std::make_shared<std::vector<std::string>>();
    auto kindOf = std::make_shared<std::map<std::string, std::string>>();
    for (const auto& c : list) {
      names->push_back(c.name);
      kindOf->emplace(c.name, c.kind);
    }
    return std::make_pair(names, kindOf);
  };
  auto [groupNames, groupKinds] = kinds(choices.groups);
  auto [proxyNames, proxyKinds] = kinds(choices.proxies);
  // The lookup is captured as a shared pointer, so copies of the sheet's arguments share one map,
  // which lives as long as any of them does.
  a.sections.push_back({t.ruleTarget(), *groupNames, [groupKinds = groupKinds](QWidget*, const std::string& n) -> std::optional<QString> {
                          auto it = groupKinds->find(n);
                          if (it == groupKinds->end()) return std::nullopt;
                          return extendQs(it->second);
                        }});
  a.sections.push_back({t.proxies(), *proxyNames, [proxyKinds = proxyKinds](QWidget*, const std::string& n) -> std::optional<QString> {
                          auto it = proxyKinds->find(n);
                          if (it == proxyKinds->end()) return std::nullopt;
                          return extendQs(it->second);
                        }});
  const QString follow = t.followProfile();
  a.labelOf = [follow](const std::string& v) { return v.empty() ? follow : extendQs(v); };
  state::Container* cells = &services_.cells;
  const Int id = profileId_;
  // Reads the profile each time it is called, so the mark follows the stored target rather than
  // the one at opening.
  a.selectedOf = [cells, id]() -> std::optional<std::string> {
    return selectionOf(cells->read(state::profilesProvider), id).matchTarget.value_or("");
  };
  // onSelected is needed before the sheet exists, so both lambdas share this holder and the
  // builder fills it in. The QPointer turns null when the sheet is destroyed, and a late tap then
  // does nothing.
  auto sheet = std::make_shared<QPointer<QWidget>>();
  a.onSelected = [sheet](const std::string& v) {
    if (*sheet) views::closeRouteWith(*sheet, QVariant(extendQs(v)));
  };
  auto shown = ui::showSheet(this, [a, sheet]() -> QWidget* {
    auto* s = new views::SelectionSheet<std::string>(a);
    *sheet = s;
    return s;
  });
  const QVariant v = co_await shown;
  // Tells a sheet closed without a pick from a pick of the first row: the former gives an invalid
  // variant, the latter a valid one holding an empty string. Testing the text alone would reset
  // the target on every dismissal.
  if (!v.isValid()) co_return;
  const std::string picked = v.toString().toStdString();
  auto writing = services_.cells.notifier(state::profilesProvider).updateProfile(profileId_, [picked](const Profile& p) {
    Profile next = p;
    if (picked.empty()) next.matchTarget.reset();
    else next.matchTarget = picked;
    return next;
  });
  co_await writing;
}

// The list is the only laid-out child, so the view takes its size and gives it the whole area.
QSizeF StandardContent::measure(const ui::BoxConstraints& c) const { return ui::measureWidget(list_, c); }

void StandardContent::layoutChildren() { list_->setGeometry(rect()); }

// ---- EditGlobalAddedRules ----

EditGlobalAddedRules::EditGlobalAddedRules(views::AppServices services, Int profileId, QWidget* parent)
    : PageHost(parent), services_(services), profileId_(profileId), bindings_(services.cells) {
  // Kept for the page's life; refresh swaps its child, so the bar and its search field are not
  // rebuilt as the user types.
  bodySlot_ = new ui::SingleChildView();
  views::ScaffoldArgs a;
  a.title = extendTexts().editGlobalRules();
  a.searchState = views::AppBarSearchState{[this](const QString& text) { handleSearch(text); }, std::nullopt};
  a.body = bodySlot_;
  scaffold_ = new views::Scaffold(std::move(a), this);
  hostPage(scaffold_);
  setFocusProxy(scaffold_);
  auto changed = [this](const auto&) { refresh(); };
  bindings_.watch(state::globalRulesProvider, changed);
  bindings_.watch(state::profileDisabledRuleIdsProvider(profileId_), changed);
}

EditGlobalAddedRules::~EditGlobalAddedRules() { bindings_.clear(); }

// Keeps the order of the global list. An empty query lets each rule through; otherwise a rule
// stays if the query matches the text made from its search fields.
std::vector<Rule> EditGlobalAddedRules::visibleRules() const {
  const auto& v = services_.cells.read(state::globalRulesProvider);
  std::vector<Rule> out;
  if (!v.data) return out;
  for (const Rule& r : *v.data) {
    OptionalTexts fields;
    for (const std::string& s : r.searchFields()) fields.push_back(s);
    if (!query_.isNotEmpty() || query_.matchesText(SearchQuery::textOf(fields))) out.push_back(r);
  }
  return out;
}

void EditGlobalAddedRules::handleSearch(const QString& text) {
  query_ = SearchQuery(text.toStdString());
  refresh();
}

// The profile stores the ids that are off, so the switch works in reverse: turning rule 4 on
// deletes 4 from the list, turning it off puts it in. A global rule with no entry is therefore on.
void EditGlobalAddedRules::setEnabled(Int ruleId, bool on) {
  auto* disabled = &services_.cells.notifier(state::profileDisabledRuleIdsProvider(profileId_));
  detach(services_.run([disabled, ruleId, on] { return on ? disabled->del(ruleId) : disabled->put(ruleId); }));
}

void EditGlobalAddedRules::openAddedRules() {
  views::AppServices s = services_;
  detach(ui::showInSheet(this, [s]() -> QWidget* { return views::globalAddedRulesPage(s); }));
}

void EditGlobalAddedRules::refresh() {
  const AppLocalizations& t = extendTexts();
  const auto& global = services_.cells.read(state::globalRulesProvider);
  const auto& disabled = services_.cells.read(state::profileDisabledRuleIdsProvider(profileId_));
  // Both lists are needed: without the disabled ids, rules that are off would briefly show as on.
  const bool loading = !global.data || !disabled.data;
  const std::vector<Rule> rules = visibleRules();
  const bool searching = query_.isNotEmpty();
  std::vector<QWidget*> rows;
  if (!loading) {
    // Copied into a set so that each row's lookup does not scan the whole list.
    const std::set<Int> off(disabled.data->begin(), disabled.data->end());
    for (const Rule& r : rules) {
      const Int id = r.id;
      const bool on = off.count(id) == 0;
      // The row reports the wanted state and the cell's watch redraws it; the page keeps no switch
      // state itself.
      rows.push_back(new views::RuleStatusItem(on, r, [this, id](bool value) { setEnabled(id, value); }));
    }
  }
  auto go = [this] { openAddedRules(); };
  QWidget* content = new views::PageColumn(
      {new ui::ListSectionGap(), ui::generateGroup(std::move(rows)), new views::ColumnGap(16), ui::generateGroup({moreRow(t.goToConfigureAddedRules(), go)})});
  ui::NullStatusSwitcher::Parts parts;
  parts.content = content;
  parts.empty = new ui::NullStatus(
      views::illustrationOf(views::NullStatusIllustration::rules), t.noRulesYet(), {},
      new ui::TonalButton(ui::TonalButtonSize::bar, nullptr, t.goToConfigureAddedRules(), go));
  parts.deferLoading = true;
  // The empty state is held back while loading, since visibleRules is also empty then and would
  // read as having no rules. The switcher is told separately that a search is on, as an empty
  // result may come from the query alone.
  bodySlot_->setChild(new ui::NullStatusSwitcher(parts, loading, !loading && rules.empty(), searching));
}

// The page is created without a parent, so the caller has to place it in a widget tree or delete
// it.
QWidget* extendView(const views::AppServices& services, Int profileId) { return new ExtendView(services, profileId); }

QWidget* editGlobalAddedRulesView(const views::AppServices& services, Int profileId) {
  return new EditGlobalAddedRules(services, profileId);
}

}  // namespace quorvex::pages
