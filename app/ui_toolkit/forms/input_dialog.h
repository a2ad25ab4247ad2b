// InputDialog: the alert dialog that asks for one short text (a name, a
// URL, a secret key, a number). Submit hands back the text as entered once
// the validator passes, Reset the reset value, Cancel nothing. Whoever
// shows it awaits `result()` (or hears `onPop`): exactly one answer, and
// none (nothing entered) when the dialog goes without being answered.
#pragma once

#include "app/common/task.h"
#include "app/ui_toolkit/forms/form.h"
#include "app/ui_toolkit/text_input/text_field.h"

#include <memory>

namespace quorvex::ui {

class AlertDialog;
class StyledText;
class TextButton;
class TextFormField;
class SecretTextFormField;

struct InputDialogArgs {
  QString title = {};
  QString value = {};
  std::optional<QString> suffixText = std::nullopt;
  // Shown in the empty field when there is no hint.
  std::optional<QString> labelText = std::nullopt;
  std::optional<QString> resetValue = std::nullopt;
  std::optional<QString> hintText = std::nullopt;
  FormField<QString>::Validator validator = nullptr;
  AutovalidateMode autovalidateMode = AutovalidateMode::onUserInteraction;
  // A password field with its show/hide button.
  bool secret = false;
  std::optional<int> maxLength = std::nullopt;
  std::vector<TextInputFormatterPtr> inputFormatters = {};
  // Unset: the URL keyboard. The secret field keeps its own.
  std::optional<KeyboardType> keyboardType = std::nullopt;
  // The whole initial text selected on open (the field has the focus either way).
  bool selectAll = false;
  // Told the answer when an action pops the dialog: the text, the reset
  // value, or none for a cancel.
  std::function<void(std::optional<QString>)> onPop = nullptr;
};

class InputDialog : public View {
 public:
  // `parent` lies below the toolkit's texts.
  explicit InputDialog(InputDialogArgs args, QWidget* parent = nullptr);
  ~InputDialog() override;

  const InputDialogArgs& args() const { return args_; }
  TextEditingController& controller() const { return *controller_; }
  AlertDialog* dialog() const { return dialog_; }
  Form* form() const { return form_; }
  // The text field inside (of the plain or the secret field).
  TextField* textField() const;
  TextFormField* plainField() const { return plain_; }
  SecretTextFormField* secretField() const { return secret_; }
  TextButton* secondaryAction() const { return secondary_; }
  QString secondaryLabel() const;
  TextButton* submitAction() const { return submit_; }

  // The Submit action: pops with the text when the form validates.
  void submit();
  // The Reset action.
  void resetToValue();
  // Cancel, or any other dismissal.
  void cancel();
  bool popped() const { return popped_; }
  // The answer: the text, the reset value, or none for a cancel or any
  // other dismissal (the dialog destroyed unanswered).
  Task<std::optional<QString>> result() const { return result_.task(); }

  QSizeF measure(const BoxConstraints& constraints) const override;

 protected:
  void layoutChildren() override;

 private:
  bool offersReset() const;
  void updateSecondary();
  void pop(std::optional<QString> result);

  InputDialogArgs args_;
  std::unique_ptr<TextEditingController> controller_;
  int listener_ = 0;
  Form* form_ = nullptr;
  TextFormField* plain_ = nullptr;
  SecretTextFormField* secret_ = nullptr;
  StyledText* secondaryText_ = nullptr;
  TextButton* secondary_ = nullptr;
  TextButton* submit_ = nullptr;
  AlertDialog* dialog_ = nullptr;
  bool popped_ = false;
  Completer<std::optional<QString>> result_;
};

}  // namespace quorvex::ui
