#include "app/views/forms/entry_dialog.h"

#include "app/common/dialog_service.h"
#include "app/common/input_parsing.h"
#include "app/l10n/app_localizations.h"
#include "app/ui_toolkit/buttons/styled_button.h"
#include "app/ui_toolkit/buttons/styled_text.h"
#include "app/ui_toolkit/dialogs/alert_dialog.h"
#include "app/ui_toolkit/dialogs/alert_route.h"
#include "app/ui_toolkit/forms/focus_node.h"
#include "app/ui_toolkit/forms/text_form_field.h"
#include "app/ui_toolkit/navigator/navigator.h"
#include "app/ui_toolkit/rows/list_sections.h"
#include "app/ui_toolkit/sheets/show_sheet.h"
#include "app/views/forms/form_page.h"

#include <QResizeEvent>

namespace quorvex::views {

namespace {

const AppLocalizations& entryTexts() { return currentAppLocalizations(); }

std::vector<ui::TextInputFormatterPtr> capOf(std::optional<int> maxLength) {
  return ui::limitedFormatters({}, maxLength);
}

}  // namespace

void closeRouteWith(QWidget* inside, const QVariant& result) {
  ui::Route* route = inside ? ui::Route::of(inside) : nullptr;
  if (!route || !route->isCurrent() || !route->navigator()) return;
  // A result closes the route itself: a layer open on it (a search) would
  // take a plain pop and leave the route open with the answer lost.
  for (int layers = 0; route->hasLocalHistory() && layers < 8; ++layers) route->navigator()->pop();
  if (!route->hasLocalHistory()) route->navigator()->pop(result);
}

// ---- list entries ----

std::optional<QString> singleListValue(const QString& text, std::optional<int> maxLength) {
  std::optional<std::size_t> max;
  if (maxLength) max = static_cast<std::size_t>(std::max(0, *maxLength));
  const ParsedInput<std::string> parsed = parseListInput(text.toStdString(), max);
  if (parsed.values.size() != 1) return std::nullopt;
  return QString::fromStdString(parsed.values.front());
}

std::optional<QString> listEntryIssue(const QString& text, const ListEntryCheck& check) {
  const QString label = check.valueLabel.value_or(entryTexts().value());
  std::optional<std::size_t> max;
  if (check.itemMaxLength) max = static_cast<std::size_t>(std::max(0, *check.itemMaxLength));
  const ParsedInput<std::string> parsed = parseListInput(text.toStdString(), max);
  if (!parsed.issues.empty()) return entryTexts().maxLengthTip(label, check.itemMaxLength.value_or(0));
  if (parsed.values.empty()) return entryTexts().emptyTip(label);
  if (parsed.values.size() > 1) return entryTexts().singleValueTip(label);
  const QString value = QString::fromStdString(parsed.values.front());
  if (value != check.item && std::find(check.values.begin(), check.values.end(), value) != check.values.end())
    return entryTexts().existsTip(label);
  if (check.itemValidator) return check.itemValidator(value);
  return std::nullopt;
}

EntryDialog::EntryDialog(EntryDialogArgs args, QWidget* parent) : View(parent), args_(std::move(args)) {
  controller_ = std::make_unique<ui::TextEditingController>(args_.value);
  ui::InputDecoration d;
  d.hintText = args_.label;
  d.enabled = true;
  auto validator = args_.validator;
  const QString emptyMessage = entryTexts().emptyTip(entryTexts().value());
  form_ = new ui::Form(ui::AutovalidateMode::onUserInteraction, this);
  field_ = new ui::TextFormField({.controller = controller_.get(),
                                  .decoration = d,
                                  .inputFormatters = capOf(args_.maxLength),
                                  .keyboardType = ui::KeyboardType::text,
                                  .onFieldSubmitted = [this](const QString&) { submit(); },
                                  .autofocus = true,
                                  .maxLines = std::nullopt,
                                  .minLines = 1,
                                  .onChanged = [this](const QString&) { refit(); },
                                  .validator = [validator, emptyMessage](const QString& text) -> std::optional<QString> {
                                    if (validator) {
                                      if (auto message = validator(text)) return message;
                                    }
                                    if (text.isEmpty()) return emptyMessage;
                                    return std::nullopt;
                                  }},
                                 form_);
  form_->setChild(field_);
  confirm_ = new ui::TextButton(new ui::StyledText(entryTexts().confirm()), nullptr, [this] { submit(); });
  // Leaving without a value is one press away, not only the scrim.
  cancel_ = new ui::TextButton(new ui::StyledText(entryTexts().cancel()), nullptr, [this] {
    if (!popped_) ui::closeDialog(this, QVariant());
  });
  dialog_ = new ui::AlertDialog({.title = args_.title,
                                 .content = form_,
                                 .actions = {cancel_, confirm_},
                                 .formLayout = true,
                                 .destructive = false},
                                this);
  setFocusProxy(field_);
}

EntryDialog::~EntryDialog() {
  popped_ = true;
  delete dialog_;
  dialog_ = nullptr;
}

std::optional<QString> EntryDialog::shownIssue() const { return field_->field().errorText(); }

void EntryDialog::refit() {
  // The message under the field makes it taller: the card grows with it
  // instead of cutting the reason off.
  if (dialog_) dialog_->relayout();
}

void EntryDialog::submit() {
  if (popped_) return;
  if (!form_->validate()) {
    refit();
    return;
  }
  popped_ = true;
  const QVariant result = args_.convert ? args_.convert(controller_->text()) : QVariant(controller_->text());
  if (args_.onPop) args_.onPop(result);
}

QSizeF EntryDialog::measure(const ui::BoxConstraints& constraints) const {
  return ui::measureWidget(dialog_, constraints);
}

void EntryDialog::layoutChildren() { dialog_->setGeometry(rect()); }

Task<std::optional<QString>> showListEntryDialog(QWidget* context, ListEntryCheck check) {
  const QString label = check.valueLabel.value_or(entryTexts().value());
  const QString title = check.item ? entryTexts().edit() : entryTexts().add();
  const std::optional<int> maxLength = check.itemMaxLength;
  // Without a dialog service the question is dismissed.
  DialogService* dialogs = dialogService();
  if (!dialogs) co_return std::nullopt;
  auto shown = dialogs->showCommonDialog<QString>(
      [check, label, title, maxLength](QWidget* parent) -> QWidget* {
        QPointer<QWidget> at(parent);
        return new EntryDialog(
            {.title = title,
             .label = label,
             .value = check.item.value_or(QString()),
             .validator = [check](const QString& text) { return listEntryIssue(text, check); },
             .maxLength = maxLength,
             .convert = [maxLength](const QString& text) -> QVariant {
               // The validator let exactly one value through.
               return singleListValue(text, maxLength).value_or(QString());
             },
             .onPop = [at](const QVariant& v) {
               if (at) ui::closeDialog(at, v);
             }},
            parent);
      },
      context);
  co_return co_await shown;
}

// ---- map entries ----

namespace {

QString foldKey(const QString& key, bool ignoreCase) { return ignoreCase ? key.toLower() : key; }

}  // namespace

bool isTakenKey(const QString& key, const std::vector<QString>& takenKeys, const std::optional<QString>& editedKey,
                bool ignoreKeyCase) {
  const QString folded = foldKey(key, ignoreKeyCase);
  for (const QString& k : takenKeys) {
    if (editedKey && k == *editedKey) continue;
    if (foldKey(k, ignoreKeyCase) == folded) return true;
  }
  return false;
}

std::optional<MapEntryIssue> mapEntryIssue(const QString& key, const QString& value, const MapEntryCheck& check) {
  const QString k = key.trimmed();
  const QString keyLabel = entryTexts().key();
  if (k.isEmpty()) return MapEntryIssue{MapEntryField::key, entryTexts().emptyTip(keyLabel)};
  std::optional<QString> edited;
  if (check.entry) edited = check.entry->key;
  if (isTakenKey(k, check.takenKeys, edited, check.ignoreKeyCase))
    return MapEntryIssue{MapEntryField::key, entryTexts().existsTip(keyLabel)};
  if (value.trimmed().isEmpty()) return MapEntryIssue{MapEntryField::value, entryTexts().emptyTip(entryTexts().value())};
  return std::nullopt;
}

MapEntryForm::MapEntryForm(MapEntryCheck check, std::function<void(const MapEntry&)> onDone, QWidget* parent)
    : PageHost(parent), check_(std::move(check)), onDone_(std::move(onDone)) {
  key_ = std::make_unique<ui::TextEditingController>(check_.entry ? check_.entry->key : QString());
  value_ = std::make_unique<ui::TextEditingController>(check_.entry ? check_.entry->value : QString());
  valueFocus_ = std::make_unique<ui::FocusNode>();
  auto changed = [this](const QString&) {
    if (showIssues_) refresh();
  };
  auto* keyField = new FormRowTextField({.controller = key_.get(),
                                         .hintText = entryTexts().required(),
                                         .inputAction = ui::TextInputAction::next,
                                         .inputFormatters = capOf(check_.keyMaxLength),
                                         .autofocus = true,
                                         .autocorrect = false,
                                         .enableSuggestions = true,
                                         .onChanged = changed,
                                         .onSubmitted = [this] { keyNext(); }});
  auto* valueField = new FormRowTextField({.controller = value_.get(),
                                           .focusNode = valueFocus_.get(),
                                           .hintText = entryTexts().required(),
                                           .inputAction = ui::TextInputAction::done,
                                           .inputFormatters = capOf(check_.valueMaxLength),
                                           .autofocus = false,
                                           .autocorrect = false,
                                           .enableSuggestions = true,
                                           .onChanged = changed,
                                           .onSubmitted = [this] { submit(); }});
  keyRow_ = new FormRow({.title = entryTexts().key(), .trailing = keyField});
  valueRow_ = new FormRow({.title = entryTexts().value(), .trailing = valueField});
  page_ = new FormPage({.title = check_.entry ? entryTexts().edit() : entryTexts().add(),
                        .saveAction = [this] { submit(); },
                        .saveLabel = entryTexts().confirm(),
                        .children = {ui::generateSection({keyRow_, valueRow_})}},
                       this);
  hostPage(page_);
  setFocusProxy(page_);
}

MapEntryForm::~MapEntryForm() {
  // The page's fields hold the controllers: they go first.
  delete page_;
  page_ = nullptr;
}

std::optional<MapEntryIssue> MapEntryForm::issue() const {
  return mapEntryIssue(key_->text(), value_->text(), check_);
}

void MapEntryForm::refresh() {
  const std::optional<MapEntryIssue> now = showIssues_ ? issue() : std::nullopt;
  page_->setErrorMessage(now ? std::optional<QString>(now->message) : std::nullopt);
  keyRow_->setInvalid(now && now->field == MapEntryField::key);
  valueRow_->setInvalid(now && now->field == MapEntryField::value);
}

void MapEntryForm::keyNext() { valueFocus_->requestFocus(); }

void MapEntryForm::submit() {
  if (!issue()) {
    if (onDone_) onDone_(MapEntry{key_->text().trimmed(), value_->text().trimmed()});
    return;
  }
  showIssues_ = true;
  refresh();
}

Task<std::optional<MapEntry>> showMapEntryForm(QWidget* context, MapEntryCheck check) {
  auto shown = ui::showFormSheet(
      context,
      [check]() -> QWidget* {
        auto* form = new MapEntryForm(check, nullptr);
        form->setOnDone([form](const MapEntry& entry) {
          closeRouteWith(form, QVariant::fromValue(entry));
        });
        return form;
      },
      ui::SheetProps{});
  const QVariant v = co_await shown;
  if (!v.isValid() || !v.canConvert<MapEntry>()) co_return std::nullopt;
  co_return v.value<MapEntry>();
}

}  // namespace quorvex::views
