// The input window, offsets between it and the document, full values and
// delta batches from the platform, and edits that reach beyond the window.
#include "tests/app/editor_ime/ime_rig.h"

using namespace quorvex;
using namespace quorvex::editor_test;
using namespace std::chrono_literals;

namespace {

QString repeated(const QString& unit, int times) {
  QString out;
  out.reserve(unit.size() * times);
  for (int i = 0; i < times; ++i) out += unit;
  return out;
}

const QString kPair = QString::fromUtf8("😀");  // one scalar, two units

class EditorIme : public ImeRig {};

}  // namespace

TEST(EditorImeHelpers, ChangedSpanNeverSplitsASurrogatePair) {
  struct Case {
    QString oldText, newText;
    std::optional<ChangedSpan> want;
  };
  // U+1F600 and U+1F601 share their high surrogate; U+1F600 and U+2F600
  // (not a real pair partner, but the same low unit) share the low one.
  const QString a = QString::fromUtf8("😀");
  const QString b = QString::fromUtf8("😁");
  const QString sameLow = QString(QChar(0xD87D)) + a[1];
  const std::vector<Case> cases = {
      {"abc", "abc", std::nullopt},
      {"abc", "abXc", ChangedSpan{2, 2, "X"}},
      {"x" + a + "y", "x" + b + "y", ChangedSpan{1, 3, b}},                  // common high unit at the start
      {"x" + a + "y", "x" + sameLow + "y", ChangedSpan{1, 3, sameLow}},      // common low unit at the end
      {a, b, ChangedSpan{0, 2, b}},                                           // pair at both ends of the text
      {"ab" + a, "ab", ChangedSpan{2, 4, ""}},
      {"", "z", ChangedSpan{0, 0, "z"}},
  };
  for (const Case& k : cases) EXPECT_EQ(changedSpan(k.oldText, k.newText), k.want) << k.oldText.toStdString() << " -> " << k.newText.toStdString();
}

TEST(EditorImeHelpers, CarriageReturnsAndTheirRemoval) {
  struct Count {
    QString text;
    std::int64_t u, want;
  };
  for (const Count& k : std::vector<Count>{{"a\nb", 3, 0},
                                           {"a\r\nb\r\nc", 0, 0},
                                           {"a\r\nb\r\nc", 1, 0},
                                           {"a\r\nb\r\nc", 2, 1},  // the pair straddles the offset
                                           {"a\r\nb\r\nc", 3, 1},
                                           {"a\r\nb\r\nc", 7, 2},
                                           {"a\r\nb\r\nc", 99, 2},
                                           {"a\rb\r\n", 5, 1}}) {
    EXPECT_EQ(carriageReturnsBefore(k.text, k.u), k.want) << k.text.toStdString() << " at " << k.u;
  }
  const EditingValue plain{"a\nb", {1, 2}, {0, 1}};
  EXPECT_EQ(withoutCarriageReturns(plain), plain);
  const EditingValue crlf{"ab\r\ncd\r\nef", {5, 9}, {4, 6}};
  EXPECT_EQ(withoutCarriageReturns(crlf), (EditingValue{"ab\ncd\nef", {4, 7}, {3, 5}}));
  const EditingValue none{"a\r\nb", {4, 4}, {-1, -1}};
  EXPECT_EQ(withoutCarriageReturns(none), (EditingValue{"a\nb", {3, 3}, {-1, -1}}));
  EXPECT_EQ(withoutSyllableSeparators(QString::fromUtf8("ni'hao’")), "nihao");
}

// ---- the window ----------------------------------------------------------------

TEST_F(EditorIme, TheWindowOfAnEmptyDocumentIsEmpty) {
  load("");
  EXPECT_EQ(c.currentEditingValue(), (EditingValue{"", {0, 0}, {-1, -1}}));
  EXPECT_EQ(c.imeWindowStart(), 0);
}

TEST_F(EditorIme, ShortLinesGiveTwoLinesAroundTheSelection) {
  QStringList lines;
  for (int i = 0; i < 10; ++i) lines << QStringLiteral("line%1").arg(i);
  load(lines.join(u'\n'));
  struct Case {
    std::int64_t line;
    int first, last;
  };
  for (const Case& k : std::vector<Case>{{5, 3, 7}, {0, 0, 2}, {9, 7, 9}, {1, 0, 3}}) {
    c.setSelection(TextSelection::collapsed(c.getLineStartOffset(k.line) + 2));
    EXPECT_EQ(c.imeWindowText(), lines.mid(k.first, k.last - k.first + 1).join(u'\n')) << "line " << k.line;
    EXPECT_EQ(c.imeWindowStart(), c.getLineStartOffset(k.first));
    // The window's last line carries no line break; the caret is window-relative.
    EXPECT_EQ(c.currentEditingValue().selection.extentOffset, c.getLineStartOffset(k.line) + 2 - c.imeWindowStart());
  }
}

