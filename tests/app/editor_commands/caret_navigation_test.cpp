// Caret moves: characters, lines without a goal column, Home and End, word
// moves over the three token kinds, collapsed folds; the word characters
// and the span two texts differ in.
#include "tests/app/editor_commands/commands_support.h"

#include "app/editor/word_chars.h"

#include <QRegularExpression>

#include <functional>

using namespace quorvex;
using namespace quorvex::editor_test;

namespace {

using MoveCase = MarkedCase;

// Cases are marked texts: one is loaded, a move is applied, and the result is rendered back with
// its caret and selection for comparison. The fold helper adds to the controller's current folds,
// so several calls build up a nested or mixed set until a load or an explicit reset empties it.
class CaretNavigation : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { initNativeLib(); }

  void load(const QString& marked) { loadMarked(c, marked); }
  // The same controller serves the whole table; reloading before each case sets text and selection
  // anew, so one failing case does not spill into the next.
  void runCases(const std::vector<MoveCase>& cases) {
    for (const MoveCase& k : cases) {
      load(k.before);
      k.act(c);
      EXPECT_EQ(showMarked(c), k.after) << k.name;
    }
  }
  // Folds lines start+1..end under the header `start`.
  void fold(std::int64_t start, std::int64_t end) {
    FoldMap m = c.foldings();
    auto r = std::make_shared<FoldRange>(start, end);
    r->isFolded = true;
    m[start] = r;
    c.setFoldings(std::move(m));
  }

  VirtualScheduler vs;
  // Declared between the scheduler and the controller, so the controller is built after the scope
  // and destroyed before it.
  ScopedScheduler scope{vs};
  CodeForgeController c;
};

}  // namespace

TEST_F(CaretNavigation, CharacterLineAndDocumentMoves) {
  auto left = [](CodeForgeController& x) { x.pressLeftArrowKey(false); };
  auto shiftLeft = [](CodeForgeController& x) { x.pressLeftArrowKey(true); };
  auto right = [](CodeForgeController& x) { x.pressRightArrowKey(false); };
  auto shiftRight = [](CodeForgeController& x) { x.pressRightArrowKey(true); };
  auto up = [](CodeForgeController& x) { x.pressUpArrowKey(false); };
  auto down = [](CodeForgeController& x) { x.pressDownArrowKey(false); };
  auto shiftDown = [](CodeForgeController& x) { x.pressDownArrowKey(true); };
  auto home = [](CodeForgeController& x) { x.pressHomeKey(); };
  auto end = [](CodeForgeController& x) { x.pressEndKey(true); };
  // The flag passed to a move says whether the selection is extended. Without it, a left or right
  // arrow on a selection goes to that edge and no further: in "a^bc|d" left gives 1, not 2. A
  // surrogate pair counts as one step, and up or down with no line to go to runs to the start or
  // end of the text.
  const std::vector<MoveCase> cases{
      {"left collapses to the start", "a^bc|d", left, "a|bcd"},
      {"right collapses to the end", "a|bc^d", right, "abc|d"},
      {"left at 0", "|ab", left, "|ab"},
      {"shift left at 0 keeps the selection", "|a^b", shiftLeft, "|a^b"},
      {"shift right extends", "a^b|cd", shiftRight, "a^bc|d"},
      {"left over a pair", QString::fromUcs4(U"a\U0001F600|"), left, QString::fromUcs4(U"a|\U0001F600")},
      {"up on the first line", "ab|c\nd", up, "|abc\nd"},
      {"down on the last line", "a\nb|cd", down, "a\nbcd|"},
      {"up keeps the column", "abcd\nab|", up, "ab|cd\nab"},
      {"down clamps to a short line", "abcdef|\nab", down, "abcdef\nab|"},
      {"shift down extends from the base", "a^b|c\ndef", shiftDown, "a^bc\nde|f"},
      {"home goes to column 0", "  ab|c", home, "|  abc"},
      {"home at column 0 stays", "x\n|  a", home, "x\n|  a"},
      {"shift end", "a|bc\nd", end, "a^bc|\nd"},
      {"document end", "|ab\ncd", [](CodeForgeController& x) { x.pressDocumentEndKey(true); }, "^ab\ncd|"},
      {"document home", "ab\nc|d", [](CodeForgeController& x) { x.pressDocumentHomeKey(); }, "|ab\ncd"},
      {"select all", "a|b\ncd", [](CodeForgeController& x) { x.selectAll(); }, "^ab\ncd|"},
  };
  runCases(cases);

  // No goal column: through a short line the column shortens for good.
  load("0123456789|abc\nabc\n0123456789abc");
  // The caret starts in column 10, is cut to 3 by the short line, and stays in column 3 on the
  // long line below instead of returning to 10.
  c.pressDownArrowKey(false);
  EXPECT_EQ(showMarked(c), "0123456789abc\nabc|\n0123456789abc");
  c.pressDownArrowKey(false);
  EXPECT_EQ(showMarked(c), "0123456789abc\nabc\n012|3456789abc");
}

