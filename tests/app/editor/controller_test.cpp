// The controller and its edit pipeline on a virtual clock: buffered
// typing, rope edits, reads through the buffer, the change record, the
// line-edit log, typing conveniences and undo through the pipeline.
#include "app/common/app_exception.h"
#include "app/editor/code_forge_controller.h"
#include "app/editor/text_offsets.h"
#include "tests/app/editor/editor_test_support.h"

#include <gtest/gtest.h>

#include <tuple>

using namespace quorvex;
using namespace quorvex::editor_test;
using namespace std::chrono_literals;

namespace {

using Edit = std::tuple<std::int64_t, std::int64_t, std::int64_t>;

// Runs a real controller against a scheduler whose time moves when a test advances it, so delayed
// work happens at known instants. Tests start from load(), act through type(), backspace() or
// direct calls, and then compare what the controller reports with what its rope holds; the two
// differ while a line is buffered. Two listeners count notifications and log edits, and load()
// clears both along with the pending change record, so later assertions see the effects of the
// tested steps alone. Offsets count Unicode scalars, not UTF-16 units.
class EditorController : public ::testing::Test {
 protected:
  // Runs before the first fixture object is built, and so before its scope member puts the virtual
  // scheduler in place.
  static void SetUpTestSuite() { initNativeLib(); }

  void SetUp() override {
    c.addListener([this] { ++notified; });
    c.addEditListener([this](std::int64_t s, std::int64_t r, std::int64_t i) { edits.emplace_back(s, r, i); });
  }

  // Leaves the caret at the end of the text, where the controller puts it on loading. A test that
  // works elsewhere has to set the selection itself and, if it counts notifications, reset
  // notified afterwards.
  void load(const QString& text) {
    CodeForgeDocument doc = valueOf(CodeForgeDocument::fromText(text));
    c.load(doc);
    doc.dispose();
    c.takeChange();
    edits.clear();
    notified = 0;
  }
  // Types at the caret as the text input does.
  void type(const QString& s) {
    // The text goes in at the extent and nothing is removed, so a selected range would stay in the
    // text. The new caret moves by scalars: an emoji advances it by 1, not by its 2 units.
    const std::int64_t at = c.selection().extentOffset;
    c.handleInsertion(at, s, TextSelection::collapsed(at + scalarLength(s)));
  }
  // Needs a collapsed caret past offset 0; there is no guard for the start of the text.
  void backspace() {
    const std::int64_t at = c.selection().extentOffset;
    c.handleDeletion(at - 1, at, TextSelection::collapsed(at - 1));
  }

  VirtualScheduler vs;
  // Declared between vs and c on purpose: members are built in order and destroyed in reverse, so
  // the controller lives wholly within the scheduler's scope.
  ScopedScheduler scope{vs};
  CodeForgeController c;
  int notified = 0;
  // Entries are start, scalars removed and scalars inserted, in the order the edit listener gets
  // them.
  std::vector<Edit> edits;
};

}  // namespace

TEST_F(EditorController, ANewControllerIsOneEmptyUnmodifiedLine) {
  EXPECT_EQ(c.length(), 0);
  EXPECT_EQ(c.lineCount(), 1);
  EXPECT_EQ(c.text(), QString());
  EXPECT_FALSE(c.isModified());
  EXPECT_EQ(c.tabSpace(), QStringLiteral("\t"));
  c.setIndentation(true, 2);
  EXPECT_EQ(c.tabSpace(), QStringLiteral("  "));
}

TEST_F(EditorController, LoadingPutsTheCaretAtTheEndAndLeavesUndoAlone) {
  UndoRedoController undo;
  c.setUndoController(&undo);
  type(QStringLiteral("ab"));
  ASSERT_TRUE(undo.canUndo());
  edits.clear();
  notified = 0;
  CodeForgeDocument doc = valueOf(CodeForgeDocument::fromText(QStringLiteral("one\ntwo")));
  c.load(doc);
  EXPECT_EQ(c.selection(), TextSelection::collapsed(7));
  // Listeners hear of a load as one edit over the whole text: the 2 typed scalars go and 7 come
  // in.
  EXPECT_EQ(edits, (std::vector<Edit>{{0, 2, 7}}));
  EXPECT_EQ(notified, 1);
  EXPECT_TRUE(c.takeChange().documentReplaced);
  // The one step is the typing of "ab" from before the load; loading neither adds a step nor
  // clears the history.
  EXPECT_EQ(undo.undoStack().size(), 1u);
  EXPECT_FALSE(c.isModified());
  // The document stays the caller's: disposing it leaves the editor's copy.
  doc.dispose();
  EXPECT_EQ(c.text(), QStringLiteral("one\ntwo"));
  // The unwritten line of the old text is dropped, not written later.
  vs.advance(1s);
  EXPECT_EQ(c.rope().getText(), QStringLiteral("one\ntwo"));
}

