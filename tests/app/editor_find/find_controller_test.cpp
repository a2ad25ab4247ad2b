/*
 * Drives a FindController against a real CodeForgeController and checks the resulting match
 * ranges, current index and document text. Each test builds a FindRig from a string, starts a
 * search, then edits, navigates or replaces and reads the matches back as half-open (start, end)
 * offsets. Regex mode is set before the search that relies on it, and the replacement text before
 * the replace call. Replace-all and background searches finish asynchronously, so the tests wait
 * on them before reading results.
 */
#include "app/common/task_wait.h"
#include "app/editor/find_controller.h"
#include "tests/app/editor/editor_test_support.h"

#include <gtest/gtest.h>

#include <chrono>

namespace quorvex::editor_test {
namespace {

// Member order matters: ready runs initNativeLib() before the controller is built, and find refers
// to controller, so it is constructed after it and destroyed before it.
struct FindRig {
  struct Ready {
    Ready() { initNativeLib(); }
  } ready;
  CodeForgeController controller;
  FindController find{controller};
  // The caret starts at 0 and the find is activated here, so a test that needs another caret
  // position must set it before searching.
  explicit FindRig(const QString& text) {
    CodeForgeDocument d(Rope::create(text), text);
    controller.load(d);
    d.dispose();
    controller.setSelection(TextSelection::collapsed(0));
    find.setActive(true);
  }
  std::vector<std::pair<std::int64_t, std::int64_t>> matches() const {
    std::vector<std::pair<std::int64_t, std::int64_t>> out;
    for (std::int64_t i = 0; i < find.matchCount(); ++i) out.emplace_back(find.matchAt(i).start, find.matchAt(i).end);
    return out;
  }
};

using Pairs = std::vector<std::pair<std::int64_t, std::int64_t>>;

TEST(Find, matchesLiterallyAndCaseInsensitivelyByDefault) {
  FindRig rig(QStringLiteral("Foo foo .* f.o"));
  rig.find.find(QStringLiteral("foo"), false);
  EXPECT_EQ(rig.matches(), (Pairs{{0, 3}, {4, 7}}));
  rig.find.find(QStringLiteral(".*"), false);
  EXPECT_EQ(rig.matches(), (Pairs{{8, 10}}));
  ASSERT_NE(rig.controller.searchHighlights(), nullptr);
  EXPECT_EQ(rig.controller.searchHighlights()->size(), 1);
  EXPECT_TRUE(rig.controller.searchHighlights()->at(0).isCurrent);
  rig.find.setRegex(true);
  rig.find.find(QStringLiteral("f.o"), false);
  EXPECT_EQ(rig.matches(), (Pairs{{0, 3}, {4, 7}, {11, 14}}));
  // An invalid pattern must clear the three matches of the search before it, not leave them
  // standing.
  rig.find.find(QStringLiteral("(unclosed"), false);
  EXPECT_EQ(rig.find.matchCount(), 0);
}

TEST(Find, anEditInsideAMatchDropsItAndTheLineReSearchFindsItAgain) {
  FindRig rig(QStringLiteral("alpha\nbeta key\ngamma key"));
  rig.find.find(QStringLiteral("key"), false);
  EXPECT_EQ(rig.matches(), (Pairs{{11, 14}, {21, 24}}));
  std::vector<Pairs> seenInEdit;
  // An edit inside the first match: "k|ey" -> "kXey" (dropped) -> "key" again.
  rig.controller.edit(12, 12, QStringLiteral("X"), TextSelection::collapsed(13));
  EXPECT_EQ(rig.matches(), (Pairs{{22, 25}}));  // dropped, the next one shifted
  // The notification triggers the line's re-search, which must not restore the match while the
  // text still reads "kXey".
  rig.controller.notifyListeners();
  EXPECT_EQ(rig.matches(), (Pairs{{22, 25}}));
  rig.controller.edit(12, 13, QString(), TextSelection::collapsed(12));
  rig.controller.notifyListeners();
  EXPECT_EQ(rig.matches(), (Pairs{{11, 14}, {21, 24}}));
  // Text before a match shifts it.
  rig.controller.edit(0, 0, QStringLiteral("ab"), TextSelection::collapsed(2));
  rig.controller.notifyListeners();
  EXPECT_EQ(rig.matches(), (Pairs{{13, 16}, {23, 26}}));
}

TEST(Find, wrapsAndMovesTheCurrentMatch) {
  FindRig rig(QStringLiteral("a a a"));
  // The matches start at 0, 2 and 4, so a caret at 5 lies past all of them and the search has to
  // wrap.
  rig.controller.setSelection(TextSelection::collapsed(5));
  rig.find.find(QStringLiteral("a"), false);
  EXPECT_EQ(rig.find.currentMatchIndex(), 0);  // after the last: the first
  rig.find.previous();
  EXPECT_EQ(rig.find.currentMatchIndex(), 2);
  EXPECT_EQ(rig.controller.selection(), TextSelection::collapsed(4));  // no view: the caret moved anyway
  rig.find.next();
  EXPECT_EQ(rig.find.currentMatchIndex(), 0);
}

TEST(Find, replacingAnEmptyMatchLeavesTheNextCurrentMatchAfterTheInsertion) {
  FindRig rig(QStringLiteral("ab\ncd"));
  rig.find.setRegex(true);
  rig.find.find(QStringLiteral("^"), false);
  EXPECT_EQ(rig.matches(), (Pairs{{0, 0}, {3, 3}}));
  rig.find.replaceInput().setText(QStringLiteral("- "));
  rig.find.replace();
  EXPECT_EQ(rig.controller.text(), QStringLiteral("- ab\ncd"));
  EXPECT_EQ(rig.find.currentMatchIndex(), 1);
  EXPECT_EQ(rig.find.matchAt(1).start, 5);
  // Empty with empty: moves on instead.
  rig.find.replaceInput().setText(QString());
  rig.find.replace();
  EXPECT_EQ(rig.controller.text(), QStringLiteral("- ab\ncd"));
  EXPECT_EQ(rig.find.currentMatchIndex(), 0);
}

TEST(Find, replaceAllInsertsTheReplacementLiterally) {
  FindRig rig(QStringLiteral("x1 x2 x3"));
  rig.find.setRegex(true);
  rig.find.find(QStringLiteral("x(\\d)"), false);
  // The pattern has a capture group, so expanding "$1" would give "1 2 3"; the expected text keeps
  // the dollar sign.
  rig.find.replaceInput().setText(QStringLiteral("$1"));
  waitFor(rig.find.replaceAll());
  EXPECT_EQ(rig.controller.text(), QStringLiteral("$1 $1 $1"));
  EXPECT_EQ(rig.find.matchCount(), 0);
}

TEST(Find, longDocumentsAreSearchedOffTheLoop) {
  // The text is exactly kBackgroundSearchLength long, the shortest that goes to the background.
  // One character less drops the last "z" and is searched within the call.
  const QString below = QString(kBackgroundSearchLength - 2, u'a') + QStringLiteral("zz");
  FindRig small(below.left(kBackgroundSearchLength - 1));
  small.find.find(QStringLiteral("z"), false);
  EXPECT_EQ(small.find.matchCount(), 1);
  EXPECT_FALSE(small.find.isSearching());

  FindRig big(below);
  big.find.find(QStringLiteral("z"), false);
  EXPECT_EQ(big.find.matchCount(), 0);
  EXPECT_TRUE(big.find.isSearching());
  waitFor(big.find.searchIdle(), std::chrono::seconds(60));
  EXPECT_EQ(big.find.matchCount(), 2);
}

TEST(Find, aRunawayPatternGivesNoMatchesQuickly) {
  // The final "b" makes "$" fail after the long run of "a", which drives the nested quantifiers
  // into exponential backtracking unless the match is cut short.
  FindRig rig(QString(100000, u'a') + u'b');
  rig.find.setRegex(true);
  const auto start = std::chrono::steady_clock::now();
  rig.find.find(QStringLiteral("(a+)+$"), false);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  EXPECT_EQ(rig.find.matchCount(), 0);
}

TEST(Find, hidingClearsAndShowSetsTheMode) {
  FindRig rig(QStringLiteral("k k"));
  rig.find.find(QStringLiteral("k"), false);
  // The second show() has no argument and must leave replace mode again, although the find is
  // already open.
  rig.find.show(true);
  EXPECT_TRUE(rig.find.isReplaceMode());
  rig.find.show();
  EXPECT_FALSE(rig.find.isReplaceMode());
  rig.find.hide();
  EXPECT_FALSE(rig.find.isActive());
  EXPECT_EQ(rig.find.matchCount(), 0);
}

}  // namespace
}  // namespace quorvex::editor_test
