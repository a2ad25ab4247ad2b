/*
 * Fills a generic list editor with callbacks that read and write one profile's rules cell. Rows
 * come out of that cell paired with their issue text, and changes go to its notifier, after which
 * the watches refresh the editor, so no callback here edits rows itself. Add, quick edit, presets
 * and delete are coroutines started through the services and detached, while row menu actions pass
 * through the task scope because a menu can outlast the page. Teardown removes the watches before
 * it cancels the tasks.
 */
#include "app/pages/profiles/custom_editors/custom_rules_view.h"

#include "app/pages/profiles/custom_editors/rule_editor.h"

#include "app/common/app_exception.h"
#include "app/features/custom_rules/rule_save_check.h"
#include "app/l10n/app_localizations.h"
#include "app/models/rule_list_codec.h"
#include "app/providers/state/custom_profile_cells.h"
#include "app/providers/state/group_issues.h"
#include "app/providers/state/rule_lists.h"
#include "app/providers/state/snowflake.h"
#include "app/ui_toolkit/glyphs/glyphs.h"
#include "app/ui_toolkit/layout/measure.h"
#include "app/ui_toolkit/navigator/pop_scope.h"
#include "app/views/app_glyphs.h"
#include "app/views/custom_issues.h"
#include "app/views/forms/quick_edit.h"
#include "app/views/forms/rule_form.h"
#include "app/views/list_editor_page.h"

#include <QResizeEvent>

#include <map>

