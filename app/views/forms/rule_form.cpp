/*
 * Builds the views for editing, presetting and listing rules. The form keeps its choices in
 * members and rebuilds its page from them when one changes what is shown; submit checks them
 * through issue and passes a finished rule to onDone, which the sheet function turns into the
 * route's result. The preset sheet works likewise from a set of chosen presets, reusing its
 * scaffold and column. The list items are thin shells around toolkit rows that report taps through
 * callbacks. Validation rules, target wording and preset contents come from the profiles
 * functions, so this code deals only with display and state.
 */
#include "app/views/forms/rule_form.h"

#include "app/common/dialog_service.h"
#include "app/l10n/app_localizations.h"
#include "app/models/record_ids.h"
#include "app/ui_toolkit/buttons/styled_button.h"
#include "app/ui_toolkit/buttons/styled_text.h"
#include "app/ui_toolkit/buttons/tooltip.h"
#include "app/ui_toolkit/forms/text_form_field.h"
#include "app/ui_toolkit/glyphs/glyph_icon.h"
#include "app/ui_toolkit/glyphs/glyphs.h"
#include "app/ui_toolkit/layout/context.h"
#include "app/ui_toolkit/layout/measure.h"
#include "app/ui_toolkit/rows/decoration_list_item.h"
#include "app/ui_toolkit/rows/list_sections.h"
#include "app/ui_toolkit/sheets/show_sheet.h"
#include "app/ui_toolkit/teardown.h"
#include "app/ui_toolkit/text_input/text_editing.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/typography.h"
#include "app/ui_toolkit/values/switch.h"
#include "app/views/app_glyphs.h"
#include "app/views/forms/entry_dialog.h"
#include "app/views/forms/form_page.h"
#include "app/views/forms/page_column.h"
#include "app/views/list_item.h"
#include "app/views/record_views.h"
#include "app/views/scaffold.h"
#include "app/views/shared_visuals.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QResizeEvent>

#include <algorithm>

namespace quorvex::views {

namespace {

using profiles::RuleIssueKind;
using profiles::RulePreset;

constexpr int kContentMax = 1024;

const AppLocalizations& ruleTexts() { return currentAppLocalizations(); }

QString qs(const std::string& s) { return QString::fromStdString(s); }
// A string_view need not end in a null character, so its length is passed along.
QString qs(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<int>(s.size())); }

ui::TextStyle monoStyle(QWidget* context, ui::AppTextStyle kind) {
  return toJetBrainsMono(ui::textStyleOf(context, kind));
}

// The tertiary tone has no colour of its own here and falls through to the onSurfaceVariant
// colour.
ui::Color toneColor(QWidget* context, profiles::RuleTone tone) {
  const ui::ColorSchemePtr s = ui::colorScheme(context);
  switch (tone) {
    case profiles::RuleTone::success: return s->success();
    case profiles::RuleTone::warning: return s->warning();
    case profiles::RuleTone::error: return s->error;
    case profiles::RuleTone::tertiary: break;
  }
  return s->onSurfaceVariant;
}

// Returns a function rather than a style, so font and colour are worked out for the widget that
// asks, at the time it asks. An empty color leaves the text style's own colour in place.
std::function<ui::TextStyle(QWidget*)> monoOf(ui::AppTextStyle kind, std::function<ui::Color(QWidget*)> color) {
  return [kind, color = std::move(color)](QWidget* c) {
    ui::TextStyle st = monoStyle(c, kind);
    if (color) st.color = color(c);
    return st;
  };
}

// The type and payload at the start, the target (and the info button of an
// invalid rule) at the end, the end part within its share of the width.
class RuleTitle : public ui::View {
 public:
  RuleTitle(const Rule& rule, QWidget* info, QWidget* target, QWidget* parent = nullptr)
      : View(parent), info_(info), target_(target) {
    typeName_ = qs(enumName(rule.ruleAction));
    name_ = new RecordLineText(typeName_, monoOf(ui::AppTextStyle::body, [](QWidget* c) {
                                 return ui::colorScheme(c)->onSurface;
                               }));
    name_->setParent(this);
    // The second line depends on the action: a RULE_SET shows its provider, a MATCH shows nothing,
    // and the others show their content. If the result is empty, payload_ stays null and the title
    // has one line.
    std::string payload;
    if (rule.ruleAction == RuleAction::RULE_SET) payload = rule.ruleProvider.value_or("");
    else if (rule.ruleAction != RuleAction::MATCH) payload = rule.content.value_or("");
    if (!payload.empty()) {
      payload_ = new RecordLineText(qs(payload), monoOf(ui::AppTextStyle::footnote, [](QWidget* c) {
                                      return ui::colorScheme(c)->onSurface.withAlpha(0.6);
                                    }));
      payload_->setTooltipWhenCut(true);
      payload_->setParent(this);
    }
    for (QWidget* w : {info_, target_})
      if (w) w->setParent(this);
  }

