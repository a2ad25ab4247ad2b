// The text field: length limit and counter, grapheme counting, caret and
// selection colours, disabled look, focus, what an obscured field tells
// input methods, autofill and accessibility.
#include "app/ui_toolkit/focus_moved_by_key.h"
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/layout/elastic_press.h"
#include "app/ui_toolkit/ormell_app.h"
#include "app/ui_toolkit/text_input/text_field.h"
#include "app/ui_toolkit/theme.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QTest>
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <gtest/gtest.h>

#include "tests/app/ui_toolkit/text_input/text_input_test_util.h"

namespace quorvex::ui {
namespace {

using namespace text_input_test;

// One grapheme made of many UTF-16 units. The limit tests use it to tell counting by cluster from
// counting by unit.
const QString kFamily = QString::fromUtf8("\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7\xE2\x80\x8D\xF0\x9F\x91\xA6");
const QString kAccented = QString::fromUtf8("e\xCC\x81");


TEST(Graphemes, CombiningMarksFlagsAndFamiliesCountOne) {
  EXPECT_EQ(graphemeCount(QString()), 0);
  EXPECT_EQ(graphemeCount(QStringLiteral("abc")), 3);
  EXPECT_EQ(graphemeCount(kAccented), 1);
  EXPECT_EQ(graphemeCount(kFamily), 1);
  EXPECT_EQ(graphemeCount(QString::fromUtf8("\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7")), 1);
  EXPECT_EQ(graphemeCount(QStringLiteral("a") + kFamily + kAccented), 3);
  // The count goes in as clusters and the length comes out in UTF-16 units, ready for cutting a
  // QString. Two clusters here are the "a", one unit, and the whole family, so the cut cannot fall
  // inside it.
  EXPECT_EQ(graphemePrefixLength(QStringLiteral("a") + kFamily + QStringLiteral("b"), 2), 1 + kFamily.size());
}

TEST(LengthLimiter, KeepsTheOldValueAtTheLimitElseTruncates) {
  const LengthLimitingTextInputFormatter limit(3);
  const TextEditingValue full{QStringLiteral("abc"), TextSelection::collapsed(3)};
  // The old value is exactly at the limit with a collapsed caret, so the edit is refused outright:
  // the old text and the old caret come back. Truncating instead would let a letter typed in the
  // middle push out the last one.
  EXPECT_EQ(limit.formatEditUpdate(full, {QStringLiteral("abcd"), TextSelection::collapsed(4)}), full);
  const TextEditingValue two{QStringLiteral("ab"), TextSelection::collapsed(2)};
  // The old text is below the limit, so as much of the new one as fits is taken: "abxyz" is cut to
  // "abx" and the caret, now beyond the end at 5, is pulled back to 3.
  const TextEditingValue pasted = limit.formatEditUpdate(two, {QStringLiteral("abxyz"), TextSelection::collapsed(5)});
  EXPECT_EQ(pasted.text, QStringLiteral("abx"));
  EXPECT_EQ(pasted.selection, TextSelection::collapsed(3));
  // A selection at the limit is replaced, then cut.
  const TextEditingValue selected{QStringLiteral("abc"), {0, 3}};
  EXPECT_EQ(limit.formatEditUpdate(selected, {QStringLiteral("wxyz"), TextSelection::collapsed(4)}).text,
            QStringLiteral("wxy"));
  // A limit of 0 means no limit here, so six characters pass unchanged.
  EXPECT_EQ(LengthLimitingTextInputFormatter(0).formatEditUpdate(full, {QStringLiteral("abcdef"), {}}).text,
            QStringLiteral("abcdef"));
  // Clusters, not UTF-16 units.
  const TextEditingValue emoji{kFamily + kAccented, TextSelection::collapsed(0)};
  EXPECT_EQ(limit.formatEditUpdate({}, emoji), emoji);
}

TEST(TextField, MaxLengthFiveRefusesASixthTypedCharacter) {
  Root r;
  int changes = 0;
  QString last;
  TextField* f = r.field({.maxLength = 5, .onChanged = [&](const QString& t) {
                            ++changes;
                            last = t;
                          }});
  // Typing sends one edit per character, hence five change calls for five letters. The refused
  // sixth must not call onChanged again.
  type(f->editor(), QStringLiteral("abcde"));
  EXPECT_EQ(f->text(), QStringLiteral("abcde"));
  EXPECT_EQ(changes, 5);
  EXPECT_EQ(f->effectiveDecoration().counterText, QStringLiteral("5/5"));
  type(f->editor(), QStringLiteral("f"));
  EXPECT_EQ(f->text(), QStringLiteral("abcde"));
  EXPECT_EQ(f->lineEdit()->text(), QStringLiteral("abcde"));
  EXPECT_EQ(changes, 5);
  // Being at the limit is no error; the intrinsic error starts above it, as the next test shows
  // with 7 of 5.
  EXPECT_FALSE(f->hasIntrinsicError());
  // Undo still takes back the typing: the refused key left no trace.
  f->lineEdit()->undo();
  EXPECT_NE(f->text(), QStringLiteral("abcde"));
}

TEST(TextField, SevenCharactersSetByCodeShowTheCounterInTheErrorColour) {
  Root r;
  TextField* f = r.field({.maxLength = 5});
  // Text set by code is not cut by the limit. The field keeps all seven characters and reports the
  // excess through its look.
  f->setText(QStringLiteral("abcdefg"));
  EXPECT_EQ(f->text(), QStringLiteral("abcdefg"));
  EXPECT_EQ(f->lineEdit()->text(), QStringLiteral("abcdefg"));
  EXPECT_TRUE(f->hasIntrinsicError());
  const InputDecoration d = f->effectiveDecoration();
  EXPECT_EQ(d.counterText, QStringLiteral("7/5"));
  // The error text is present but empty, which turns on the error look without a message. A
  // missing error text, as checked in CounterRules, means no error at all.
  EXPECT_EQ(d.errorText, QString());
  EXPECT_EQ(d.counterStyle->color, r.scheme().error);
  ASSERT_NE(f->decorator(), nullptr);
  EXPECT_EQ(f->decorator()->look().counterStyle.color, r.scheme().error);
  EXPECT_TRUE(f->decorator()->look().error);
  EXPECT_EQ(f->decorator()->targetBorder()->borderSide().color, r.scheme().error);
  const InputDecoratorGeometry g = f->decorator()->currentGeometry();
  ASSERT_TRUE(g.error);  // an empty error line is kept
  ASSERT_TRUE(g.counter);
  EXPECT_EQ(f->caretColor(), r.scheme().error);
  EXPECT_EQ(f->semantics().maxValueLength, 5);
  EXPECT_EQ(f->semantics().currentValueLength, 7);
  // The user can still delete down, and typing stays refused past the limit.
  type(f->editor(), QStringLiteral("h"));
  // The old value is over the limit, not at it, so the edit is truncated and not refused: the
  // eighth character arrives and the text is cut to its first five. One key press therefore also
  // removes the surplus that code had put in.
  EXPECT_EQ(f->text(), QStringLiteral("abcde"));
}

TEST(TextField, CombinedCharactersAndEmojiCountOneEach) {
  Root r;
  TextField* f = r.field({.maxLength = 5});
  f->setText(kAccented + kFamily);
  EXPECT_EQ(f->currentLength(), 2);
  EXPECT_EQ(f->effectiveDecoration().counterText, QStringLiteral("2/5"));
  EXPECT_EQ(f->semantics().currentValueLength, 2);
  // Moves the caret to the end without selecting, so that the clusters typed next are appended.
  // The count then goes from 2 to 5, and the sixth cluster is refused whole.
  f->lineEdit()->end(false);
  typeCluster(f->editor(), kFamily);
  typeCluster(f->editor(), kAccented);
  typeCluster(f->editor(), QStringLiteral("x"));
  EXPECT_EQ(f->currentLength(), 5);
  typeCluster(f->editor(), kFamily);
  EXPECT_EQ(f->currentLength(), 5);
  EXPECT_EQ(f->text(), kAccented + kFamily + kFamily + kAccented + QStringLiteral("x"));
}

TEST(TextField, CounterRules) {
  Root r;
  // maxLength 0: only the length, never an intrinsic error.
  TextField* zero = r.field({.maxLength = 0});
  zero->setText(QStringLiteral("abc"));
  // With maxLength 0 there is no limit to name, so the counter is the bare length without a slash.
  EXPECT_EQ(zero->effectiveDecoration().counterText, QStringLiteral("3"));
  EXPECT_FALSE(zero->hasIntrinsicError());
  // A counter text of the decoration suppresses the generated one.
  InputDecoration own;
  own.counterText = QStringLiteral("custom");
  // Four characters exceed the limit of 2, yet the decoration's own counter text keeps both the
  // generated counter and the empty error text away.
  TextField* custom = r.field({.decoration = own, .maxLength = 2});
  custom->setText(QStringLiteral("abcd"));
  EXPECT_EQ(custom->effectiveDecoration().counterText, QStringLiteral("custom"));
  EXPECT_FALSE(custom->effectiveDecoration().errorText);
  // Without a decoration: no decorator, the limit still holds.
  TextField* bare = r.field({.decoration = std::nullopt, .maxLength = 2});
  EXPECT_EQ(bare->decorator(), nullptr);
  type(bare->editor(), QStringLiteral("abc"));
  EXPECT_EQ(bare->text(), QStringLiteral("ab"));
}

TEST(TextField, ControllerIsTheCallersAndFollowsBothWays) {
  Root r;
  auto controller = std::make_unique<TextEditingController>(QStringLiteral("seed"));
  // The field borrows the controller through a raw pointer. It is declared after the Root and so
  // would be destroyed first, which is why the field is deleted explicitly while the controller
  // still lives.
  TextField* f = r.field({.controller = controller.get()});
  EXPECT_EQ(f->lineEdit()->text(), QStringLiteral("seed"));
  controller->setText(QStringLiteral("from code"));
  EXPECT_EQ(f->lineEdit()->text(), QStringLiteral("from code"));
  f->lineEdit()->end(false);
  type(f->editor(), QStringLiteral("!"));
  EXPECT_EQ(controller->text(), QStringLiteral("from code!"));
  // "from code!" has ten characters, so the caret reported back stands behind the typed one.
  EXPECT_EQ(controller->selection(), TextSelection::collapsed(10));
  delete f;
  EXPECT_EQ(controller->text(), QStringLiteral("from code!"));  // not disposed by the field
}

TEST(TextField, SubmitAndMultiLineGrowth) {
  Root r;
  QString submitted;
  TextField* f = r.field({.onSubmitted = [&](const QString& t) { submitted = t; }});
  f->setText(QStringLiteral("go"));
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(f->editor(), &enter);
  EXPECT_EQ(submitted, QStringLiteral("go"));

  // No maxLines means unlimited lines, for which the field uses a QPlainTextEdit in place of the
  // QLineEdit; the one accessor is null where the other is used.
  TextField* multi = r.field({.maxLines = std::nullopt, .maxLength = 200});
  ASSERT_NE(multi->plainTextEdit(), nullptr);
  const double oneLine = multi->measure(BoxConstraints{0, 300, 0, BoxConstraints::kInfinity}).height();
  multi->setText(QStringLiteral("one\ntwo\nthree"));
  const double threeLines = multi->measure(BoxConstraints{0, 300, 0, BoxConstraints::kInfinity}).height();
  // Three short lines that do not wrap at this width give 3 * 22 = 66. The fourth line then adds
  // exactly 22 to the whole field, so the paddings do not depend on the line count.
  EXPECT_EQ(multi->plainTextEdit()->heightForWidth(268), 3 * 22);
  multi->setText(QStringLiteral("one\ntwo\nthree\nfour"));
  EXPECT_DOUBLE_EQ(multi->measure(BoxConstraints{0, 300, 0, BoxConstraints::kInfinity}).height() - threeLines, 22.0);
  EXPECT_GT(threeLines, oneLine);
  // The limit holds there too.
  multi->setText(QString());
  // Of 210 typed characters the last 10 are refused one by one.
  type(multi->editor(), QString(210, QLatin1Char('x')));
  EXPECT_EQ(multi->text().size(), 200);
  TextField* capped = r.field({.maxLines = 2});
  capped->setText(QStringLiteral("1\n2\n3\n4"));
  // Two lines of 22 and the desktop's dense paddings of 12.
  EXPECT_DOUBLE_EQ(capped->measure(BoxConstraints{0, 300, 0, BoxConstraints::kInfinity}).height(), 12 + 2 * 22 + 12);
}

// The wrapped height follows the width and the font as well as the text,
// back and forth, with nothing else of the field changed.
TEST(TextField, AWrappedTextIsMeasuredAgainForANewWidthOrFont) {
  Root r;
  TextField* multi = r.field({.maxLines = std::nullopt});
  multi->setText(QStringLiteral("alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu"));
  QPlainTextEdit* e = multi->plainTextEdit();
  ASSERT_NE(e, nullptr);
  const int wide = e->heightForWidth(4000);
  // The two widths are asked in turn and then once more, so a height remembered from the other
  // width would show up as a wrong answer.
  const int narrow = e->heightForWidth(120);
  EXPECT_GT(narrow, wide);
  EXPECT_EQ(e->heightForWidth(4000), wide);
  EXPECT_EQ(e->heightForWidth(120), narrow);
  QFont larger = e->font();
  // QFont gives a pixel size of -1 when its size was set in points, so tripling it blindly could
  // pass a negative size. In that case 40 is used.
  larger.setPixelSize(std::max(1, larger.pixelSize() > 0 ? larger.pixelSize() * 3 : 40));
  e->setFont(larger);
  EXPECT_GT(e->heightForWidth(120), narrow);
}

TEST(TextField, DisabledLook) {
  Root r;
  TextField* f = r.field({.enabled = false});
  EXPECT_FALSE(f->isFieldEnabled());
  // Disabling works on several layers at once: the editor turns read-only and refuses the focus,
  // and the decorator lets mouse events through. Enabling has to undo each of them, which the end
  // of the test checks.
  EXPECT_TRUE(f->lineEdit()->isReadOnly());
  EXPECT_EQ(f->lineEdit()->cursor().shape(), Qt::ArrowCursor);
  EXPECT_EQ(f->shownCursor(), Qt::ArrowCursor);
  EXPECT_EQ(f->lineEdit()->focusPolicy(), Qt::NoFocus);
  EXPECT_TRUE(f->decorator()->testAttribute(Qt::WA_TransparentForMouseEvents));
  EXPECT_EQ(f->textStyle().color, r.scheme().onSurface.opacity38());
  EXPECT_EQ(f->decorator()->targetBorder()->borderSide().color, r.scheme().onSurface.withAlpha(0.12));
  EXPECT_FALSE(f->semantics().enabled);
  // The decoration's flag is the default of the field's.
  InputDecoration off;
  off.enabled = false;
  EXPECT_FALSE(r.field({.decoration = off})->isFieldEnabled());
  // The field's own argument wins over the decoration's flag, which counts only when the argument
  // is not given.
  EXPECT_TRUE(r.field({.decoration = off, .enabled = true})->isFieldEnabled());
  // In the directional navigation mode a disabled field can still take focus.
  QWidget remote;
  // A separate widget tree with its own theme, so the directional mode set on it does not reach
  // the fields under r.
  new Theme(&remote, r.theme);
  new RemoteFocusAdapter(&remote, true);
  auto* inRemote = new TextField({.enabled = false}, &remote);
  EXPECT_TRUE(inRemote->canRequestFocus());
  EXPECT_EQ(inRemote->lineEdit()->focusPolicy(), Qt::StrongFocus);
  // Enabled again: the I-beam.
  f->setFieldEnabled(true);
  EXPECT_EQ(f->lineEdit()->cursor().shape(), Qt::IBeamCursor);
  EXPECT_FALSE(f->decorator()->testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST(TextField, FocusHoverAndTheSelectionHighlightOnlyWhileFocused) {
  Root r;
  TextField* f = r.field();
  TextField* other = r.field();
  other->move(10, 150);
  r.show();
  // The focus is parked on the other field first, since f must be unfocused while its text is
  // selected.
  other->editor()->setFocus();
  f->setText(QStringLiteral("selected text"));
  f->lineEdit()->selectAll();
  EXPECT_FALSE(f->selectionColor());
  // The line edit does hold a selection here; it is hidden by giving the highlight an alpha of 0,
  // so regaining the focus can show it again without selecting anew.
  EXPECT_EQ(f->lineEdit()->palette().color(QPalette::Active, QPalette::Highlight).alpha(), 0);
  // Unfocused: no pixel of the selection colour.
  const Color sel = textSelectionColorOf(r.scheme());
  // Draws the field on white and counts the pixels close to the selection colour as it looks over
  // white. The colour is translucent, so the blended value is compared, with a tolerance of 2 per
  // channel for rounding.
  auto countSelection = [&] {
    QImage image(f->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    f->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    const QColor expected = alphaBlend(sel, kWhite).toQColor();
    int n = 0;
    auto near = [](int a, int b) { return std::abs(a - b) <= 2; };
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) {
        const QColor c = image.pixelColor(x, y);
        if (near(c.red(), expected.red()) && near(c.green(), expected.green()) && near(c.blue(), expected.blue())) ++n;
      }
    return n;
  };
  EXPECT_EQ(countSelection(), 0);

  f->editor()->setFocus();
  EXPECT_TRUE(f->isFocused());
  EXPECT_TRUE(f->decorator()->inputs().isFocused);
  // Selected again after the focus change, so the check does not depend on what taking the focus
  // does to the selection.
  f->lineEdit()->selectAll();
  EXPECT_EQ(f->selectionColor(), sel);
  EXPECT_GT(countSelection(), 50);
  other->editor()->setFocus();
  EXPECT_FALSE(f->isFocused());
  EXPECT_FALSE(f->selectionColor());

  QHoverEvent enter(QEvent::HoverEnter, QPointF(5, 5), QPointF(15, 15), QPointF(-1, -1));
  QApplication::sendEvent(f, &enter);
  EXPECT_TRUE(f->isHovering());
  EXPECT_EQ(f->decorator()->targetBorder()->borderSide().color, r.scheme().onSurface);
  QHoverEvent leave(QEvent::HoverLeave, QPointF(-1, -1), QPointF(-1, -1), QPointF(5, 5));
  QApplication::sendEvent(f, &leave);
  EXPECT_FALSE(f->isHovering());
}

TEST(TextField, CaretIsTwoPixelsInTheCursorColourAndBlinks) {
  Root r;
  TextField* f = r.field();
  r.show();
  f->editor()->setFocus();
  ASSERT_TRUE(f->isFocused());
  EXPECT_TRUE(f->caretShown());
  EXPECT_TRUE(f->caretBlinkOn());
  EXPECT_EQ(f->caretColor(), r.scheme().primary);
  QImage image(f->editor()->size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  f->editor()->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  const QColor primary = r.scheme().primary.toQColor();
  const int y = image.height() / 2;
  int caret = 0;
  // One row through the middle crosses the caret once, so the number of matching pixels is its
  // width. The field is empty, so no letter lies on that row, and the exact comparison requires
  // the caret to fill whole pixels.
  for (int x = 0; x < image.width(); ++x)
    if (image.pixelColor(x, y) == primary) ++caret;
  EXPECT_EQ(caret, 2);
  // The caret starts visible on focus. One half period switches it off and a second one on again.
  r.clock->pump(kCaretBlinkHalfPeriod);
  EXPECT_FALSE(f->caretBlinkOn());
  r.clock->pump(kCaretBlinkHalfPeriod);
  EXPECT_TRUE(f->caretBlinkOn());
  // A range selection hides the caret; read-only shows none.
  f->setText(QStringLiteral("abc"));
  f->lineEdit()->selectAll();
  EXPECT_FALSE(f->caretShown());
  // The range is removed first; otherwise the caret would be hidden because of it and the
  // read-only rule would go untested.
  f->lineEdit()->deselect();
  f->setReadOnly(true);
  EXPECT_FALSE(f->caretShown());
}

TEST(TextField, ObscuredFieldKeepsItsSecret) {
  Root r;
  TextField* f = r.field({.obscureText = true, .autofillHints = QStringList{QStringLiteral("password")}});
  f->setText(QStringLiteral("hunter2"));
  EXPECT_EQ(f->lineEdit()->echoMode(), QLineEdit::Password);
  const TextInputConfiguration c = f->textInputConfiguration();
  EXPECT_FALSE(c.autocorrect);
  EXPECT_FALSE(c.enableSuggestions);
  EXPECT_FALSE(c.smartDashes);
  EXPECT_FALSE(c.smartQuotes);
  const Qt::InputMethodHints secret =
      Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase;
  // Masked before comparing, so that other hints may be set as well while each of these four has
  // to be there.
  EXPECT_EQ(c.hints & secret, secret);
  EXPECT_EQ(f->lineEdit()->inputMethodHints() & secret, secret);
  ASSERT_TRUE(c.autofill);
  EXPECT_EQ(c.autofill->hints, QStringList{QStringLiteral("password")});
  // Autofill is still told what kind of field this is, but not what it contains. The same holds
  // for the semantics value and the accessible value below.
  EXPECT_TRUE(c.autofill->currentText.isEmpty());
  EXPECT_TRUE(f->semantics().value.isEmpty());
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(f->lineEdit());
  ASSERT_NE(a, nullptr);
  EXPECT_TRUE(a->text(QAccessible::Value).isEmpty());
  EXPECT_TRUE(a->state().passwordEdit);
  // Without a text interface assistive tools cannot read the content character by character, which
  // would get round the empty value above.
  EXPECT_EQ(a->textInterface(), nullptr);
  // The password character is the field's.
  EXPECT_EQ(f->lineEdit()->displayText(), QString(7, QChar(0x2022)));

  // Shown again: the text is the field's value for everyone.
  f->setObscureText(false);
  // The same queries now give the text, so the hiding follows the current state of the field and
  // not the one it was created with.
  EXPECT_EQ(f->textInputConfiguration().autofill->currentText, QStringLiteral("hunter2"));
  QAccessibleInterface* b = QAccessible::queryAccessibleInterface(f->lineEdit());
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->text(QAccessible::Value), QStringLiteral("hunter2"));
  EXPECT_TRUE(f->textInputConfiguration().autocorrect);
  // Autofill off: no configuration at all.
  EXPECT_FALSE(r.field({.autofillHints = std::nullopt})->textInputConfiguration().autofill);
}

TEST(TextField, AccessibilityOffersTheFieldsOwnTapAndFocus) {
  struct Case {
    const char* name;
    bool readOnly;
    bool enabled;
    bool tap;
    bool focus;
  };
  // The two actions are independent: a read-only field offers the focus but no tap, a disabled one
  // offers the tap but no focus.
  for (const Case& c : {Case{"editable", false, true, true, true}, Case{"read-only", true, true, false, true},
                        Case{"disabled", false, false, true, false}}) {
    Root r;
    TextField* f = r.field({.readOnly = c.readOnly, .enabled = c.enabled});
    r.show();
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(f->lineEdit());
    ASSERT_TRUE(a && a->actionInterface()) << c.name;
    const QStringList names = a->actionInterface()->actionNames();
    EXPECT_EQ(names.contains(QAccessibleActionInterface::pressAction()), c.tap) << c.name;
    EXPECT_EQ(names.contains(QAccessibleActionInterface::setFocusAction()), c.focus) << c.name;
    // A plain field still reads and edits as text.
    EXPECT_NE(a->textInterface(), nullptr) << c.name;
  }

  // A tap on a field without a selection puts the caret at the end and
  // brings the keyboard (the focus).
  TextEditingController controller;  // outlives the field
  controller.setValue({QStringLiteral("hello"), TextSelection{}});
  Root r;
  TextField* f = r.field({.controller = &controller});
  TextField* other = r.field();
  other->move(10, 150);
  r.show();
  QAccessibleActionInterface* actions = QAccessible::queryAccessibleInterface(f->lineEdit())->actionInterface();
  // The controller starts with a text but no selection, so the tap has to create one: collapsed at
  // 5, the end of "hello". It must also focus the field, as a real tap would.
  actions->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_EQ(controller.value().selection, TextSelection::collapsed(5));
  EXPECT_TRUE(f->isFocused());
  QAccessible::queryAccessibleInterface(other->lineEdit())
      ->actionInterface()
      ->doAction(QAccessibleActionInterface::setFocusAction());
  EXPECT_TRUE(other->isFocused());
  EXPECT_FALSE(f->isFocused());
}

// A long press on a field inside an elastic press: the word under it is
// selected and the press lets go of the swell it started.
TEST(TextField, ALongPressSelectsTheWordAndReleasesTheElasticPress) {
  Root r;
  auto* press = new ElasticPress(nullptr, &r.window);
  press->setGeometry(0, 0, 400, 200);
  auto* f = new TextField(TextFieldArgs{});
  press->setChild(f);
  f->setText(QStringLiteral("alpha beta"));
  r.show();
  QWindow* handle = r.window.windowHandle();
  QLineEdit* e = f->lineEdit();
  // Steps right until the position under x is at least 2. This finds a point inside the first word
  // without relying on the font's letter widths, and the width bounds the loop.
  int x = 0;
  while (x < e->width() && e->cursorPositionAt(QPoint(x, e->height() / 2)) < 2) ++x;  // inside "alpha"
  const QPoint at = e->mapTo(&r.window, QPoint(x, e->height() / 2));
  QTest::mouseMove(handle, at + QPoint(-5, 3));
  QTest::mouseMove(handle, at);
  QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, at);
  EXPECT_TRUE(press->hasActivePointer());
  // After 200 ms the press is still held by the elastic press, after 600 ms in total it is
  // released, so the long press must fire between the two. The button stays down throughout.
  r.clock->pump(std::chrono::milliseconds(200));
  EXPECT_TRUE(press->hasActivePointer());  // not long yet
  r.clock->pump(std::chrono::milliseconds(400));
  EXPECT_FALSE(press->hasActivePointer());
  EXPECT_TRUE(e->hasSelectedText());
  EXPECT_EQ(e->selectedText(), QStringLiteral("alpha"));
  QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, at);
  r.clock->pumpUntilIdle();
}

TEST(TextField, SelectionHandlesRule) {
  using C = SelectionChangedCause;
  struct Case {
    // Each case names just the inputs that matter to it and leaves the rest at their defaults. The
    // last case, a plain drag, shows that the defaults themselves allow handles, so a false result
    // comes from the inputs named.
    SelectionHandlesInputs in;
    bool shown;
  };
  const Case cases[] = {
      {{.cause = C::keyboard}, false},
      {{.showToolbar = false}, false},
      {{.showHandles = false}, false},
      {{.cause = C::tap, .readOnly = true, .collapsed = true}, false},
      {{.cause = C::tap, .readOnly = true, .collapsed = false}, true},
      {{.cause = C::longPress, .enabled = false}, false},
      {{.cause = C::longPress, .textEmpty = true}, true},  // a long press on an empty field
      {{.cause = C::tap, .textEmpty = true}, false},
      {{.cause = C::drag}, true},
  };
  for (const Case& c : cases) EXPECT_EQ(shouldShowSelectionHandles(c.in), c.shown);
  // Selecting by keyboard never shows them; a tap in text does.
  Root r;
  TextField* f = r.field();
  r.show();
  f->setText(QStringLiteral("hello"));
  QKeyEvent home(QEvent::KeyPress, Qt::Key_Home, Qt::ShiftModifier);
  // Shift and Home sent as a key event make the keyboard the cause of the selection change, which
  // rules the handles out.
  QApplication::sendEvent(f->editor(), &home);
  EXPECT_FALSE(f->showSelectionHandles());
  clickInWindow(f->editor(), QPoint(20, 10), Qt::LeftButton);
  f->lineEdit()->selectAll();
  // The selection itself is made by code, yet the handles show: the preceding click, not the
  // keyboard, is what counts as the last user action.
  EXPECT_TRUE(f->showSelectionHandles());
}

TEST(TextField, AutofocusAndOwnFocusHandling) {
  Root r;
  TextField* f = r.field({.autofocus = true});
  r.show();
  EXPECT_TRUE(f->isFocused());
  // The editor is the focus proxy, so giving the field the focus puts it in the editor. Disabling
  // the field must then take it away from the editor too.
  EXPECT_EQ(f->focusProxy(), f->editor());
  f->setFieldEnabled(false);
  EXPECT_FALSE(f->isFocused());
  EXPECT_FALSE(f->editor()->hasFocus());
}

}  // namespace
}  // namespace quorvex::ui
