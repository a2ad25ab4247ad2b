// The editor widget under Qt's input method events: pre-edit shown as a
// composition, commits, and replacement ranges the window bounds.
#include "app/editor/view/text_input_adapter.h"
#include "tests/app/editor_input/input_rig.h"

#include <QInputMethodEvent>

#include <gtest/gtest.h>

using namespace quorvex;
using namespace quorvex::editor_test;

namespace {

// Leaves the caret at the end of the pre-edit. sendEvent() delivers synchronously, so a test can
// check the controller as soon as this returns.
void preedit(QWidget* target, const QString& text) {
  // The attribute's start counts from the beginning of the pre-edit, not of the document, and the
  // length of 1 asks for a visible cursor.
  QList<QInputMethodEvent::Attribute> attributes{
      {QInputMethodEvent::Cursor, static_cast<int>(text.size()), 1, QVariant()}};
  QInputMethodEvent event(text, attributes);
  QApplication::sendEvent(target, &event);
}

// The event carries an empty pre-edit, so it also ends a running composition. replaceFrom counts
// from the cursor and may be negative; with both numbers at zero nothing around the cursor is
// replaced.
void commit(QWidget* target, const QString& text, int replaceFrom = 0, int replaceLength = 0) {
  QInputMethodEvent event;
  event.setCommitString(text, replaceFrom, replaceLength);
  QApplication::sendEvent(target, &event);
}

}  // namespace