  // Only the two text lines determine the height; the target and the info button are centred in
  // whatever height results. The 1e6 stands for a height without a practical limit.
  QSizeF measure(const ui::BoxConstraints& constraints) const override {
    const ui::BoxConstraints c = constraints.sane();
    const double w = c.hasBoundedWidth() ? c.maxWidth : 300;
    double h = ui::measureWidget(name_, ui::BoxConstraints::loose(QSizeF(w, 1e6))).height();
    if (payload_) h += ui::measureWidget(payload_, ui::BoxConstraints::loose(QSizeF(w, 1e6))).height();
    return c.constrain(QSizeF(w, h));
  }

 protected:
  void layoutChildren() override { place(); }
  void dependenciesChanged() override {
    View::dependenciesChanged();
    place();
  }

 private:
  void place() {
    const double w = width();
    // The natural width of the type name is taken from the font, because the label itself may be
    // given less room and be cut.
    const double nameWidth = QFontMetricsF(name_->style().toQFont()).horizontalAdvance(typeName_);
    const double right = profiles::ruleTitleRightWidth(w, nameWidth);
    // A gap of 16 separates the two parts. With a width of 360 and a right part of 120, the left
    // part gets 224; in a very narrow row it stops at 0 instead of going negative.
    const double left = std::max(0.0, w - 16 - right);
    const double nameH = ui::measureWidget(name_, ui::BoxConstraints::loose(QSizeF(left, 1e6))).height();
    const double payloadH =
        payload_ ? ui::measureWidget(payload_, ui::BoxConstraints::loose(QSizeF(left, 1e6))).height() : 0;
    // The two lines are centred as one block, and start at the top when they are taller than the
    // row.
    const double y = std::max(0.0, (height() - nameH - payloadH) / 2);
    name_->setGeometry(QRectF(0, y, left, nameH).toAlignedRect());
    if (payload_) payload_->setGeometry(QRectF(0, y + nameH, left, payloadH).toAlignedRect());
    // x moves leftwards from the right edge: the target is placed first, then the info button to
    // its left. Without a target the button sits at the edge itself.
    double x = w;
    if (target_) {
      const QSizeF s = ui::measureWidget(target_, ui::BoxConstraints::loose(QSizeF(right, height())));
      const double tw = std::min(s.width(), right);
      x -= tw;
      target_->setGeometry(QRectF(x, (height() - s.height()) / 2, tw, s.height()).toAlignedRect());
    }
    if (info_) {
      const QSizeF s = ui::measureWidget(info_, ui::BoxConstraints::loose(QSizeF(right, height())));
      x -= s.width();
      // Keeps the button from starting left of the end part. With a width of 360, a right part of
      // 120, a target 110 wide and a button 20 wide, x would be 230 and is held at 240.
      info_->setGeometry(
          QRectF(std::max(w - right, x), (height() - s.height()) / 2, s.width(), s.height()).toAlignedRect());
    }
  }

  QString typeName_;
  RecordLineText* name_ = nullptr;
  RecordLineText* payload_ = nullptr;
  QWidget* info_;
  QWidget* target_;
};

ui::GlyphPtr presetGlyph(RulePreset p) {
  switch (p) {
    case RulePreset::blockQuic:
    case RulePreset::blockStun:
    case RulePreset::blockDot:
    case RulePreset::blockLoopback: return ui::Glyphs::close();
    // A preset added later gets the chevron until it is listed above; the compiler will not point
    // it out because of the default.
    default: return ui::Glyphs::chevronRight();
  }
}

}  // namespace