TEST_F(EditorIme, ALongLineGetsACharacterWindowAroundTheCaret) {
  load(repeated("0123456789", 10000));  // one line of 100,000 characters
  struct Case {
    std::int64_t caret, start, length;
  };
  for (const Case& k : std::vector<Case>{{50000, 47952, 4096}, {100, 0, 4096}, {100000, 97952, 2048}}) {
    c.setSelection(TextSelection::collapsed(k.caret));
    EXPECT_EQ(c.imeWindowStart(), k.start) << "caret " << k.caret;
    EXPECT_EQ(c.imeWindowText(), c.documentSubstring(k.start, k.start + k.length));
  }
}

TEST_F(EditorIme, TypingInALongLineKeepsTheHeldWindowUntilTheCaretNearsItsEdge) {
  load(repeated("0123456789", 10000));
  c.setSelection(TextSelection::collapsed(50000));
  resync();
  ASSERT_EQ(c.imeWindowStart(), 47952);
  const std::size_t sentBefore = connection.sent.size();
  // Typing moves the caret towards the window's end; the window stays put.
  for (int i = 0; i < 100; ++i) {
    send(platform.type("x"));
    EXPECT_EQ(c.imeWindowStart(), 47952);
  }
  EXPECT_EQ(c.selection().extentOffset, 50100);
  EXPECT_EQ(c.documentSubstring(50000, 50100), repeated("x", 100));
  EXPECT_EQ(connection.sent.size(), sentBefore) << "the platform's window already holds the typed text";
  // A caret within 256 of the held window's end gets a new window.
  c.setSelection(TextSelection::collapsed(47952 + 4096 + 100 - 200));
  EXPECT_NE(c.imeWindowStart(), 47952);
  // A held window grown past 6144 by what the platform typed is replaced too.
  load(repeated("0123456789", 10000));
  c.setSelection(TextSelection::collapsed(50000));
  resync();
  const std::size_t sentThen = connection.sent.size();
  send(platform.type(repeated("x", 2100)));
  EXPECT_EQ(c.selection().extentOffset, 52100);
  EXPECT_GT(connection.sent.size(), sentThen);
  EXPECT_EQ(c.imeWindowStart(), 52100 - 2048);
  EXPECT_EQ(platform.shown.text.size(), 4096);
}

// ---- full values -------------------------------------------------------------------

TEST_F(EditorIme, AFullValueWithCarriageReturnsStoresLineBreaks) {
  load("ab\ncd|");
  // The platform typed "X" at the end and shows its line break as "\r\n".
  c.updateEditingValue({"ab\r\ncdX", {7, 7}, {}});
  EXPECT_EQ(c.text(), "ab\ncdX");
  EXPECT_EQ(c.selection(), TextSelection::collapsed(6));
  // The platform is sent the window without the carriage return.
  ASSERT_FALSE(connection.sent.empty());
  EXPECT_EQ(connection.sent.back().text, "ab\ncdX");
  // A selection after a "\r\n" lands one lower.
  c.updateEditingValue({"ab\r\ncdX", {5, 7}, {}});
  EXPECT_EQ(c.selection(), (TextSelection{4, 6}));
}

TEST_F(EditorIme, AReadOnlyControllerIgnoresThePlatform) {
  load("abc|");
  c.readOnly = true;
  c.updateEditingValue({"abcd", {4, 4}, {}});
  send(platform.type("d"));
  send(platform.compose("k"));
  EXPECT_EQ(c.text(), "abc");
  EXPECT_FALSE(c.isComposing());
}

// ---- delta batches -----------------------------------------------------------------

TEST_F(EditorIme, ANonTextUpdateEchoingTheLastSentSelectionMovesNothing) {
  load("hello world|");
  c.setSelection(TextSelection::collapsed(2));
  resync();
  const TextSelection echoed = connection.sent.back().selection;
  // The editor moves on while the platform cannot hear it; the platform then
  // repeats what it was last told.
  connection.isAttached = false;
  c.setSelection(TextSelection::collapsed(8));
  connection.isAttached = true;
  send(TextDelta::nonText(platform.shown.text, echoed));
  EXPECT_EQ(c.selection(), TextSelection::collapsed(8));
  // A selection the platform chose itself is taken.
  send(TextDelta::nonText(platform.shown.text, TextSelection{0, 5}));
  EXPECT_EQ(c.selection(), (TextSelection{0, 5}));
}

