// The rope against a plain string model.
#include "native_api/rope.h"
#include "native_api/rope_analysis.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using namespace quorvex::native_api;

namespace {

// The model counts scalars over UTF-8 by hand.
std::vector<std::size_t> scalarStarts(const std::string& s) {
  std::vector<std::size_t> starts;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) starts.push_back(i);
  }
  starts.push_back(s.size());
  return starts;
}

std::string randomText(std::mt19937& rng, std::size_t maxScalars) {
  static const std::vector<std::string> pieces = {"a", "b", "z", " ", "\n", "\n", "é", "中", "😀", "{", "}", "xyz"};
  std::uniform_int_distribution<std::size_t> len(0, maxScalars), pick(0, pieces.size() - 1);
  std::string out;
  for (std::size_t n = len(rng); n > 0; --n) out += pieces[pick(rng)];
  return out;
}

void expectSame(const Rope& rope, const std::string& model) {
  const auto starts = scalarStarts(model);
  const std::uint64_t chars = starts.size() - 1;
  ASSERT_EQ(rope.text(), model);
  ASSERT_EQ(rope.lenChars(), chars);
  ASSERT_EQ(rope.lenBytes(), model.size());
  std::vector<std::uint64_t> lineStarts = {0};
  for (std::uint64_t c = 0; c < chars; ++c) {
    if (model[starts[c]] == '\n') lineStarts.push_back(c + 1);
  }
  ASSERT_EQ(rope.lenLines(), lineStarts.size());
  for (std::size_t l = 0; l < lineStarts.size(); ++l) ASSERT_EQ(rope.lineToChar(l), lineStarts[l]) << l;
  std::uint64_t line = 0;
  for (std::uint64_t c = 0; c <= chars; c += 1 + c / 7) {
    while (line + 1 < lineStarts.size() && lineStarts[line + 1] <= c) ++line;
    ASSERT_EQ(rope.charToLine(c), line) << c;
  }
  ASSERT_TRUE(rope.isBalanced());
}

TEST(Rope, RandomEditsAgreeWithAStringModel) {
  std::mt19937 rng(20261215);
  for (int round = 0; round < 20; ++round) {
    std::string model = randomText(rng, 3000);
    Rope rope(model);
    std::vector<std::pair<Rope, std::string>> snapshots;
    for (int step = 0; step < 150; ++step) {
      const auto starts = scalarStarts(model);
      const std::uint64_t chars = starts.size() - 1;
      std::uniform_int_distribution<std::uint64_t> at(0, chars + 2);
      const std::uint64_t a = at(rng), b = at(rng);
      if (rng() % 3 != 0) {
        const std::string text = randomText(rng, rng() % 10 == 0 ? 2500 : 12);
        rope.insert(a, text);
        model.insert(starts[std::min(a, chars)], text);
      } else {
        const std::uint64_t lo = std::min(a, b), hi = std::max(a, b);
        rope.remove(lo, hi);
        if (lo < chars) model.erase(starts[lo], starts[std::min(hi, chars)] - starts[lo]);
      }
      if (step % 37 == 0) snapshots.emplace_back(rope, model);
      if (step % 10 == 0) expectSame(rope, model);
      const std::uint64_t s = std::min(a, b), e = std::max(a, b);
      const auto now = scalarStarts(model);
      const std::uint64_t n = now.size() - 1;
      ASSERT_EQ(rope.slice(s, e), model.substr(now[std::min(s, n)], now[std::min(e, n)] - now[std::min(s, n)]));
    }
    expectSame(rope, model);
    // Snapshots kept their text through every later edit.
    for (const auto& [snap, text] : snapshots) expectSame(snap, text);
  }
}

TEST(Rope, LinesAndEdgesOfTheEmptyDocument) {
  Rope empty("");
  EXPECT_EQ(empty.lenChars(), 0u);
  EXPECT_EQ(empty.lenLines(), 1u);
  EXPECT_EQ(empty.line(0), "");
  EXPECT_EQ(empty.lines(0, 5), std::vector<std::string>{""});
  EXPECT_EQ(empty.charToLine(10), 0u);
  empty.remove(0, 10);
  empty.insert(99, "a\n");
  EXPECT_EQ(empty.text(), "a\n");
  EXPECT_EQ(empty.lines(0, 2), (std::vector<std::string>{"a", ""}));

  Rope r("x\ny\n");
  EXPECT_EQ(r.line(2), "");
  EXPECT_EQ(r.line(3), "");
  EXPECT_EQ(r.lines(1, 1), std::vector<std::string>{});
}

