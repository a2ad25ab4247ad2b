// The controller's editing commands on a virtual clock: deletion, word
// deletion, indentation, line moves, duplication, the replace primitives and
// cut, copy and paste over a steered clipboard.
#include "tests/app/editor_commands/commands_support.h"

#include "app/common/app_exception.h"
#include "app/common/common_log.h"

#include <functional>

using namespace quorvex;
using namespace quorvex::editor_test;

namespace {

using CommandCase = MarkedCase;

// The controller runs on a virtual clock with the steered clipboard installed, so a test can stop
// cut or paste between its steps and change things in the meantime. The tables reload the one
// controller for each case and compare marked texts. The controller is declared last and therefore
// destroyed first, while its scheduler and the clipboard are still in place.
class EditingCommands : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { initNativeLib(); }

  // The expected columns of the indentation cases rest on this unit of two spaces.
  void SetUp() override { c.setIndentation(true, 2); }

  void load(const QString& marked) {
    loadMarked(c, marked);
    c.takeChange();
  }
  // A command whose clipboard write is held back cannot finish here until that write has been
  // released.
  void run(Task<void> command) { waitFor(command); }
  void runCases(const std::vector<CommandCase>& cases) {
    for (const CommandCase& k : cases) {
      load(k.before);
      k.act(c);
      EXPECT_EQ(showMarked(c), k.after) << k.name;
    }
  }

  VirtualScheduler vs;
  ScopedScheduler scope{vs};
  std::shared_ptr<FakeClipboard> clip = std::make_shared<FakeClipboard>();
  ScopedClipboard installed{clip};
  CodeForgeController c;
};

}  // namespace

TEST_F(EditingCommands, DeletionByCharacterWordAndLineStart) {
  const QString smile = QString::fromUcs4(U"\U0001F600");
  auto bs = [](CodeForgeController& x) { x.backspace(); };
  auto del = [](CodeForgeController& x) { x.deleteForward(); };
  auto wordBack = [](CodeForgeController& x) { x.deleteWordBackward(); };
  auto wordFwd = [](CodeForgeController& x) { x.deleteWordForward(); };
  auto toStart = [](CodeForgeController& x) { x.deleteToLineStart(); };
  // Word deletion backward takes the spaces before the caret together with the token in front of
  // them: "foo.bar  |" loses five characters and keeps the stop. With nothing but spaces before it
  // on the line, it takes one. Forward, it passes over breaks and indentation to the next token,
  // so "a|\n\n  key: v" loses everything up to the colon. With a selection, that selection alone
  // is removed.
  const std::vector<CommandCase> cases{
      {"backspace at 0", "|ab", bs, "|ab"},
      {"delete at the end", "ab|", del, "ab|"},
      {"backspace takes a whole pair", "a" + smile + "|b", bs, "a|b"},
      {"delete takes one scalar", "a|" + smile + "b", del, "a|b"},
      {"backspace over a selection", "a^bc|d", bs, "a|d"},
      {"delete over a backward selection", "a|bc^d", del, "a|d"},
      {"word back: token and spaces", "foo.bar  |", wordBack, "foo.|"},
      {"word back: a run of stops", "foo..|", wordBack, "foo|"},
      {"word back: line start takes the break", "ab\n|cd", wordBack, "ab|cd"},
      {"word back: only spaces take one", "    |x", wordBack, "   |x"},
      {"word back: at 0", "|ab", wordBack, "|ab"},
      {"word back: a pair is its own token", "ab" + smile + "|", wordBack, "ab|"},
      {"word back: a selection", "a^b c|d", wordBack, "a|d"},
      {"word forward: blank lines and indentation", "a|\n\n  key: v", wordFwd, "a|: v"},
      {"word forward: the next word only", "|foo bar", wordFwd, "| bar"},
      {"word forward: spaces before the token go", "foo|  bar.baz", wordFwd, "foo|.baz"},
      {"word forward: white space to the end", "a|  \n  ", wordFwd, "a|"},
      {"word forward: at the end", "ab|", wordFwd, "ab|"},
      {"word forward: a pair between words", "a|" + smile + "b", wordFwd, "a|b"},
      {"to line start", "ab\ncd|e", toStart, "ab\n|e"},
      {"to line start at a line start", "ab\n|cd", toStart, "ab|cd"},
      {"to line start at 0", "|ab", toStart, "|ab"},
  };
  runCases(cases);
}