TEST_F(EditorController, TypingOnALineStaysInTheBufferUntilAPause) {
  load(QStringLiteral("key: \nnext"));
  c.setSelection(TextSelection::collapsed(5));
  notified = 0;
  const std::int64_t v0 = c.version();
  // The keys are 50 ms apart, and each one restarts the 100 ms wait for the flush. Taking the
  // change inside the loop empties the record, so what is taken after the flush comes from the
  // flush alone.
  for (const char* ch : {"a", "b", "c"}) {
    type(QString::fromUtf8(ch));
    EXPECT_TRUE(c.takeChange().typed);
    vs.advance(50ms);
  }
  EXPECT_EQ(c.version(), v0 + 3);
  EXPECT_EQ(edits, (std::vector<Edit>{{5, 0, 1}, {6, 0, 1}, {7, 0, 1}}));
  EXPECT_EQ(c.rope().getText(), QStringLiteral("key: \nnext"));
  // Buffered keys reach the edit listeners at once, but the general listeners hear nothing until
  // the flush.
  EXPECT_EQ(notified, 0);
  vs.advance(49ms);  // 99 ms after the last key
  EXPECT_TRUE(c.hasActiveBuffer());
  vs.advance(1ms);
  EXPECT_FALSE(c.hasActiveBuffer());
  EXPECT_EQ(c.rope().getText(), QStringLiteral("key: abc\nnext"));
  EXPECT_EQ(notified, 1);
  // The flush moves text that was already counted, so it must not advance the version a second
  // time.
  EXPECT_EQ(c.version(), v0 + 3);
  const CodeForgeChange change = c.takeChange();
  EXPECT_EQ(change.lineEdit, (LineEdit{0, 0, 0}));
  EXPECT_FALSE(change.typed);
  // A second take finds a fresh record.
  EXPECT_EQ(c.takeChange(), CodeForgeChange{});
}

TEST_F(EditorController, ReadsSeeTheBufferedLine) {
  load(QStringLiteral("aa\nbb\ncc"));
  c.setSelection(TextSelection::collapsed(5));
  type(QString::fromUcs4(U"\U0001F600x"));  // 3 units, 2 scalars on line 1
  ASSERT_TRUE(c.hasActiveBuffer());
  const QString expected = QStringLiteral("aa\nbb") + QString::fromUcs4(U"\U0001F600x") + QStringLiteral("\ncc");
  // 8 scalars were loaded and 2 are buffered. Counting UTF-16 units would give 11.
  EXPECT_EQ(c.length(), 10);
  EXPECT_EQ(c.text(), expected);
  EXPECT_EQ(c.getLineText(1), QStringLiteral("bb") + QString::fromUcs4(U"\U0001F600x"));
  EXPECT_EQ(c.getLineStartOffset(2), 8);
  EXPECT_EQ(c.getLineStartOffset(1), 3);
  struct At {
    std::int64_t offset, line;
  };
  for (const At& a : {At{2, 0}, At{3, 1}, At{7, 1}, At{8, 2}, At{10, 2}}) {
    EXPECT_EQ(c.getLineAtOffset(a.offset), a.line) << a.offset;
  }
  EXPECT_EQ(c.getLinesRange(0, 3), (std::vector<QString>{"aa", c.getLineText(1), "cc"}));
  // The range starts before the buffered scalars and ends after the next break, so the result
  // joins buffer and rope text.
  EXPECT_EQ(c.documentSubstring(4, 9), QStringLiteral("b") + QString::fromUcs4(U"\U0001F600x") + QStringLiteral("\nc"));
  EXPECT_EQ(c.documentSubstring(0, 10), expected);
  // The reads above must not have flushed the buffer as a side effect.
  EXPECT_EQ(c.rope().getText(), QStringLiteral("aa\nbb\ncc"));
}

TEST_F(EditorController, ModifiedComparesWithTheLoadedText) {
  load(QStringLiteral("abc"));
  type(QStringLiteral("d"));
  EXPECT_TRUE(c.isModified());
  backspace();
  EXPECT_FALSE(c.isModified());  // same length, same text, through the buffer
  vs.advance(200ms);
  EXPECT_FALSE(c.isModified());
  // The length stays 3 while the text becomes "xbc", so comparing lengths alone would miss the
  // change.
  c.edit(0, 1, QStringLiteral("x"), TextSelection::collapsed(1));
  EXPECT_TRUE(c.isModified());
}

