// The input dialog (actions by state, submit by button or Enter, invalid
// submits, select-all, the limit, the secret mode and what it leaves
// behind) and the keyboard inset hold rule.
#include "app/ui_toolkit/buttons/styled_button.h"
#include "app/ui_toolkit/forms/input_dialog.h"
#include "app/ui_toolkit/forms/keyboard_inset_hold.h"
#include "app/ui_toolkit/forms/text_form_field.h"

#include <QLineEdit>
#include <QLoggingCategory>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <gtest/gtest.h>

#include "tests/app/ui_toolkit/forms/forms_test_util.h"

namespace quorvex::ui {
namespace {

using namespace forms_test;
using text_input_test::type;

struct DialogRoot : FormsRoot {
  // One entry per pop. A nullopt entry means that the dialog closed without a value, which differs
  // from an empty list, where it has not popped at all.
  std::vector<std::optional<QString>> results;
  InputDialog* open(InputDialogArgs args) {
    // Replaces any onPop in the given arguments, so a test reads its answers from results and
    // cannot pass a callback of its own.
    args.onPop = [this](std::optional<QString> r) { results.push_back(std::move(r)); };
    auto* d = new InputDialog(std::move(args), &window);
    d->setGeometry(10, 10, 348, 220);
    show();
    return d;
  }
};

// Looks the editor up on each call, since a field can change its Qt editor while the dialog is
// open.
QWidget* editorOf(InputDialog* d) { return d->textField()->editor(); }

void selectAllAndType(InputDialog* d, const QString& text) {
  QWidget* e = editorOf(d);
  e->setFocus();
  // The field may be built on either Qt class, so one of the two casts yields null and is skipped.
  // Without the selection, typing "60" would add to the old "3600" instead of replacing it.
  if (auto* line = qobject_cast<QLineEdit*>(e)) line->selectAll();
  if (auto* plain = qobject_cast<QPlainTextEdit*>(e)) plain->selectAll();
  type(e, text);
}

// The value starts equal to the reset value, so there is nothing to reset and the action reads
// Cancel. Typing "60" makes the two differ and turns it into Reset.
TEST(InputDialog, SecondaryActionIsCancelAtTheResetValueElseReset) {
  DialogRoot r;
  InputDialog* d = r.open({.title = QStringLiteral("Interval"), .value = QStringLiteral("3600"),
                           .resetValue = QStringLiteral("3600")});
  EXPECT_EQ(d->secondaryLabel(), QStringLiteral("Cancel"));
  selectAllAndType(d, QStringLiteral("60"));
  EXPECT_EQ(d->controller().text(), QStringLiteral("60"));
  EXPECT_EQ(d->secondaryLabel(), QStringLiteral("Reset"));
  pressButton(d->secondaryAction());
  ASSERT_EQ(r.results.size(), 1u);
  // Reset closes the dialog with the reset value; the typed "60" is dropped.
  EXPECT_EQ(r.results[0], QStringLiteral("3600"));
  // Once popped it hands back nothing more.
  d->submit();
  EXPECT_EQ(r.results.size(), 1u);
}

// English, with a Reset that takes far more room than Cancel.
class LongResetTexts : public UiLocalizations {
 public:
  // The other texts are passed through, so the label shown first is the short English Cancel and
  // only the change to Reset makes it grow.
  const UiLocalizations& en = UiLocalizations::english();
  QString back() const override { return en.back(); }
  QString cancel() const override { return en.cancel(); }
  QString clearSearch() const override { return en.clearSearch(); }
  QString close() const override { return en.close(); }
  QString copy() const override { return en.copy(); }
  QString cut() const override { return en.cut(); }
  QString dialog() const override { return en.dialog(); }
  QString hidePassword() const override { return en.hidePassword(); }
  QString more() const override { return en.more(); }
  QString noSearchResults() const override { return en.noSearchResults(); }
  QString paste() const override { return en.paste(); }
  QString reset() const override { return QStringLiteral("Restore the default"); }
  QString search() const override { return en.search(); }
  QString select() const override { return en.select(); }
  QString selectAll() const override { return en.selectAll(); }
  QString showLess() const override { return en.showLess(); }
  QString showMore() const override { return en.showMore(); }
  QString showPassword() const override { return en.showPassword(); }
  QString sort() const override { return en.sort(); }
  QString submit() const override { return en.submit(); }
};

TEST(InputDialog, ALongerSecondaryLabelAfterAnEditIsLaidOutOnOneLine) {
  DialogRoot r;
  LongResetTexts texts;
  auto* host = new QWidget(&r.window);
  host->setGeometry(0, 0, 400, 300);
  // This scope sits on the host, nearer to the dialog than the English one on the window, so the
  // dialog picks up these texts. The empty deleter is needed because the object lives on the stack
  // and the shared pointer must not free it.
  new Scope<UiLocalizations>(host, std::shared_ptr<const UiLocalizations>(&texts, [](const UiLocalizations*) {}));
  auto* d = new InputDialog({.title = QStringLiteral("Interval"), .value = QStringLiteral("3600"),
                             .resetValue = QStringLiteral("3600")},
                            host);
  d->setGeometry(10, 10, 348, 220);
  r.show();
  QWidget* label = d->secondaryAction()->findChildren<QWidget*>().front();
  // Taken while the label still reads Cancel, as the measure of one line. A label squeezed into
  // its old width would wrap and come out taller than this.
  const int oneLine = label->height();
  ASSERT_GT(oneLine, 0);
  selectAllAndType(d, QStringLiteral("60"));
  ASSERT_EQ(d->secondaryLabel(), QStringLiteral("Restore the default"));
  // The dialog laid its actions out again for the new label: it keeps to
  // one line and the button holds it whole.
  EXPECT_EQ(label->height(), oneLine);
  EXPECT_GE(d->secondaryAction()->width(), label->width());
  // As wide as the label measures on one unbounded line (its own text
  // style, not the widget's font).
  const QSizeF natural = measureWidget(label, BoxConstraints{0, BoxConstraints::kInfinity, 0, BoxConstraints::kInfinity});
  EXPECT_GE(label->width(), natural.width());
}

TEST(InputDialog, TheAwaitedResultIsTheAnswerOrNothingWhenTheDialogGoesUnanswered) {
  DialogRoot r;
  InputDialog* d = r.open({.title = QStringLiteral("Name"), .value = QStringLiteral("abc")});
  // Taken before the answer, so the test sees the task go from pending to done when submit() runs.
  Task<std::optional<QString>> answered = d->result();
  EXPECT_FALSE(answered.isDone());
  d->submit();
  ASSERT_TRUE(answered.isDone());
  EXPECT_EQ(answered.result(), QStringLiteral("abc"));
  // Destroying a dialog completes a pending result with nothing. This one has its answer already,
  // and that must survive.
  delete d;
  EXPECT_EQ(answered.result(), QStringLiteral("abc")) << "answered once";

  InputDialog* dropped = r.open({.title = QStringLiteral("Name"), .value = QStringLiteral("abc")});
  Task<std::optional<QString>> none = dropped->result();
  // A dialog that goes away unanswered still finishes the task, with nullopt and no error.
  // Otherwise whoever awaits it would wait for good.
  delete dropped;
  ASSERT_TRUE(none.isDone());
  EXPECT_FALSE(none.hasError());
  EXPECT_EQ(none.result(), std::nullopt);
}

TEST(InputDialog, CancelReturnsNothing) {
  DialogRoot r;
  InputDialog* d = r.open({.title = QStringLiteral("Name"), .value = QStringLiteral("Home")});
  // With no reset value given, the action is Cancel.
  EXPECT_EQ(d->secondaryLabel(), QStringLiteral("Cancel"));
  pressButton(d->secondaryAction());
  // Cancelling is reported as one pop that carries nullopt, so the callback runs here too.
  ASSERT_EQ(r.results.size(), 1u);
  EXPECT_EQ(r.results[0], std::nullopt);
}

TEST(InputDialog, EnterSubmitsLikeTheButtonAndKeepsTheTextAsTyped) {
  for (bool byEnter : {false, true}) {
    // A new root for each round, so results starts empty and the count of one belongs to this way
    // of submitting alone.
    DialogRoot r;
    InputDialog* d = r.open({.title = QStringLiteral("Name"), .value = QStringLiteral("")});
    QWidget* e = editorOf(d);
    e->setFocus();
    type(e, QStringLiteral(" a b "));
    if (byEnter) pressKey(e, Qt::Key_Return);
    else pressButton(d->submitAction());
    ASSERT_EQ(r.results.size(), 1u) << byEnter;
    // The spaces at both ends must come through. A caller that wants trimmed text has to trim it.
    EXPECT_EQ(r.results[0], QStringLiteral(" a b ")) << byEnter;
  }
}

TEST(InputDialog, AFailingValidatorShowsItsTextAndKeepsTheDialogOpen) {
  DialogRoot r;
  auto validator = [](const QString& s) -> std::optional<QString> {
    if (s.isEmpty()) return QStringLiteral("Enter a name");
    return std::nullopt;
  };
  InputDialog* d = r.open({.title = QStringLiteral("Name"), .value = QString(), .validator = validator});
  // The field is empty, so the validator returns its message. The submit then stops before the
  // pop, and the message becomes the field's error.
  pressButton(d->submitAction());
  EXPECT_TRUE(r.results.empty());
  EXPECT_FALSE(d->popped());
  EXPECT_EQ(d->textField()->args().decoration->errorText, QStringLiteral("Enter a name"));
  // Validation runs again as the user edits.
  QWidget* e = editorOf(d);
  e->setFocus();
  // The error goes with this edit, before any second submit. Enter then finds valid text and pops
  // with "x".
  type(e, QStringLiteral("x"));
  EXPECT_FALSE(d->textField()->args().decoration->errorText.has_value());
  pressKey(e, Qt::Key_Return);
  ASSERT_EQ(r.results.size(), 1u);
  EXPECT_EQ(r.results[0], QStringLiteral("x"));
}

TEST(InputDialog, SelectAllTakesFocusAndTypingReplacesTheValue) {
  DialogRoot r;
  InputDialog* d = r.open({.title = QStringLiteral("Port"), .value = QStringLiteral("7890"), .selectAll = true});
  QWidget* e = editorOf(d);
  // The test never sets focus itself, so it can only come from the selectAll option. The typed "1"
  // then replaces "7890" rather than joining it.
  EXPECT_TRUE(d->textField()->isFocused());
  type(e, QStringLiteral("1"));
  EXPECT_EQ(d->controller().text(), QStringLiteral("1"));
}

TEST(InputDialog, PlainFieldKeepsTheLimitWithoutACounterAndUsesTheUrlKeyboard) {
  DialogRoot r;
  InputDialog* d = r.open({.title = QStringLiteral("Tag"), .value = QString(), .maxLength = 32});
  QWidget* e = editorOf(d);
  e->setFocus();
  // Types 40 characters against a limit of 32: the first 32 stay and the other 8 are refused.
  type(e, QString(40, QLatin1Char('k')));
  EXPECT_EQ(d->controller().text(), QString(32, QLatin1Char('k')));
  EXPECT_FALSE(d->textField()->effectiveDecoration().counterText.has_value());
  EXPECT_EQ(d->textField()->args().keyboardType, KeyboardType::url);
  EXPECT_EQ(d->textField()->args().maxLines, std::nullopt);  // grows with its text
}

// Every message Qt and the program log while it lives.
struct CapturedLog {
  // A Qt message handler is a plain function with no object behind it, so the lines have to live
  // in a static. Two captures alive at once would share and clear the same list.
  static std::vector<QString>& lines() {
    static std::vector<QString> l;
    return l;
  }
  static void handler(QtMsgType, const QMessageLogContext&, const QString& msg) { lines().push_back(msg); }
  QtMessageHandler previous;
  CapturedLog() {
    // Drops what an earlier capture left behind, since the static list outlives each object.
    lines().clear();
    // Turns on the categories that are off by default, so that a debug message holding the text
    // would be caught as well.
    QLoggingCategory::setFilterRules(QStringLiteral("*=true"));
    previous = qInstallMessageHandler(&handler);
  }
  ~CapturedLog() {
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QString());
  }
};

TEST(InputDialog, ASecretUsesThePasswordFieldAndLeavesNoTrace) {
  const QString secret = QStringLiteral("s3cr3t-key-value");
  // Kept outside the block so that the answer can be compared after the dialog, the window and the
  // log capture are gone.
  std::optional<QString> result;
  {
    // Declared before the root so that it is already listening while the window and dialog are
    // built, and outlives both.
    CapturedLog log;
    DialogRoot r;
    InputDialog* d = r.open({.title = QStringLiteral("Key"), .value = QString(), .secret = true,
                             .keyboardType = KeyboardType::number});
    ASSERT_NE(d->secretField(), nullptr);
    TextField* tf = d->textField();
    EXPECT_EQ(tf->args().keyboardType, KeyboardType::visiblePassword);  // ignores the given keyboard
    EXPECT_TRUE(tf->args().obscureText);
    QWidget* e = tf->editor();
    e->setFocus();
    type(e, secret);
    EXPECT_TRUE(tf->semantics().value.isEmpty());
    // Shows the text and hides it again, taking it through both kinds of editor while the log is
    // being recorded. The editor may be a different widget afterwards, so Enter goes to a fresh
    // tf->editor() and not to the old pointer.
    d->secretField()->toggleObscured();
    d->secretField()->toggleObscured();
    pressKey(tf->editor(), Qt::Key_Return);
    ASSERT_EQ(r.results.size(), 1u);
    result = r.results[0];
    // Handed over, the field and its controller no longer hold it.
    EXPECT_TRUE(d->controller().text().isEmpty());
    EXPECT_TRUE(tf->text().isEmpty());
    delete d;
    // Read after the delete, so that messages from the dialog's destruction are searched too.
    for (const QString& line : CapturedLog::lines()) EXPECT_FALSE(line.contains(secret)) << line.toStdString();
  }
  EXPECT_EQ(result, secret);
}

TEST(NextHeld, HoldsWhileHiddenAndReleasesOnceTheInsetIsBack) {
  // The second number is the one that follows the keyboard here: 0 when down, 300 when up, 120 on
  // the way.
  const BottomInsets zero{0, 0}, kb{0, 300}, mid{0, 120}, padded{20, 0};
  struct Case {
    const char* what;
    InsetHoldInputs in;
    std::optional<BottomInsets> expected;
  };
  // A nullopt result means that nothing is held and the live inset is used. While hidden, a page
  // keeps the lower state: held 0 against a live 120 stays 0, but held 120 against a live 0 drops
  // to 0. Once active, it lets go only when the live inset is back at the held one.
  const Case cases[] = {
      {"focus inside never holds", {.focusInside = true, .active = false, .held = zero, .last = zero, .current = kb},
       std::nullopt},
      {"active with nothing held passes through", {.active = true, .last = zero, .current = kb}, std::nullopt},
      {"hidden page holds the last values as the inset grows", {.active = false, .last = zero, .current = kb}, zero},
      {"hidden page keeps holding while the inset is above", {.active = false, .held = padded, .current = mid}, padded},
      {"hidden page follows a shrinking inset", {.active = false, .held = mid, .current = zero}, zero},
      {"active again: holds while the live inset is above the held one", {.active = true, .held = zero, .current = mid},
       zero},
      {"active again: releases once the live inset is back", {.active = true, .held = zero, .current = zero},
       std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(nextHeld(c.in), c.expected) << c.what;
}

// The object remembers the last insets between calls, so the calls form one story and their order
// matters. The second argument says whether focus is inside the page, the third whether the page
// is active.
TEST(KeyboardInsetHold, ACoveredPageKeepsItsLayoutUntilTheKeyboardIsDown) {
  KeyboardInsetHold hold;
  const BottomInsets none{0, 0}, kb{0, 300}, half{0, 150};
  EXPECT_EQ(hold.apply(none, false, true), none);
  // A sheet covers the page; its field brings the keyboard up.
  EXPECT_EQ(hold.apply(none, false, false), none);
  // The inset jumps to 300 while the page is covered, and the page still gets the 0 remembered
  // from the call before.
  EXPECT_EQ(hold.apply(kb, false, false), none);
  // The sheet closes while the keyboard goes down.
  EXPECT_EQ(hold.apply(half, false, true), none);
  // Being active again is not enough: at 150 the keyboard is still above the held 0, so the hold
  // stays. It ends with the next call, when the live inset reaches 0.
  EXPECT_TRUE(hold.held().has_value());
  EXPECT_EQ(hold.apply(none, false, true), none);
  EXPECT_FALSE(hold.held().has_value());
  // Now live: its own field's keyboard shows.
  EXPECT_EQ(hold.apply(kb, true, true), kb);
}

}  // namespace
}  // namespace quorvex::ui