TEST(Rope, SameTextWithASplice) {
  Rope a("abcdefg"), b("abXYfg");
  EXPECT_TRUE(a.sameText(b, 2, 3, "XY"));
  EXPECT_FALSE(a.sameText(b, 0, 0, ""));
  EXPECT_FALSE(a.sameText(b, 2, 3, "XZ"));
  Rope copy = a;
  EXPECT_TRUE(copy.sameText(a, 0, 0, ""));
  copy.insert(3, "!");
  EXPECT_FALSE(copy.sameText(a, 0, 0, ""));
  EXPECT_EQ(a.text(), "abcdefg");
  // Equal texts in differently cut trees.
  std::string big(100000, 'q');
  Rope whole(big), pieces("");
  for (std::size_t i = 0; i < big.size(); i += 777) pieces.insert(i, big.substr(i, 777));
  EXPECT_TRUE(whole.sameText(pieces, 0, 0, ""));
  EXPECT_TRUE(pieces.isBalanced());
}

TEST(Rope, TypingOneCharacterAtATimeStaysShallow) {
  Rope r("");
  for (int i = 0; i < 20000; ++i) r.insert(r.lenChars() / 2, "k");
  EXPECT_EQ(r.lenChars(), 20000u);
  EXPECT_TRUE(r.isBalanced());
  EXPECT_LT(r.height(), 12);
}

TEST(RopeAnalysis, FoldRulesOfBracketsAndIndentation) {
  struct Case {
    std::string text;
    std::vector<FoldRange> folds;
  } cases[] = {
      {"f() {\n  x\n}\n", {{0, 2}}},
      {"a { b }\n", {}},                            // closed on the header
      {"a {\n  ( \n}\n)\n", {{0, 2}, {1, 3}}},      // kinds do not nest with each other
      {"} stray\na {\n}", {{1, 2}}},                // a closer with nothing open is ignored
      {"a {\n  b\n", {}},                           // never closed
      {"k:\n  a\n\n  b\n\nnext\n", {{0, 3}}},       // trailing blank lines are not folded
      {"k:\nnext\n", {}},
      {"k: {\n  a\n  b\n}\n", {{0, 3}}},            // brackets, not ":" - the header ends in "{"
      {"k:\n\ta\n        b\n", {{0, 2}}},
  };
  for (const auto& c : cases) EXPECT_EQ(computeFolds(Rope(c.text), 4), c.folds) << c.text;
}

TEST(RopeAnalysis, BracketsGuidesAndWords) {
  Rope r("x = [a, (b), {c: [d]}]\n");
  EXPECT_EQ(findMatchingBracket(r, 4), 21u);
  EXPECT_EQ(findMatchingBracket(r, 21), 4u);
  EXPECT_EQ(findMatchingBracket(r, 8), 10u);
  EXPECT_EQ(findMatchingBracket(r, 0), std::nullopt);
  EXPECT_EQ(findMatchingBracket(Rope("((("), 0), std::nullopt);

  // Only blocks reaching the asked lines, and headers above them.
  std::string text = "top:\n";
  for (int i = 0; i < 50; ++i) text += "  item" + std::to_string(i) + ":\n    v\n";
  Rope doc(text);
  const auto guides = computeGuides(doc, 60, 62, 2);
  ASSERT_FALSE(guides.empty());
  EXPECT_EQ(guides.front(), (GuideBlock{0, 101, 0, 0}));
  for (const auto& g : guides) {
    EXPECT_LE(g.startLine, 62);
    EXPECT_GT(g.endLine, 60);
  }
  EXPECT_EQ(leadingColumns("\t  x", 4), 6);
  EXPECT_EQ(leadingColumns("\tx", 0), 1);

  const auto words = extractWords(Rope("proxy-groups: proxies 12 a _id héllo 中文\nproxy"));
  EXPECT_EQ(words, (std::vector<std::string>{"proxy", "groups", "proxies", "_id", "héllo", "中文"}));
}

}  // namespace