TEST_F(EditorController, SelectionIsClampedAndAnEqualOneChangesNothing) {
  load(QStringLiteral("0123456789"));
  // Equal to the caret left by loading, hence no notification.
  c.setSelection(TextSelection::collapsed(10));
  EXPECT_EQ(notified, 0);
  // The extent is cut to the length, 10, and the remaining fields pass through unchanged.
  c.setSelection({5, 500, TextAffinity::upstream, true});
  EXPECT_EQ(c.selection(), (TextSelection{5, 10, TextAffinity::upstream, true}));
  EXPECT_EQ(notified, 1);
  EXPECT_TRUE(c.takeChange().selectionChanged);
  c.setSelection({-4, 3});
  EXPECT_EQ(c.selection().baseOffset, 0);
}

TEST_F(EditorController, ReplacingWithEqualTextRecordsNothing) {
  UndoRedoController undo;
  c.setUndoController(&undo);
  load(QStringLiteral("name: a\nport: 1"));
  c.setSelection(TextSelection::collapsed(7));
  type(QStringLiteral("b"));  // unflushed
  undo.clear();
  c.takeChange();
  const std::int64_t version = c.version();
  notified = 0;
  edits.clear();

  CodeForgeDocument same = valueOf(CodeForgeDocument::fromText(QStringLiteral("name: ab\nport: 1")));
  // The comparison takes in the unflushed "b". Against the rope alone, which still has "name: a",
  // the texts would differ and a needless undo step would be recorded.
  c.replaceDocument(same);
  EXPECT_EQ(c.version(), version);
  EXPECT_FALSE(undo.canUndo());
  EXPECT_EQ(notified, 0);
  EXPECT_TRUE(edits.empty());
  EXPECT_TRUE(c.hasActiveBuffer());

  // A different text is one undoable document step.
  CodeForgeDocument other = valueOf(CodeForgeDocument::fromText(QStringLiteral("mode: rule")));
  c.replaceDocument(other);
  other.dispose();
  same.dispose();
  EXPECT_EQ(c.text(), QStringLiteral("mode: rule"));
  // The pending line is settled on the way, but the replacement counts as one version.
  EXPECT_EQ(c.version(), version + 1);
  // The old text has 8 + 1 + 7 = 16 scalars and the new one 10.
  EXPECT_EQ(edits, (std::vector<Edit>{{0, 16, 10}}));
  EXPECT_EQ(c.takeChange().lineEdit, (LineEdit{0, 0, 1}));
  // The caret stood at 8 after typing, which still fits in the 10 new scalars, so it stays there.
  EXPECT_EQ(c.selection(), TextSelection::collapsed(8));
  ASSERT_EQ(undo.undoStack().size(), 1u);
  EXPECT_EQ(undo.undoStack()[0]->kind(), EditOperationKind::document);
  EXPECT_TRUE(c.isModified());

  ASSERT_TRUE(undo.undo());
  EXPECT_EQ(c.text(), QStringLiteral("name: ab\nport: 1"));
  ASSERT_TRUE(undo.redo());
  EXPECT_EQ(c.text(), QStringLiteral("mode: rule"));
  EXPECT_EQ(undo.undoStack().size(), 1u);
}

TEST_F(EditorController, ListenersCannotChangeWhileNotified) {
  c.addListener([this] { c.addListener([] {}); });
  // The error raised inside the listener comes out of notifyListeners itself.
  EXPECT_THROW(c.notifyListeners(), StateError);
  // The mark is gone afterwards: adding outside a notification works.
  EXPECT_NO_THROW(c.addListener([] {}));

  // A second controller is needed because c keeps the listener that throws on each notification.
  CodeForgeController d;
  CodeForgeController::ListenerId self = 0;
  self = d.addListener([&] { d.removeListener(self); });
  EXPECT_THROW(d.notifyListeners(), StateError);
  // Edit listeners run on a copy and may remove themselves.
  int calls = 0;
  CodeForgeController::ListenerId editSelf = 0;
  // The id is captured by reference, as it is known only after addEditListener returns.
  editSelf = d.addEditListener([&](std::int64_t, std::int64_t, std::int64_t) {
    ++calls;
    d.removeEditListener(editSelf);
  });
  d.edit(0, 0, QStringLiteral("a"), TextSelection::collapsed(1));
  d.edit(1, 1, QStringLiteral("b"), TextSelection::collapsed(2));
  EXPECT_EQ(calls, 1);
}