TEST_F(EditingCommands, IndentAndUnindentKeepTheSelectionOnItsText) {
  auto in = [](CodeForgeController& x) { x.indent(); };
  auto out = [](CodeForgeController& x) { x.unindent(); };
  // Each end of the selection moves by the spaces inserted before it: over three lines the base
  // goes from 1 to 3 and the extent from 7 to 13. Unindent removes up to two leading spaces per
  // line and leaves a tab alone. An end inside the removed spaces is held at its line's start
  // instead of slipping into the line above.
  const std::vector<CommandCase> cases{
      {"indent at the caret", "a|b", in, "a  |b"},
      {"indent three lines: start +2, end +6", "a^a\nbb\nc|c", in, "  a^a\n  bb\n  c|c"},
      {"indent keeps a backward selection", "a|a\nb^b", in, "  a|a\n  b^b"},
      {"unindent one space", " a|b", out, "a|b"},
      {"unindent leaves a tab", "\ta|b", out, "\ta|b"},
      {"unindent a caret inside the spaces", " | x", out, "|x"},
      {"unindent takes one unit of four spaces", "    x|", out, "  x|"},
      {"unindent several lines", "  a^a\n b\n  c|c", out, "a^a\nb\nc|c"},
      {"unindent: end inside the last line's spaces", "  ^a\n | b", out, "^a\n|b"},
  };
  runCases(cases);

  // Nothing to remove: no edit at all.
  load("a|b\nc");
  const std::int64_t v = c.version();
  c.unindent();
  // The unchanged version shows that no empty edit was sent, which comparing texts could not tell.
  EXPECT_EQ(c.version(), v);
}

TEST_F(EditingCommands, LineMovesAndDuplication) {
  auto up = [](CodeForgeController& x) { x.moveLineUp(); };
  auto down = [](CodeForgeController& x) { x.moveLineDown(); };
  auto dup = [](CodeForgeController& x) { x.duplicateLine(); };
  // A moved selection shifts by the length of the line it swaps with plus the break: past "cc" it
  // goes from 1 and 4 to 4 and 7. At the first or last line the move does nothing. Duplicating a
  // line puts the caret at the copy's start and gives up its column, while duplicating a selection
  // puts it after the inserted copy.
  const std::vector<CommandCase> cases{
      {"down", "a|a\nbbb\nc", down, "bbb\na|a\nc"},
      {"down on the last line", "a\nb|b", down, "a\nb|b"},
      {"up", "aaa\nb|b\nc", up, "b|b\naaa\nc"},
      {"up on line 0", "a|a\nb", up, "a|a\nb"},
      {"down with a selection over two lines", "a^a\nb|b\ncc", down, "cc\na^a\nb|b"},
      {"up keeps a backward selection", "x\na|a\nb^b", up, "a|a\nb^b\nx"},
      {"duplicate a line: caret to the copy's start", "a|bc\nd", dup, "abc\n|abc\nd"},
      {"duplicate the last line", "x\nab|", dup, "x\nab\n|ab"},
      {"duplicate a selection", "x^abc|y", dup, "xabcabc|y"},
  };
  runCases(cases);
}

TEST_F(EditingCommands, ReadOnlyViewsChangeNothingButCopy) {
  load("  a^bc|\nd");
  c.readOnly = true;
  const QString before = showMarked(c);
  const std::vector<std::function<void()>> commands{
      [&] { c.indent(); },           [&] { c.unindent(); },          [&] { c.backspace(); },
      [&] { c.deleteForward(); },    [&] { c.deleteWordBackward(); }, [&] { c.deleteWordForward(); },
      [&] { c.deleteToLineStart(); }, [&] { c.moveLineUp(); },         [&] { c.moveLineDown(); },
      [&] { c.duplicateLine(); },     [&] { c.insertAtCurrentCursor("x"); },
      [&] { run(c.cut()); },          [&] { run(c.paste()); },
  };
  // The clipboard is filled so that a paste which ignored the read-only flag would show in the
  // text.
  clip->held = QStringLiteral("pasted");
  for (const auto& command : commands) command();
  EXPECT_EQ(showMarked(c), before);
  // A read-only cut does not even write to the clipboard; it is no substitute for copy.
  EXPECT_EQ(clip->setTextCalls, 0);
  run(c.copy());
  EXPECT_EQ(clip->held, QStringLiteral("bc"));
}

