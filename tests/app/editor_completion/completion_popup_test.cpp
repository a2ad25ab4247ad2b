#include "app/common/scheduler.h"
#include "app/editor/view/code_editor.h"
#include "app/pages/editor/editor_completion_popup.h"
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/layout/context.h"
#include "tests/app/editor/editor_test_support.h"
#include "tests/app/editor_layout/field_rig.h"
#include "tests/support/editor_window.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTest>

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

namespace quorvex::completion_test {
namespace {

CodeForgeSuggestionDetails detailsOf(std::vector<CodeForgeSuggestion> list, std::optional<int> selected = 0) {
  CodeForgeSuggestionDetails d;
  d.suggestions = std::move(list);
  d.selectedIndex = selected;
  d.caretRect = QRectF(10, 10, 1.5, 16);
  return d;
}

ui::TextStyle codeStyle(double size) {
  ui::TextStyle s;
  s.fontSize = size;
  return s;
}

// An editor over `c` and `vertical` in the code style at 14 px, whose
// suggestions show in the editor page's completion popup.
CodeForgeConfig popupConfig(CodeForgeController& c, ui::ScrollController& vertical) {
  CodeForgeConfig config;
  config.controller = &c;
  config.verticalScrollController = &vertical;
  config.textStyle = std::make_shared<const ui::TextStyle>(codeStyle(14));
  config.suggestionPopupBuilder = [](CodeEditor&, const CodeForgeSuggestionDetails& d, QWidget* previous) {
    return buildEditorCompletionPopup(d, codeStyle(14), previous);
  };
  return config;
}

TEST(EditorCompletionPopupTest, RowsAndWidth) {
  EXPECT_EQ(EditorCompletionPopup::itemExtent(codeStyle(14)), 32);
  EXPECT_EQ(EditorCompletionPopup::itemExtent(codeStyle(20)), 44);
  EXPECT_EQ(EditorCompletionPopup::itemExtent(ui::TextStyle{}), 32);

  EditorCompletionPopup single(detailsOf({{"a", {}, {}}}), codeStyle(14));
  EXPECT_EQ(single.measure(ui::BoxConstraints::loose(QSizeF(400, 400))), QSizeF(160, 32 + 12));
  // Narrower than the minimum: the available width.
  EXPECT_EQ(single.measure(ui::BoxConstraints::loose(QSizeF(120, 400))).width(), 120);

  const QString longLabel(200, u'x');
  EditorCompletionPopup wide(detailsOf({{longLabel, QString("detail"), {}}, {"b", QString("hint"), {}}}), codeStyle(14));
  EXPECT_EQ(wide.measure(ui::BoxConstraints::loose(QSizeF(300, 400))).width(), 300);
  // No room beside the long label; plenty beside the short one.
  EXPECT_FALSE(wide.showsDetail(0, 300));
  EXPECT_TRUE(wide.showsDetail(1, 300));
  const auto [wanted, widths] = wide.measureWidths();
  EXPECT_GT(wanted, widths[0] + 36);  // the detail counts
  EXPECT_EQ(wide.detailStyle().fontSize, 14 * 0.85);
}

TEST(EditorCompletionPopupTest, TheSelectedRowIsRevealedAndPressesAcceptTheirRow) {
  std::vector<CodeForgeSuggestion> list;
  for (int i = 0; i < 20; ++i) list.push_back({QStringLiteral("item%1").arg(i), {}, {}});
  std::vector<std::optional<int>> accepted;
  CodeForgeSuggestionDetails details = detailsOf(list);
  details.onAccept = [&](std::optional<int> i) { accepted.push_back(i); };
  EditorCompletionPopup popup(details, codeStyle(14));
  popup.resize(200, 32 * 5 + 12);
  popup.show();
  EXPECT_EQ(popup.scrollOffset(), 0);

  // Down past the last visible row: just enough to show it at the bottom.
  details.selectedIndex = 6;
  popup.reconfigure(details, codeStyle(14));
  popup.revealSelected();
  EXPECT_EQ(popup.scrollOffset(), 7 * 32 + 12 - (32 * 5 + 12));
  // Wrapping to the first goes back to the top.
  details.selectedIndex = 0;
  popup.reconfigure(details, codeStyle(14));
  popup.revealSelected();
  EXPECT_EQ(popup.scrollOffset(), 0);

  // A press accepts its own row, whichever is selected.
  QWidget* rows = popup.child();
  QTest::mousePress(rows, Qt::LeftButton, {}, QPoint(40, 6 + 32 * 2 + 10));
  ASSERT_EQ(accepted.size(), 1u);
  EXPECT_EQ(accepted[0], 2);
}

TEST(EditorCompletionPopupTest, TheComponentShowsThePopupAtTheCaretAndAPressAcceptsWithoutMovingTheCaret) {
  editor_test::initNativeLib();
  ui::ScopedVirtualClock clock;
  CodeForgeController c;
  editor_test::loadText(c, QStringLiteral("process pro"));
  ui::ScrollController vertical;
  CodeForgeConfig config = popupConfig(c, vertical);
  config.innerPadding = std::make_shared<const EdgeInsets>(EdgeInsets{0, 8, 16, 0});
  testing_support::EditorWindow host(config, {.media = true});
  CodeEditor* editor = host.editor;
  QApplication::processEvents();
  clock->pumpUntilIdle();
  editor->viewport()->ensureLayout();
  c.setSelection(TextSelection::collapsed(3));
  c.setSelection(TextSelection::collapsed(c.length()));
  ui::FrameScheduler::instance().scheduleFrame();
  clock->pumpUntilIdle();
  ASSERT_TRUE(editor->caretRect().value());
  EXPECT_FALSE(editor->suggestionPopup());

  c.showCompletion(CodeForgeCompletion{"pro", {{"process", {}, {}}, {"program", {}, {}}}});
  QWidget* popup = editor->suggestionPopup();
  ASSERT_TRUE(popup);
  EXPECT_TRUE(popup->isVisible());
  const QRectF caret = *editor->caretRect().value();
  const QPoint caretBottom = editor->field()->mapTo(editor, caret.bottomLeft().toPoint());
  EXPECT_GE(popup->y(), caretBottom.y());
  // Moving the selection keeps the same popup.
  c.moveSuggestionSelection(1);
  EXPECT_EQ(editor->suggestionPopup(), popup);
  EXPECT_EQ(static_cast<EditorCompletionPopup*>(popup)->details().selectedIndex, 1);

  // Pressing the second row inserts it; the press never reaches the field.
  auto* rows = static_cast<EditorCompletionPopup*>(popup)->child();
  QTest::mousePress(rows, Qt::LeftButton, {}, QPoint(40, 6 + 32 + 10));
  clock->pumpUntilIdle();
  EXPECT_EQ(c.text(), "process program");
  EXPECT_EQ(c.selection(), TextSelection::collapsed(15));
  EXPECT_FALSE(editor->suggestionPopup());
}

// Plain typing reaches the component as key events, not through the input
// method: it must still count as typing a word.
TEST(EditorCompletionPopupTest, KeysTypedIntoTheComponentOpenThePopupAfterTheDelay) {
  editor_test::initNativeLib();
  ui::ScopedVirtualClock clock;
  VirtualScheduler vs;
  ScopedScheduler scope(vs);
  CodeForgeController c;
  c.wordCompletion = true;
  editor_test::loadText(c, QStringLiteral("process program\n"));
  ui::ScrollController vertical;
  CodeForgeConfig config = popupConfig(c, vertical);
  testing_support::EditorWindow host(config);
  CodeEditor* editor = host.editor;
  QApplication::processEvents();
  clock->pumpUntilIdle();
  editor->viewport()->ensureLayout();
  c.setSelection(TextSelection::collapsed(c.length()));

  const auto typeKeys = [&](const QString& text) {
    for (const QChar ch : text) {
      QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
      EXPECT_TRUE(editor->handleKeyEvent(&key)) << QString(ch).toStdString();
    }
  };
  // The delay, then the words the library extracts on its own threads.
  const auto settle = [&] {
    vs.advance(Duration(350));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (c.extractingWords() && std::chrono::steady_clock::now() < deadline) {
      vs.runUntilIdle();
      std::this_thread::yield();
    }
    vs.runUntilIdle();
    ui::FrameScheduler::instance().scheduleFrame();
    clock->pumpUntilIdle();
  };

  typeKeys("pro");
  vs.advance(Duration(150));
  EXPECT_FALSE(editor->suggestionPopup());
  settle();
  ASSERT_TRUE(c.suggestions());
  EXPECT_EQ((*c.suggestions())[0].label, "process");
  ASSERT_TRUE(editor->suggestionPopup());
  EXPECT_TRUE(editor->suggestionPopup()->isVisible());

  // Down and Enter go to the list; Enter accepts the selected entry.
  QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
  EXPECT_TRUE(editor->handleKeyEvent(&down));
  EXPECT_EQ(c.selectedSuggestion(), 1);
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  EXPECT_TRUE(editor->handleKeyEvent(&enter));
  EXPECT_EQ(c.text(), "process program\nprogram");
  EXPECT_FALSE(c.suggestions());

  // A space typed last keeps the list closed.
  typeKeys(" pro ");
  settle();
  EXPECT_FALSE(c.suggestions());
  EXPECT_FALSE(editor->suggestionPopup());
}

// Tab and Shift+Tab walk the stops through the component's keys; once the
// snippet has ended, Tab indents again (at a caret: the indent unit).
TEST(EditorCompletionPopupTest, TabWalksSnippetStopsThenIndents) {
  editor_test::initNativeLib();
  ui::ScopedVirtualClock clock;
  CodeForgeController c;
  c.setIndentation(true, 2);
  editor_test::loadText(c, QString());
  ui::ScrollController vertical;
  CodeForgeConfig config;
  config.controller = &c;
  config.verticalScrollController = &vertical;
  testing_support::EditorWindow host(config, {.focus = false});
  CodeEditor* editor = host.editor;
  QApplication::processEvents();
  const auto key = [&](int k, Qt::KeyboardModifiers m = Qt::NoModifier) {
    QKeyEvent e(QEvent::KeyPress, k, m);
    return editor->handleKeyEvent(&e);
  };

  c.insertSnippet(CodeForgeSnippet{"${1:name}: ${2:value}$0"}, 0);
  EXPECT_EQ(c.selection(), (TextSelection{0, 4}));
  EXPECT_TRUE(key(Qt::Key_Tab));
  EXPECT_EQ(c.selection(), (TextSelection{6, 11}));
  EXPECT_TRUE(key(Qt::Key_Backtab, Qt::ShiftModifier));
  EXPECT_EQ(c.selection(), (TextSelection{0, 4}));
  EXPECT_EQ(c.text(), "name: value");

  // Typing at the end, outside the first stop, ends the snippet.
  c.setSelection(TextSelection::collapsed(c.length()));
  QKeyEvent typed(QEvent::KeyPress, 0, Qt::NoModifier, "x");
  EXPECT_TRUE(editor->handleKeyEvent(&typed));
  EXPECT_FALSE(c.snippetActive());
  EXPECT_TRUE(key(Qt::Key_Tab));
  EXPECT_EQ(c.text(), "name: valuex  ");
}

}  // namespace
}  // namespace quorvex::completion_test