namespace quorvex::pages {

namespace {

// Falls back to the current global texts when none are found from the context, so callers can use
// the result without a null check.
const AppLocalizations& rulesTexts(const QObject* context) {
  const AppLocalizations* t = AppLocalizations::maybeOf(context);
  return t ? *t : currentAppLocalizations();
}

// A row: the rule and its issue text, so a change of either redraws it.
struct RuleRow {
  Rule rule;
  std::optional<std::string> issue;
  bool operator==(const RuleRow&) const = default;
};

}  // namespace

CustomRulesView::CustomRulesView(views::AppServices services, Int profileId, QWidget* parent)
    : View(parent), services_(services), profileId_(profileId), bindings_(services.cells) {
  const AppLocalizations& t = rulesTexts(this);
  state::Container* cells = &services_.cells;
  const Int id = profileId_;
  views::ListEditorPageArgs<RuleRow, Int> a;
  a.title = t.rule();
  a.itemLabel = t.rule();
  a.emptyText = t.ruleEmpty();
  a.emptyIllustration = views::NullStatusIllustration::rules;
  a.dialogs = services_.dialogs();
  // nullopt means the rules are not loaded yet; a loaded profile without rules gives an empty
  // vector instead, which lets the editor tell the two apart.
  a.itemsOf = [this, cells, id]() -> std::optional<std::vector<RuleRow>> {
    const auto& v = cells->read(state::profileRulesProvider(id));
    if (!v.data) return std::nullopt;
    std::vector<RuleRow> rows;
    rows.reserve(v.data->size());
    for (const Rule& r : *v.data) rows.push_back({r, issueOf(r)});
    return rows;
  };
  a.itemBuilder = [this](const RuleRow& item, const views::ListEditorRow& row) -> QWidget* {
    const Rule& rule = item.rule;
    // The checker handed to the row returns this text whatever rule it is given, so the row shows
    // the issue computed in itemsOf and runs no check of its own.
    const std::optional<std::string> issue = item.issue;
    views::RuleItemArgs r;
    r.rule = rule;
    r.selected = row.selected;
    r.selecting = row.selecting;
    r.onToggle = row.toggle;
    r.onEdit = [this](const Rule& edited) { addOrUpdate(edited); };
    r.checker = [issue](const Rule&) { return issue; };
    return new views::RuleItem(std::move(r));
  };
  // Captures the container and the id rather than the view. The write is started without waiting
  // for it, and the watch on the same cell brings the new order back.
  a.onReorder = [cells, id](std::size_t from, std::size_t to) {
    detach(cells->notifier(state::profileRulesProvider(id)).order(from, to));
  };
  a.onAdd = [this] { addOrUpdate(std::nullopt); };
  a.onQuickEdit = [this] { quickEdit(); };
  ui::PopupMenuItem quick;
  quick.label = t.quickActions();
  quick.glyph = views::ruleQuickActionsGlyph();
  // A menu's items may be chosen after the page went.
  quick.action = tasks_.guard([this] { quickActions(); });
  a.extraAddEntries = {quick};
  a.itemExtent = views::ruleItemHeight(nullptr);
  a.idOf = [](const RuleRow& r) { return r.rule.id; };
  a.onDelete = [cells, id](const std::vector<Int>& ids) {
    detach(cells->notifier(state::profileRulesProvider(id)).delAll(ids));
  };
  a.searchTextsOf = [](const RuleRow& r) {
    OptionalTexts out;
    for (const std::string& s : r.rule.searchFields()) out.push_back(s);
    return out;
  };
  a.menuEntriesOf = [this](const RuleRow& row) {
    const Rule& rule = row.rule;
    const AppLocalizations& tt = rulesTexts(this);
    ui::PopupMenuItem copy;
    copy.label = tt.copy();
    copy.glyph = ui::Glyphs::copy();
    const Int ruleId = rule.id;
    // Holds just the id, so duplicate copies the rule as it stands when the item is chosen, not as
    // it was when the menu was built.
    copy.action = tasks_.guard([this, ruleId] { duplicate({ruleId}); });
    ui::PopupMenuItem del;
    del.label = tt.delete_();
    del.glyph = views::AppGlyphs::trash();
    del.destructive = true;
    del.action = tasks_.guard([this, rule] { confirmDelete(rule); });
    return std::vector<ui::PopupMenuItem>{copy, del};
  };
  auto* editor = new views::ListEditorPage<RuleRow, Int>(std::move(a), this);
  editor_ = editor;
  editor_->show();
  setFocusProxy(editor_);
  auto refresh = [this](const auto&) {
    if (editor_) editor_->refresh();
  };
  bindings_.watch(state::profileRulesProvider(id), refresh);
  // The issue texts are computed from the profile's data, so a change there can add or clear one
  // although no rule changed.
  bindings_.watch(state::customProfileDataProvider(id), refresh);
  // Back with a selection only clears it.
  new ui::PopGuard(this, [this](QWidget*) -> Task<bool> {
    // With rows selected, the first back clears them and answers false; the next one finds no
    // selection and answers true.
    if (editor_ && editor_->selecting()) {
      editor_->clearSelection();
      return Task<bool>::fromValue(false);
    }
    return Task<bool>::fromValue(true);
  });
}

CustomRulesView::~CustomRulesView() {
  // The watch callbacks capture this view, so they are removed before anything else is taken down.
  bindings_.clear();
  tasks_.cancel();
}

// No value also covers a rule without issues, so a caller cannot tell "still loading" from
// "nothing to report". Several issues are joined into one message.
std::optional<std::string> CustomRulesView::issueOf(const Rule& rule) const {
  const auto& data = services_.cells.read(state::customProfileDataProvider(profileId_));
  if (!data) return std::nullopt;
  const IssueList issues = state::customRuleIssues(rule, *data);
  if (issues.empty()) return std::nullopt;
  return views::customIssuesMessage(issues, rulesTexts(this)).toStdString();
}

// Builds the copies as a map from the original's id to its copy, which tells insertAfterEach where
// each one belongs. Ids missing from the list are skipped: for {5, 9} with only 5 present, one
// copy is inserted, after 5.
void CustomRulesView::duplicate(const std::set<Int>& ids) {
  const auto& v = services_.cells.read(state::profileRulesProvider(profileId_));
  if (!v.data) return;
  std::map<Int, Rule> after;
  for (const Rule& r : *v.data) {
    if (!ids.contains(r.id)) continue;
    Rule copy = r;
    copy.id = state::snowflake().id();
    // The copy starts without an order, since keeping the original's would give two rules the same
    // one.
    copy.order.reset();
    after.emplace(r.id, std::move(copy));
  }
  if (after.empty()) return;
  detach(services_.cells.notifier(state::profileRulesProvider(profileId_)).insertAfterEach(std::move(after)));
}

void CustomRulesView::confirmDelete(const Rule& rule) {
  detach(services_.run([&] { return runConfirmDelete(rule); }));
}

// Takes the rule by value: the coroutine still needs its id after the dialog is answered, when the
// caller's reference may be gone.
Task<void> CustomRulesView::runConfirmDelete(Rule rule) {
  const AppLocalizations& t = rulesTexts(this);
  MessageOptions o;
  o.destructive = true;
  o.confirmText = t.delete_();
  auto asked = services_.dialogs()->showMessage(t.deleteTip(t.rule()), o);
  const std::optional<bool> yes = co_await asked;
  // A dialog closed without an answer counts as a no.
  if (!yes || !*yes) co_return;
  detach(services_.cells.notifier(state::profileRulesProvider(profileId_)).delAll({rule.id}));
}

void CustomRulesView::quickEdit() { detach(services_.run([&] { return runQuickEdit(); })); }

Task<void> CustomRulesView::applyQuickEdit(const QString& text) {
  // Reads the list again when the text is applied, so the text is read against the rules as they
  // are then, not as they were when the sheet opened. A list that is not loaded counts as empty.
  const auto& v = services_.cells.read(state::profileRulesProvider(profileId_));
  const std::vector<Rule> current = v.data ? *v.data : std::vector<Rule>{};
  // Throws before anything is written.
  std::vector<Rule> rules = rules::quickEditRules(rulesTexts(this), text.toStdString(), current);
  // Awaited rather than detached, so the task returned to the quick edit ends after the write and
  // carries its failure.
  co_await services_.cells.notifier(state::profileRulesProvider(profileId_)).setAll(std::move(rules));
}

Task<void> CustomRulesView::runQuickEdit() {
  const auto& v = services_.cells.read(state::profileRulesProvider(profileId_));
  // Opening the sheet before the rules are loaded would show an empty text, and saving that would
  // replace the real list.
  if (!v.data) co_return;
  const AppLocalizations& t = rulesTexts(this);
  views::QuickEditOptions o;
  o.invalidMessage = t.ruleListInvalid();
  o.schema = EditorSchema::rules;
  o.dialogs = services_.dialogs();
  auto shown = views::showQuickEdit(
      this,
      // The sheet may outlive the page: past it, the text is applied to nothing.
      [this, life = tasks_.watch()](const QString& text) -> Task<void> {
        if (!life) return Task<void>::done();
        return applyQuickEdit(text);
      },
      QString::fromStdString(encodeRuleList(*v.data)), t.rule(), o);
  co_await shown;
}

void CustomRulesView::quickActions() { detach(services_.run([&] { return runQuickActions(); })); }

Task<void> CustomRulesView::runQuickActions() {
  auto shown = views::showRulePresetSheet(this);
  std::optional<std::vector<Rule>> rules = co_await shown;
  // A sheet that was dismissed and one that returned no rules both end here without a write.
  if (!rules || rules->empty()) co_return;
  detach(services_.cells.notifier(state::profileRulesProvider(profileId_)).putAll(*rules));
}

// Serves both the add button, which passes no rule, and a row's edit, which passes the rule to
// change.
void CustomRulesView::addOrUpdate(std::optional<Rule> rule) {
  detach(services_.run([&] { return runAddOrUpdate(std::move(rule)); }));
}

Task<void> CustomRulesView::runAddOrUpdate(std::optional<Rule> rule) {
  // The editor stores the rule itself when it saves.
  co_await showRuleEditor(this, services_, profileId_, std::move(rule));
}

QSizeF CustomRulesView::measure(const ui::BoxConstraints& c) const { return ui::measureWidget(editor_, c); }

void CustomRulesView::layoutChildren() {
  if (editor_) editor_->setGeometry(rect());
}

}  // namespace quorvex::pages