TEST_F(CaretNavigation, HorizontalMovesCloseTheSuggestionList) {
  load("ab|");
  for (const auto& move : std::vector<std::function<void()>>{[&] { c.pressLeftArrowKey(false); },
                                                               [&] { c.pressRightArrowKey(false); },
                                                               [&] { c.pressHomeKey(); }, [&] { c.pressEndKey(); }}) {
    // Set again for each move, because the move before it has already dropped the list.
    c.setSuggestions(std::vector<CodeForgeSuggestion>{{"abc", std::nullopt, std::nullopt}});
    move();
    EXPECT_FALSE(c.suggestions().has_value());
  }
  // An empty list still has a value, which makes it possible to tell a list left alone from one
  // that was dropped; a line move and a word move both leave it.
  c.setSuggestions(std::vector<CodeForgeSuggestion>{});
  c.pressDownArrowKey(false);
  c.moveWordLeft();
  EXPECT_TRUE(c.suggestions().has_value());
}

TEST_F(CaretNavigation, WordMoves) {
  auto wl = [](CodeForgeController& x) { x.moveWordLeft(); };
  auto wr = [](CodeForgeController& x) { x.moveWordRight(); };
  // A move right from inside a token stops at that token's end, while one from white space runs on
  // to the next token, across blank lines if need be. A move left first skips the spaces and then
  // takes the token before them, so "foo  |bar" goes from 5 to 0, but spaces that reach back to
  // the line start stop it there. Stops form a run of their own, and Cyrillic letters fall outside
  // the word characters, so the move halts between them and "ab".
  const std::vector<MoveCase> cases{
      {"right from inside a word stops at its end", "f|oo bar", wr, "foo| bar"},
      {"right from the space stops at the next word", "foo| bar", wr, "foo |bar"},
      {"right in the last word stops at the line end", "foo b|ar\nx", wr, "foo bar|\nx"},
      {"right at the line end goes to the next line", "foo|\nbar", wr, "foo\n|bar"},
      {"right in trailing spaces skips blank lines", "foo |  \n\n   \n  bar", wr, "foo   \n\n   \n  |bar"},
      {"right in the last token of the text", "foo b|ar", wr, "foo bar|"},
      {"right over stops", "a|..b", wr, "a..|b"},
      {"right over a pair", QString::fromUcs4(U"|\U0001F600b"), wr, QString::fromUcs4(U"\U0001F600|b")},
      {"left skips spaces to the previous word", "foo  |bar", wl, "|foo  bar"},
      {"left from inside a word", "foo ba|r", wl, "foo |bar"},
      {"left at a line start goes to the previous end", "ab\n|cd", wl, "ab|\ncd"},
      {"left over only spaces", "x\n   |a", wl, "x\n|   a"},
      {"left over stops", "ab..|", wl, "ab|.."},
      {"left at 0", "|ab", wl, "|ab"},
      {"cyrillic is not a word character", QString::fromUcs4(U"ab\u0416\u0416|"), wl,
       QString::fromUcs4(U"ab|\u0416\u0416")},
  };
  runCases(cases);
  load("a|b cd");
  // With the flag set the base stays at 1 and just the extent moves, to 2.
  c.moveWordRight(true);
  EXPECT_EQ(showMarked(c), "a^b| cd");
}

