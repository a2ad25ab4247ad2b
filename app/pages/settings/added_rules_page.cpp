/*
 * The page hosts a generic list editor over the cell of global rules and keeps no copy of the list
 * itself. The editor reads the rules through a callback, and a watch on the cell tells it to
 * refresh, so a change shows up only by going through the cell. Reorder, delete, add and preset
 * actions all call the cell's notifier and detach the resulting task. Adding and editing share one
 * coroutine that waits for the rule form and stores its result. The route function at the end
 * builds either this page, with a sheet opened over it if asked, or one of the two sheets'
 * contents alone.
 */
#include "app/pages/settings/added_rules_page.h"

#include "app/l10n/app_localizations.h"
#include "app/providers/state/rule_lists.h"
#include "app/ui_toolkit/glyphs/glyphs.h"
#include "app/ui_toolkit/layout/measure.h"
#include "app/ui_toolkit/navigator/pop_scope.h"
#include "app/views/forms/rule_form.h"
#include "app/views/list_editor_page.h"

#include <QResizeEvent>
#include <QTimer>

namespace quorvex::pages {

namespace {

const AppLocalizations& addedRulesTexts() { return currentAppLocalizations(); }

}  // namespace

AddedRulesView::AddedRulesView(views::AppServices services, QWidget* parent)
    : View(parent), services_(services), bindings_(services.cells) {
  const AppLocalizations& t = addedRulesTexts();
  state::Container* cells = &services_.cells;
  // The editor is the page's child: its callbacks run while the page lives.
  views::ListEditorPageArgs<Rule, Int> a;
  a.title = t.addedRules();
  a.itemLabel = t.rule();
  a.emptyText = t.noRulesYet();
  a.emptyIllustration = views::NullStatusIllustration::rules;
  // An empty optional says the cell has no data yet, while an empty vector is a loaded list
  // without rules, so the two must stay distinct.
  a.itemsOf = [cells]() -> std::optional<std::vector<Rule>> {
    const auto& v = cells->read(state::globalRulesProvider);
    if (!v.data) return std::nullopt;
    return *v.data;
  };
  a.itemBuilder = [this](const Rule& rule, const views::ListEditorRow& row) -> QWidget* {
    views::RuleItemArgs r;
    r.rule = rule;
    r.selected = row.selected;
    r.selecting = row.selecting;
    r.onToggle = row.toggle;
    r.onEdit = [this](const Rule& edited) { edit(edited); };
    return new views::RuleItem(std::move(r));
  };
  // Both positions go to the notifier unchanged; the new order comes back through the watch below.
  a.onReorder = [cells](std::size_t from, std::size_t to) {
    detach(cells->notifier(state::globalRulesProvider).order(from, to));
  };
  a.onAdd = [this] { add(); };
  ui::IconButtonData quick;
  quick.glyph = views::ruleQuickActionsGlyph();
  quick.tooltip = t.quickActions();
  quick.onPressed = [this] { quickActions(); };
  a.extraActions = {quick};
  a.itemExtent = views::ruleItemHeight(nullptr);
  // The id type matches the editor's second template argument, and these ids are what onDelete
  // receives.
  a.idOf = [](const Rule& r) { return r.id; };
  a.onDelete = [cells](const std::vector<Int>& ids) {
    detach(cells->notifier(state::globalRulesProvider).delAll(ids));
  };
  a.searchTextsOf = [](const Rule& r) {
    OptionalTexts out;
    for (const std::string& s : r.searchFields()) out.push_back(s);
    return out;
  };
  // The arguments are moved in here, so every callback has to be set before this line. The page is
  // the parent and owns the editor.
  auto* editor = new views::ListEditorPage<Rule, Int>(std::move(a), this);
  editor_ = editor;
  editor_->show();
  setFocusProxy(editor_);
  bindings_.watch(state::globalRulesProvider, [this](const auto&) {
    if (editor_) editor_->refresh();
  });
  // Back with a selection only clears it.
  new ui::PopGuard(this, [this](QWidget*) -> Task<bool> {
    if (editor_ && editor_->selecting()) {
      editor_->clearSelection();
      // False holds the page back, so leaving takes a second back once the selection is gone.
      return Task<bool>::fromValue(false);
    }
    return Task<bool>::fromValue(true);
  });
}

// Watches end before the QWidget base deletes the editor child, so a change of the cell cannot
// call into a page being torn down.
AddedRulesView::~AddedRulesView() { bindings_.clear(); }

void AddedRulesView::add() { detach(services_.run([&] { return addOrUpdate(std::nullopt); })); }

void AddedRulesView::edit(const Rule& rule) {
  detach(services_.run([&] { return addOrUpdate(rule); }));
}

void AddedRulesView::quickActions() { detach(services_.run([&] { return addPresets(); })); }

// Without a rule the form starts empty, otherwise it edits the given one. The rule is taken by
// value because the coroutine outlives the caller's reference while the form is open.
Task<void> AddedRulesView::addOrUpdate(std::optional<Rule> rule) {
  auto shown = views::showRuleForm(this, std::move(rule));
  std::optional<Rule> done = co_await shown;
  if (!done) co_return;
  // A global rule belongs to no profile, whatever the form returned.
  done->profileId.reset();
  detach(services_.cells.notifier(state::globalRulesProvider).put(*done));
}

Task<void> AddedRulesView::addPresets() {
  auto shown = views::showRulePresetSheet(this);
  std::optional<std::vector<Rule>> rules = co_await shown;
  // A dismissed sheet and an empty choice both end here without touching the cell.
  if (!rules || rules->empty()) co_return;
  detach(services_.cells.notifier(state::globalRulesProvider).putAll(*rules));
}

QSizeF AddedRulesView::measure(const ui::BoxConstraints& c) const { return ui::measureWidget(editor_, c); }

void AddedRulesView::layoutChildren() {
  if (editor_) editor_->setGeometry(rect());
}

QWidget* addedRulesView(const views::AppServices& services) { return new AddedRulesView(services); }

// "page" is looked at first and returns at once, so a "sheet" given along with it has no effect.
QWidget* addedRulesRoute(const views::AppServices& services, const views::RouteArgs& args) {
  // The rule form and the presets on their own, as the sheets hold them.
  if (auto page = args.value("page")) {
    if (*page == "add") return new views::RuleForm(std::nullopt);
    if (*page == "presets") return new views::RulePresetSheet(nullptr);
    throw views::RouteError("unknown page: " + *page + " (add or presets)");
  }
  auto* view = new AddedRulesView(services);
  if (auto sheet = args.value("sheet")) {
    if (*sheet != "add" && *sheet != "presets") throw views::RouteError("unknown sheet: " + *sheet + " (add or presets)");
    // The sheet opens 300 ms later from the event loop, when this function has already returned
    // the view.
    const bool add = *sheet == "add";
    // Ends with the page it is timed on.
    QTimer::singleShot(300, view, [view, add] {
      if (add) view->add();
      else view->quickActions();
    });
  }
  return view;
}

}  // namespace quorvex::pages
