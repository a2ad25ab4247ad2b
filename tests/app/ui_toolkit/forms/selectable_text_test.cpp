// Selectable text: skipped by Tab, copied through the menu, and the span
// controller's rule for keeping the selection.
#include "app/ui_toolkit/forms/selectable_text.h"
#include "app/ui_toolkit/text_input/popup_route.h"
#include "app/ui_toolkit/text_input/text_selection_menu.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextLayout>
#include <QTextBlock>
#include <QInputMethodEvent>
#include <gtest/gtest.h>

#include "tests/app/ui_toolkit/forms/forms_test_util.h"

namespace quorvex::ui {
namespace {

using namespace forms_test;

// The selectable text is constructed between the two field() calls, so construction order alone
// would make it the next Tab stop after the first field. Its editor takes focus by click only,
// which is why focus lands on the second field instead.
TEST(SelectableText, TabPassesOverIt) {
  FormsRoot r;
  TextField* a = r.field();
  auto* text = new SelectableText({.data = QStringLiteral("Error details")}, &r.window);
  text->setGeometry(10, 100, 300, 40);
  TextField* b = r.field();
  b->setGeometry(10, 160, 300, 50);
  r.show();
  a->editor()->setFocus();
  pressKey(a->editor(), Qt::Key_Tab);
  EXPECT_TRUE(b->isFocused());
  EXPECT_FALSE(text->textField()->isFocused());
  EXPECT_EQ(text->textField()->editor()->focusPolicy(), Qt::ClickFocus);
  EXPECT_TRUE(text->textField()->args().readOnly);
  EXPECT_FALSE(text->textField()->caretShown());
}

// sendEvent hands the input method events straight to the editor, so the disabled attribute alone
// does not prove that they are ignored. The test therefore checks the attribute first and then
// what each event leaves behind.
TEST(SelectableText, AnInputMethodComposesNothingIntoIt) {
  FormsRoot r;
  auto* text = new SelectableText({.data = QStringLiteral("log body")}, &r.window);
  text->setGeometry(10, 10, 300, 40);
  r.show();
  QWidget* e = text->textField()->editor();
  e->setFocus();
  EXPECT_FALSE(e->testAttribute(Qt::WA_InputMethodEnabled));
  // A composing range with its underline, then a commit: neither lands.
  QTextCharFormat underline;
  underline.setFontUnderline(true);
  // The format covers offset 0, length 2, which is the whole of "ni".
  QInputMethodEvent compose(QStringLiteral("ni"), {{QInputMethodEvent::TextFormat, 0, 2, underline}});
  QApplication::sendEvent(e, &compose);
  auto* plain = qobject_cast<QPlainTextEdit*>(e);
  ASSERT_TRUE(plain);
  // Composing text lives in the block's layout and not in the document, so toPlainText() would
  // miss it and the layout has to be asked.
  EXPECT_TRUE(plain->textCursor().block().layout()->preeditAreaText().isEmpty()) << "no composing range is marked";
  QInputMethodEvent commit;
  commit.setCommitString(QStringLiteral("你"));
  QApplication::sendEvent(e, &commit);
  EXPECT_EQ(text->text(), QStringLiteral("log body"));
  EXPECT_EQ(plain->toPlainText(), QStringLiteral("log body"));
}

TEST(SelectableText, CopiesThroughTheMenu) {
  FormsRoot r;
  auto* text = new SelectableText({.data = QStringLiteral("connection refused")}, &r.window);
  text->setGeometry(10, 10, 300, 40);
  r.show();
  QWidget* e = text->textField()->editor();
  text_input_test::clickInWindow(e, QPoint(10, 10), Qt::LeftButton);
  EXPECT_TRUE(text->textField()->isFocused());
  // Selecting comes after the left click, because a click places the caret and would drop an
  // earlier selection.
  text->textField()->plainTextEdit()->selectAll();
  text_input_test::rightClick(e, QPoint(20, 10));
  r.clock->pump();
  auto* menu = dynamic_cast<TextSelectionMenu*>(text->textField()->contextMenu());
  ASSERT_NE(menu, nullptr);
  ASSERT_NE(menu->route(), nullptr);
  PopupMenu* popup = nullptr;  // found by its C++ type: it has no meta-object of its own
  for (QWidget* w : menu->route()->window()->findChildren<QWidget*>())
    if (auto* m = dynamic_cast<PopupMenu*>(w); m && !popup) popup = m;
  ASSERT_NE(popup, nullptr);
  // Stays -1 when no item is labelled "Copy"; the ASSERT_GE below then ends the test before
  // activate() gets a bad index.
  int copy = -1;
  std::vector<QString> labels;
  for (std::size_t i = 0; i < popup->items().size(); ++i) {
    labels.push_back(popup->items()[i].label);
    if (popup->items()[i].label == QStringLiteral("Copy")) copy = static_cast<int>(i);
  }
  // Read-only: nothing to cut or paste.
  EXPECT_EQ(labels, std::vector<QString>{QStringLiteral("Copy")});
  ASSERT_GE(copy, 0);
  popup->activate(copy);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("connection refused"));
  EXPECT_EQ(text->text(), QStringLiteral("connection refused"));
}

// The range {0, 3} covers "abc". It would also fit inside "other", which has five characters, so
// its loss at the end comes from the changed text and not from a range that no longer fits.
TEST(SelectableText, SelectionSurvivesOnlyTheSamePlainText) {
  FormsRoot r;
  auto* text = new SelectableText({.data = QStringLiteral("abc def")}, &r.window);
  text->controller().setSelection({0, 3});
  TextStyle bold;
  bold.fontWeight = 700;
  // A span with the same plain text keeps it.
  text->setArgs({.textSpan = TextSpan{{{QStringLiteral("abc "), std::nullopt},
                                        {QStringLiteral("def"), bold}}}});
  // The two pieces join to "abc def", the same characters as before; the bold weight on "def" does
  // not count as a change of text.
  EXPECT_EQ(text->controller().selection(), (TextSelection{0, 3}));
  EXPECT_EQ(text->text(), QStringLiteral("abc def"));
  text->setArgs({.data = QStringLiteral("other")});
  EXPECT_FALSE(text->controller().selection().isValid());
  EXPECT_EQ(text->text(), QStringLiteral("other"));
}

TEST(SelectableText, SpanWinsOverDataAndNeitherIsEmpty) {
  FormsRoot r;
  // With both given, text() returns the span's characters alone; the data is neither appended nor
  // preferred.
  auto* both = new SelectableText(
      {.data = QStringLiteral("plain"), .textSpan = TextSpan{{{QStringLiteral("rich"), std::nullopt}}}}, &r.window);
  EXPECT_EQ(both->text(), QStringLiteral("rich"));
  auto* none = new SelectableText({}, &r.window);
  EXPECT_EQ(none->text(), QString());
}

}  // namespace
}  // namespace quorvex::ui
