/*
 * Edits one routing rule of a profile as a form. The rule being edited sits in the cell
 * `state::ruleProvider`; the setters and pickers replace it there, and the page's bindings answer
 * by building the form again or, while content is typed, by renewing only the content's error
 * mark. Nothing reaches the profile's stored rules until saveRule puts the rule there or
 * confirmDelete takes it out. The page needs that cell seeded before it is built: RuleEditorHost
 * does so in a scope of its own after finding the rule by id, showRuleEditor through the sheet it
 * opens.
 */
#include "app/pages/profiles/custom_editors/rule_editor.h"

#include "app/features/custom_rules/rule_save_check.h"
#include "app/l10n/app_localizations.h"
#include "app/models/custom_profile.h"
#include "app/models/custom_proxy.h"
#include "app/models/enum_table.h"
#include "app/providers/state/custom_profile_cells.h"
#include "app/providers/state/custom_proxies.h"
#include "app/providers/state/edit_notifier.h"
#include "app/providers/state/rule_lists.h"
#include "app/providers/state/snowflake.h"
#include "app/ui_toolkit/buttons/styled_text.h"
#include "app/ui_toolkit/glyphs/glyph_icon.h"
#include "app/ui_toolkit/glyphs/glyphs.h"
#include "app/ui_toolkit/layout/context.h"
#include "app/ui_toolkit/layout/measure.h"
#include "app/ui_toolkit/rows/list_sections.h"
#include "app/ui_toolkit/sheets/paged_sheet.h"
#include "app/ui_toolkit/text_input/text_editing.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/values/switch.h"
#include "app/views/custom_group/group_view_parts.h"
#include "app/views/custom_issues.h"
#include "app/views/forms/entry_dialog.h"
#include "app/views/forms/form_page.h"
#include "app/views/forms/nested_form_sheet.h"
#include "app/views/selection_sheet.h"
#include "app/views/null_status_illustration.h"
#include "app/views/route_table.h"
#include "app/ui_toolkit/expand/null_status.h"

#include <QResizeEvent>

#include <algorithm>

namespace quorvex::pages {

namespace {

using views::EndRow;
using views::FormRow;

// Without a context, or when the context has no texts of its own, the app's current texts serve,
// so callers get a usable reference either way.
const AppLocalizations& editorTexts(const QObject* context) {
  const AppLocalizations* t = context ? AppLocalizations::maybeOf(context) : nullptr;
  return t ? *t : currentAppLocalizations();
}

QString qs(const std::string& s) { return QString::fromStdString(s); }

// "DOMAIN_SUFFIX" -> the message "ruleActionDomainSuffixDesc".
QString descriptionOf(RuleAction action, const AppLocalizations& t) {
  // Each part between underscores becomes a capital and small letters: RULE_SET gives "Rule" and
  // "Set", hence "ruleActionRuleSetDesc". A key without a message yields an empty string, not an
  // error.
  QString key = QStringLiteral("ruleAction");
  for (const QString& part : QString::fromUtf8(enumName(action).data()).split(QLatin1Char('_'), Qt::SkipEmptyParts))
    key += part.left(1).toUpper() + part.mid(1).toLower();
  key += QStringLiteral("Desc");
  return t.text(key).value_or(QString());
}

// A label with a second line under it, for the pickers' choices.
class TwoLines : public ui::View {
 public:
  // The label is made elsewhere and moves under this view, which then deletes it as its Qt child.
  TwoLines(QWidget* first, const QString& second, QWidget* parent = nullptr) : View(parent), first_(first) {
    first_->setParent(this);
    second_ = new ui::StyledText(second, std::nullopt, 2, this);
  }
  QSizeF measure(const ui::BoxConstraints& c) const override {
    const QSizeF a = ui::measureWidget(first_, c.loosen()), b = ui::measureWidget(second_, c.loosen());
    // As wide as the wider line, as high as both plus a 2 px gap: a label of 80 x 20 over a text
    // of 120 x 16 asks for 120 x 38, before the constraints cut or stretch it.
    return c.constrain(QSizeF(std::max(a.width(), b.width()), a.height() + 2 + b.height()));
  }