TEST(EditorImeWidget, EachEventIsOneBatchAgainstWhatTheInputMethodWasShown) {
  using Attr = QInputMethodEvent::Attribute;
  // One event and the value it was aimed at. The shown value includes a running pre-edit in its
  // text, because that is what the deltas are computed against.
  struct Case {
    const char* name;
    EditingValue shown;
    QString preedit, commit;
    int replaceFrom = 0, replaceLength = 0;
    QList<Attr> attributes;
    EditingValue after;  // the value the batch leaves
    // Two when an event commits and starts a new pre-edit at once, otherwise one.
    std::size_t deltas = 1;
  };
  const EditingValue caret{"abcd", TextSelection::collapsed(2), {}};
  // The pre-edit "ni" occupies offsets 2 to 4 and the caret stands at its end.
  const EditingValue composing{"abnicd", TextSelection::collapsed(4), {2, 4}};
  // Pre-edit cursors are relative: in the second case the pre-edit starts at 2 and its cursor is
  // 1, so the caret is 3 while the composing range is 2 to 5. Selection attributes give a start
  // and a signed length, so 3 and -2 become base 3 and extent 1.
  const std::vector<Case> cases = {
      {"a first pre-edit", caret, "n", "", 0, 0, {{QInputMethodEvent::Cursor, 1, 1, QVariant()}},
       {"abncd", TextSelection::collapsed(3), {2, 3}}},
      {"its cursor attribute is the selection", composing, "nih", "", 0, 0,
       {{QInputMethodEvent::Cursor, 1, 1, QVariant()}}, {"abnihcd", TextSelection::collapsed(3), {2, 5}}},
      {"cancelled", composing, "", "", 0, 0, {}, {"abcd", TextSelection::collapsed(2), {}}},
      {"committed", composing, "", QString::fromUtf8("你"), 0, 0, {},
       {QString::fromUtf8("ab你cd"), TextSelection::collapsed(3), {}}},
      {"committed with the next pre-edit", composing, "h", QString::fromUtf8("你"), 0, 0, {},
       {QString::fromUtf8("ab你hcd"), TextSelection::collapsed(4), {3, 4}}, 2},
      {"a commit over the text before the cursor", caret, "", "X", -2, 2, {},
       {"Xcd", TextSelection::collapsed(1), {}}},
      {"a commit over a selection", {"abcd", {1, 3}, {}}, "", "X", 0, 0, {},
       {"aXd", TextSelection::collapsed(2), {}}},
      {"a selection only", caret, "", "", 0, 0, {{QInputMethodEvent::Selection, 3, -2, QVariant()}},
       {"abcd", TextSelection{3, 1}, {}}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    QInputMethodEvent event(k.preedit, k.attributes);
    // A replacement length without any text would be a deletion, so it has to reach the event as
    // well.
    if (!k.commit.isEmpty() || k.replaceLength != 0) event.setCommitString(k.commit, k.replaceFrom, k.replaceLength);
    // No editor or controller takes part; the shown value is passed in, which lets the translation
    // be checked by itself.
    const std::vector<TextDelta> batch = TextInputAdapter::deltasFor(k.shown, event);
    // This must stop the test on a mismatch, as front() and back() below are undefined on an empty
    // batch.
    ASSERT_EQ(batch.size(), k.deltas);
    EXPECT_EQ(batch.front().oldText, k.shown.text);
    // Deltas form a chain: each starts from the text the one before it left. When "ni" is
    // committed and "h" follows, the second delta must start from the text that already holds the
    // committed character.
    for (std::size_t i = 1; i < batch.size(); ++i) EXPECT_EQ(batch[i].oldText, advanceValue(batch[i - 1]).text);
    // Advancing the last delta is enough for the whole batch, because the chain was checked above.
    EXPECT_EQ(advanceValue(batch.back()), k.after);
  }
}

TEST(EditorImeWidget, PinyinPreeditIsDrawnNotStoredAndAClickCommitsTheKeysFirst) {
  EditorRig rig("ab\ncd");
  // Taken before composing begins, since at() moves the selection and puts it back to measure the
  // point.
  const QPoint onD = rig.at(1, 1);
  rig.controller.setSelection(TextSelection::collapsed(2));
  ASSERT_TRUE(rig.field()->hasFocus());
  // Also guards the pointer, which the queries below dereference.
  ASSERT_TRUE(rig.editor->textInput() && rig.editor->textInput()->isOpen());
  // A pre-edit event replaces the previous pre-edit as a whole, so these five leave one "ni'hao"
  // and not a pile of syllables.
  for (const char* shown : {"n", "ni", "ni'h", "ni'ha", "ni'hao"}) preedit(rig.field(), QString::fromLatin1(shown));
  ASSERT_TRUE(rig.controller.isComposing());
  // The marked text is built from the controller's document, so this shows that nothing of the
  // pre-edit was stored and the caret did not move.
  EXPECT_EQ(rig.marked(), "ab|\ncd");
  EXPECT_EQ(rig.controller.imeComposition()->text, "ni'hao");
  // The input method is told the text without its pre-edit.
  EXPECT_EQ(rig.editor->textInput()->query(Qt::ImSurroundingText).toString(), "ab\ncd");
  // The caret is reported where the pre-edit hangs, not behind its letters.
  EXPECT_EQ(rig.editor->textInput()->query(Qt::ImCursorPosition).toInt(), 2);
  (void)rig.field()->grab();
  // Read after grab(), which paints the field, so that the composition has been drawn by then.
  EXPECT_GT(rig.field()->compositionWidth(), 0);
  // A click elsewhere: the keys go in first, then the press is placed.
  QTest::mouseClick(rig.field(), Qt::LeftButton, {}, onD);
  EXPECT_FALSE(rig.controller.isComposing());
  // The apostrophes separate syllables in the pre-edit and are dropped on commit. The insertion
  // stays in the first row, so the point measured earlier still lies before "d".
  EXPECT_EQ(rig.marked(), "abnihao\nc|d");
  // The keys committed by the click can be undone like typed text.
  ASSERT_TRUE(rig.undo.canUndo());
}

TEST(EditorImeWidget, TheInputMethodsCommitReplacesItsPreedit) {
  EditorRig rig("ab|");
  rig.mark("ab|");
  preedit(rig.field(), "ni");
  QInputMethodEvent done;
  done.setCommitString(QString::fromUtf8("你"));
  QApplication::sendEvent(rig.field(), &done);
  EXPECT_FALSE(rig.controller.isComposing());
  // The letters "ni" were never in the document, so the commit has nothing to delete and goes in
  // at the caret.
  EXPECT_EQ(rig.marked(), QString::fromUtf8("ab你|"));
  // Plain commits type, through the normal line-break road.
  commit(rig.field(), "\n");
  EXPECT_EQ(rig.marked(), QString::fromUtf8("ab你\n|"));
}

TEST(EditorImeWidget, AReplacementRangeReachingBeforeTheWindowIsClamped) {
  QStringList lines;
  for (int i = 0; i < 20; ++i) lines << QStringLiteral("line %1").arg(i);
  const QString text = lines.join(u'\n');
  EditorRig rig(text);
  const std::int64_t caret = rig.controller.getLineStartOffset(10) + 3;
  rig.controller.setSelection(TextSelection::collapsed(caret));
  const std::int64_t windowStart = rig.controller.imeWindowStart();
  // With a window starting at 0, clamping to the document would look the same as clamping to the
  // window.
  ASSERT_GT(windowStart, 0);
  const int cursor = rig.editor->textInput()->query(Qt::ImCursorPosition).toInt();
  // Input method positions count from the window, document offsets from the start of the text;
  // windowStart is the difference between them.
  ASSERT_EQ(cursor, caret - windowStart);
  // A selection the input method sets counts from the window's start too.
  QInputMethodEvent select(QString(), {{QInputMethodEvent::Selection, cursor + 2, -4, QVariant()}});
  QApplication::sendEvent(rig.field(), &select);
  // The base is two past the caret and the length of -4 puts the extent two before it, so the
  // selection runs backwards from 75 to 71.
  EXPECT_EQ(rig.controller.selection(), (TextSelection{caret + 2, caret - 2}));
  // Collapsed again, so that the replacement range below counts from the caret and not from a
  // selection.
  rig.controller.setSelection(TextSelection::collapsed(caret));
  // The range asks for 1000 characters before the cursor and ends at -1000 + 1005 = 5 after it.
  // Its start falls outside the window and is cut to the window's start, while its end stays as
  // asked.
  commit(rig.field(), "X", -1000, 1005);
  // Only the window's text up to five after the cursor went; before it, nothing.
  EXPECT_EQ(rig.controller.text(), text.left(windowStart) + "X" + text.mid(caret + 5));
}

TEST(EditorImeWidget, WhileComposingKeysAreTheInputMethodsAndFocusLossCommits) {
  EditorRig rig("ab|");
  rig.mark("ab|");
  (void)rig.field()->grab();
  // Measured after a paint and before composing, to compare with the rectangle inside the
  // composition.
  const QRectF before = rig.editor->textInput()->caretRect();
  preedit(rig.field(), "ka");
  // Backspace has to pass by unhandled here: taking it would delete "b" from the document while
  // the letters being composed belong to the input method.
  EXPECT_FALSE(rig.taken(Qt::Key_Backspace));
  EXPECT_EQ(rig.controller.text(), "ab");
  // The input method's window follows the caret inside the composition.
  (void)rig.field()->grab();
  EXPECT_GT(rig.editor->textInput()->caretRect().left(), before.left());
  // Focus loss is handled before clearFocus() returns, so the commit can be checked at once.
  rig.field()->clearFocus();
  EXPECT_FALSE(rig.controller.isComposing());
  EXPECT_EQ(rig.marked(), "abka|");
  // Back in focus, the input method is shown the text as it now is.
  rig.field()->setFocus(Qt::OtherFocusReason);
  EXPECT_EQ(rig.editor->textInput()->query(Qt::ImSurroundingText).toString(), "abka");
  commit(rig.field(), "!");
  // The commit lands behind "abka", which shows that the input method and the document agree on
  // the caret after the focus came back.
  EXPECT_EQ(rig.marked(), "abka!|");
}

TEST(EditorImeWidget, AFloatingCursorDragMovesTheCaretFromWhereItBegan) {
  EditorRig rig("abc\ndef\nghi");
  rig.controller.setSelection(TextSelection::collapsed(1));
  const double row = rig.field()->lineHeight();
  // With the caret behind the first character, its x also serves as a step of one column.
  const double column = rig.field()->getCaretOffset().x();
  ASSERT_GT(column, 0);
  // Without a start an update has nothing to move from.
  rig.controller.updateFloatingCursor(FloatingCursorState::update, QPointF(0, row));
  EXPECT_EQ(rig.marked(), "a|bc\ndef\nghi");
  rig.controller.updateFloatingCursor(FloatingCursorState::start);
  rig.controller.updateFloatingCursor(FloatingCursorState::update, QPointF(0, row));
  EXPECT_EQ(rig.marked(), "abc\nd|ef\nghi");
  // Offsets count from where the drag began, not from the last update.
  rig.controller.updateFloatingCursor(FloatingCursorState::update, QPointF(column, 2 * row));
  // The drag began in row 0 at column 1; one column and two rows further is row 2, column 2.
  // Counted from the last update, the row would have been 3, past the end.
  EXPECT_EQ(rig.marked(), "abc\ndef\ngh|i");
  rig.controller.updateFloatingCursor(FloatingCursorState::end);
  rig.controller.updateFloatingCursor(FloatingCursorState::update, QPointF(0, -2 * row));
  // An update after the end is ignored just like one before the start.
  EXPECT_EQ(rig.marked(), "abc\ndef\ngh|i");
}

namespace {

// Records the geometry it is sent instead of passing it to a platform. It reports itself attached
// and current, and keeps every rectangle in order so that a test can count the sends and compare
// successive ones.
struct GeometryConnection final : TextInputConnection {
  int sizes = 0;
  std::vector<QRectF> carets, composings;
  bool attached() const override { return true; }
  bool isCurrent() const override { return true; }
  void setEditingState(const EditingValue&) override {}
  void acknowledgeClose() override {}
  void setEditableSizeAndTransform(QSizeF, const QTransform&) override { ++sizes; }
  void setCaretRect(const QRectF& rect) override { carets.push_back(rect); }
  void setComposingRect(const QRectF& rect) override { composings.push_back(rect); }
};

}  // namespace

TEST(EditorImeWidget, TheGeometryIsSentOnlyWhenItChanges) {
  // Declared before the rig, so it outlives the editor and controller that hold a pointer to it,
  // even when an assertion leaves the test early.
  GeometryConnection geometry;
  EditorRig rig("ab\ncd");
  rig.controller.setTextInputConnection(&geometry);
  rig.controller.setSelection(TextSelection::collapsed(1));
  (void)rig.field()->grab();
  ASSERT_EQ(geometry.carets.size(), 1u);
  EXPECT_EQ(geometry.sizes, 1);
  // Without a composition the composing rectangle is the caret's own.
  EXPECT_EQ(geometry.composings.back(), geometry.carets.back());
  (void)rig.field()->grab();
  EXPECT_EQ(geometry.carets.size(), 1u) << "an unchanged caret is not sent again";
  rig.controller.setSelection(TextSelection::collapsed(4));
  (void)rig.field()->grab();
  ASSERT_EQ(geometry.carets.size(), 2u);
  // Offset 4 is column 1 of the second line, so the caret has moved down a row.
  EXPECT_GT(geometry.carets[1].top(), geometry.carets[0].top());
  // While composing the caret follows the composition's own caret, and the
  // composing rectangle spans the drawn text.
  const EditingValue shown = rig.controller.currentEditingValue();
  // The delta must name positions in the text the input method was shown, so they come from that
  // value and not from the document.
  const std::int64_t at = shown.selection.extentOffset;
  rig.controller.updateEditingValueWithDeltas(
      {TextDelta::insertion(shown.text, at, "ka", TextSelection::collapsed(at + 1), {at, at + 2})});
  ASSERT_TRUE(rig.controller.isComposing());
  (void)rig.field()->grab();
  ASSERT_EQ(geometry.carets.size(), 3u);
  const QRectF caret = geometry.carets.back();
  const QRectF composing = geometry.composings.back();
  // The composition starts at the document caret, whose rectangle was the last one sent before
  // composing.
  EXPECT_EQ(composing.left(), geometry.carets[1].left());
  EXPECT_DOUBLE_EQ(composing.width(), rig.field()->compositionWidth());
  EXPECT_GT(composing.width(), 2);
  EXPECT_DOUBLE_EQ(caret.left(), composing.left() + rig.field()->compositionCaretX());
  // The selection was set at + 1, between "k" and "a", so the caret lies strictly inside the drawn
  // text.
  EXPECT_GT(rig.field()->compositionCaretX(), 0);
  EXPECT_LT(rig.field()->compositionCaretX(), composing.width());
  // Detaches the local connection before the test ends.
  rig.controller.setTextInputConnection(nullptr);
}

TEST(EditorImeWidget, ACompositionIsDrawnOnlyWhereItsLineIsShown) {
  QStringList lines{"a:", "  b: 1", "  c: 2", "d: 3"};
  // Four lines stand before these sixty, which gives the long line appended below index 64.
  for (int i = 0; i < 60; ++i) lines << QStringLiteral("e%1: x").arg(i);
  lines << QString(20000, u'y');  // a line far over the highlighting limit
  EditorRig rig(lines.join(u'\n'));
  const auto composeAt = [&](std::int64_t line, std::int64_t column) {
    // A composition left from the previous call is committed first, so it really enters the
    // document. The line start is therefore looked up afresh on each call.
    rig.controller.commitComposition();
    rig.controller.setSelection(TextSelection::collapsed(rig.controller.getLineStartOffset(line) + column));
    const EditingValue shown = rig.controller.currentEditingValue();
    const std::int64_t at = shown.selection.extentOffset;
    rig.controller.updateEditingValueWithDeltas(
        {TextDelta::insertion(shown.text, at, "ka", TextSelection::collapsed(at + 2), {at, at + 2})});
    // A failing ASSERT leaves just this lambda, not the test around it.
    ASSERT_TRUE(rig.controller.isComposing());
    rig.viewport().ensureLayout();
    (void)rig.field()->grab();
  };
  composeAt(1, 2);
  EXPECT_GT(rig.field()->compositionWidth(), 0);
  // Scrolled out of view: nothing drawn.
  rig.viewport().jumpVertical(rig.viewport().verticalPosition().maxScrollExtent());
  // The jump changes the scroll position; the layout has to follow before the paint can tell which
  // lines are in view.
  rig.viewport().ensureLayout();
  (void)rig.field()->grab();
  EXPECT_EQ(rig.field()->compositionWidth(), 0);
  // In the very long line it is drawn like anywhere else.
  composeAt(64, 10);
  EXPECT_GT(rig.field()->compositionWidth(), 0);
  // Composing in the line leaves its stored text untouched.
  EXPECT_EQ(rig.controller.getLineText(64), QString(20000, u'y'));
}