// The glyph is built once and shared, so the returned reference stays valid until the program
// ends.
const ui::GlyphPtr& ruleQuickActionsGlyph() {
  static const ui::GlyphPtr g = std::make_shared<const ui::Glyph>(ui::Glyph{
      {ui::polyline(ui::GlyphRole::line, {{13.5, 3}, {5.5, 13.5}, {11.5, 13.5}, {10.5, 21}, {18.5, 10.5}, {12.5, 10.5}},
                    true)},
      false});
  return g;
}

// Gives the height of a row from the text ramps alone, without building one. The 14 is added after
// scaling: line heights of 22 and 18 at a text scale of 1.5 would give 40 * 1.5 + 14 = 74. A null
// context counts as scale 1.
double ruleItemHeight(QWidget* context) {
  const ui::TextRamp title = ui::rampOf(ui::AppTextStyle::body);
  const ui::TextRamp subtitle = ui::rampOf(ui::AppTextStyle::footnote);
  const double scale = context ? ui::mediaDataOf(context).settings.textScale : 1.0;
  return (title.lineHeight + subtitle.lineHeight) * scale + 14;
}

QString ruleIssueMessage(const profiles::RuleIssue& issue, const AppLocalizations& t) {
  switch (issue.kind) {
    case RuleIssueKind::emptyContent: return t.emptyTip(t.content());
    case RuleIssueKind::payload:
      // A payload issue that carries no detail is worded as a network error.
      switch (issue.payload.value_or(RulePayloadError::network)) {
        case RulePayloadError::network: return t.invalidNetworkContent();
        case RulePayloadError::numberRange: return t.invalidRangeContent();
        case RulePayloadError::dscpRange: return t.invalidDscpContent();
      }
      break;
    case RuleIssueKind::extraField: return t.ruleContentExtraField();
    case RuleIssueKind::emptyTarget: return t.splitStrategyNotEmpty();
  }
  return {};
}

// ---- RuleForm ----

RuleForm::RuleForm(std::optional<Rule> rule, std::function<void(Rule)> onDone, QWidget* parent)
    : PageHost(parent), rule_(std::move(rule)), onDone_(std::move(onDone)) {
  // A new rule starts with the first entry of each list, so both addedRuleActions and
  // ruleTargetNames must be non-empty.
  action_ = rule_ ? rule_->ruleAction : addedRuleActions().front();
  target_ = rule_ ? rule_->ruleTarget.value_or("") : ruleTargetNames().front();
  noResolve_ = rule_ && rule_->noResolve;
  src_ = rule_ && rule_->src;
  // The controller belongs to the form, not to the page, so the typed text survives each rebuild.
  // It has to exist before rebuildPage, which hands its raw pointer to the text field.
  content_ = std::make_unique<ui::TextEditingController>(rule_ ? qs(rule_->content.value_or("")) : QString());
  rebuildPage();
}

RuleForm::~RuleForm() {
  // The text field points to content_, and members are destroyed before the QWidget base deletes
  // its children. Taking the children down here keeps the controller alive for as long as they
  // need it.
  ui::tearDownChildren(this);
  page_ = nullptr;
}

bool RuleForm::showsParameters() const { return hasParams(action_); }

// Worked out afresh from the current action, text and target on each call, so there is no stored
// result to keep in step.
std::optional<profiles::RuleIssue> RuleForm::issue() const {
  return profiles::ruleFormIssue(action_, content_->text().toStdString(), target_);
}

std::optional<QString> RuleForm::errorMessage() const {
  // Stays silent until a submit has failed, so a new form does not open with an error about its
  // empty content.
  if (!showIssues_) return std::nullopt;
  if (auto i = issue()) return ruleIssueMessage(*i, ruleTexts());
  return std::nullopt;
}

