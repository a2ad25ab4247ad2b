/*
 * Edits one proxy as a form in a sheet, working on a copy of the record that lives in the sheet's
 * own scope until a save puts it in the store. Text rows write into that record and leave the
 * widgets standing, while changes of type, choice, switch or option set also rebuild the whole
 * page. Record changes come back through apply(), which updates the marks and starts a delayed
 * check by the core. Save runs its own checks and repeats them if the record moved meanwhile.
 * Rows, controllers and the page are owned here and must be replaced in the order rebuild() uses.
 */
#include "app/pages/tools/custom_proxies/edit_custom_proxy_view.h"

#include "app/common/app_exception.h"
#include "app/common/common_print.h"
#include "app/common/scheduler.h"
#include "app/features/custom_proxies/share_link_edit.h"
#include "app/features/import/proxy_import.h"
#include "app/l10n/app_localizations.h"
#include "app/pages/tools/custom_proxies/custom_proxies_parts.h"
#include "app/pages/tools/custom_proxies/custom_proxies_view.h"
#include "app/pages/tools/custom_proxies/proxy_values_view.h"
#include "app/pages/tools/custom_proxies/share_link_dialog.h"
#include "app/providers/state/custom_profile_cells.h"
#include "app/providers/state/custom_proxies.h"
#include "app/providers/state/edit_notifier.h"
#include "app/providers/state/proxy_groups.h"
#include "app/providers/state/proxy_verdicts.h"
#include "app/providers/state/runtime_cells.h"
#include "app/ui_toolkit/box_constraints.h"
#include "app/ui_toolkit/layout/context.h"
#include "app/ui_toolkit/rows/decoration_list_item.h"
#include "app/ui_toolkit/rows/list_sections.h"
#include "app/ui_toolkit/sheets/paged_sheet.h"
#include "app/ui_toolkit/text.h"
#include "app/ui_toolkit/values/switch.h"
#include "app/views/custom_issues.h"
#include "app/views/forms/entry_dialog.h"
#include "app/views/forms/form_page.h"
#include "app/views/forms/nested_form_sheet.h"
#include "app/views/forms/quick_edit.h"
#include "app/views/selection_sheet.h"

#include <nlohmann/json.hpp>

#include <QResizeEvent>

#include <algorithm>
#include <utility>

// Lets a QVariant carry a ProxyField. The macro specialises a Qt template, so it has to stand at
// global scope, outside the namespaces below.
Q_DECLARE_METATYPE(quorvex::ProxyField)

