// Forms and their fields: start values, value and controller kept in step,
// controller swaps, validation shown as the field's error, the password
// field's toggle and what it keeps to itself.
#include "app/ui_toolkit/buttons/styled_button.h"
#include "app/ui_toolkit/buttons/tooltip.h"
#include "app/ui_toolkit/forms/form.h"
#include "app/ui_toolkit/forms/form_glyphs.h"
#include "app/ui_toolkit/forms/text_form_field.h"
#include "app/ui_toolkit/glyphs/glyph_icon.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <gtest/gtest.h>

#include "tests/app/ui_toolkit/forms/forms_test_util.h"

namespace quorvex::ui {
namespace {

using namespace forms_test;
using text_input_test::type;

// A validator returns nullopt for valid text and otherwise the message to show. Empty text has no
// @ either, so an untouched or emptied field fails too; the form tests below rely on that.
std::optional<QString> needsAt(const QString& s) {
  if (s.contains(QLatin1Char('@'))) return std::nullopt;
  return QStringLiteral("Enter an address with @");
}

TEST(TextFormField, StartValueComesFromTheControllerThenTheInitialValue) {
  struct Case {
    std::optional<QString> controllerText;
    std::optional<QString> initialValue;
    QString expected;
  };
  // The order is controller text, then initial value, then empty. The last row separates an empty
  // controller from none: its empty text still wins over "x", so the choice hangs on the
  // controller being there, not on its having text.
  const Case cases[] = {
      {QStringLiteral("abc"), QStringLiteral("x"), QStringLiteral("abc")},
      {std::nullopt, QStringLiteral("x"), QStringLiteral("x")},
      {std::nullopt, std::nullopt, QString()},
      {QString(), QStringLiteral("x"), QString()},
  };
  for (const Case& c : cases) {
    FormsRoot r;
    // Declared inside the loop after the root, so it goes before the window does. The field holds
    // a raw pointer to it, which is why each round deletes the field by hand at its end.
    std::optional<TextEditingController> given;
    if (c.controllerText) given.emplace(*c.controllerText);
    auto* f = new TextFormField({.controller = given ? &*given : nullptr, .initialValue = c.initialValue}, &r.window);
    EXPECT_EQ(f->value(), c.expected);
    EXPECT_EQ(f->textField()->text(), c.expected);
    EXPECT_EQ(f->ownsController(), !given.has_value());
    EXPECT_FALSE(f->field().hasInteractedByUser());
    delete f;
  }
}

TEST(TextFormField, ValueAndControllerFollowEachOther) {
  FormsRoot r;
  TextEditingController c(QStringLiteral("abc"));
  std::vector<QString> seenValues;
  // Declared ahead of the field because the callback captures it by reference and reads it later.
  // The callback runs on user edits only, and by then the pointer is set.
  TextFormField* f = nullptr;
  f = new TextFormField({.controller = &c, .onChanged = [&](const QString& t) {
                           // The form value has the edit before onChanged hears of it.
                           seenValues.push_back(f->value());
                           EXPECT_EQ(f->value(), t);
                         }},
                        &r.window);
  r.show();
  c.setText(QStringLiteral("by code"));
  EXPECT_EQ(f->value(), QStringLiteral("by code"));
  // A change made through the form goes the other way: from the field's value into the controller
  // and on to the Qt editor. Like the change by code above, it must not reach onChanged.
  f->didChange(QStringLiteral("from the form"));
  EXPECT_EQ(c.text(), QStringLiteral("from the form"));
  EXPECT_EQ(f->textField()->lineEdit()->text(), QStringLiteral("from the form"));
  EXPECT_TRUE(seenValues.empty());  // neither was a user edit

  f->textField()->lineEdit()->setFocus();
  // Puts the cursor at the end without selecting, so that the typed character is appended and the
  // expected text is the old one plus "!".
  f->textField()->lineEdit()->end(false);
  type(f->textField()->editor(), QStringLiteral("!"));
  EXPECT_EQ(c.text(), QStringLiteral("from the form!"));
  EXPECT_EQ(seenValues, std::vector<QString>{QStringLiteral("from the form!")});
  EXPECT_TRUE(f->field().hasInteractedByUser());
  // The controller is declared after the root and would be destroyed before the window, so the
  // field has to go first.
  delete f;
}

// Walks one field through the three kinds of swap. After each, the old controller is changed as
// well, to prove that the field has stopped listening to it.
TEST(TextFormField, ControllerSwapsKeepTheText) {
  FormsRoot r;
  TextEditingController a(QStringLiteral("first"));
  auto* f = new TextFormField({.controller = &a}, &r.window);
  // Given -> none: an own controller with a copy of the old value.
  f->setArgs({.controller = nullptr});
  EXPECT_TRUE(f->ownsController());
  EXPECT_EQ(f->effectiveController().text(), QStringLiteral("first"));
  EXPECT_EQ(f->value(), QStringLiteral("first"));
  a.setText(QStringLiteral("no longer heard"));
  EXPECT_EQ(f->value(), QStringLiteral("first"));
  // The cut holds in both directions: an edit now lands in the field's own controller and leaves
  // the caller's text alone.
  f->didChange(QStringLiteral("own"));
  EXPECT_EQ(a.text(), QStringLiteral("no longer heard"));
  EXPECT_EQ(f->textField()->text(), QStringLiteral("own"));

  // None -> given: the form value becomes the new controller's text.
  TextEditingController b(QStringLiteral("second"));
  f->setArgs({.controller = &b});
  EXPECT_FALSE(f->ownsController());
  EXPECT_EQ(f->value(), QStringLiteral("second"));
  EXPECT_EQ(f->textField()->text(), QStringLiteral("second"));
  // Given -> another given: the listener moves.
  TextEditingController c(QStringLiteral("third"));
  f->setArgs({.controller = &c});
  // The old controller is changed before the new one. Had its listener stayed, the value would
  // read "old one" here instead of "third".
  b.setText(QStringLiteral("old one"));
  EXPECT_EQ(f->value(), QStringLiteral("third"));
  c.setText(QStringLiteral("new one"));
  EXPECT_EQ(f->value(), QStringLiteral("new one"));
  delete f;
}

// Uses three fields with different parts: one that can fail, one that is valid from the start and
// one that is disabled but would fail if it were checked.
TEST(Form, ValidationShowsTheErrorOnTheFieldAndOnUserInteraction) {
  FormsRoot r;
  auto* form = new Form(AutovalidateMode::onUserInteraction, &r.window);
  auto* body = new QWidget();
  auto* mail = new TextFormField({.validator = needsAt}, body);
  auto* other = new TextFormField({.initialValue = QStringLiteral("a@b")}, body);
  InputDecoration disabled;
  disabled.enabled = false;
  auto* off = new TextFormField({.decoration = disabled, .validator = needsAt}, body);
  form->setChild(body);
  // The disabled field is counted too; it is registered with the form and only left out of
  // validation.
  EXPECT_EQ(form->fields().size(), 3u);
  EXPECT_FALSE(mail->field().hasError());  // nothing typed yet

  // A user edit validates the whole form.
  mail->didChange(QStringLiteral("bob"));
  EXPECT_EQ(mail->field().errorText(), QStringLiteral("Enter an address with @"));
  // The error reaches the screen through the decoration handed to the inner text field, so the
  // test looks there as well as at the form field's own state. This reference is used before the
  // next edit; later checks call args() again.
  const InputDecoration& shown = *mail->textField()->args().decoration;
  EXPECT_EQ(shown.errorText, QStringLiteral("Enter an address with @"));
  EXPECT_TRUE(mail->textField()->hasError());
  // A disabled field is neither validated nor enabled.
  EXPECT_FALSE(off->field().hasError());
  EXPECT_FALSE(off->field().isEnabled());
  EXPECT_FALSE(off->textField()->isFieldEnabled());

  mail->didChange(QStringLiteral("bob@host"));
  EXPECT_FALSE(mail->field().hasError());
  EXPECT_FALSE(mail->textField()->args().decoration->errorText.has_value());
  // True although the disabled field is still empty and its validator would reject that, so it
  // does not count towards the result.
  EXPECT_TRUE(form->validate());
  mail->didChange(QString());
  EXPECT_FALSE(form->validate());
  // Reset drops the error without validating again: the first field has no initial value, so its
  // text would still fail. It also forgets the user's edits, which puts onUserInteraction back to
  // its quiet start.
  form->reset();
  EXPECT_FALSE(mail->field().hasError());
  EXPECT_FALSE(form->hasInteractedByUser());
  EXPECT_EQ(other->value(), QStringLiteral("a@b"));
}

TEST(Form, WithoutAutovalidationOnlyValidateShowsErrors) {
  FormsRoot r;
  auto* form = new Form(AutovalidateMode::disabled, &r.window);
  auto* f = new TextFormField({.validator = needsAt});
  form->setChild(f);
  // The same kind of edit showed an error at once under onUserInteraction. Here the field stays
  // quiet until validate() is called, and that call both returns false and puts the error on the
  // field.
  f->didChange(QStringLiteral("nope"));
  EXPECT_FALSE(f->field().hasError());
  EXPECT_FALSE(form->validate());
  EXPECT_TRUE(f->field().hasError());
}

TEST(SecretTextFormField, StartsHiddenOnOneLineAndTheEyeTogglesIt) {
  // The caller's controller outlives the field.
  TextEditingController c(QStringLiteral("hunter2 and a long tail"));
  FormsRoot r;
  auto* ownSuffix = new QWidget(&r.window);
  InputDecoration d;
  d.suffixIcon = ownSuffix;
  auto* s = new SecretTextFormField({.controller = &c, .decoration = d, .maxLength = 8}, &r.window);
  r.show();
  // This pointer stays good across toggles, but the Qt editor inside it changes between a
  // QLineEdit when hidden and a QPlainTextEdit when shown. Ask for the editor again after each
  // toggle.
  TextField* tf = s->formFieldView()->textField();
  EXPECT_TRUE(s->obscured());
  EXPECT_TRUE(tf->args().obscureText);
  EXPECT_EQ(tf->args().maxLines, 1);
  EXPECT_NE(tf->lineEdit(), nullptr);
  EXPECT_EQ(tf->args().keyboardType, KeyboardType::visiblePassword);
  EXPECT_EQ(tf->args().decoration->suffixIcon.data(), s->toggle());  // the toggle replaces the given suffix
  EXPECT_EQ(s->toggleIcon()->glyph(), FormGlyphs::eye());
  ASSERT_TRUE(s->toggle()->tooltip());
  EXPECT_EQ(s->toggle()->tooltip()->message(), QStringLiteral("Show password"));
  // The limit comes last in the chain.
  ASSERT_EQ(tf->args().inputFormatters.size(), 1u);
  auto limiter = std::dynamic_pointer_cast<const LengthLimitingTextInputFormatter>(tf->args().inputFormatters.back());
  ASSERT_TRUE(limiter);
  EXPECT_EQ(limiter->maxLength(), 8);
  // Hidden: nothing of the text reaches accessibility, autofill or the input method's learning.
  EXPECT_TRUE(tf->semantics().value.isEmpty());
  EXPECT_FALSE(tf->textInputConfiguration().autofill.has_value());
  EXPECT_TRUE(tf->textInputConfiguration().hints & Qt::ImhSensitiveData);

  s->toggleObscured();
  EXPECT_FALSE(s->obscured());
  EXPECT_FALSE(tf->args().obscureText);
  EXPECT_EQ(tf->args().maxLines, std::nullopt);
  EXPECT_NE(tf->plainTextEdit(), nullptr);
  // The text has 23 characters against a limit of 8 and is still whole. The limiter does not cut
  // text that came with the controller, and swapping the editor does not either.
  EXPECT_EQ(tf->text(), QStringLiteral("hunter2 and a long tail"));
  EXPECT_EQ(s->toggleIcon()->glyph(), FormGlyphs::crossedEye());
  EXPECT_EQ(s->toggle()->tooltip()->message(), QStringLiteral("Hide password"));
  // Shown, it still keeps out of the input method's predictions.
  EXPECT_TRUE(tf->textInputConfiguration().hints & Qt::ImhSensitiveData);
  s->toggleObscured();
  EXPECT_TRUE(s->obscured());
  EXPECT_NE(tf->lineEdit(), nullptr);
}

TEST(LimitedFormatters, AddsALimiterOnlyForAMaximum) {
  auto upper = textInputFormatter([](const TextEditingValue&, const TextEditingValue& n) {
    return TextEditingValue{n.text.toUpper(), n.selection};
  });
  EXPECT_TRUE(limitedFormatters({}, std::nullopt).empty());
  EXPECT_EQ(limitedFormatters({upper}, std::nullopt), std::vector<TextInputFormatterPtr>{upper});
  // The limiter has to come after the caller's formatters so that it counts what they produce.
  // Ahead of them, a formatter that lengthens text could go past the maximum.
  const auto limited = limitedFormatters({upper}, 32);
  ASSERT_EQ(limited.size(), 2u);
  EXPECT_EQ(limited.front(), upper);
  EXPECT_EQ(std::dynamic_pointer_cast<const LengthLimitingTextInputFormatter>(limited.back())->maxLength(), 32);
}

}  // namespace
}  // namespace quorvex::ui