void RuleForm::setAction(RuleAction action) {
  if (action == action_) return;
  const bool paramsBefore = showsParameters();
  action_ = action;
  // The page is rebuilt only if the parameters section has to appear or go. Otherwise the text
  // field stays as it is and just the error display is brought up to date, since another action
  // may judge the same content differently.
  if (paramsBefore != showsParameters()) rebuildPage();
  else refresh();
}

void RuleForm::setTarget(std::string target) {
  target_ = std::move(target);
  // The list of targets is computed from target_, so the row is made anew with it.
  rebuildPage();
}

void RuleForm::setNoResolve(bool on) {
  noResolve_ = on;
  // The row's press handler holds the value it was built with, so it needs a rebuild to flip the
  // right way next time.
  rebuildPage();
}

void RuleForm::setSrc(bool on) {
  src_ = on;
  rebuildPage();
}

void RuleForm::rebuildPage() {
  const AppLocalizations& t = ruleTexts();
  // The old page may hold the control whose handler asked for this: it goes
  // after the event, and nobody measures it meanwhile.
  if (page_) {
    page_->hide();
    page_->deleteLater();
    page_ = nullptr;
  }
  // The row belonged to the old page. Clearing the pointer keeps refresh from touching it.
  contentRow_ = nullptr;
  std::vector<QWidget*> basic;
  const std::vector<RuleAction> actions = addedRuleActions();
  basic.push_back(ListItem::options<RuleAction>(
      [this](const RuleAction& a) {
        setAction(a);
      },
      actions, [](const RuleAction& a) { return qs(enumWire(a)); }, new ui::StyledText(t.proxyType(), std::nullopt, 1),
      action_));
  auto* field = new FormRowTextField({.controller = content_.get(),
                                      .hintText = t.inputRuleContent(),
                                      .inputAction = ui::TextInputAction::done,
                                      .inputFormatters = ui::limitedFormatters({}, kContentMax),
                                      .autocorrect = false,
                                      .onChanged =
                                          [this](const QString&) {
                                            // After a failed submit each edit is checked again, so
                                            // the error goes away as soon as the content is
                                            // acceptable.
                                            if (showIssues_) refresh();
                                          },
                                      .onSubmitted =
                                          [this] {
                                            submit();
                                          }});
  contentRow_ = new FormRow({.title = t.content(), .trailing = field});
  basic.push_back(contentRow_);
  const std::vector<std::string> targets = profiles::ruleTargetOptions(target_);
  // Only the label changes: choosing this entry still stores "MATCH" as the target.
  const QString matchLabel = t.matchTarget();
  basic.push_back(ListItem::options<std::string>(
      [this](const std::string& v) {
        setTarget(v);
      },
      targets,
      [matchLabel](const std::string& v) { return v == "MATCH" ? matchLabel : qs(v); },
      new ui::StyledText(t.splitStrategy(), std::nullopt, 1), target_));
  std::vector<QWidget*> children{ui::generateSection(basic, t.basicInfo())};
  // The two flags keep their values while the section is away, so switching to an action without
  // parameters and back shows them as they were left.
  if (showsParameters()) {
    // Builds a row that can be changed by the switch or by pressing the row. The switch passes its
    // new state, while the row passes the opposite of the value captured at build time; both end
    // in the same setter, given as a member pointer.
    auto switchRow = [this](const QString& title, bool value, void (RuleForm::*set)(bool)) -> QWidget* {
      auto* sw = new ui::Switch(value);
      sw->setOnChanged([this, set](bool on) {
        (this->*set)(on);
      });
      return new FormRow({.title = title, .trailing = sw, .onPressed = [this, set, value] {
                            (this->*set)(!value);
                          }});
    };
    children.push_back(ui::generateSection({switchRow(t.noResolveHostname(), noResolve_, &RuleForm::setNoResolve),
                                            switchRow(t.matchSourceIp(), src_, &RuleForm::setSrc)},
                                           t.additionalParameters()));
  }
  FormPageArgs pa;
  pa.title = rule_ ? t.editRule() : t.addRule();
  pa.saveAction = [this] {
    submit();
  };
  pa.errorMessage = errorMessage();
  pa.children = std::move(children);
  page_ = new FormPage(std::move(pa), this);
  hostPage(page_);
  // The focus proxy still named the previous page, so it is set again for each new one.
  setFocusProxy(page_);
  // A sheet sized to this form measured it while the page was being made.
  updateGeometry();
  ui::sendLayoutRequest(parentWidget());
  // The page arguments carry only the error message. The mark on the content row of the new page
  // is set by this call.
  refresh();
}