TEST_F(EditorIme, PlatformTypingGoesThroughThePipeline) {
  load("key|");
  c.setIndentation(true, 2);
  send(platform.type(":"));
  EXPECT_FALSE(c.wordTyped());
  // A line break from the platform takes the normal newline road (indent).
  send(platform.type("\n"));
  EXPECT_EQ(showMarked(c), "key:\n  |");
  send(platform.type("v"));
  EXPECT_TRUE(c.wordTyped());
  EXPECT_EQ(showMarked(c), "key:\n  v|");
}

TEST_F(EditorIme, ALineBreakWithSuggestionsShownMayAcceptOneInstead) {
  load("pro|");
  int accepted = 0;
  c.acceptSuggestionOnNewline = [&] {
    ++accepted;
    return true;
  };
  c.setSuggestions(std::vector<CodeForgeSuggestion>{{"proxies", std::nullopt, std::nullopt}});
  send(platform.type("\n"));
  EXPECT_EQ(accepted, 1);
  EXPECT_EQ(c.text(), "pro");
  // Without suggestions the hook is not asked.
  c.setSuggestions(std::nullopt);
  send(platform.type("\n"));
  EXPECT_EQ(accepted, 1);
  EXPECT_EQ(c.text(), "pro\n");
}

// ---- beyond the window ---------------------------------------------------------------

class EditorImeBeyondWindow : public EditorIme {
 protected:
  // 30,000 digits on one line, with the 10,000 from 5,000 selected: the
  // platform's window holds only the selection's last 2,048.
  void SetUp() override {
    EditorIme::SetUp();
    full = repeated("0123456789", 3000);
    load(full);
    c.setSelection(TextSelection{5000, 15000});
    resync();
    ASSERT_EQ(c.imeWindowStart(), 12952);
    ASSERT_EQ(platform.shown.selection, (TextSelection{0, 2048}));
  }
  QString full;
};

