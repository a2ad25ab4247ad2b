// The cached bracket lookup over the native library.
#include "tests/app/editor_commands/commands_support.h"

#include "app/editor/bracket_match_cache.h"

using namespace quorvex;
using namespace quorvex::editor_test;

namespace {

// Each test gets its own controller and an empty cache, with the native library started once
// before the first of them.
class BracketMatch : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { initNativeLib(); }

  void load(const QString& text) {
    CodeForgeDocument doc = valueOf(CodeForgeDocument::fromText(text));
    // The document is disposed right after the load, so later lookups depend on what the
    // controller itself holds.
    c.load(doc);
    doc.dispose();
  }

  VirtualScheduler vs;
  ScopedScheduler scope{vs};
  CodeForgeController c;
  BracketMatchCache cache;
};

}  // namespace

TEST_F(BracketMatch, PartnersAreLookedUpOnceAndKeptUntilCleared) {
  load(QStringLiteral("a: {b: [1, 2]}"));  // { at 3, [ at 7, ] at 12, } at 13
  struct Case {
    std::int64_t offset;
    std::optional<std::int64_t> partner;
  };
  // Offset 0 is a letter, 14 is the text's length and -1 lies before it; these misses are stored
  // too, which makes six entries for six questions.
  for (const Case& k : {Case{3, 13}, Case{13, 3}, Case{7, 12}, Case{0, std::nullopt}, Case{14, std::nullopt},
                        Case{-1, std::nullopt}}) {
    EXPECT_EQ(cache.findMatchingBracket(c, k.offset), k.partner) << k.offset;
  }
  EXPECT_EQ(cache.size(), 6u);
  // The answers stand until the code field empties the cache after an edit.
  c.replaceRange(0, 0, QStringLiteral("xx"));
  // The two inserted characters moved the braces to 5 and 15, so 13 is the old answer; once
  // cleared, offset 3 is the colon and has no partner.
  EXPECT_EQ(cache.findMatchingBracket(c, 3), 13);
  cache.clear();
  EXPECT_EQ(cache.findMatchingBracket(c, 3), std::nullopt);
  EXPECT_EQ(cache.findMatchingBracket(c, 5), 15);
}

TEST_F(BracketMatch, TheLastOffsetAsksAndTheLengthDoesNot) {
  load(QStringLiteral("()"));
  EXPECT_EQ(cache.findMatchingBracket(c, 1), 0);
  EXPECT_EQ(cache.findMatchingBracket(c, 2), std::nullopt);
}

TEST_F(BracketMatch, NothingWhileEditsWaitInTheLineBuffer) {
  load(QStringLiteral("(a)"));
  c.handleInsertion(1, QStringLiteral("x"), TextSelection::collapsed(2));
  ASSERT_TRUE(c.hasActiveBuffer());
  // Nothing is stored for this unanswered question, otherwise the empty answer would hide the real
  // one after the flush, when "(xa)" closes at 3.
  EXPECT_EQ(cache.findMatchingBracket(c, 0), std::nullopt);
  EXPECT_EQ(cache.size(), 0u);
  c.flushBuffer();
  EXPECT_EQ(cache.findMatchingBracket(c, 0), 3);
}