void RuleForm::refresh() {
  if (!page_) return;
  page_->setErrorMessage(errorMessage());
  // The row is marked only for an issue about the content; an issue about the target shows just
  // the message.
  const std::optional<profiles::RuleIssue> i = showIssues_ ? issue() : std::nullopt;
  if (contentRow_) contentRow_->setInvalid(i && i->field == profiles::RuleField::content);
}

void RuleForm::submit() {
  if (issue()) {
    // Nothing in these methods turns this off again, so from the first failed submit on, the form
    // shows issues as they arise.
    showIssues_ = true;
    refresh();
    return;
  }
  // An edited rule starts as a copy, so its id and the fields the form does not offer, such as
  // ruleProvider and subRule, are carried over. A new rule gets a fresh id instead.
  Rule r = rule_ ? *rule_ : Rule::init();
  if (!rule_) {
    r.id = newRecordId();
    r.ruleAction = RuleAction::DOMAIN;
    r.noResolve = false;
    r.src = false;
  }
  r.ruleAction = action_;
  r.content = content_->text().toStdString();
  r.ruleTarget = target_;
  r.noResolve = noResolve_;
  r.src = src_;
  // The form does not close itself; that is up to the callback, and without one a valid submit has
  // no visible effect.
  if (onDone_) onDone_(std::move(r));
}

Task<std::optional<Rule>> showRuleForm(QWidget* context, std::optional<Rule> rule) {
  auto shown = ui::showFormSheet(
      context,
      [rule]() -> QWidget* {
        auto* form = new RuleForm(rule);
        form->setObjectName(QStringLiteral("ruleForm"));
        // The callback needs the pointer to the form to find its route, so it is set after
        // construction. The rule becomes the route's result, which the await below receives.
        form->setOnDone([form](Rule r) {
          closeRouteWith(form, QVariant::fromValue(std::move(r)));
        });
        return form;
      },
      ui::SheetProps{});
  const QVariant v = co_await shown;
  // A sheet closed without a submit yields no rule here, which the caller sees as an empty
  // optional.
  if (!v.isValid() || !v.canConvert<Rule>()) co_return std::nullopt;
  co_return v.value<Rule>();
}

// ---- RulePresetSheet ----

QString rulePresetLabel(RulePreset preset, const AppLocalizations& t) {
  switch (preset) {
    case RulePreset::blockQuic: return t.rulePresetBlockQuic();
    case RulePreset::blockStun: return t.rulePresetBlockStun();
    case RulePreset::blockDot: return t.rulePresetBlockDot();
    case RulePreset::blockLoopback: return t.rulePresetBlockLoopback();
    case RulePreset::lanDirect: return t.rulePresetLanDirect();
    case RulePreset::systemServicesDirect: return t.rulePresetSystemServicesDirect();
    case RulePreset::bittorrentDirect: return t.rulePresetBittorrentDirect();
  }
  return {};
}

RulePresetSheet::RulePresetSheet(std::function<void(std::vector<Rule>)> onConfirm, QWidget* parent)
    : PageHost(parent), onConfirm_(std::move(onConfirm)) {
  rebuild();
}

RulePresetSheet::~RulePresetSheet() {
  // The handlers in the rows and in the confirm action use this sheet's members, so the scaffold
  // is deleted while those members still exist.
  delete scaffold_;
  scaffold_ = nullptr;
}

void RulePresetSheet::toggle(RulePreset preset) {
  // erase returns how many elements it removed: 0 means the preset was not chosen, so it is added;
  // 1 means it was, and it is now gone.
  if (!chosen_.erase(preset)) chosen_.insert(preset);
  rebuild();
}