TEST_F(EditingCommands, ReplacePrimitives) {
  // This object dies before the fixture's controller, so it has to be detached at the end of the
  // test.
  UndoRedoController undo;
  c.setUndoController(&undo);
  load("key: a\nother: b|");
  undo.clear();
  c.setSuggestions(std::vector<CodeForgeSuggestion>{{"x", std::nullopt, std::nullopt}});
  c.replaceRange(0, 3, QStringLiteral("a\r\nb"));
  // The CRLF is reduced to LF before the caret is placed: it stands at 3, behind the "b", and not
  // at 4.
  EXPECT_EQ(showMarked(c), "a\nb|: a\nother: b");
  EXPECT_FALSE(c.suggestions().has_value());

  // One edit over the span that changed, one undo step.
  undo.clear();
  // Two letters differ, at 5 and at 14, and the replacement covers 5 to 15 in one go, so a single
  // undo brings both back. The CRLF does not count as a difference.
  c.replaceText(QStringLiteral("a\nb: A\r\nother: B"));
  EXPECT_EQ(c.text(), QStringLiteral("a\nb: A\nother: B"));
  ASSERT_EQ(undo.undoStack().size(), 1u);
  EXPECT_EQ(undo.undoStack()[0]->kind(), EditOperationKind::replace);
  const std::int64_t v = c.version();
  // Setting the text it already has makes no edit, so the version stands still.
  c.replaceText(c.text());
  EXPECT_EQ(c.version(), v);
  ASSERT_TRUE(undo.undo());
  EXPECT_EQ(c.text(), QStringLiteral("a\nb: a\nother: b"));
  c.setUndoController(nullptr);
}

TEST_F(EditingCommands, WholeLineCopyPastesAboveTheCaretLine) {
  load("a|bc\nxyz");
  // With no selection, copy takes the caret's line with its break and remembers that it was a
  // whole line.
  run(c.copy());
  EXPECT_EQ(clip->held, QStringLiteral("abc\n"));
  c.setSelection(TextSelection::collapsed(6));  // "xy|z"
  run(c.paste());
  // The line goes in at offset 4, the start of the caret's line, and the caret moves from 6 to 10,
  // keeping its place in "xyz".
  EXPECT_EQ(showMarked(c), "abc\nabc\nxy|z");

  // Copying a selection clears the memory: the same text goes in at the caret.
  load("^abc\n|q");
  run(c.copy());
  c.setSelection(TextSelection::collapsed(5));
  run(c.paste());
  // The clipboard holds the same "abc\n" as before, so the text alone does not decide where a
  // paste goes.
  EXPECT_EQ(showMarked(c), "abc\nqabc\n|");

  // Pasted CRLF becomes LF; an empty or unreadable clipboard does nothing.
  load("x|");
  clip->held = QStringLiteral("a\r\nb");
  run(c.paste());
  EXPECT_EQ(showMarked(c), "xa\nb|");
  // This is a present but empty text, a different case from the refused read that follows; "never"
  // would appear if that read went through.
  clip->held = QString();
  run(c.paste());
  clip->failReads = true;
  clip->held = QStringLiteral("never");
  run(c.paste());
  EXPECT_EQ(showMarked(c), "xa\nb|");
}

TEST_F(EditingCommands, CutTakesTheLineWithItsBreak) {
  struct Case {
    const char* name;
    QString before, after, copied;
  };
  // The last line has no break after it, so the one before it is removed and the caret lands at
  // the start of the line above. The copied text ends in a break even then, and for an only line
  // too, so that it can be pasted back as a line.
  for (const Case& k : {
           Case{"middle line", "a\nb|b\nc", "a\n|c", "bb\n"},
           Case{"last of three", "a\nb\nc|c", "a\n|b", "cc\n"},
           Case{"only line", "a|b", "|", "ab\n"},
           Case{"selection", "a^bc|d", "a|d", "bc"},
       }) {
    load(k.before);
    run(c.cut());
    EXPECT_EQ(showMarked(c), k.after) << k.name;
    EXPECT_EQ(clip->held, k.copied) << k.name;
  }
}