TEST_F(EditorController, DisposeStopsTheFlushAndTheListeners) {
  load(QStringLiteral("abc"));
  type(QStringLiteral("x"));
  c.dispose();
  // Well past the 100 ms pause, so a flush still scheduled would have run and notified by now.
  vs.advance(1s);
  EXPECT_EQ(notified, 0);
  c.notifyListeners();
  EXPECT_EQ(notified, 0);
  EXPECT_TRUE(c.rope().isDisposed());
}

TEST_F(EditorController, LineBreaksAndCrossLineDeletesTakeTheRope) {
  load(QStringLiteral("ab\ncd"));
  c.setSelection(TextSelection::collapsed(1));
  type(QStringLiteral("x"));
  ASSERT_TRUE(c.hasActiveBuffer());
  c.takeChange();
  // The buffered "axb" has to reach the rope before the break goes in at 2; otherwise the offset
  // would refer to text the rope does not have.
  c.edit(2, 2, QStringLiteral("\n"), TextSelection::collapsed(3));
  EXPECT_FALSE(c.hasActiveBuffer());
  EXPECT_EQ(c.rope().getText(), QStringLiteral("ax\nb\ncd"));
  // The flush {0,0,0} and the break {1,0,0} merge into one record.
  EXPECT_EQ(c.takeChange().lineEdit, (LineEdit{1, 0, 0}));

  c.edit(3, 6, QString(), TextSelection::collapsed(3));  // "b\nc"
  EXPECT_FALSE(c.hasActiveBuffer());
  EXPECT_EQ(c.rope().getText(), QStringLiteral("ax\nd"));
  EXPECT_EQ(c.takeChange().lineEdit, (LineEdit{0, 1, 1}));
}

TEST_F(EditorController, TwoRopeEditsMergeIntoOneRecord) {
  load(QStringLiteral("l0\nl1\nl2\nl3\nl4"));
  c.edit(3, 3, QStringLiteral("n1\nn2\n"), TextSelection::collapsed(9));  // two lines before line 1
  c.edit(12, 17, QString(), TextSelection::collapsed(12));                  // "l2\nl3" of the new text
  EXPECT_EQ(c.text(), QStringLiteral("l0\nn1\nn2\nl1\n\nl4"));
  // Old lines 1..3 became new lines 1..4.
  EXPECT_EQ(c.takeChange().lineEdit, (LineEdit{3, 1, 2}));
}

TEST_F(EditorController, EmptyEditsAdvanceTheVersionOnly) {
  UndoRedoController undo;
  c.setUndoController(&undo);
  load(QStringLiteral("abc"));
  const std::int64_t v = c.version();
  // Nothing is removed or inserted, yet the edit opens the line buffer and takes a version; edit
  // listeners and undo are left out.
  c.edit(1, 1, QString(), TextSelection::collapsed(1));
  EXPECT_EQ(c.version(), v + 1);
  EXPECT_TRUE(c.hasActiveBuffer());
  EXPECT_TRUE(edits.empty());
  EXPECT_FALSE(undo.canUndo());
}

TEST_F(EditorController, PastedLineBreaksAreNormalised) {
  load(QString());
  c.edit(0, 0, QStringLiteral("a\r\nb\r\n"), TextSelection::collapsed(6));
  EXPECT_EQ(c.text(), QStringLiteral("a\nb\n"));
  // The caller's caret, 6, counts the two "\r" that were dropped, so it is moved back to 4.
  EXPECT_EQ(c.selection(), TextSelection::collapsed(4));
  c.edit(4, 4, QStringLiteral("c\rd"), TextSelection::collapsed(7));
  // A lone "\r" is kept, so here the caret given by the caller already fits.
  EXPECT_EQ(c.text(), QStringLiteral("a\nb\nc\rd"));
  EXPECT_EQ(c.selection(), TextSelection::collapsed(7));
}

TEST_F(EditorController, BracketsAndQuotesPair) {
  load(QString());
  type(QStringLiteral("f"));
  type(QStringLiteral("("));
  EXPECT_EQ(c.text(), QStringLiteral("f()"));
  EXPECT_EQ(c.selection(), TextSelection::collapsed(2));
  const std::int64_t v = c.version();
  type(QStringLiteral(")"));  // types over the closer
  EXPECT_EQ(c.text(), QStringLiteral("f()"));
  EXPECT_EQ(c.selection(), TextSelection::collapsed(3));
  // Typing over the closer moves the caret without changing the text, so there is no new version,
  // though the change record still says typed.
  EXPECT_EQ(c.version(), v);
  EXPECT_TRUE(c.takeChange().typed);

  struct Case {
    QString before, typed, after;
  };
  // A quote stays single after "a" and after U+4E2D, but gets its partner after a space and after
  // U+00E9. Brackets pair in an empty text.
  for (const Case& k : {Case{"a", "'", "a'"}, Case{"a ", "'", "a ''"}, Case{"x ", "\"", "x \"\""},
                        Case{QString::fromUcs4(U"\u4E2D"), "\"", QString::fromUcs4(U"\u4E2D\"")},
                        Case{QString::fromUcs4(U"\u00E9"), "'", QString::fromUcs4(U"\u00E9''")}, Case{"", "[", "[]"},
                        Case{"", "{", "{}"}}) {
    load(k.before);
    type(k.typed);
    EXPECT_EQ(c.text(), k.after) << k.before.toStdString() << " + " << k.typed.toStdString();
  }
}