TEST_F(EditorImeBeyondWindow, TypingOverAWideSelectionRemovesAllOfItAsOneStep) {
  struct Case {
    const char* name;
    std::vector<TextDelta> batch;
  };
  const QString w = platform.shown.text;
  const std::vector<Case> cases = {
      {"replacement", {TextDelta::replacement(w, {0, 2048}, "Z", TextSelection::collapsed(1))}},
      {"deletion then insertion",
       {TextDelta::deletion(w, {0, 2048}, TextSelection::collapsed(0)),
        TextDelta::insertion(w.mid(2048), 0, "Z", TextSelection::collapsed(1))}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    load(full);
    c.setSelection(TextSelection{5000, 15000});
    send(k.batch);
    EXPECT_EQ(c.length(), 20001);
    EXPECT_EQ(c.text(), full.left(5000) + "Z" + full.mid(15000));
    EXPECT_EQ(c.selection(), TextSelection::collapsed(5001));
    ASSERT_TRUE(undo.undo());
    EXPECT_EQ(c.text(), full);
    EXPECT_FALSE(undo.canUndo());
  }
}

TEST_F(EditorImeBeyondWindow, ComposingOverAWideSelectionRemovesAllOfItAsOneStep) {
  struct Case {
    const char* name;
    TextDelta first;
  };
  const QString w = platform.shown.text;
  const std::vector<Case> cases = {
      {"the platform replaces what it sees",
       TextDelta::replacement(w, {0, 2048}, "n", TextSelection::collapsed(1), {0, 1})},
      {"the platform still shows the selection",
       TextDelta::insertion(w, 2048, "n", TextSelection::collapsed(2049), {2048, 2049})},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    load(full);
    c.setSelection(TextSelection{5000, 15000});
    send(k.first);
    ASSERT_TRUE(c.isComposing());
    EXPECT_EQ(c.text(), full.left(5000) + full.mid(15000));
    EXPECT_EQ(c.imeComposition()->offset, 5000);
    c.commitComposition();
    EXPECT_EQ(showMarked(c), full.left(5000) + "n|" + full.mid(15000));
    ASSERT_TRUE(undo.undo());
    EXPECT_EQ(c.text(), full);
    EXPECT_FALSE(undo.canUndo());
  }
}

TEST_F(EditorImeBeyondWindow, APlatformCutLeavesTheWholeSelectionOnTheClipboard) {
  // The platform put what it saw on the clipboard and deleted it.
  clipboard->held = platform.shown.text.left(2048);
  send(TextDelta::deletion(platform.shown.text, {0, 2048}, TextSelection::collapsed(0)));
  vs.runUntilIdle();
  EXPECT_EQ(c.text(), full.left(5000) + full.mid(15000));
  EXPECT_EQ(clipboard->held, full.mid(5000, 10000));
}

TEST_F(EditorImeBeyondWindow, AFailedClipboardWideningKeepsTheTextAndTheClipboard) {
  clipboard->held = platform.shown.text.left(2048);
  clipboard->failWrites = true;
  send(TextDelta::deletion(platform.shown.text, {0, 2048}, TextSelection::collapsed(0)));
  vs.runUntilIdle();
  EXPECT_EQ(c.text(), full.left(5000) + full.mid(15000));
  EXPECT_EQ(clipboard->held, full.mid(12952, 2048));
  // Another text on the clipboard by the time it is read is not touched.
  clipboard->failWrites = false;
  load(full);
  c.setSelection(TextSelection{5000, 15000});
  resync();
  clipboard->held = QStringLiteral("something else");
  send(TextDelta::deletion(platform.shown.text, {0, 2048}, TextSelection::collapsed(0)));
  vs.runUntilIdle();
  EXPECT_EQ(clipboard->held, "something else");
}

TEST_F(EditorIme, ACollapseAndDeleteThenTypingJoinWithin150Ms) {
  struct Case {
    std::chrono::milliseconds gap;
    QString afterOneUndo;
  };
  for (const Case& k : std::vector<Case>{{100ms, "hello world"}, {200ms, "hello "}}) {
    SCOPED_TRACE(k.gap.count());
    load("hello ^world|");
    const QString w = platform.shown.text;
    // The platform collapses the selection, then deletes the old range.
    send({TextDelta::nonText(w, TextSelection::collapsed(6)),
          TextDelta::deletion(w, {6, 11}, TextSelection::collapsed(6))});
    EXPECT_EQ(showMarked(c), "hello |");
    vs.advance(k.gap);
    send(TextDelta::insertion("hello ", 6, "X", TextSelection::collapsed(7)));
    EXPECT_EQ(showMarked(c), "hello X|");
    ASSERT_TRUE(undo.undo());
    EXPECT_EQ(c.text(), k.afterOneUndo);
  }
}

TEST_F(EditorIme, ACaretMovedAwayDropsThePendingSelection) {
  load("hello ^world|");
  const QString w = platform.shown.text;
  send(TextDelta::nonText(w, TextSelection::collapsed(6)));
  // The caret leaves the point where the platform collapsed the selection.
  send(TextDelta::nonText(w, TextSelection::collapsed(2)));
  send(TextDelta::deletion(w, {1, 2}, TextSelection::collapsed(1)));
  EXPECT_EQ(showMarked(c), "h|llo world");
}

TEST_F(EditorIme, ABatchOnASupersededWindowIsRetypedOrDropped) {
  struct Case {
    const char* name;
    bool deletes;
    QString want;
  };
  for (const Case& k : std::vector<Case>{{"insertions", false, "abc(x|)"}, {"a deletion", true, "abc(|)"}}) {
    SCOPED_TRACE(k.name);
    load("abc|");
    // The editor pairs the bracket: its window now differs from the platform's.
    send(platform.type("("));
    ASSERT_EQ(showMarked(c), "abc(|)");
    const QString stale = QStringLiteral("abc(");  // the platform has not seen the pair yet
    if (k.deletes) {
      send({TextDelta::insertion(stale, 4, "x", TextSelection::collapsed(5)),
            TextDelta::deletion(stale + "x", {0, 1}, TextSelection::collapsed(4))});
    } else {
      send(TextDelta::insertion(stale, 4, "x", TextSelection::collapsed(5)));
    }
    EXPECT_EQ(showMarked(c), k.want);
  }
}

TEST_F(EditorIme, AMovedWindowAppliesTheEditAtThePlatformsOldCaret) {
  const QString digits = repeated("0123456789", 1000);
  load(digits);
  c.setSelection(TextSelection::collapsed(5000));
  resync();
  ASSERT_EQ(c.imeWindowStart(), 2952);
  // The platform moves its caret near the window's end; the editor's new
  // window starts elsewhere but holds the same text.
  c.updateEditingValue({platform.shown.text, TextSelection::collapsed(3948), {}});
  ASSERT_EQ(c.selection(), TextSelection::collapsed(6900));
  ASSERT_EQ(c.imeWindowStart(), 4852);
  ASSERT_EQ(c.imeWindowText(), platform.shown.text);
  // A backspace computed on the old window.
  send(TextDelta::deletion(platform.shown.text, {3947, 3948}, TextSelection::collapsed(3947)));
  EXPECT_EQ(c.text(), digits.left(6899) + digits.mid(6900));
  EXPECT_EQ(c.selection(), TextSelection::collapsed(6899));
}

TEST_F(EditorIme, FloatingCursorAndSelectorsWithoutAViewChangeNothing) {
  load("abc|");
  c.updateFloatingCursor(FloatingCursorState::update, QPointF(10, 0));
  c.performSelector("moveToBeginning");
  EXPECT_EQ(showMarked(c), "abc|");
}
