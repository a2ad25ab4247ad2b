// The local fold rules over small documents: where a block ends, how far
// the rules read, and indentation columns.
#include "app/editor/fold_rules.h"
#include "tests/support/qstring_print.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <optional>

namespace quorvex {
namespace {

// An in-memory document for the rules to read. The closure from fetch() points back at this
// object, so a Doc must outlive any reader built on it, and every closure it hands out adds to the
// same fetches counter.
struct Doc {
  QStringList lines;
  int fetches = 0;
  // Serves the half-open range [first, end). QStringList::at() does not tolerate an index past the
  // end, so a reader must clip its requests to the line count.
  FoldLineReader::Fetch fetch() {
    return [this](std::int64_t first, std::int64_t end) {
      ++fetches;
      std::vector<QString> out;
      for (std::int64_t i = first; i < end; ++i) out.push_back(lines.at(static_cast<int>(i)));
      return out;
    };
  }
};

struct RuleCase {
  const char* name;
  QStringList lines;
  std::int64_t header;
  // Index of the block's last line, inclusive; nullopt when the header folds nothing.
  std::optional<std::int64_t> end;
  // Lines the bracket rule read after the header; -1 when not checked.
  std::int64_t bracketLinesRead = -1;
};

TEST(FoldRules, localRulesFindWhereABlockEnds) {
  const RuleCase cases[] = {
      {"colon block stops before trailing blank lines", {"a:", "  b", "  c", "", "   ", "d"}, 0, 2},
      {"open parenthesis and colon: the closing line wins", {"f(a,:", "    b)", "    c", "x"}, 0, 1},
      {"a header closing its own brackets reads no line", {"f(a) [b] {c}", "  d", "  e"}, 0, std::nullopt, 0},
      {"a brace never closed gives none after the end", {"a {", "  b", "  c"}, 0, std::nullopt, 2},
      {"a closer of another kind ends nothing", {"a (", "  ]", "  ]"}, 0, std::nullopt},
      {"a brace header uses brackets only", {"a: {", "  b", "}", "  c"}, 0, 2},
      {"an inner block of the same kind is skipped", {"a {", "  b {", "  }", "}"}, 0, 3},
      {"only a colon header looks at indentation", {"a", "  b"}, 0, std::nullopt},
      {"a colon header without deeper lines", {"a:", "b:"}, 0, std::nullopt},
      {"a header inside a document", {"x: 1", "y:", "  z", "w"}, 1, 2},
  };
  for (const RuleCase& c : cases) {
    SCOPED_TRACE(c.name);
    Doc doc{c.lines};
    const auto count = static_cast<std::int64_t>(c.lines.size());
    EXPECT_EQ(localFoldEnd(c.header, c.lines.at(static_cast<int>(c.header)), doc.fetch(), count, 2), c.end);
    if (c.bracketLinesRead >= 0) {
      // A fresh reader starting below the header, so linesRead() counts only what the bracket rule
      // needed: 0 when the header balances itself, 2 when an unclosed brace runs to the end of a
      // three-line text.
      FoldLineReader after(doc.fetch(), c.header + 1, count);
      EXPECT_EQ(bracketFoldEnd(c.header, c.lines.at(static_cast<int>(c.header)), after), c.end);
      EXPECT_EQ(after.linesRead(), c.bracketLinesRead);
    }
  }
}

// A tab advances to the next multiple of the tab size, so " \t" at size 4 gives 4, not 5. With
// size 0 a tab counts as one column.
TEST(FoldRules, leadingIndentCountsTabsToTheTabSize) {
  EXPECT_EQ(measureLeadingIndentColumns(QStringLiteral("\t x"), 2), 3);
  EXPECT_EQ(measureLeadingIndentColumns(QStringLiteral("\t x"), 0), 2);
  EXPECT_EQ(measureLeadingIndentColumns(QStringLiteral(" \tx"), 4), 4);
  EXPECT_EQ(measureLeadingIndentColumns(QStringLiteral("x  "), 4), 0);
}

TEST(FoldRules, linesAreReadInBatchesThatDoubleUpTo1024) {
  Doc doc;
  doc.lines << QStringLiteral("a {");
  for (int i = 0; i < 3000; ++i) doc.lines << QStringLiteral("  b");
  doc.lines << QStringLiteral("}");
  const auto count = static_cast<std::int64_t>(doc.lines.size());
  FoldLineReader after(doc.fetch(), 1, count);
  EXPECT_EQ(bracketFoldEnd(0, doc.lines.at(0), after), 3001);
  // 16 + 32 + ... + 512 = 1008 lines in 6 calls, then 1024 at a time.
  EXPECT_EQ(doc.fetches, 6 + 2);
  // The closer is the last line, so all lines below the header are read: 1008 + 1024 + 969, the
  // final batch cut short at count.
  EXPECT_EQ(after.linesRead(), 3001);
}

// The last non-blank character decides: trailing spaces and tabs are skipped, and "{ a }" fails
// because it ends in a closer.
TEST(FoldRules, guidesStopAboveTheCloserOnlyAfterAnOpeningBracket) {
  EXPECT_TRUE(shouldShortenGuideToPreviousLine(QStringLiteral("a: {  ")));
  EXPECT_TRUE(shouldShortenGuideToPreviousLine(QStringLiteral("f(")));
  EXPECT_TRUE(shouldShortenGuideToPreviousLine(QStringLiteral("x = [\t")));
  EXPECT_FALSE(shouldShortenGuideToPreviousLine(QStringLiteral("a:")));
  EXPECT_FALSE(shouldShortenGuideToPreviousLine(QStringLiteral("{ a }")));
}

}  // namespace
}  // namespace quorvex
