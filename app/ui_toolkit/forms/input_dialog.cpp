#include "app/ui_toolkit/forms/input_dialog.h"

#include "app/ui_toolkit/buttons/styled_button.h"
#include "app/ui_toolkit/buttons/styled_text.h"
#include "app/ui_toolkit/forms/text_form_field.h"
#include "app/ui_toolkit/dialogs/alert_dialog.h"
#include "app/ui_toolkit/ui_localizations.h"

#include <QCoreApplication>
#include <QResizeEvent>

#include <cmath>

namespace quorvex::ui {
namespace {

// An action's label with a pixel to spare: the dialog rounds its actions'
// rectangles to whole pixels, and a label cut short by that fraction wraps.
class InputDialogActionLabel : public StyledText {
 public:
  using StyledText::StyledText;
  QSizeF measure(const BoxConstraints& constraints) const override {
    const QSizeF s = StyledText::measure(constraints);
    return constraints.sane().constrain(QSizeF(std::ceil(s.width()) + 1, s.height()));
  }
};

}  // namespace

InputDialog::InputDialog(InputDialogArgs args, QWidget* parent) : View(parent), args_(std::move(args)) {
  controller_ = std::make_unique<TextEditingController>(args_.value);
  if (args_.selectAll) controller_->setSelection({0, static_cast<int>(args_.value.size())});
  const UiLocalizations& l10n = UiLocalizations::of(parent ? parent : this);

  InputDecoration d;
  d.hintText = args_.hintText ? args_.hintText : args_.labelText;
  d.suffixText = args_.suffixText;
  d.enabled = true;

  form_ = new Form(args_.autovalidateMode, this);
  auto onSubmit = [this](const QString&) { submit(); };
  if (args_.secret) {
    secret_ = new SecretTextFormField({.controller = controller_.get(),
                                       .decoration = d,
                                       .maxLength = args_.maxLength,
                                       .inputFormatters = args_.inputFormatters,
                                       .onFieldSubmitted = onSubmit,
                                       .validator = args_.validator,
                                       .autofocus = true},
                                      form_);
    form_->setChild(secret_);
  } else {
    // The limit is the formatter's alone: no counter.
    plain_ = new TextFormField({.controller = controller_.get(),
                                .decoration = d,
                                .inputFormatters = limitedFormatters(args_.inputFormatters, args_.maxLength),
                                .keyboardType = args_.keyboardType.value_or(KeyboardType::url),
                                .onFieldSubmitted = onSubmit,
                                // The one field takes the keys on open; selectAll only decides the selection.
                                .autofocus = true,
                                .maxLines = std::nullopt,
                                .minLines = 1,
                                .validator = args_.validator},
                               form_);
    form_->setChild(plain_);
  }

  secondaryText_ = new InputDialogActionLabel(offersReset() ? l10n.reset() : l10n.cancel());
  secondary_ = new TextButton(secondaryText_, nullptr, [this] {
    if (offersReset()) resetToValue();
    else cancel();
  });
  submit_ = new TextButton(new InputDialogActionLabel(l10n.submit()), nullptr, [this] { submit(); });
  dialog_ = new AlertDialog({.title = args_.title,
                             .content = form_,
                             .actions = {secondary_, submit_},
                             .formLayout = true,
                             .destructive = false},
                            this);
  listener_ = controller_->addListener([this] { updateSecondary(); }, this);
  updateSecondary();
  // The validator's message grows the field by a line: the card is placed
  // again so that it shows under the field, not cut off by the actions.
  TextFormField* field = plain_ ? plain_ : secret_->formFieldView();
  field->formField().addListener([this] {
    if (dialog_) dialog_->relayout();
  }, this);
}

InputDialog::~InputDialog() {
  // Gone unanswered (a barrier tap, the route removed): nothing entered.
  popped_ = true;
  result_.complete(std::nullopt);
  controller_->removeListener(listener_);
  // What was typed (a secret, perhaps) does not outlive the dialog.
  controller_->clear();
  delete dialog_;
  dialog_ = nullptr;
}

TextField* InputDialog::textField() const {
  if (plain_) return plain_->textField();
  return secret_->formFieldView()->textField();
}

bool InputDialog::offersReset() const { return args_.resetValue && controller_->text() != *args_.resetValue; }

QString InputDialog::secondaryLabel() const { return secondaryText_->text(); }

void InputDialog::updateSecondary() {
  const UiLocalizations& l10n = UiLocalizations::of(this);
  const QString label = offersReset() ? l10n.reset() : l10n.cancel();
  if (secondaryText_->text() == label) return;
  secondaryText_->setText(label);
  secondary_->updateGeometry();
  // The dialog lays its card out again at once, so a longer label never
  // wraps in the old width.
  if (dialog_) dialog_->relayout();
  // The button may keep its size; its label is placed again all the same.
  if (QWidget* content = secondaryText_->parentWidget()) {
    QResizeEvent place(content->size(), content->size());
    QCoreApplication::sendEvent(content, &place);
  }
}

void InputDialog::submit() {
  if (popped_) return;
  if (form_ && !form_->validate()) return;
  pop(controller_->text());
}

void InputDialog::resetToValue() {
  if (args_.resetValue) pop(*args_.resetValue);
}

void InputDialog::cancel() { pop(std::nullopt); }

void InputDialog::pop(std::optional<QString> result) {
  if (popped_) return;
  popped_ = true;
  // Once handed over, the text is cleared from the field and its controller.
  controller_->clear();
  // The callback may close the dialog's route: the task is settled first.
  result_.complete(result);
  if (args_.onPop) args_.onPop(std::move(result));
}

QSizeF InputDialog::measure(const BoxConstraints& constraints) const { return measureWidget(dialog_, constraints); }

void InputDialog::layoutChildren() { dialog_->setGeometry(rect()); }

}  // namespace quorvex::ui