void RulePresetSheet::confirm() {
  // With nothing chosen the sheet stays open and nothing is reported.
  if (chosen_.empty()) return;
  std::vector<Rule> rules = profiles::presetRules(chosen_);
  // The callback is copied and the rules are a local, so nothing after closeRouteWith depends on
  // the sheet still being there. The route gets its copy of the rules first, because the last line
  // moves them away.
  auto onConfirm = onConfirm_;
  closeRouteWith(this, QVariant::fromValue(rules));
  if (onConfirm) onConfirm(std::move(rules));
}

void RulePresetSheet::rebuild() {
  const AppLocalizations& t = ruleTexts();
  std::vector<QWidget*> rows;
  // All rows are made anew on each toggle, in the order rulePresets gives, so the selection mark
  // and the check sign follow chosen_ directly.
  for (RulePreset p : profiles::rulePresets()) {
    const bool on = chosen_.count(p) != 0;
    std::vector<QWidget*> lines;
    for (const std::string& line : profiles::presetLines(p)) {
      lines.push_back(new RecordLineText(qs(line), monoOf(ui::AppTextStyle::footnote, [](QWidget* c) {
                                           return ui::colorScheme(c)->onSurfaceVariant;
                                         })));
    }
    ui::DecorationListItem::Args a;
    a.leading = new ui::GlyphIcon(presetGlyph(p));
    a.title = new ui::StyledText(rulePresetLabel(p, t), std::nullopt, 1);
    a.subtitle = new ui::GroupColumn(std::move(lines));
    a.selected = on;
    if (on) a.trailing = new ui::GlyphIcon(ui::Glyphs::check());
    a.onTap = [this, p] {
      toggle(p);
    };
    rows.push_back(new ui::DecorationListItem(std::move(a)));
  }
  ScaffoldArgs sa;
  sa.title = t.quickActions();
  // The confirm action exists only while something is chosen; it comes and goes as presets are
  // toggled.
  if (!chosen_.empty()) {
    ui::IconButtonData confirm;
    confirm.glyph = ui::Glyphs::check();
    confirm.tooltip = t.confirm();
    // The local variable confirm hides the method of the same name, so the call needs this->.
    confirm.onPressed = [this] { this->confirm(); };
    sa.actions = {confirm};
  }
  if (!column_) column_ = new PageColumn();
  // Called from the tap of a row that is about to be replaced. The column deletes its old section
  // later, not at once, so that row's handler can return first.
  column_->setChildren({ui::generateSection(std::move(rows))});
  sa.body = column_;
  if (!scaffold_) {
    scaffold_ = new Scaffold(std::move(sa), this);
    hostPage(scaffold_);
    setFocusProxy(scaffold_);
  } else {
    // Later rebuilds pass new arguments to the same scaffold, so hosting and focus are set up only
    // once.
    scaffold_->setArgs(std::move(sa));
  }
}

Task<std::optional<std::vector<Rule>>> showRulePresetSheet(QWidget* context) {
  auto shown = ui::showSheet(context, []() -> QWidget* {
    // No callback is given, as the chosen rules come back through the route's result instead.
    auto* sheet = new RulePresetSheet(nullptr);
    sheet->setObjectName(QStringLiteral("rulePresetSheet"));
    return sheet;
  });
  const QVariant v = co_await shown;
  if (!v.isValid() || !v.canConvert<std::vector<Rule>>()) co_return std::nullopt;
  co_return v.value<std::vector<Rule>>();
}

// ---- RuleItem ----

