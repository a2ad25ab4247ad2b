// TextFormField: a text field taking part in a form, its form value kept in
// step with its controller (given, or its own). SecretTextFormField: the
// password field on it, hidden until its eye button shows the text.
#pragma once

#include "app/ui_toolkit/forms/form.h"
#include "app/ui_toolkit/text_input/text_field.h"

#include <memory>

namespace quorvex::ui {

class GlyphIcon;
class IconButton;

struct TextFormFieldArgs {
  // Owned by the caller; the field owns one of its own while none is given.
  TextEditingController* controller = nullptr;
  InputDecoration decoration = {};
  std::vector<TextInputFormatterPtr> inputFormatters = {};
  KeyboardType keyboardType = KeyboardType::text;
  std::function<void(const QString&)> onFieldSubmitted = nullptr;
  bool autocorrect = true;
  bool autofocus = false;
  bool enableSuggestions = true;
  // Starting value when no controller is given.
  std::optional<QString> initialValue = std::nullopt;
  std::optional<int> maxLines = 1;
  std::optional<int> minLines = std::nullopt;
  bool obscureText = false;
  // Every user edit, after the form value has it.
  std::function<void(const QString&)> onChanged = nullptr;
  InputTextAlign textAlign = InputTextAlign::start;
  TextInputAction textInputAction = TextInputAction::unspecified;
  FormField<QString>::Validator validator = nullptr;
};

class TextFormField : public View, public FormFieldHolder {
 public:
  explicit TextFormField(TextFormFieldArgs args, QWidget* parent = nullptr);
  ~TextFormField() override;

  // New inputs; a controller swap keeps the text (see the .cpp).
  void setArgs(TextFormFieldArgs args);
  const TextFormFieldArgs& args() const { return args_; }

  FormField<QString>& formField() override { return field_; }
  const FormField<QString>& field() const { return field_; }
  const QString& value() const { return field_.value(); }
  // The user's change as the form sees it; the controller follows.
  void didChange(const QString& text);

  TextEditingController& effectiveController() const;
  bool ownsController() const { return ownController_ != nullptr; }
  TextField* textField() const { return textField_; }

  QSizeF measure(const BoxConstraints& constraints) const override;

 protected:
  void layoutChildren() override;

 private:
  TextFieldArgs fieldArgs() const;
  void listenTo(TextEditingController* controller);
  void handleControllerChanged();

  TextFormFieldArgs args_;
  std::unique_ptr<TextEditingController> ownController_;
  TextEditingController* listened_ = nullptr;
  int listener_ = 0;
  FormField<QString> field_;
  TextField* textField_ = nullptr;
};

struct SecretTextFormFieldArgs {
  TextEditingController* controller = nullptr;
  InputDecoration decoration = {};
  std::optional<int> maxLength = std::nullopt;
  std::vector<TextInputFormatterPtr> inputFormatters = {};
  std::function<void(const QString&)> onFieldSubmitted = nullptr;
  FormField<QString>::Validator validator = nullptr;
  bool autofocus = false;
};

class SecretTextFormField : public View, public FormFieldHolder {
 public:
  explicit SecretTextFormField(SecretTextFormFieldArgs args, QWidget* parent = nullptr);

  bool obscured() const { return obscured_; }
  // What the eye button does.
  void toggleObscured();
  IconButton* toggle() const { return toggle_; }
  GlyphIcon* toggleIcon() const { return icon_; }
  TextFormField* formFieldView() const { return field_; }
  FormField<QString>& formField() override { return field_->formField(); }

  QSizeF measure(const BoxConstraints& constraints) const override;

 protected:
  void layoutChildren() override;
  void showEvent(QShowEvent* event) override;

 private:
  TextFormFieldArgs formArgs() const;
  void refreshTooltip();

  SecretTextFormFieldArgs args_;
  bool obscured_ = true;
  GlyphIcon* icon_ = nullptr;
  IconButton* toggle_ = nullptr;
  TextFormField* field_ = nullptr;
};

// `formatters` followed by a length limiter of `maxLength` when one is
// given; unchanged without one.
std::vector<TextInputFormatterPtr> limitedFormatters(std::vector<TextInputFormatterPtr> formatters,
                                                     std::optional<int> maxLength);

}  // namespace quorvex::ui