 protected:
  // Repeats the 2 px gap of measure, so the two must change together. With 38 px of height and a
  // label of 20, the second line starts at 22 and gets the remaining 16. Both lines take the full
  // width.
  void resizeEvent(QResizeEvent* event) override {
    View::resizeEvent(event);
    const QSizeF a = ui::measureWidget(first_, ui::BoxConstraints::loose(size()));
    first_->setGeometry(0, 0, width(), static_cast<int>(a.height()));
    second_->setGeometry(0, static_cast<int>(a.height()) + 2, width(), height() - static_cast<int>(a.height()) - 2);
  }

 private:
  QWidget* first_;
  ui::StyledText* second_;
};

// Picks one text; the chosen one, or none when the page was left.
Task<QVariant> pickText(QWidget* context, views::SelectionSheetArgs<std::string> args,
                        std::map<std::string, QString> secondLines = {}) {
  // onSelected is set before the sheet exists, and args is copied on its way there. The shared
  // slot lets the copies see the sheet once the builder below fills it; the QPointer turns null
  // when the sheet is destroyed, and a late choice is then dropped.
  auto sheet = std::make_shared<QPointer<QWidget>>();
  args.onSelected = [sheet](const std::string& v) {
    if (*sheet) views::closeRouteWith(*sheet, QVariant(QString::fromStdString(v)));
  };
  // Must be set before args is captured below. A name without an entry keeps its plain label, so
  // one list can mix choices of one and two lines.
  if (!secondLines.empty()) {
    args.itemDecorator = [secondLines](const std::string& v, QWidget* label) -> QWidget* {
      auto it = secondLines.find(v);
      return it == secondLines.end() ? label : new TwoLines(label, it->second);
    };
  }
  return ui::showInSheet(context, [args, sheet]() -> QWidget* {
    auto* s = new views::SelectionSheet<std::string>(args);
    *sheet = s;
    return s;
  });
}

}  // namespace

// The types offered by pickType. A rule that already is a SUB_RULE still opens and shows its type,
// but finds no matching entry in the picker.
std::vector<RuleAction> editableRuleActions() {
  std::vector<RuleAction> out;
  for (RuleAction a : enumValues<RuleAction>())
    if (a != RuleAction::SUB_RULE) out.push_back(a);
  return out;
}

RuleEditorPage::RuleEditorPage(views::AppServices services, Int profileId, QWidget* parent)
    : PageHost(parent), services_(services), profileId_(profileId) {
  // Filled once from the rule and kept by the page, not by the form, so the typed text survives
  // each rebuild that replaces the field.
  content_ = std::make_unique<ui::TextEditingController>(qs(rule().content.value_or("")));
  // The page follows every field but the content, which its field owns.
  bindings_.onFieldChange(
      state::ruleProvider,
      [](const Rule& r) {
        // With the content blanked, two rules that differ only there compare equal. Otherwise a
        // keystroke would rebuild the form and destroy the field being typed in.
        Rule shape = r;
        shape.content.reset();
        return shape;
      },
      [this](const Rule&) { rebuild(); });
  // Typing does reach this binding, but only a change in the error itself, such as from none to
  // one, touches the row.
  bindings_.onFieldChange(
      state::ruleProvider, [](const Rule& r) { return r.payloadError(); },
      [this](const auto&) { refreshContentIssue(); });
  // The rules stay loaded while the page is open, so a save finds them.
  bindings_.keep(state::profileRulesProvider(profileId_));
  // Marks follow the profile's data (valid while it loads).
  bindings_.onChange(state::customProfileDataProvider(profileId_), [this](const auto&) { rebuild(); });
  rebuild();
}

// The form goes before the members do: its text field holds a bare pointer to content_, and left
// to Qt it would be deleted only in the base class, after content_ is gone. Bindings are cleared
// first so that no change calls rebuild during teardown.
RuleEditorPage::~RuleEditorPage() {
  bindings_.clear();
  tasks_.cancel();
  delete page_;
}

Rule RuleEditorPage::rule() const { return services_.cells.read(state::ruleProvider); }

// Changes a copy and hands it back as the new value, so the notifier has both the old and the new
// rule to compare. The setters below go through here.
void RuleEditorPage::update(const std::function<void(Rule&)>& change) {
  services_.cells.notifier(state::ruleProvider).update([&](const Rule& r) {
    Rule next = r;
    change(next);
    return next;
  });
}

// Only the type changes. Content and rule set stay in the rule even when the new type shows no row
// for them, so switching back brings them up again.
void RuleEditorPage::setType(RuleAction action) {
  update([action](Rule& r) { r.ruleAction = action; });
}
void RuleEditorPage::setTarget(std::string target) {
  update([&](Rule& r) { r.ruleTarget = target; });
}
void RuleEditorPage::setRuleSet(std::string name) {
  update([&](Rule& r) { r.ruleProvider = name; });
}
void RuleEditorPage::setNoResolve(bool on) {
  update([on](Rule& r) { r.noResolve = on; });
}
void RuleEditorPage::setSrc(bool on) {
  update([on](Rule& r) { r.src = on; });
}

// Builds the whole form from the rule as it is now. It runs at construction, on a change to any
// field but the content, and when the profile's data changes, which can turn a target or rule set
// valid or invalid.
void RuleEditorPage::rebuild() {
  const AppLocalizations& t = editorTexts(this);
  const Rule r = rule();
  const auto scheme = ui::colorScheme(this);
  // The row pointers lead into the old form, so they are cleared with it. Those for which the
  // current type has no row stay null, which refreshContentIssue relies on.
  delete page_;
  contentRow_ = targetRow_ = ruleSetRow_ = nullptr;
  contentTrailing_ = nullptr;
  auto chevron = [] { return new ui::GlyphIcon(ui::Glyphs::chevronRight()); };
  // Without a colour scheme the text keeps its default colour, even for an error.
  auto valueText = [&](const QString& text, bool error) {
    ui::TextStyle style;
    if (scheme) style.color = error ? scheme->error : scheme->onSurfaceVariant;
    auto* v = new ui::StyledText(text, style, 1);
    v->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return v;
  };
  // Turns a coroutine method into a press handler: the press starts the task and returns without
  // waiting for it.
  auto run = [this](Task<void> (RuleEditorPage::*step)()) {
    return [this, step] { detach(services_.run([&] { return (this->*step)(); })); };
  };

  std::vector<QWidget*> basic;
  {
    auto* value = valueText(qs(std::string(enumName(r.ruleAction))), false);
    basic.push_back(new FormRow({.title = t.proxyType(),
                                 .trailing = new EndRow({value, chevron()}, value),
                                 .onPressed = run(&RuleEditorPage::pickType)}));
  }
  // Three cases: RULE_SET picks a named set, MATCH has no value row at all, and the other types
  // get a text field for the content.
  if (r.ruleAction == RuleAction::RULE_SET) {
    // A missing name and an empty one both count as not chosen: the row shows the prompt and is
    // not marked. An invalid row therefore has a name, which makes reading it for the message
    // sound.
    const bool named = r.ruleProvider && !r.ruleProvider->empty();
    const bool valid =
        !named || services_.cells.read(state::customProfileRuleProviderIsValidProvider({profileId_, r.ruleProvider}));
    std::vector<QWidget*> parts;
    if (!valid) parts.push_back(new views::InfoMessageButton(t.invalidRuleSet(qs(*r.ruleProvider)), services_.dialogs()));
    auto* value = valueText(named ? qs(*r.ruleProvider) : t.selectRuleSet(), !valid);
    parts.push_back(value);
    parts.push_back(chevron());
    ruleSetRow_ = new FormRow({.title = t.ruleSet(),
                               .trailing = new EndRow(parts, value),
                               .invalid = !valid,
                               .onPressed = run(&RuleEditorPage::pickRuleSet)});
    basic.push_back(ruleSetRow_);
  } else if (r.ruleAction != RuleAction::MATCH) {
    auto* field =
        new views::FormRowTextField({.controller = content_.get(),
                                     .hintText = t.inputRuleContent(),
                                     .inputFormatters = {std::make_shared<ui::LengthLimitingTextInputFormatter>(1024)},
                                     .autocorrect = false,
                                     .onChanged = [this](const QString& text) {
                                       // Stored as typed, not trimmed.
                                       const std::string v = text.toStdString();
                                       update([&](Rule& rr) { rr.content = v; });
                                     }});
    // The placeholder makes the row with two slots and is then taken out, leaving slot 0 empty.
    // refreshContentIssue puts its message button there by index, so the field must stay in slot
    // 1.
    contentTrailing_ = new EndRow({new QWidget(), field}, field);
    contentTrailing_->setChild(0, nullptr);
    contentRow_ = new FormRow({.title = t.content(), .trailing = contentTrailing_});
    basic.push_back(contentRow_);
  }
  {
    const bool set = r.ruleTarget && !r.ruleTarget->empty();
    // Unlike the rule set, the target is checked even when none is chosen, so the prompt itself
    // can appear in the error colour. The message button needs a name to quote and is left out
    // then.
    const bool valid = services_.cells.read(state::customProfileTargetIsValidProvider({profileId_, r.ruleTarget}));
    std::vector<QWidget*> parts;
    if (set && !valid) parts.push_back(new views::InfoMessageButton(t.invalidPolicy(qs(*r.ruleTarget)), services_.dialogs()));
    auto* value = valueText(set ? qs(*r.ruleTarget) : t.selectSplitStrategy(), !valid);
    parts.push_back(value);
    parts.push_back(chevron());
    targetRow_ = new FormRow({.title = t.splitStrategy(),
                              .trailing = new EndRow(parts, value),
                              .invalid = !valid,
                              .onPressed = run(&RuleEditorPage::pickTarget)});
    basic.push_back(targetRow_);
  }
  std::vector<QWidget*> children{ui::generateSection(basic, t.basicInfo())};
  if (hasParams(r.ruleAction)) {
    // While "Match source IP" is on, "Don't resolve hostname" shows on and
    // is fixed; the stored value stays.
    auto* noResolve = new ui::Switch(r.noResolve || r.src);
    if (!r.src) noResolve->setOnChanged([this](bool on) { setNoResolve(on); });
    auto* src = new ui::Switch(r.src);
    src->setOnChanged([this](bool on) { setSrc(on); });
    // The row handlers keep the values of this build, and pressing a row flips them. They stay
    // current because a change to either field builds the form anew.
    const bool srcOn = r.src, noResolveOn = r.noResolve;
    children.push_back(ui::generateSection(
        {new FormRow({.title = t.noResolveHostname(),
                      .trailing = noResolve,
                      .onPressed =
                          [this, srcOn, noResolveOn] {
                            if (!srcOn) setNoResolve(!noResolveOn);
                          }}),
         new FormRow({.title = t.matchSourceIp(), .trailing = src, .onPressed = [this, srcOn] { setSrc(!srcOn); }})},
        t.additionalParameters()));
  }
  // The id -1 marks a rule not stored yet: it is titled as new and has nothing to delete. saveRule
  // gives it a real id.
  if (r.id != -1) {
    ui::TextStyle danger;
    if (scheme) danger.color = scheme->error;
    children.push_back(ui::generateSection(
        {new FormRow({.title = t.delete_(), .titleStyle = danger, .onPressed = run(&RuleEditorPage::confirmDelete)})},
        t.action()));
  }
  views::FormPageArgs pa;
  pa.title = r.id == -1 ? t.addRule() : t.editRule();
  pa.saveAction = [this] { save(); };
  pa.children = std::move(children);
  page_ = new views::FormPage(std::move(pa), this);
  hostPage(page_);
  setFocusProxy(page_);
  // The new content row starts without a mark, and the error binding stays silent if the error is
  // the same as before, so the mark is set here.
  refreshContentIssue();
}

// Does nothing for RULE_SET and MATCH, which have no content row. Otherwise it sets or clears the
// mark and the message button in place, leaving the text field alone.
void RuleEditorPage::refreshContentIssue() {
  if (!contentRow_ || !contentTrailing_) return;
  const auto error = rule().payloadError();
  contentRow_->setInvalid(error.has_value());
  contentTrailing_->setChild(
      0, error ? new views::InfoMessageButton(rules::payloadErrorText(*error, editorTexts(this)), services_.dialogs())
               : nullptr);
}

// Answers the text of the problem, or none once the rule is stored. The check comes first, so a
// refused rule takes no id and writes nothing.
Task<std::optional<QString>> RuleEditorPage::saveRule() {
  Rule r = rule();
  if (auto error = rules::ruleSaveError(editorTexts(this), r)) co_return error;
  if (r.id == -1) r.id = state::snowflake().id();
  co_await services_.cells.notifier(state::profileRulesProvider(profileId_)).put(r);
  co_return std::nullopt;
}

void RuleEditorPage::save() { detach(services_.run([&] { return runSave(); })); }

// Shared by the form's save action and the sheet's own question. A refused rule shows its reason
// and leaves the sheet open with the edits intact; only a stored one closes it.
Task<void> RuleEditorPage::runSave() {
  const std::optional<QString> error = co_await saveRule();
  if (error) {
    co_await views::showSaveBlocked(services_.dialogs(), *error);
    co_return;
  }
  views::NestedFormSheet::closeSaved(this);
}

// The enum names serve as both keys and labels, with the description as second line. The answer is
// turned back into an action by name; leaving the picker, or a name that matches no action, keeps
// the type.
Task<void> RuleEditorPage::pickType() {
  const AppLocalizations& t = editorTexts(this);
  views::SelectionSheetArgs<std::string> a;
  a.title = t.proxyType();
  std::vector<std::string> names;
  std::map<std::string, QString> descriptions;
  for (RuleAction action : editableRuleActions()) {
    names.emplace_back(enumName(action));
    descriptions[names.back()] = descriptionOf(action, t);
  }
  a.sections.push_back({std::nullopt, names});
  a.labelOf = [](const std::string& v) { return qs(v); };
  const std::string current(enumName(rule().ruleAction));
  a.selectedOf = [current]() -> std::optional<std::string> { return current; };
  const QVariant v = co_await pickText(this, std::move(a), std::move(descriptions));
  if (!v.isValid()) co_return;
  if (auto action = enumFromName<RuleAction>(v.toString().toStdString())) setType(*action);
}

// Offers the names of the app's rule providers, or a text saying there are none. Leaving without a
// choice keeps the present set.
Task<void> RuleEditorPage::pickRuleSet() {
  const AppLocalizations& t = editorTexts(this);
  views::SelectionSheetArgs<std::string> a;
  a.title = t.ruleSet();
  std::vector<std::string> names;
  for (const std::string& n : services_.cells.read(state::appProviderNamesProvider(ProviderKind::rule))) names.push_back(n);
  a.sections.push_back({std::nullopt, names});
  a.labelOf = [](const std::string& v) { return qs(v); };
  const std::optional<std::string> current = rule().ruleProvider;
  a.selectedOf = [current]() { return current; };
  a.emptyText = t.noRuleProvidersYet();
  const QVariant v = co_await pickText(this, std::move(a));
  if (!v.isValid()) co_return;
  setRuleSet(v.toString().toStdString());
}

Task<void> RuleEditorPage::pickTarget() {
  const AppLocalizations& t = editorTexts(this);
  views::SelectionSheetArgs<std::string> a;
  a.title = t.splitStrategy();
  const auto& data = services_.cells.read(state::customProfileDataProvider(profileId_));
  std::vector<std::string> basic, groups, locals;
  std::map<std::string, QString> second;
  // A built-in name that a group of the profile also bears is listed among the groups only. While
  // the data is still loading no name counts as a group, so the built-in ones all appear and the
  // other two sections stay empty.
  auto isGroup = [&](const std::string& n) {
    if (!data) return false;
    return std::any_of(data->proxyGroups.begin(), data->proxyGroups.end(), [&](const ProxyGroup& g) { return g.name == n; });
  };
  for (const std::string& n : ruleTargetNames())
    if (!isGroup(n)) basic.push_back(n);
  if (data) {
    for (const ProxyGroup& g : data->proxyGroups) {
      groups.push_back(g.name);
      second[g.name] = qs(std::string(enumName(g.type)));
    }
    // Local proxies are offered only if the profile names them. The map of second lines doubles as
    // the list of names already used: with a group "Auto" present, a proxy "Auto" is skipped, and
    // so is a second proxy of the same name.
    const auto& proxies = services_.cells.read(state::customProxiesProvider);
    if (proxies.data)
      for (const CustomProxy& p : *proxies.data)
        if (data->namedProxies().contains(p.name()) && !second.contains(p.name())) {
          locals.push_back(p.name());
          second[p.name()] = qs(p.type());
        }
  }
  a.sections.push_back({t.basicStrategy(), basic});
  a.sections.push_back({t.ruleTarget(), groups});
  a.sections.push_back({t.localProxies(), locals});
  a.labelOf = [](const std::string& v) { return qs(v); };
  const std::optional<std::string> current = rule().ruleTarget;
  a.selectedOf = [current]() { return current; };
  const QVariant v = co_await pickText(this, std::move(a), std::move(second));
  if (!v.isValid()) co_return;
  setTarget(v.toString().toStdString());
}

Task<void> RuleEditorPage::confirmDelete() {
  const AppLocalizations& t = editorTexts(this);
  MessageOptions o;
  o.destructive = true;
  o.confirmText = t.delete_();
  // A dismissed dialog gives no answer and counts as a no.
  const std::optional<bool> yes = co_await services_.dialogs()->showMessage(t.deleteTip(t.rule()), o);
  if (!yes || !*yes) co_return;
  const Int id = rule().id;
  // The removal is started but not awaited; the sheet closes without waiting for it.
  detach(services_.cells.notifier(state::profileRulesProvider(profileId_)).delAll({id}));
  views::NestedFormSheet::closeSaved(this);
}

// Qt sends a show event each time the page reappears, so a flag keeps the save hook to a single
// binding.
void RuleEditorPage::showEvent(QShowEvent* event) {
  View::showEvent(event);
  if (saveBound_) return;
  // The sheet's "save the changes?" saves the same way.
  saveBound_ = true;
  // The sheet may outlive the page: the hook ends with it.
  views::NestedFormSheet::bindSave(this, tasks_.guard([this]() -> Task<void> { return runSave(); }));
}

// Without an id a blank rule opens at once. With one, the host waits for the profile's rules to
// load, then shows either the editor or an empty state.
RuleEditorHost::RuleEditorHost(views::AppServices services, Int profileId, std::optional<Int> ruleId, QWidget* parent)
    : SingleChildView(parent), services_(services), profileId_(profileId) {
  views::ProfileIdProvider::place(this, profileId);
  if (!ruleId) {
    open(Rule::init());
    return;
  }
  loading_ = std::make_shared<views::PendingLoad>();
  const Int id = *ruleId;
  bindings_.watch(state::profileRulesProvider(profileId), [this, id](const auto& value) {
    // The first loaded list decides. Later changes to the list are ignored, so they neither
    // replace a page with edits in it nor bring back a rule reported missing.
    if (page_ || missing_ || !value.data) return;
    for (const Rule& r : *value.data)
      if (r.id == id) {
        open(r);
        return;
      }
    missing_ =
        new ui::NullStatus(views::illustrationOf(views::NullStatusIllustration::rules), editorTexts(this).noData());
    setChild(missing_);
    loading_.reset();
    views::refuseLoadedRoute("no such rule: " + std::to_string(id));
  });
}

// Seeds a scope with a copy of the rule and builds the page on that scope, so edits stay there
// until saved. The scope has to exist before the page, whose constructor already reads the rule.
// Resetting loading_ does nothing for a new rule, which never had one.
void RuleEditorHost::open(const Rule& rule) {
  scope_ = std::make_unique<state::Container>(
      services_.cells, std::vector<state::Container::Override>{state::seedOverride(state::ruleProvider, rule)});
  page_ = new RuleEditorPage(views::AppServices{*scope_, services_.dialogService}, profileId_, this);
  setChild(page_);
  loading_.reset();
}

RuleEditorHost::~RuleEditorHost() {
  // Stops the watch first, so that a list arriving now can't open a page in a host being
  // destroyed.
  bindings_.clear();
  // The page holds cells of the scope: it goes first.
  delete page_;
  scope_.reset();
}

QSizeF RuleEditorHost::measure(const ui::BoxConstraints& c) const { return c.biggest(); }

// Seeds the sheet's scope with the given rule or a blank one, the same cell that RuleEditorHost
// fills, so the page works alike in both. The first function lets the sheet read the rule as
// edited so far.
Task<void> showRuleEditor(QWidget* context, const views::AppServices& services, Int profileId, std::optional<Rule> rule) {
  return views::showNestedFormSheet<Rule>(
      context, services, [](state::Container& scope) { return scope.read(state::ruleProvider); },
      [profileId](const views::AppServices& s) -> QWidget* { return new RuleEditorPage(s, profileId); },
      {state::seedOverride(state::ruleProvider, rule ? *rule : Rule::init())}, profileId);
}

}  // namespace quorvex::pages
