#include "app/ui_toolkit/forms/text_form_field.h"

#include "app/ui_toolkit/buttons/styled_button.h"
#include "app/ui_toolkit/glyphs/glyph_icon.h"
#include "app/ui_toolkit/forms/form_glyphs.h"
#include "app/ui_toolkit/scope.h"
#include "app/ui_toolkit/ui_localizations.h"

namespace quorvex::ui {

std::vector<TextInputFormatterPtr> limitedFormatters(std::vector<TextInputFormatterPtr> formatters,
                                                     std::optional<int> maxLength) {
  if (maxLength) formatters.push_back(std::make_shared<const LengthLimitingTextInputFormatter>(*maxLength));
  return formatters;
}

namespace {

FormField<QString>::Args formFieldArgsOf(const TextFormFieldArgs& a) {
  QString initial = a.controller ? a.controller->text() : a.initialValue.value_or(QString());
  return {.initialValue = std::move(initial),
          .validator = a.validator,
          .onSaved = nullptr,
          .enabled = a.decoration.enabled,
          // The form decides when its fields validate.
          .autovalidateMode = AutovalidateMode::disabled};
}

}  // namespace

TextFormField::TextFormField(TextFormFieldArgs args, QWidget* parent)
    : View(parent), args_(std::move(args)), field_(formFieldArgsOf(args_)) {
  if (!args_.controller) ownController_ = std::make_unique<TextEditingController>(field_.value());
  listenTo(&effectiveController());
  field_.addListener([this] { textField_->setArgs(fieldArgs()); }, this);
  textField_ = new TextField(fieldArgs(), this);
  textField_->setFocusPolicy(Qt::StrongFocus);
  setFocusProxy(textField_);
}

TextFormField::~TextFormField() {
  if (listened_) listened_->removeListener(listener_);
  // The text field goes before the controller it shows.
  delete textField_;
  textField_ = nullptr;
}

TextEditingController& TextFormField::effectiveController() const {
  return args_.controller ? *args_.controller : *ownController_;
}

void TextFormField::listenTo(TextEditingController* controller) {
  if (listened_ == controller) return;
  if (listened_) listened_->removeListener(listener_);
  listened_ = controller;
  listener_ = listened_->addListener([this] { handleControllerChanged(); }, this);
}

void TextFormField::handleControllerChanged() {
  const QString& text = effectiveController().text();
  if (text != field_.value()) didChange(text);
}

void TextFormField::didChange(const QString& text) {
  field_.setForm(Form::of(parentWidget()));
  field_.didChange(text);
  TextEditingController& c = effectiveController();
  if (c.text() != text) c.setText(text);
}

TextFieldArgs TextFormField::fieldArgs() const {
  InputDecoration d = args_.decoration;
  if (field_.errorText()) d.errorText = field_.errorText();
  const bool obscure = args_.obscureText;
  // Unspecified is the platform's choice: Enter submits unless the keyboard
  // is a multi-line one, also in a field that wraps.
  TextInputAction action = args_.textInputAction;
  if (action == TextInputAction::unspecified && args_.keyboardType != KeyboardType::multiline)
    action = TextInputAction::done;
  return {.controller = &effectiveController(),
          .decoration = d,
          .keyboardType = args_.keyboardType,
          .textInputAction = action,
          .textCapitalization = TextCapitalization::none,
          .textAlign = args_.textAlign,
          .readOnly = false,
          .autofocus = args_.autofocus,
          .obscureText = obscure,
          .autocorrect = args_.autocorrect,
          .smartDashes = !obscure,
          .smartQuotes = !obscure,
          .enableSuggestions = args_.enableSuggestions,
          .maxLines = args_.maxLines,
          .minLines = args_.minLines,
          .onChanged =
              [self = const_cast<TextFormField*>(this)](const QString& text) {
                self->didChange(text);
                if (self->args_.onChanged) self->args_.onChanged(text);
              },
          .onSubmitted = args_.onFieldSubmitted,
          .inputFormatters = args_.inputFormatters,
          .enabled = args_.decoration.enabled,
          .enableInteractiveSelection = true,
          .autofillHints = std::nullopt};
}

void TextFormField::setArgs(TextFormFieldArgs args) {
  TextEditingController* before = args_.controller;
  TextEditingController* after = args.controller;
  std::unique_ptr<TextEditingController> dropped;
  if (before && !after) {
    // The text stays: the new own controller starts from the old one's value.
    ownController_ = std::make_unique<TextEditingController>();
    ownController_->setValue(before->value());
  } else if (after && !before) {
    dropped = std::move(ownController_);
  }
  args_ = std::move(args);
  field_.setValidator(args_.validator);
  field_.setEnabled(args_.decoration.enabled);
  listenTo(&effectiveController());
  if (after && after != before) field_.setValue(after->text());
  textField_->setArgs(fieldArgs());
  // Only now does nothing show the old own controller.
  dropped.reset();
}

QSizeF TextFormField::measure(const BoxConstraints& constraints) const {
  return measureWidget(textField_, constraints);
}

void TextFormField::layoutChildren() { textField_->setGeometry(rect()); }

SecretTextFormField::SecretTextFormField(SecretTextFormFieldArgs args, QWidget* parent)
    : View(parent), args_(std::move(args)) {
  icon_ = new GlyphIcon(FormGlyphs::eye());
  toggle_ = new IconButton(icon_, {.onPressed = [this] { toggleObscured(); }});
  field_ = new TextFormField(formArgs(), this);
  setFocusProxy(field_);
  refreshTooltip();
}

void SecretTextFormField::refreshTooltip() {
  // Before it is placed below the texts' scope there is nothing to read.
  const auto texts = Scope<UiLocalizations>::maybeOf(this);
  if (!texts) return;
  toggle_->setTooltip(obscured_ ? texts->showPassword() : texts->hidePassword());
}

void SecretTextFormField::showEvent(QShowEvent* event) {
  View::showEvent(event);
  refreshTooltip();
}

TextFormFieldArgs SecretTextFormField::formArgs() const {
  InputDecoration d = args_.decoration;
  d.suffixIcon = toggle_;
  return {.controller = args_.controller,
          .decoration = d,
          .inputFormatters = limitedFormatters(args_.inputFormatters, args_.maxLength),
          .keyboardType = KeyboardType::visiblePassword,
          .onFieldSubmitted = args_.onFieldSubmitted,
          .autofocus = args_.autofocus,
          .maxLines = obscured_ ? std::optional<int>(1) : std::nullopt,
          .minLines = 1,
          .obscureText = obscured_,
          .textInputAction = TextInputAction::unspecified,
          .validator = args_.validator};
}

void SecretTextFormField::toggleObscured() {
  obscured_ = !obscured_;
  icon_->setGlyph(obscured_ ? FormGlyphs::eye() : FormGlyphs::crossedEye());
  refreshTooltip();
  TextFormFieldArgs a = formArgs();
  a.initialValue = field_->value();
  field_->setArgs(std::move(a));
  updateGeometry();
}

QSizeF SecretTextFormField::measure(const BoxConstraints& constraints) const {
  return measureWidget(field_, constraints);
}

void SecretTextFormField::layoutChildren() { field_->setGeometry(rect()); }

}  // namespace quorvex::ui