TEST_F(CaretNavigation, MovesStepOverCollapsedFolds) {
  // Line 1 is a header; lines 2 and 3 are hidden.
  load("top\nhe|ad:\n  a\n  b\nafter\nend");
  fold(1, 3);
  c.pressDownArrowKey(false);
  EXPECT_EQ(showMarked(c), "top\nhead:\n  a\n  b\naf|ter\nend");
  c.pressUpArrowKey(false);
  EXPECT_EQ(showMarked(c), "top\nhe|ad:\n  a\n  b\nafter\nend");
  c.pressEndKey();
  // The line break after the header and the hidden lines count as a single step, in both
  // directions.
  c.pressRightArrowKey(false);
  EXPECT_EQ(showMarked(c), "top\nhead:\n  a\n  b\n|after\nend");
  c.pressLeftArrowKey(false);
  EXPECT_EQ(showMarked(c), "top\nhead:|\n  a\n  b\nafter\nend");
  // A fold that runs to the last line: forward rests after its header.
  load("x\nh|ead\n  a\n  b");
  c.setFoldings({});
  fold(1, 3);
  // There is no visible line below this header, so the caret goes to the header's end at offset 6
  // rather than into hidden text, and a word move leaves it there.
  c.pressDownArrowKey(false);
  EXPECT_EQ(showMarked(c), "x\nhead|\n  a\n  b");
  c.moveWordRight();
  EXPECT_EQ(showMarked(c), "x\nhead|\n  a\n  b");
}

TEST_F(CaretNavigation, FoldHidingAndItsSortedCache) {
  load("0\n1\n2\n3\n4\n5\n6");
  fold(1, 3);
  auto open = std::make_shared<FoldRange>(4, 6);
  FoldMap m = c.foldings();
  m[4] = open;
  // Neither the open fold at 4 nor the null entry at 5 may hide a line, so a lookup has to cope
  // with a null pointer in the map.
  m[5] = nullptr;
  c.setFoldings(std::move(m));
  struct Case {
    std::int64_t line;
    std::optional<FoldSpan> hiding;
  };
  // A span gives the last line first and the header second, so the fold over 1 to 3 reads {3, 1}.
  // The header line itself is not hidden by its own fold.
  for (const Case& k : {Case{0, std::nullopt}, Case{1, std::nullopt}, Case{2, FoldSpan{3, 1}},
                        Case{3, FoldSpan{3, 1}}, Case{4, std::nullopt}, Case{5, std::nullopt}}) {
    EXPECT_EQ(c.foldHiding(k.line), k.hiding) << k.line;
  }
  // Nested folds: the walk back finds the outer one past the inner.
  c.setFoldings({});
  fold(0, 6);
  fold(1, 2);
  EXPECT_EQ(c.foldHiding(4), (FoldSpan{6, 0}));
  EXPECT_TRUE(c.isLineInFoldedRegion(2));
  // Loading a document drops the folds.
  load("a\nb");
  EXPECT_TRUE(c.foldings().empty());
  EXPECT_FALSE(c.isLineInFoldedRegion(1));
}

