/*
 * Drives a CodeForgeController through word completion, accepting suggestions and walking snippet
 * stops, with its timers on a virtual scheduler. Where typing matters, type() inserts the text,
 * records whether it starts a word and notifies; settle() then moves the clock past the delay and
 * waits for the word extraction, so the list is looked at only after it. Tests about the list
 * itself put one up directly with showCompletion(). The snippet half first checks the expansion
 * alone, as text and stop ranges, then how the controller moves these stops as edits shift them.
 */
#include "tests/app/editor_completion/completion_support.h"

#include "app/editor/code_forge_snippet_expansion.h"
#include "app/editor/range_error.h"
#include "app/editor/undo_redo_controller.h"

namespace quorvex::completion_test {
namespace {

class ControllerCompletion : public ControllerTest {
 protected:
  // The test framework calls only the most derived SetUp, so the base one, which turns on
  // two-space indentation, has to be called from here.
  void SetUp() override {
    ControllerTest::SetUp();
    c.wordCompletion = true;
  }
};

TEST_F(ControllerCompletion, DocumentWordsWithThePrefixShortestFirstAfterTheDelay) {
  load("profile process proc product\n|");
  int heard = 0;
  c.addSuggestionListener([&] { ++heard; });
  type("p");
  type("r");
  type("o");
  vs.advance(Duration(150));
  EXPECT_FALSE(c.suggestions());  // still inside the delay
  settle();
  // "proc" is shortest; the other three have seven letters each and come in alphabetical order,
  // although "profile" stands first in the document.
  EXPECT_EQ(labels(), (std::vector<QString>{"proc", "process", "product", "profile"}));
  EXPECT_EQ(c.selectedSuggestion(), 0);
  EXPECT_GT(heard, 0);
  EXPECT_EQ(c.completionStart(), c.selection().extentOffset - 3);

  // A space typed last shows nothing: the list goes 200 ms later.
  type(" ");
  vs.advance(Duration(100));
  EXPECT_TRUE(c.suggestions());
  settle();
  EXPECT_FALSE(c.suggestions());
  EXPECT_FALSE(c.selectedSuggestion());

  // So does a digit.
  type("p");
  settle();
  // A list has to be up at this point, or the check after the digit would prove nothing.
  ASSERT_TRUE(c.suggestions());
  type("1");
  settle();
  EXPECT_FALSE(c.suggestions());
}

TEST_F(ControllerCompletion, PrefixOfTheWordBeforeTheCaret) {
  struct Case {
    const char* text;
    const char* prefix;
  };
  // A word may contain digits but not begin with one: "x12" comes back whole, "12ab" gives
  // nothing. Text after the caret does not count, an emoji ends a word as "(" does, and the search
  // stops at the start of the line.
  const std::vector<Case> cases = {
      {"a x12|", "x12"}, {"12ab|", ""}, {"|abc", ""}, {"foo(|", ""}, {"ab\xF0\x9F\x98\x80" "cd|", "cd"},
      {"line\n|next", ""},
  };
  for (const Case& k : cases) {
    load(QString::fromUtf8(k.text));
    EXPECT_EQ(c.getCurrentWordPrefixAt(c.selection().extentOffset), QString::fromUtf8(k.prefix)) << k.text;
  }
}

TEST_F(ControllerCompletion, SelectionWrapsAndAcceptingReplacesThePrefix) {
  load("process pro|");
  c.showCompletion(CodeForgeCompletion{"pro", {{"process", {}, {}}, {"program", {}, {}}, {"proxy", {}, {}}}});
  c.moveSuggestionSelection(-1);  // Up on the first: the last
  EXPECT_EQ(c.selectedSuggestion(), 2);
  c.moveSuggestionSelection(1);  // Down on the last: the first
  EXPECT_EQ(c.selectedSuggestion(), 0);
  c.setWordTyped(true);
  // Without an index the selected entry, 0, is taken. "process" replaces "pro" at 8 to 11, which
  // puts the caret at 8 + 7 = 15.
  c.acceptSuggestion();
  EXPECT_EQ(c.text(), "process process");
  EXPECT_EQ(c.selection(), TextSelection::collapsed(15));
  EXPECT_FALSE(c.suggestions());
  EXPECT_FALSE(c.wordTyped());

  // An index past the end is clamped; a start left on another line never
  // reaches before the caret's line.
  load("first|\nse");
  c.showCompletion(CodeForgeCompletion{"first", {{"second", {}, {}}, {"select", {}, {}}}});
  EXPECT_EQ(c.completionStart(), 0);
  c.setSelection(TextSelection::collapsed(c.length()));
  // The list has two entries, so 7 becomes 1, "select". The caret is at 8 and its line starts at
  // 6, so just "se" is replaced, although the completion start is still 0.
  c.acceptSuggestion(7);
  EXPECT_EQ(c.text(), "first\nselect");
}

TEST_F(ControllerCompletion, AcceptingASnippetExpandsItAtThePrefix) {
  load("  ty|");
  c.showCompletion(CodeForgeCompletion{"ty", {{"type", {}, CodeForgeSnippet{"type: ${1:ss}$0"}}}});
  c.acceptSuggestion();
  EXPECT_EQ(c.text(), "  type: ss");
  // The placeholder is at 6 to 8 within the expansion; the expansion starts where the prefix did,
  // at 2, so the selection is 8 to 10.
  EXPECT_EQ(c.selection(), (TextSelection{8, 10}));
  EXPECT_TRUE(c.snippetActive());
  EXPECT_FALSE(c.suggestions());
}

TEST_F(ControllerCompletion, ASourceGetsTheRequestAndTheControllerAddsNoWords) {
  load("alpha\nb\xF0\x9F\x98\x80x|yz\n");
  std::optional<CodeForgeCompletionRequest> seen;
  c.completionSource = [&](const CodeForgeCompletionRequest& r) -> std::optional<CodeForgeCompletion> {
    seen = r;
    EXPECT_EQ((*r.lines)[0], "alpha");
    // The text has three lines, the last one empty after the final newline, so 3 is the first
    // index out of range.
    EXPECT_THROW((*r.lines)[3], RangeError);
    try {
      const_cast<CodeForgeDocumentLines&>(*r.lines).set(0, "x");
      ADD_FAILURE() << "a request's lines were written";
    } catch (const UnsupportedOperation& e) {
      EXPECT_STREQ(e.what(), "The lines are read-only");
    }
    return CodeForgeCompletion{"x", {{"xylophone", {}, {}}}};
  };
  type("x");
  settle();
  // If the source never ran, the expectations inside the lambda would have been skipped without a
  // failure; this catches that.
  ASSERT_TRUE(seen);
  EXPECT_EQ(seen->line, 1);
  EXPECT_EQ(seen->column, 5);  // UTF-16 units: the emoji counts two
  EXPECT_EQ(seen->textBeforeCaret(), QString::fromUtf8("b\xF0\x9F\x98\x80xx"));
  EXPECT_EQ(seen->version, c.version());
  // The document's words reach the source in the request, yet the list below holds just the one
  // entry the source returned.
  EXPECT_FALSE(seen->words.empty());
  EXPECT_EQ(labels(), std::vector<QString>{"xylophone"});
  // The edit since the request's version - 1 is one change on line 1.
  EXPECT_EQ(c.linesEditedBetween(seen->version - 1, seen->version)->line, 1);

  // A non-collapsed selection asks nobody.
  seen.reset();
  c.setSelection(TextSelection{0, 3});
  EXPECT_FALSE(c.complete());
  EXPECT_FALSE(seen);
}

// An attached view that reports no input focus, which is enough to keep a list from showing.
class NoFocusView : public CodeForgeView {
 public:
  void scrollToLine(std::int64_t) override {}
  bool hasInputFocus() const override { return false; }
};

TEST_F(ControllerCompletion, NothingShowsWithoutFocusOrAfterDisposal) {
  load("process\n|");
  NoFocusView view;
  c.attachView(&view);
  type("p");
  settle();
  EXPECT_FALSE(c.suggestions());
  // The view is a local while the controller belongs to the fixture and outlives it, so it is
  // detached before it goes out of scope.
  c.detachView(&view);

  // A run waiting for the words when the controller is disposed shows nothing.
  auto other = std::make_unique<CodeForgeController>();
  other->wordCompletion = true;
  CodeForgeDocument doc = editor_test::valueOf(CodeForgeDocument::fromText("process\n"));
  other->load(doc);
  doc.dispose();
  int heard = 0;
  other->addSuggestionListener([&] { ++heard; });
  other->setSelection(TextSelection::collapsed(other->length()));
  // The steps of type() written out, because that helper works on the fixture's own controller.
  other->handleInsertion(other->length(), "p", TextSelection::collapsed(other->length() + 1));
  other->setWordTyped(true);
  other->notifyListeners();
  vs.advance(Duration(350));
  other->dispose();
  // Counted after dispose(), so a notification sent by the disposal itself does not matter, only
  // one that arrives later.
  const int heardBefore = heard;
  const auto deadline = std::chrono::steady_clock::now() + 2s;
  while (std::chrono::steady_clock::now() < deadline && other->extractingWords()) {
    vs.runUntilIdle();
    std::this_thread::yield();
  }
  vs.runUntilIdle();
  EXPECT_FALSE(other->suggestions());
  EXPECT_EQ(heard, heardBefore);
  EXPECT_FALSE(other->completionTimerPending());
}

TEST_F(ControllerCompletion, HidingEvents) {
  const std::vector<std::pair<const char*, std::function<void(CodeForgeController&)>>> cases = {
      {"caret move", [](CodeForgeController& k) { k.pressLeftArrowKey(false); }},
      {"replace", [](CodeForgeController& k) { k.replaceRange(0, 1, "x"); }},
      {"load",
       [](CodeForgeController& k) {
         CodeForgeDocument d = editor_test::valueOf(CodeForgeDocument::fromText("new"));
         k.load(d);
         d.dispose();
       }},
  };
  for (const auto& [name, run] : cases) {
    load("pro|");
    c.showCompletion(CodeForgeCompletion{"pro", {{"process", {}, {}}}});
    ASSERT_TRUE(c.suggestions());
    // Set by hand so that the check below shows the event clearing it, not a flag that was never
    // set.
    c.setWordTyped(true);
    run(c);
    EXPECT_FALSE(c.suggestions()) << name;
    EXPECT_FALSE(c.wordTyped()) << name;
  }
}

// --- Snippets -----------------------------------------------------------

TEST(SnippetExpansionTest, TextAndStops) {
  using R = SnippetExpansion::Range;
  struct Case {
    const char* body;
    const char* indent;
    const char* text;
    std::vector<R> stops;
  };
  // Stops come in order of their number, with the final one last: $0, or the end of the text when
  // the body has none. So "$10 $2" gives stop 2 at 1, stop 10 at 0, then the end at 1. A repeated
  // number keeps its first place, though its placeholder text is still inserted. Offsets count an
  // emoji as one.
  const std::vector<Case> cases = {
      {"${1:name}: ${2:value}$0", "", "name: value", {{0, 4}, {6, 11}, {11, 11}}},
      {"key: $1", "", "key: ", {{5, 5}, {5, 5}}},
      {"plain", "", "plain", {{5, 5}}},
      {"\\$1 \\} \\\\ \\n", "", "$1 } \\ \\n", {{9, 9}}},
      {"$x and ${1", "", "$x and ${1", {{10, 10}}},
      {"${1x}", "", "${1x}", {{5, 5}}},
      {"${1:a}${1:b}$1", "", "ab", {{0, 1}, {2, 2}}},
      {"${1:a${2:b}c}", "", "abc", {{0, 3}, {1, 2}, {3, 3}}},
      {"${1:open", "", "open", {{0, 4}, {4, 4}}},
      {"a:\n\tb", "    ", "a:\n      b", {{10, 10}}},
      {"\xF0\x9F\x98\x80${1:x}", "", "\xF0\x9F\x98\x80x", {{1, 2}, {2, 2}}},
      {"$10 $2", "", " ", {{1, 1}, {0, 0}, {1, 1}}},
  };
  for (const Case& k : cases) {
    // The second argument is put after each newline and the third replaces a tab. In the "a:\n\tb"
    // case that is 4 + 2 = 6 spaces before "b", so the end is 3 + 6 + 1 = 10.
    const SnippetExpansion e(QString::fromUtf8(k.body), k.indent, "  ");
    EXPECT_EQ(e.text(), QString::fromUtf8(k.text)) << k.body;
    EXPECT_EQ(e.stops(), k.stops) << k.body;
  }
  EXPECT_EQ(escapeSnippet("a$b}c\\"), "a\\$b\\}c\\\\");
  EXPECT_EQ(SnippetExpansion(escapeSnippet("$1 ${2}"), "", "").text(), "$1 ${2}");
}

class Snippets : public ControllerTest {
 protected:
  void SetUp() override {
    ControllerTest::SetUp();
    c.setUndoController(&undo);
  }
  UndoRedoController undo;
};

TEST_F(Snippets, StopsFollowTypingAndTabWalksThem) {
  load("|");
  c.insertSnippet(CodeForgeSnippet{"${1:name}: ${2:value}$0"}, 0);
  EXPECT_EQ(c.text(), "name: value");
  EXPECT_EQ(c.selection(), (TextSelection{0, 4}));
  // Typing over the placeholder keeps stop 2 on "value".
  c.edit(0, 4, "host", TextSelection::collapsed(4));
  c.edit(4, 4, "s", TextSelection::collapsed(5));
  // "host" is as long as "name", so only the added "s" moves the second stop, from 6..11 to 7..12.
  // That "s" went in at the very end of the first stop and still counts as inside it, which is why
  // going back selects 0 to 5.
  EXPECT_EQ(c.snippetStops()->at(1), (CodeForgeController::SnippetStop{7, 12}));
  EXPECT_TRUE(c.nextSnippetStop());
  EXPECT_EQ(c.selection(), (TextSelection{7, 12}));
  EXPECT_TRUE(c.previousSnippetStop());
  EXPECT_EQ(c.selection(), (TextSelection{0, 5}));
  EXPECT_TRUE(c.previousSnippetStop());  // on the first: selected again
  EXPECT_TRUE(c.nextSnippetStop());
  EXPECT_TRUE(c.nextSnippetStop());
  EXPECT_EQ(c.selection(), TextSelection::collapsed(12));
  // Reaching the final stop ends the snippet, so the next call returns false and leaves Tab free
  // to indent.
  EXPECT_FALSE(c.snippetActive());
  EXPECT_FALSE(c.nextSnippetStop());
  // The insertion is one undo step.
  undo.undo();
  undo.undo();
  undo.undo();
  // One undo each for "s" and "host", and a third for the whole insertion.
  EXPECT_EQ(c.text(), "");
}

TEST_F(Snippets, AnEditOutsideTheStopOrAnUndoEndsTheSnippet) {
  load("    x|");
  // The second argument is where the replaced text starts: from 4 up to the caret at 5, so the "x"
  // goes. The new line repeats the four spaces of the current one and the tab adds two.
  c.insertSnippet(CodeForgeSnippet{"a:\n\tb: ${1:v}$0"}, 4);
  EXPECT_EQ(c.text(), "    a:\n      b: v");
  ASSERT_TRUE(c.snippetActive());
  c.edit(0, 0, "#", TextSelection::collapsed(1));
  EXPECT_FALSE(c.snippetActive());
  // Tab then falls back to indenting.
  EXPECT_FALSE(c.nextSnippetStop());

  load("|");
  c.insertSnippet(CodeForgeSnippet{"${1:a} ${2:b}"}, 0);
  ASSERT_TRUE(c.snippetActive());
  undo.undo();
  EXPECT_FALSE(c.snippetActive());

  // A read-only controller inserts nothing.
  load("|");
  // Set after load(), so that the document is in place first. Each test gets a new fixture, so the
  // flag does not reach other tests.
  c.readOnly = true;
  c.insertSnippet(CodeForgeSnippet{"x"}, 0);
  EXPECT_EQ(c.text(), "");
}

}  // namespace
}  // namespace quorvex::completion_test