namespace quorvex::pages {

namespace {

const AppLocalizations& editTexts() { return currentAppLocalizations(); }

// A change restarts this wait, so keystrokes less than 400 ms apart lead to a single check after
// the last one.
constexpr Duration kValidateDelay = std::chrono::milliseconds(400);
// Chosen by the callers of textRow(), where it decides the input formatter, the keyboard and
// whether the text can be hidden.
enum RowKind { plainText = 0, numberText = 1, nameText = 2, secretText = 3 };

// The 28 types the type picker offers, in its order.
const std::vector<std::string>& pickableTypes() {
  static const std::vector<std::string> types = {
      "ss",     "ssr",        "socks5",     "http",   "vmess",   "vless",       "snell",   "trojan",   "hysteria",  "hysteria2",
      "wireguard", "tuic",    "shadowquic", "gost-relay", "direct", "dns",      "reject",  "rematch",  "ssh",       "mieru",
      "anytls", "sudoku",     "masque",     "trusttunnel", "openvpn", "tailscale", "zerotier", "easytier"};
  return types;
}

// An example given here wins over the word for "required" in buildFieldRow(); the other fields
// return nullopt and fall back to it.
std::optional<QString> fieldHint(ProxyField f) {
  switch (f) {
    case ProxyField::up:
    case ProxyField::down: return QStringLiteral("100 Mbps");
    case ProxyField::ports: return QStringLiteral("443,8000-9000");
    case ProxyField::httpMethod: return QStringLiteral("GET");
    default: return std::nullopt;
  }
}

}  // namespace

CustomProxy newCustomProxy() {
  CustomProxy p;
  // The id -1 marks a record that is not in the store yet; the constructor reads it to tell a new
  // proxy from an existing one.
  p.id = -1;
  p.definition = Json{{"name", ""}, {"type", "ss"}};
  return p;
}

EditCustomProxyView::EditCustomProxyView(const views::AppServices& services, QWidget* parent)
    : View(parent),
      services_(services),
      rows_(services.cells.read(state::customProxyProvider)) {
  // Decided once, from the record the sheet opened with. The title and the delete row depend on
  // it, so they stay the same through later rebuilds.
  isNew_ = record().id == -1;
  lastType_ = record().type();
  // Seeded before the first rebuild, whose closing apply() then sees no record change.
  applied_ = record();
  // The saving and refused flags and the core's message belong to this editor alone, so they live
  // in a scope of its own on top of the sheet's cells. rebuild() reads the view state from it, so
  // it has to exist first.
  scope_ = std::make_unique<state::Container>(
      services_.cells, std::vector<state::Container::Override>{
                           state::seedOverride(state::customProxyEditorStatusProvider,
                                               state::CustomProxyEditorStatus{.isNew = isNew_}),
                           {&state::customProxyEditorViewStateProvider, nullptr}});
  rebuild();
  // Bound after the first rebuild, so apply() is not called by a change before there is a page to
  // update.
  bindings_.emplace(*scope_);
  bindings_->onChange(state::customProxyEditorViewStateProvider,
                      [this](const state::CustomProxyEditorViewState& s) { apply(s); });
  scheduleValidate();
}

EditCustomProxyView::~EditCustomProxyView() {
  // The pending check is dropped first, since its callback uses this view.
  if (validateTimer_) scheduler().cancelTimer(*validateTimer_);
  bindings_.reset();
  tasks_.cancel();
  // Deleted by hand, ahead of the controllers. Left to the QWidget parent, the page would go after
  // the members, and the secret fields would hold pointers to controllers already destroyed.
  delete page_;
  page_ = nullptr;
  controllers_.clear();
}

const CustomProxy& EditCustomProxyView::record() const { return services_.cells.read(state::customProxyProvider); }

void EditCustomProxyView::setRecord(CustomProxy record) {
  services_.cells.notifier(state::customProxyProvider).setValue(std::move(record));
}

const state::CustomProxyEditorStatus& EditCustomProxyView::status() const {
  return scope_->read(state::customProxyEditorStatusProvider);
}

void EditCustomProxyView::setStatus(std::function<state::CustomProxyEditorStatus(state::CustomProxyEditorStatus)> change) {
  scope_->notifier(state::customProxyEditorStatusProvider).update(std::move(change));
}

const state::CustomProxyEditorViewState& EditCustomProxyView::viewState() const {
  return scope_->read(state::customProxyEditorViewStateProvider);
}

std::set<std::string> EditCustomProxyView::groupNames() const {
  const auto& v = services_.cells.read(state::customGroupNamesProvider);
  return v.data ? *v.data : std::set<std::string>{};
}

std::vector<CustomProxy> EditCustomProxyView::proxyList() const {
  const auto& v = services_.cells.read(state::customProxiesProvider);
  return v.data ? *v.data : std::vector<CustomProxy>{};
}

void EditCustomProxyView::apply(const state::CustomProxyEditorViewState& s) {
  if (!applied_ || !(*applied_ == s.record)) {
    // The core is given the definition and nothing else, so a record that differs elsewhere
    // updates the rows without starting a check.
    const bool definitionChanged = !applied_ || applied_->definition != s.record.definition;
    rows_.recordChanged(s.record);
    applied_ = s.record;
    if (definitionChanged) scheduleValidate();
  }
  if (banner_) banner_->setIssues(s.issues);
  if (nameRow_) nameRow_->setInvalid(s.nameInvalid);
  // Each pass sets every required row both ways, so a row filled in since the last pass loses its
  // mark.
  for (const auto& [key, row] : requiredRows_)
    if (row) row->setInvalid(s.emptyKeys.count(key) > 0);
  if (page_) page_->setSaving(s.saving);
  // The banner can grow or shrink with the issues, which changes the height the sheet has to give.
  updateGeometry();
}

// ---- record changes ----

void EditCustomProxyView::update(const std::string& key, const Json& value) {
  // No rebuild here: the text field being typed in must survive the change. Callers whose row
  // shows the value outside a text field have to rebuild themselves.
  services_.cells.notifier(state::customProxyProvider).update([&](const CustomProxy& r) { return r.withValue(key, value); });
}

void EditCustomProxyView::updateField(ProxyField field, const Json& value) {
  services_.cells.notifier(state::customProxyProvider).update([&](const CustomProxy& r) { return r.withField(field, value); });
}

void EditCustomProxyView::updateOption(ProxyField field, const Json& value) {
  // The new record comes from rows_, which keeps track of the option rows on show, and the page is
  // rebuilt because other rows can appear or vanish with the value. Type changes, added options
  // and removed options go the same way.
  setRecord(rows_.updated(record(), field, value));
  rebuild();
}

void EditCustomProxyView::selectType(const std::string& type) {
  setRecord(rows_.typed(record(), type));
  rebuild();
}

void EditCustomProxyView::addOption(ProxyField field) {
  setRecord(rows_.added(record(), field));
  rebuild();
}

void EditCustomProxyView::removeOption(ProxyField field) {
  setRecord(rows_.removed(record(), field));
  rebuild();
}

void EditCustomProxyView::fillFromLink(const Json& map) {
  const CustomProxy current = record();
  Json definition;
  const auto name = map.find("name");
  // A missing name, a null and an empty string all count as unnamed.
  const bool unnamed = name == map.end() || name->is_null() || (name->is_string() && name->get<std::string>().empty());
  // A link without a name keeps the name the user already gave: with "Home" in the form, the rest
  // of the definition is replaced and "Home" stays.
  if (unnamed && !current.name().empty()) {
    definition = map;
    definition["name"] = current.name();
  } else {
    // The record is left out by id, so it is not compared with its own stored version. A new
    // record has id -1 and excludes nothing from the store.
    std::vector<CustomProxy> others;
    for (const auto& p : proxyList())
      if (p.id != current.id) others.push_back(p);
    const std::set<std::string> groups = groupNames();
    const auto made = importedCustomProxies({map}, others, std::vector<std::string>(groups.begin(), groups.end()));
    // If the import yields nothing, the decoded map is used as it came.
    definition = made.empty() ? map : made.front().definition;
  }
  // Copied from the current record so that the id survives; the link supplies the definition
  // alone.
  CustomProxy next = current;
  next.definition = definition;
  setRecord(rows_.filled(current, next));
  // The number is part of the text fields' object names, so fields filled from a link are told
  // apart from those of the form before it.
  ++revision_;
  rebuild();
}

// ---- validation ----

void EditCustomProxyView::scheduleValidate() {
  // At most one check is waiting at a time: the earlier timer is dropped before a new one starts.
  if (validateTimer_) scheduler().cancelTimer(*validateTimer_);
  validateTimer_ = scheduler().startTimer(kValidateDelay, tasks_.guard([this] {
    // Cleared as soon as it fires, so neither scheduleValidate() nor the destructor cancels a
    // timer that has already run.
    validateTimer_.reset();
    detach(services_.run([this] { return validate(); }));
  }));
}

Task<void> EditCustomProxyView::validate() {
  // Numbers the checks so that a slow answer cannot overwrite a newer one. If check 4 is still
  // waiting when check 5 starts, validations_ is 5 by the time 4 returns, and 4 leaves without
  // publishing.
  const int run = ++validations_;
  // Stays empty when a required key is missing or the core has no complaint; publishing it then
  // clears the message of an earlier check.
  std::optional<std::string> message;
  // An empty required row is marked by the form itself: the core would
  // only name the same gap, in its own words.
  if (record().emptyRequiredKeys().empty()) {
    auto checking = action().coreIssue(record().definition);
    message = co_await checking;
  }
  // Only the newest check may publish.
  if (run != validations_) co_return;
  setStatus([&message](state::CustomProxyEditorStatus s) {
    s.coreMessage = message;
    return s;
  });
}

// ---- save, delete, quick edit ----

Task<void> EditCustomProxyView::handleSave() {
  // A second save while one is running is ignored. The flag must therefore come down again on each
  // path that keeps the sheet open.
  if (status().saving) co_return;
  setStatus([](state::CustomProxyEditorStatus s) {
    s.saving = true;
    return s;
  });
  // The rows follow the record as it is now, edits of this turn included.
  rows_.recordChanged(record());
  setRecord(rows_.withShown(record()));
  std::optional<std::string> remembered;
  bool stored = false;
  try {
    auto saving = saveChecked([&remembered](std::string text) { remembered = std::move(text); });
    stored = co_await saving;
  } catch (...) {
    // Cancellation and errors both pass here. Without lowering the flag before the rethrow, the
    // guard at the top would turn away later saves.
    setStatus([](state::CustomProxyEditorStatus s) {
      s.saving = false;
      return s;
    });
    throw;
  }
  if (stored) {
    // Still saving while the sheet leaves: no second save.
    views::NestedFormSheet::closeSaved(this);
    co_return;
  }
  // The save was refused: the form becomes usable again and the status remembers the refusal.
  // Without a remembered message, the one from the last check stays in place.
  setStatus([&remembered](state::CustomProxyEditorStatus s) {
    s.saving = false;
    s.refused = true;
    if (remembered) s.coreMessage = remembered;
    return s;
  });
}

Task<bool> EditCustomProxyView::saveChecked(std::function<void(std::string)> onCoreError) {
  // Edits made while the checks wait start the checks over.
  for (;;) {
    // The checks and the put both work on this copy, so what is stored is exactly what was
    // checked.
    const CustomProxy start = record();
    auto checking = action().saveIssues(start);
    const IssueList issues = co_await checking;
    // If the user changed the port from 80 to 443 during the check, the verdict is about 80: it is
    // thrown away and the loop checks 443.
    if (!(record() == start)) continue;
    if (issues.empty()) {
      auto putting = action().put(start);
      const CustomProxy stored = co_await putting;
      // The sheet's result is read from this cell, so it has to hold the record as put() returned
      // it before the sheet closes.
      setRecord(stored);
      co_return true;
    }
    // Only a core rejection that stands alone is handed back for the status; with several issues
    // the dialog below carries them all.
    if (issues.size() == 1)
      if (const auto* core = issues.front().as<CoreRejectedIssue>()) onCoreError(core->message);
    auto blocked = views::showSaveBlocked(services_.dialogs(), views::customIssuesMessage(issues, editTexts()));
    co_await blocked;
    co_return false;
  }
}

Task<void> EditCustomProxyView::handleDelete() {
  const AppLocalizations& t = editTexts();
  const Int id = record().id;
  auto asking = action().deleteMessage({id}, t.deleteTip(t.proxies()));
  const QString message = co_await asking;
  DialogService* dialogs = services_.dialogs();
  // Without a dialog service the question cannot be asked, so nothing is deleted.
  if (!dialogs) co_return;
  MessageOptions options;
  options.destructive = true;
  options.confirmText = t.delete_();
  auto question = dialogs->showMessage(message, options);
  const std::optional<bool> answer = co_await question;
  // Closing the question without an answer gives nullopt and keeps the proxy.
  if (answer != true) co_return;
  auto deleting = action().remove({id});
  co_await deleting;
  views::NestedFormSheet::closeSaved(this);
}

Task<void> EditCustomProxyView::handleQuickEdit() {
  std::string encoded;
  try {
    auto encoding = action().shareLinks({record()});
    const std::vector<std::string> links = co_await encoding;
    // One record went in, and front() relies on at least one link coming back.
    encoded = links.front();
  } catch (const TaskCancelled&) {
    // Cancellation has to leave the coroutine; the handler below would take it for a proxy that
    // has no link.
    throw;
  } catch (const std::exception&) {
    // Without a link the dialog opens empty.
    encoded.clear();
  }
  ShareLinkSubmit submit = tasks_.guard([this, encoded](std::string text) -> Task<Json> {
    // The definition is read when the user submits, while encoded stays the text the dialog opened
    // with.
    return action().decodeLink(std::move(text), encoded, record().definition);
  });
  auto shown = showShareLinkDialog(this, QString::fromStdString(encoded), std::move(submit));
  const std::optional<Json> map = co_await shown;
  // A dialog closed without a result leaves the record as it was.
  if (map) fillFromLink(*map);
}

// ---- pickers ----

Task<void> EditCustomProxyView::pickType() {
  views::SelectionSheetArgs<std::string> a;
  a.title = editTexts().proxyType();
  a.sections.push_back({std::nullopt, pickableTypes()});
  a.labelOf = [](const std::string& v) { return QString::fromStdString(v); };
  state::Container* cells = &services_.cells;
  // Reads the record at the time of the call, so the mark follows the cell and not a copy made
  // when the sheet opened.
  a.selectedOf = [cells]() -> std::optional<std::string> { return cells->read(state::customProxyProvider).type(); };
  // onSelected is written before the sheet exists, so both share this holder, which the builder
  // below fills in. The QPointer turns null once the sheet is deleted, and a late tap then does
  // nothing.
  auto sheet = std::make_shared<QPointer<QWidget>>();
  a.onSelected = [sheet](const std::string& v) {
    if (*sheet) views::closeRouteWith(*sheet, QVariant(QString::fromStdString(v)));
  };
  auto shown = ui::showInSheet(this, [a, sheet]() -> QWidget* {
    auto* s = new views::SelectionSheet<std::string>(a);
    *sheet = s;
    return s;
  });
  const QVariant v = co_await shown;
  // A sheet dismissed without a choice gives an invalid QVariant, and the type stays. The other
  // single-choice picker relies on the same rule.
  if (v.isValid()) selectType(v.toString().toStdString());
}

Task<void> EditCustomProxyView::pickChoice(ProxyField field) {
  views::SelectionSheetArgs<std::string> a;
  a.title = label(field, editTexts());
  a.sections.push_back({std::nullopt, record().choicesOf(field)});
  a.labelOf = [](const std::string& v) { return QString::fromStdString(v); };
  state::Container* cells = &services_.cells;
  a.selectedOf = [cells, field]() -> std::optional<std::string> {
    const Json v = cells->read(state::customProxyProvider).valueOf(field);
    // Without a value no choice is marked. Otherwise the value is turned into text, because the
    // choices are compared as strings.
    if (v.is_null()) return std::nullopt;
    return json::textForm(v);
  };
  auto sheet = std::make_shared<QPointer<QWidget>>();
  a.onSelected = [sheet](const std::string& v) {
    if (*sheet) views::closeRouteWith(*sheet, QVariant(QString::fromStdString(v)));
  };
  auto shown = ui::showInSheet(this, [a, sheet]() -> QWidget* {
    auto* s = new views::SelectionSheet<std::string>(a);
    *sheet = s;
    return s;
  });
  const QVariant v = co_await shown;
  if (v.isValid()) updateOption(field, v.toString().toStdString());
}

Task<void> EditCustomProxyView::pickOptions() {
  const AppLocalizations& t = editTexts();
  const ProxyFieldList addable = rows_.addable(record());
  if (addable.empty()) co_return;
  views::SelectionSheetArgs<ProxyField> a;
  a.title = t.addSettingEntry();
  for (const auto& [s, fields] : ProxyOptionRows::grouped(addable)) a.sections.push_back({sectionTitle(s, t), fields});
  a.labelOf = [&t](ProxyField f) { return label(f, t); };
  // A picked field leaves the sheet, which stays open so that several can be added in one visit.
  a.removeOnSelect = true;
  auto sheet = std::make_shared<QPointer<QWidget>>();
  // Counts down the fields still on offer: with 3 addable options, the third pick brings it to 0
  // and closes the sheet. It is shared because the arguments are copied into the builder, and
  // copies must not count separately.
  auto left = std::make_shared<std::size_t>(addable.size());
  // The sheet may outlive the page: past it, nothing is added.
  a.onSelected = [this, life = tasks_.watch(), sheet, left](const ProxyField& f) {
    if (life) addOption(f);
    if (--*left == 0 && *sheet) views::closeRouteWith(*sheet, QVariant());
  };
  auto shown = ui::showInSheet(this, [a, sheet]() -> QWidget* {
    auto* s = new views::SelectionSheet<ProxyField>(a);
    *sheet = s;
    return s;
  });
  co_await shown;
}

// ---- rows ----

void EditCustomProxyView::openSubPage(std::function<QWidget*()> build) {
  // The row callbacks are plain functions, so the coroutine is started here and runs under the
  // services' error handling.
  detach(services_.run([this, build = std::move(build)]() mutable { return showSubPage(std::move(build)); }));
}

Task<void> EditCustomProxyView::showSubPage(std::function<QWidget*()> build) {
  auto shown = ui::showInSheet(this, std::move(build));
  co_await shown;
  // The page wrote the record; the row counts follow it.
  rebuild();
}

QWidget* EditCustomProxyView::textRow(const QString& title, const std::string& key, const QString& text,
                                      std::optional<QString> hint, int maxLength, int kind,
                                      std::function<void(const QString&)> write, QWidget* leading) {
  std::vector<ui::TextInputFormatterPtr> formatters;
  // The length limit is enforced while typing, through one formatter per row; numbers and names
  // also restrict which characters get in.
  if (kind == numberText) formatters.push_back(filtersFormatter(TextInputLimits::digitsOnly(std::size_t(maxLength))));
  else if (kind == nameText) formatters.push_back(filtersFormatter(TextInputLimits::policyName(std::size_t(maxLength))));
  else formatters.push_back(filtersFormatter(TextInputLimits::limit(std::size_t(maxLength))));
  const QString shownHint = hint.value_or(editTexts().optional());
  QWidget* trailing = nullptr;
  if (kind == secretText) {
    // The secret field holds a raw pointer to its controller, so the page owns it. Appending at
    // the back matters: rebuild() drops the old ones by count from the front.
    controllers_.push_back(std::make_unique<ui::TextEditingController>(text));
    auto* field = new views::FormRowSecretTextField({.controller = controllers_.back().get(),
                                                      .hintText = shownHint,
                                                      .inputFormatters = formatters,
                                                      .onChanged = [write](const QString& v) { write(v); },
                                                      .onObscuredChanged = [this, key](bool obscured) {
                                                        if (obscured) revealed_.erase(key);
                                                        else revealed_.insert(key);
                                                      }});
    // Revealed rows stay revealed when the page rebuilds.
    if (revealed_.count(key)) field->toggleObscured();
    trailing = field;
  } else {
    // The form opens with the keys in Name; a rebuilt page leaves them where they are.
    const bool autofocus = key == "name" && std::exchange(focusName_, false);
    trailing = new views::FormRowTextField({.initialContent = text,
                                            .hintText = shownHint,
                                            .keyboardType = kind == numberText ? ui::KeyboardType::number
                                                                               : ui::KeyboardType::text,
                                            .inputFormatters = formatters,
                                            .autofocus = autofocus,
                                            .onChanged = [write](const QString& v) { write(v); }});
  }
  // With key "server" and revision 2 the field is named "server-2". The row around it can carry
  // the bare key, so the two names do not clash.
  trailing->setObjectName(QString::fromStdString(key + "-" + std::to_string(revision_)));
  auto* row = new views::FormRow({.title = title, .leading = leading, .trailing = trailing});
  return row;
}

QWidget* EditCustomProxyView::pickerRow(const QString& title, const QString& value, std::function<void()> onTap,
                                        QWidget* leading) {
  auto* text = new ui::EmojiText(value, std::nullopt, 1);
  return new views::FormRow(
      {.title = title, .leading = leading, .trailing = new SideBySide(text, new ui::DisclosureIndicator()), .onPressed = onTap});
}

QWidget* EditCustomProxyView::switchRow(const QString& title, bool on, std::function<void(bool)> write,
                                        QWidget* leading) {
  auto* toggle = new ui::Switch(on);
  toggle->setSemanticLabel(title);
  toggle->setOnChanged([write](bool v) { write(v); });
  // A tap on the row writes the opposite of the state it was built with. This holds only while the
  // write leads to a rebuild, as both callers see to; otherwise a second tap would repeat the
  // first value.
  return new views::FormRow({.title = title, .leading = leading, .trailing = toggle, .onPressed = [write, on] { write(!on); }});
}

QWidget* EditCustomProxyView::buildField(const CustomProxy& r, ProxyField field, QWidget* leading) {
  QWidget* row = buildFieldRow(r, field, leading);
  // keyedRow() dereferences the row of a required key, so a null row is passed on without reaching
  // it.
  return row ? keyedRow(fieldKey(field), r, row) : row;
}

QWidget* EditCustomProxyView::buildFieldRow(const CustomProxy& r, ProxyField field, QWidget* leading) {
  const AppLocalizations& t = editTexts();
  const QString title = label(field, t);
  const std::string key = fieldKey(field);
  const Json value = r.valueOf(field);
  const std::optional<QString> required = isRequiredKey(r, key) ? std::optional<QString>(t.required()) : std::nullopt;
  switch (kindOf(field)) {
    case ProxyFieldKind::text:
      // The example hint comes first, so an "up" field shows "100 Mbps" even when it is required;
      // without either, textRow() falls back to the word for "optional".
      return textRow(title, key, valueText(value), fieldHint(field) ? fieldHint(field) : required, maxLength(field),
                     plainText, [this, field](const QString& v) {
                       updateField(field, v.toStdString());
                     }, leading);
    case ProxyFieldKind::number:
      return textRow(title, key, valueText(value), fieldHint(field) ? fieldHint(field) : required, maxLength(field),
                     numberText, [this, field](const QString& v) {
                       const auto n = wholeNumber(v);
                       // Text that does not parse as a whole number is written as null, so the
                       // definition does not keep the previous number.
                       updateField(field, n ? Json(*n) : Json(nullptr));
                     }, leading);
    case ProxyFieldKind::secret:
      return textRow(title, key, valueText(value), required, kSecretMaxLength, secretText,
                     [this, field](const QString& v) {
                       updateField(field, v.toStdString());
                     }, leading);
    case ProxyFieldKind::toggle:
      // Only a boolean true shows as on; a missing value, null or a string shows as off.
      return switchRow(title, value.is_boolean() && value.get<bool>(), [this, field](bool v) {
        updateOption(field, v);
      }, leading);
    case ProxyFieldKind::choice: {
      const QString shown = !value.is_null() ? valueText(value) : required.value_or(t.optional());
      return pickerRow(title, shown, [this, field] {
        detach(services_.run([this, field] { return pickChoice(field); }));
      }, leading);
    }
    case ProxyFieldKind::list: {
      const std::size_t n = r.stringsOf(pathOf(field)).size();
      return pickerRow(title, n == 0 ? t.none() : t.itemsCount(qint64(n)), [this, field, title] {
        // The builder takes copies of the services and the title, so it does not depend on the row
        // that opened it, which a rebuild deletes.
        openSubPage([services = services_, field, title]() -> QWidget* {
          return new ProxyValuesView(services, title, pathOf(field), maxLength(field));
        });
      }, leading);
    }
    case ProxyFieldKind::map: {
      const std::size_t n = r.stringMapOf(field).size();
      return pickerRow(title, n == 0 ? t.none() : t.itemsCount(qint64(n)), [this, field, title] {
        openSubPage([services = services_, field, title]() -> QWidget* {
          return new ProxyEntriesView(services, title, field);
        });
      }, leading);
    }
  }
  return nullptr;
}

QWidget* EditCustomProxyView::keyedRow(const std::string& key, const CustomProxy& r, QWidget* row) {
  // Rows of optional keys are returned unnamed and unrecorded, and apply() does not mark them.
  if (!isRequiredKey(r, key)) return row;
  // Named by its key: what marks it, and what finds it.
  row->setObjectName(QString::fromStdString(key));
  // The cast holds because the row builders here return a FormRow in each case; a row of another
  // type must not be passed in. The pointer is good until the next rebuild.
  requiredRows_.emplace_back(key, static_cast<views::FormRow*>(row));
  return row;
}

void EditCustomProxyView::rebuild() {
  const AppLocalizations& t = editTexts();
  const CustomProxy r = record();
  std::vector<QWidget*> children;
  // These pointers lead into the old page, which is deleted further down; the list is filled again
  // as the new rows are made.
  requiredRows_.clear();
  banner_ = new views::SliverCustomIssuesBanner(viewState().issues);
  children.push_back(banner_);

  // Basic info.
  std::vector<QWidget*> basic;
  auto* name = static_cast<views::FormRow*>(textRow(t.name(), "name", QString::fromStdString(r.name()), t.name(), 255,
                                                    nameText, [this](const QString& v) {
                                                      update("name", v.toStdString());
                                                    }, nullptr));
  nameRow_ = name;
  basic.push_back(name);
  basic.push_back(pickerRow(t.proxyType(), QString::fromStdString(r.type()), [this] {
    detach(services_.run([this] { return pickType(); }));
  }, nullptr));
  const bool mesh = r.type() == "easytier";
  // An "easytier" proxy has no server and port rows and gets the network section below in their
  // place.
  if (!mesh) {
    basic.push_back(keyedRow("server", r, textRow(t.server(), "server", QString::fromStdString(r.server().value_or("")),
                            isRequiredKey(r, "server") ? std::optional<QString>(t.required()) : std::nullopt, 512,
                            plainText, [this](const QString& v) {
                              update("server", v.toStdString());
                            }, nullptr)));
    const auto port = r.port();
    basic.push_back(keyedRow("port", r, textRow(t.port(), "port", port ? QString::number(*port) : QString(),
                            isRequiredKey(r, "port") ? std::optional<QString>(t.required()) : std::nullopt, 5,
                            numberText, [this](const QString& v) {
                              const auto n = wholeNumber(v);
                              update("port", n ? Json(*n) : Json(nullptr));
                            }, nullptr)));
  }
  std::vector<QWidget*> auth;
  for (ProxyField f : r.mainFields()) {
    // Credentials are held back for a section of their own, which is left out when the type has
    // none.
    if (isCredential(f)) auth.push_back(buildField(r, f, nullptr));
    else basic.push_back(buildField(r, f, nullptr));
  }
  // The record is const here, and operator[] on a const JSON object must not be given a missing
  // key, so contains() is asked first.
  const Json udp = r.definition.contains("udp") ? r.definition["udp"] : Json(nullptr);
  basic.push_back(switchRow(QStringLiteral("UDP"), udp.is_boolean() && udp.get<bool>(), [this](bool v) {
    update("udp", v);
    // Needed because the row's tap handler remembers the state it was built with.
    rebuild();
  }, nullptr));
  children.push_back(ui::generateSection(basic, t.basicInfo()));

  if (mesh) {
    std::vector<QWidget*> network;
    // The helper captures by reference and is used within this call alone. The row callbacks it
    // creates live longer and so take key by value.
    auto textKey = [&](const QString& title, const std::string& key, int limit, const QString& hint, int kind) {
      const Json v = r.definition.contains(key) ? r.definition[key] : Json(nullptr);
      network.push_back(textRow(title, key, valueText(v), hint, limit, kind, [this, key](const QString& text) {
        update(key, text.toStdString());
      }, nullptr));
    };
    auto listKey = [&](const QString& title, const std::string& key, int limit) {
      const std::size_t n = r.stringsOf({key}).size();
      network.push_back(pickerRow(title, n == 0 ? t.none() : t.itemsCount(qint64(n)), [this, key, title, limit] {
        openSubPage([services = services_, key, title, limit]() -> QWidget* {
          return new ProxyValuesView(services, title, {key}, limit);
        });
      }, nullptr));
    };
    textKey(t.networkName(), "network-name", 64, t.networkName(), plainText);
    textKey(t.networkSecret(), "network-secret", 512, t.optional(), secretText);
    listKey(t.peers(), "peers", 2048);
    textKey(t.virtualIpv4(), "ipv4", 64, QStringLiteral("DHCP"), plainText);
    textKey(t.hostname(), "hostname", 512, t.optional(), plainText);
    listKey(t.exitNodes(), "exit-nodes", 64);
    children.push_back(ui::generateSection(network, t.network()));
  }
  if (!auth.empty()) children.push_back(ui::generateSection(auth, t.authentication()));

  // Options, in option order, then "Add setting" while some remain.
  std::vector<QWidget*> options;
  for (ProxyField f : r.options()) {
    // An option can belong to the type without being on show; such a field is reached through the
    // "Add setting" row.
    if (!rows_.shown().contains(f)) continue;
    auto* remove = new views::EntryButton([this, f] { removeOption(f); }, false);
    options.push_back(buildField(r, f, remove));
  }
  if (!rows_.addable(r).empty()) {
    auto onAdd = [this] { detach(services_.run([this] { return pickOptions(); })); };
    ui::TextStyle primary;
    if (auto scheme = ui::contextColorScheme(this)) primary.color = scheme->primary;
    auto* add = new views::FormRow(
        {.title = t.addSettingEntry(), .titleStyle = primary, .leading = new views::EntryButton(onAdd, true), .onPressed = onAdd});
    add->setObjectName(QStringLiteral("add"));
    options.push_back(add);
  }
  if (!options.empty()) children.push_back(ui::generateSection(options, t.options()));

  // A new proxy is not in the store, so there is nothing to delete.
  if (!isNew_) {
    auto* del = new views::FormRow({.title = t.delete_(), .destructive = true, .onPressed = [this] {
                                      detach(services_.run([this] { return handleDelete(); }));
                                    }});
    children.push_back(ui::generateSection({del}, t.action()));
  }

  views::FormPageArgs args;
  args.title = isNew_ ? t.addCustomProxy() : t.editProxy();
  args.saveAction = [this] { detach(services_.run([this] { return handleSave(); })); };
  args.extraActions = {views::customQuickEditAction(this, [this] {
    detach(services_.run([this] { return handleQuickEdit(); }));
  })};
  args.saving = viewState().saving;
  args.children = std::move(children);
  // The old page is kept until the new one is in place and shown, then deleted. Its secret fields
  // still point at their controllers, so those may go only after it.
  views::FormPage* old = page_;
  page_ = new views::FormPage(std::move(args), this);
  page_->setGeometry(rect());
  page_->show();
  delete old;
  // The old rows are gone: their controllers can go too.
  controllers_.erase(controllers_.begin(), controllers_.begin() + std::ptrdiff_t(liveControllers_));
  // The new page's controllers were appended behind the old ones. With 2 old and 3 new the vector
  // held 5, the erase dropped the first 2, and 3 is noted for the next rebuild.
  liveControllers_ = controllers_.size();
  // Fresh rows start without marks, so the current issues, invalid rows and saving state are put
  // on them here.
  apply(viewState());
}

void EditCustomProxyView::showEvent(QShowEvent* event) {
  View::showEvent(event);
  // Qt sends a show event each time the widget is shown; the flag keeps the save hook from being
  // bound again.
  if (saveBound_) return;
  saveBound_ = true;
  // The sheet may outlive the page: past it, the hook saves nothing.
  views::NestedFormSheet::bindSave(this, [this, life = tasks_.watch()]() -> Task<void> {
    if (!life) return Task<void>::done();
    return handleSave();
  });
}

QSizeF EditCustomProxyView::measure(const ui::BoxConstraints& constraints) const {
  // Without a page the view asks for the smallest size allowed.
  return page_ ? ui::measureWidget(page_, constraints) : constraints.smallest();
}

void EditCustomProxyView::layoutChildren() {
  if (page_) page_->setGeometry(rect());
}

Task<void> openCustomProxyEditor(QWidget* context, const views::AppServices& services, std::optional<CustomProxy> proxy) {
  // No proxy means a new one: an unnamed "ss" record with id -1.
  const CustomProxy seed = proxy ? *proxy : newCustomProxy();
  // The sheet's scope gets its own record, seeded with this copy, so edits stay out of the list
  // until they are saved. The same cell is read for the sheet's result.
  std::vector<state::Container::Override> overrides = {
      {&state::customProxyProvider, [seed]() -> std::any { return seed; }}};
  auto shown = views::showNestedFormSheet<CustomProxy>(
      context, services, [](state::Container& scope) { return scope.read(state::customProxyProvider); },
      [](const views::AppServices& s) -> QWidget* { return new EditCustomProxyView(s); }, std::move(overrides));
  co_await shown;
}

}  // namespace quorvex::pages