TEST_F(EditorController, EnterIndents) {
  // Set once before the loop; the expected texts rely on it surviving each load.
  c.setIndentation(true, 2);
  struct Case {
    QString text;
    std::int64_t caret;
    QString after;
    std::int64_t caretAfter;
  };
  // A new line copies the indent of the current one, and a trailing colon or an open bracket adds
  // a level: "  key:" gives 4 spaces and the caret 6 + 1 + 4 = 11. If the closer follows, even
  // past blanks or line breaks, a further line with the outer indent is inserted after the caret,
  // and the text that stood there is kept.
  for (const Case& k : {
           Case{"  key:", 6, "  key:\n    ", 11},
           Case{"  key: v", 8, "  key: v\n  ", 11},
           Case{"f {}", 3, "f {\n  \n}", 6},
           Case{"f {  }", 3, "f {\n  \n  }", 6},
           Case{"  [\n\n  ]", 3, "  [\n    \n  \n\n  ]", 8},
           Case{"x", 1, "x\n", 2},
       }) {
    load(k.text);
    c.setSelection(TextSelection::collapsed(k.caret));
    type(QStringLiteral("\n"));
    EXPECT_EQ(c.text(), k.after) << k.text.toStdString();
    EXPECT_EQ(c.selection(), TextSelection::collapsed(k.caretAfter)) << k.text.toStdString();
  }
}

TEST_F(EditorController, TheLineEditLogForgetsBeyondItsLimit) {
  load(QStringLiteral("a\nb"));
  const std::int64_t start = c.version();
  c.edit(2, 2, QStringLiteral("x"), TextSelection::collapsed(3));  // line 1
  EXPECT_EQ(c.linesEditedBetween(start, c.version()), (LineEdit{0, 1, 0}));
  // Equal versions mean no edits lie between them, which also gives an empty result.
  EXPECT_EQ(c.linesEditedBetween(c.version(), c.version()), std::nullopt);
  for (int i = 0; i < 300; ++i) {
    c.edit(0, 0, QStringLiteral("\n"), TextSelection::collapsed(1));
  }
  EXPECT_EQ(c.linesEditedBetween(start, c.version()), std::nullopt);
  const std::int64_t recent = c.version() - 2;
  EXPECT_EQ(c.linesEditedBetween(recent, c.version()), (LineEdit{2, 0, 0}));
}

TEST_F(EditorController, UndoOfATypedWordRestoresTextAndSelection) {
  UndoRedoController undo;
  c.setUndoController(&undo);
  load(QStringLiteral("say "));
  for (const char* ch : {"h", "i"}) {
    type(QString::fromUtf8(ch));
    // The pause lets each letter flush on its own, yet both end up in one undo step: merging does
    // not depend on the buffer.
    vs.advance(100ms);
  }
  EXPECT_EQ(c.text(), QStringLiteral("say hi"));
  ASSERT_EQ(undo.undoStack().size(), 1u);
  ASSERT_TRUE(undo.undo());
  EXPECT_EQ(c.text(), QStringLiteral("say "));
  EXPECT_EQ(c.selection(), TextSelection::collapsed(4));
  EXPECT_TRUE(c.takeChange().selectionChanged);
  EXPECT_FALSE(undo.canUndo());
  EXPECT_EQ(undo.redoStack().size(), 1u);
  ASSERT_TRUE(undo.redo());
  EXPECT_EQ(c.text(), QStringLiteral("say hi"));
  EXPECT_EQ(undo.undoStack().size(), 1u);
  // Unbinding releases only this controller's own binding.
  CodeForgeController other;
  // The history has one binding at a time, and this call takes it over from c. Clearing c's side
  // must then leave the new binding alone, which the successful undo shows.
  other.setUndoController(&undo);
  c.setUndoController(nullptr);
  EXPECT_TRUE(undo.undo());
  other.setUndoController(nullptr);
  EXPECT_FALSE(undo.undo());
}