TEST_F(EditingCommands, CutKeepsTheTextWhenTheWriteFailsOrTheStateMoved) {
  int failures = 0;
  c.onClipboardWriteFailed = [&] { ++failures; };
  load("a^bc|d");
  clip->failWrites = true;
  // Cut removes the text after the clipboard has accepted it, so a refused write loses nothing and
  // is reported once.
  run(c.cut());
  EXPECT_EQ(showMarked(c), "a^bc|d");
  EXPECT_EQ(failures, 1);
  // A failed copy leaves the whole-line memory alone.
  clip->failWrites = false;
  load("l|ine\nz");
  run(c.copy());
  clip->failWrites = true;
  run(c.copy());
  clip->failWrites = false;
  // The same text is put back by hand. Since the earlier successful copy is still remembered as a
  // whole line, the paste goes above "z"; had the failed copy cleared that memory, it would have
  // landed behind it.
  clip->held = QStringLiteral("line\n");
  c.setSelection(TextSelection::collapsed(6));
  run(c.paste());
  EXPECT_EQ(showMarked(c), "line\nline\nz|");
  EXPECT_EQ(failures, 2);

  // While the write is in flight the selection moves, the text changes, the
  // view turns read-only: nothing is removed.
  clip->holdWrites = true;
  // Each change breaks one condition that cut has to check again after its wait: the selection,
  // the text, or the right to edit.
  const std::vector<std::function<void()>> meanwhile{
      [&] { c.setSelection(TextSelection::collapsed(0)); },
      [&] { c.replaceRange(0, 0, QStringLiteral("x")); },
      [&] { c.readOnly = true; },
  };
  for (const auto& change : meanwhile) {
    load("a^bc|d");
    c.readOnly = false;
    Task<void> cutting = c.cut();
    // Lets the cut run up to its held write, so that the change falls in the middle of the
    // command.
    vs.runUntilIdle();
    ASSERT_EQ(clip->heldWrites.size(), 1u);
    change();
    // Taken after the change, so the inserted "x" belongs to the expected text.
    const QString expected = c.text();
    clip->releaseOne();
    run(cutting);
    EXPECT_EQ(c.text(), expected);
    // The write itself has landed, so such a cut ends up as a copy.
    EXPECT_EQ(clip->held, QStringLiteral("bc"));
  }
  c.readOnly = false;
}

TEST_F(EditingCommands, ACommandOfADestroyedControllerStopsAtItsWait) {
  clip->holdWrites = true;
  auto gone = std::make_unique<CodeForgeController>();
  CodeForgeDocument doc = valueOf(CodeForgeDocument::fromText(QStringLiteral("ab")));
  gone->load(doc);
  doc.dispose();
  gone->selectAll();
  Task<void> cutting = gone->cut();
  vs.runUntilIdle();
  // The controller goes while its cut is suspended, and the write is released afterwards. The
  // resumed command must not touch the controller's members, so it ends with a cancellation
  // instead of deleting the selection.
  gone.reset();
  clip->releaseOne();
  vs.runUntilIdle();
  EXPECT_TRUE(cutting.isDone());
  EXPECT_TRUE(isCancellation(cutting.error()));
}

TEST_F(EditingCommands, ReplacementsDuringAnUndoAreDropped) {
  UndoRedoController undo;
  c.setUndoController(&undo);
  load("ab|");
  undo.clear();
  c.replaceRange(2, 2, QStringLiteral("c"));
  // A listener that edits while the undo is being applied.
  const auto id = c.addEditListener([&](std::int64_t, std::int64_t, std::int64_t) {
    // Undo takes the "c" away and the listener answers with an insertion; were it accepted, the
    // text would be "Xab" and the remaining undo steps would no longer match their offsets.
    if (undo.isApplying()) c.replaceRange(0, 0, QStringLiteral("X"));
  });
  ASSERT_TRUE(undo.undo());
  EXPECT_EQ(c.text(), QStringLiteral("ab"));
  // The listener refers to the local undo object and must be gone before that object is.
  c.removeEditListener(id);
  c.setUndoController(nullptr);
}

TEST_F(EditingCommands, ADetachedCommandThatFailsIsLoggedAsAWarning) {
  std::vector<std::pair<std::string, CommonLogLevel>> logged;
  const CommonLogSink previous =
      setCommonLogSink([&](const std::string& text, CommonLogLevel level) { logged.emplace_back(text, level); });
  c.detachCommand(Task<void>::fromError(std::make_exception_ptr(StateError("rope gone"))), "cut");
  // A cancelled command and a finished one leave no message, so the failure above is the one entry
  // expected.
  c.detachCommand(Task<void>::fromError(std::make_exception_ptr(TaskCancelled())), "copy");
  c.detachCommand(Task<void>::done(), "paste");
  vs.runUntilIdle();
  // The sink writes into a local vector; it is taken out before the assertions, since a failed
  // ASSERT returns at once and would leave it installed.
  setCommonLogSink(previous);
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_EQ(logged[0].first, "editor: cut failed: rope gone");
  EXPECT_EQ(logged[0].second, CommonLogLevel::warning);
}