TEST(WordCharacters, TableClassAndTokenKinds) {
  struct Case {
    char32_t c;
    bool word, start;
  };
  // A digit belongs to a word but cannot start one. The pairs 0xD7AF and 0xD7B0 sit on either side
  // of a range's end, which catches a bound that is off by one.
  for (const Case& k : {Case{U'x', true, true}, Case{U'7', true, false}, Case{U'_', true, true},
                        Case{U'-', false, false}, Case{U'$', false, false}, Case{0xE9, false, false},
                        Case{0x416, false, false}, Case{0x4E2D, true, true}, Case{0xAC00, true, true},
                        Case{0xD7AF, true, true}, Case{0xD7B0, false, false}, Case{0xFAFF, true, true}}) {
    EXPECT_EQ(isWordChar(k.c), k.word) << static_cast<unsigned>(k.c);
    EXPECT_EQ(isWordStartChar(k.c), k.start) << static_cast<unsigned>(k.c);
  }
  const QString& cls = wordCharClass();
  // The class comes without brackets so that it can be placed in both [...] and [^...]; a single
  // character is written as a range from itself to itself.
  EXPECT_TRUE(cls.startsWith(QStringLiteral("\\x{0030}-\\x{0039}\\x{0041}-\\x{005a}\\x{005f}-\\x{005f}")));
  EXPECT_TRUE(cls.endsWith(QStringLiteral("\\x{f900}-\\x{faff}")));
  // Comparing addresses shows that repeated calls hand out the same string rather than building a
  // new one.
  EXPECT_EQ(&cls, &wordCharClass());
  const QRegularExpression words(QStringLiteral("[") + cls + QStringLiteral("]+"));
  const QRegularExpression others(QStringLiteral("[^") + cls + QStringLiteral("]"));
  ASSERT_TRUE(words.isValid()) << words.errorString().toStdString();
  ASSERT_TRUE(others.isValid());
  // The hyphen and the accented letter are passed over, the match starts at "ab_9", takes in the
  // Chinese character and ends before the Cyrillic one.
  EXPECT_EQ(words.match(QString::fromUcs4(U"-\u00e9ab_9\u4e2d\u0416")).captured(), QString::fromUcs4(U"ab_9\u4e2d"));

  EXPECT_EQ(wordTokenKind(u'\u00a0'), WordTokenKind::space);
  EXPECT_EQ(wordTokenKind(u'\u3000'), WordTokenKind::space);
  EXPECT_EQ(wordTokenKind(u'\u0085'), WordTokenKind::other);  // not white space in ECMAScript
  // A high surrogate standing alone is neither a word character nor white space.
  EXPECT_EQ(wordTokenKind(0xD83D), WordTokenKind::other);
}

TEST(ChangedSpan, PrefixAndSuffixNeverSplitAPair) {
  const QString a = QString::fromUcs4(U"x\U0001F600y");  // x, D83D DE00, y
  const QString b = QString::fromUcs4(U"x\U0001F601y");  // the low half differs
  struct Case {
    QString oldText, newText;
    std::optional<ChangedSpan> span;
  };
  // A span holds the start and end in the old text, in UTF-16 units, and the replacement. The
  // prefix is matched first, so "aaa" to "aa" drops the last letter, 2 to 3, and not the first.
  // Where two pairs share their high half, the prefix would end at 2, inside the pair; it steps
  // back to 1 and the whole pair is replaced. In the last case the prefix falls back to 0, yet the
  // suffix still keeps the old pair, which leaves a pure insertion.
  for (const Case& k : {
           Case{"abc", "abc", std::nullopt},
           Case{"abc", "abXc", ChangedSpan{2, 2, "X"}},
           Case{"aXc", "ac", ChangedSpan{1, 2, ""}},
           Case{"aaa", "aa", ChangedSpan{2, 3, ""}},
           Case{a, b, ChangedSpan{1, 3, b.mid(1, 2)}},
           Case{QString::fromUcs4(U"\U0001F600"), QString::fromUcs4(U"\U0001F601\U0001F600"),
                ChangedSpan{0, 0, QString::fromUcs4(U"\U0001F601")}},
       }) {
    EXPECT_EQ(changedSpan(k.oldText, k.newText), k.span) << k.oldText.toStdString() << " -> " << k.newText.toStdString();
  }
}