RuleItem::RuleItem(RuleItemArgs args, QWidget* parent) : View(parent), args_(std::move(args)) {
  // Two layers tell three cases apart: empty outside means no checker was asked, empty inside
  // means it gave no message, and a string is its complaint. ruleLook receives the whole of it,
  // while message_ keeps only the string.
  std::optional<std::optional<std::string>> checked;
  if (args_.checker) checked = args_.checker(args_.rule);
  if (checked) message_ = *checked;
  look_ = profiles::ruleLook(args_.rule, args_.matchAllowed, checked);

  // info_ is made for invalid rules only. RuleTitle accepts null for it and for the target.
  if (look_.invalid) {
    auto* icon = new ui::GlyphIcon(AppGlyphs::errorSign());
    icon->setIconSize(16 * ui::adaptiveFactor(ui::mediaDataOf(this).settings.textScale));
    info_ = new ui::IconButton(icon, {.onPressed =
                                          [this] {
                                            // The press handler cannot await, so the task is
                                            // detached and runs on by itself.
                                            detach(showInfo());
                                          },
                                      .tooltip = ruleTexts().tip(),
                                      .padding = ui::ButtonPadding{}});
  }
  QWidget* target = nullptr;
  const QString text = targetText();
  if (!text.isEmpty()) {
    const profiles::RuleTone tone = look_.tone;
    auto* line = new RecordLineText(text, monoOf(ui::AppTextStyle::subheadline,
                                                 [tone](QWidget* c) { return toneColor(c, tone); }),
                                    Qt::AlignRight);
    line->setTooltipWhenCut(true);
    target = line;
  }
  ui::SelectedDecorationListItem::Args a;
  a.selected = args_.selected;
  a.selecting = args_.selecting;
  a.title = new RuleTitle(args_.rule, info_, target);
  a.onToggle = args_.onToggle;
  a.onTap = [this] {
    // While selecting, a tap never opens the editor, even if no onToggle was given.
    if (args_.selecting) {
      if (args_.onToggle) args_.onToggle();
    } else if (args_.onEdit) {
      args_.onEdit(args_.rule);
    }
  };
  a.error = look_.invalid;
  item_ = new ui::SelectedDecorationListItem(std::move(a), this);
}

QString RuleItem::targetText() const {
  return qs(profiles::ruleTargetText(args_.rule, args_.matchAllowed, ruleTexts().matchTarget().toStdString()));
}

QString RuleItem::infoText() const {
  // The checker's own message comes first. Without one, the text names the sub-rule for a SUB_RULE
  // and the target for any other action.
  if (message_) return qs(*message_);
  const AppLocalizations& t = ruleTexts();
  if (args_.rule.ruleAction == RuleAction::SUB_RULE) return t.invalidSubRule(qs(args_.rule.subRule.value_or("")));
  return t.invalidPolicy(qs(args_.rule.ruleTarget.value_or("")));
}

Task<void> RuleItem::showInfo() {
  DialogService* dialogs = dialogService();
  // Without a dialog service the press does nothing.
  if (!dialogs) co_return;
  co_await dialogs->showAlert(infoText());
}

QSizeF RuleItem::measure(const ui::BoxConstraints& c) const { return ui::measureWidget(item_, c); }

// The toolkit row fills the item completely, which matches measure returning the row's own size
// unchanged.
void RuleItem::layoutChildren() { item_->setGeometry(rect()); }

// ---- RuleStatusItem ----

RuleStatusItem::RuleStatusItem(bool enabled, const Rule& rule, std::function<void(bool)> onChanged, QWidget* parent)
    : View(parent), enabled_(enabled), onChanged_(std::move(onChanged)) {
  auto* title = new RecordLineText(qs(rule.rawValue()), monoOf(ui::AppTextStyle::subheadline, [](QWidget* c) {
                                     return ui::colorScheme(c)->onSurface;
                                   }),
                                   Qt::AlignLeft, 2);
  title->setTooltipWhenCut(true);
  switch_ = new ui::Switch(enabled_);
  // The switch reports its new state as it is, while a tap on the row goes through tap, which
  // derives the state from enabled_.
  switch_->setOnChanged([this](bool on) {
    if (onChanged_) onChanged_(on);
  });
  ui::DecorationListItem::Args a;
  a.title = title;
  a.trailing = switch_;
  a.onTap = [this] {
    tap();
  };
  item_ = new ui::DecorationListItem(std::move(a), this);
}

void RuleStatusItem::tap() {
  // Only reports the wanted state: enabled_ and the switch are left alone, so a second tap reports
  // the same value again as long as enabled_ is unchanged.
  if (onChanged_) onChanged_(!enabled_);
}

QSizeF RuleStatusItem::measure(const ui::BoxConstraints& c) const { return ui::measureWidget(item_, c); }

void RuleStatusItem::layoutChildren() { item_->setGeometry(rect()); }

}  // namespace quorvex::views
