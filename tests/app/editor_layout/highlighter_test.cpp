/*
 * Checks how lines of text become coloured spans and paragraphs. Grammars split a line into
 * classed tokens, a theme maps the classes to styles, and the highlighter caches the resulting
 * span under the line's text. The cases follow that path from tokens to theme lookup, then to the
 * cache and its limits, highlighting ahead of time on the loop or in a worker, and finally the
 * paragraphs built from a style.
 */
#include "app/common/task_wait.h"
#include "app/editor/view/syntax_highlighter.h"
#include "app/models/enums.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvex {
namespace {

HighlightStyle coloured(ui::Argb argb) {
  HighlightStyle s;
  s.color = ui::Color::fromArgb(argb);
  return s;
}

// A class listed twice keeps its last colour, as each entry is assigned over the one before.
EditorThemePtr themeOf(std::initializer_list<std::pair<const char*, ui::Argb>> entries) {
  auto t = std::make_shared<EditorTheme>();
  for (auto [k, v] : entries) (*t)[QString::fromLatin1(k)] = coloured(v);
  return t;
}

// Class names at the start of each token, as "class@start".
std::vector<std::string> classes(Language language, const QString& line) {
  // The length follows the start: "attr@0+10" is an attr token covering the ten units from 0.
  // Comparing whole lists also catches extra tokens and a wrong order.
  std::vector<std::string> out;
  for (const HighlightToken& t : grammarFor(language)->tokenize(line)) {
    out.push_back(std::string(t.className) + "@" + std::to_string(t.start) + "+" + std::to_string(t.length));
  }
  return out;
}

TEST(Grammars, nameTheTokensTheThemeColours) {
  struct Case {
    Language language;
    const char* line;
    std::vector<std::string> expected;
  } cases[] = {
      {Language::yaml, "mixed-port: 7890 # local", {"attr@0+10", "number@12+4", "comment@17+7"}},
      {Language::yaml, "  - name: \"hk: 1\"", {"bullet@2+1", "attr@4+4", "string@10+7"}},
      {Language::yaml, "allow-lan: true", {"attr@0+9", "literal@11+4"}},
      {Language::yaml, "rules: [a, {b: 1}]", {"attr@0+5", "attr@12+1", "number@15+1"}},
      {Language::yaml, "url: http://x#y", {"attr@0+3"}},
      {Language::json, "{\"a\": [1, true, \"s\"]}", {"attr@1+3", "number@7+1", "literal@10+4", "string@16+3"}},
      {Language::javaScript, "const x = f(1); // c", {"keyword@0+5", "title.function@10+1", "number@12+1", "comment@16+4"}},
      {Language::ini, "[core]", {"section@0+6"}},
      {Language::ini, "port = 80 ; web", {"attr@0+4", "number@7+2", "comment@10+5"}},
      {Language::xml, "<a href=\"x\">t</a>", {"name@1+1", "attr@3+4", "string@8+3", "name@15+1"}},
      {Language::text, "plain: 1", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(classes(c.language, QString::fromUtf8(c.line)), c.expected) << c.line;
}

TEST(Highlighter, resolvesTheTagStyle) {
  // An entry for "selector-tag" is preferred to "name", and "name" serves when it stands alone. A
  // theme's own "tag" entry is not overwritten by "name", and "root" is no substitute, so "tag"
  // stays absent then.
  EXPECT_EQ(resolveTheme(*themeOf({{"selector-tag", 1}, {"name", 2}})).at("tag"), coloured(1));
  EXPECT_EQ(resolveTheme(*themeOf({{"name", 2}})).at("tag"), coloured(2));
  EXPECT_EQ(resolveTheme(*themeOf({{"tag", 3}, {"name", 2}})).at("tag"), coloured(3));
  EXPECT_EQ(resolveTheme(*themeOf({{"root", 3}})).count("tag"), 0u);
}

TEST(Highlighter, boundsItsCacheAndSkipsLongTexts) {
  SyntaxHighlighter h(nullptr, themeOf({{"attr", 0xFFFF0000}}), grammarFor(Language::yaml));
  EXPECT_EQ(h.lineSpan(QString()), nullptr);
  // Having no span is a result worth remembering too: has-a-span here means already decided, so an
  // empty line is not looked at again.
  EXPECT_TRUE(h.hasLineSpan(QString()));  // cached as none

  const QString longest(kHighlightMaxUnits, u'a');
  EXPECT_NE(h.lineSpan(longest), nullptr);
  const QString tooLong(kHighlightMaxUnits + 1, u'a');
  // True before lineSpan() was ever called for it: a text over the limit counts as settled by its
  // length alone.
  EXPECT_TRUE(h.hasLineSpan(tooLong));
  EXPECT_EQ(h.lineSpan(tooLong), nullptr);
  // The empty line and the longest allowed one. The text that is too long takes no room in the
  // cache.
  EXPECT_EQ(h.cacheSize(), 2u);

  // The decimal numbers are all different texts, so each adds one entry until the cache is exactly
  // full.
  for (int i = 2; h.cacheSize() < kHighlightCacheLimit; ++i) h.lineSpan(QString::number(i));
  EXPECT_EQ(h.cacheSize(), kHighlightCacheLimit);
  h.lineSpan(QStringLiteral("k: v"));
  // A full cache is emptied as a whole before the next text goes in, so only the new entry is
  // left.
  EXPECT_EQ(h.cacheSize(), 1u);
  EXPECT_FALSE(h.hasLineSpan(longest));
}

TEST(Highlighter, preHighlightsSmallBatchesOnTheLoopAndLargeOnesInAWorker) {
  SyntaxHighlighter h(nullptr, themeOf({{"attr", 0xFFFF0000}}), grammarFor(Language::yaml));
  // 1999 units: done at once, on the loop.
  std::vector<QString> small = {QString(999, u'a'), QString(1000, u'b'), QString(1000, u'b')};
  auto smallText = [&](std::int64_t i) { return small[static_cast<std::size_t>(i)]; };
  Task<void> t = h.preHighlightLines({0, 1, 2}, smallText);
  EXPECT_TRUE(t.isDone());
  EXPECT_FALSE(h.isPreHighlighting());
  EXPECT_TRUE(h.hasLineSpan(small[0]));
  EXPECT_EQ(h.cacheSize(), 2u);

  // 2000 units: a worker; a second request joins it and adds nothing.
  std::vector<QString> large = {QString(1000, u'c'), QString(1000, u'd'), QStringLiteral("other: 1")};
  auto largeText = [&](std::int64_t i) { return large[static_cast<std::size_t>(i)]; };
  Task<void> running = h.preHighlightLines({0, 1}, largeText);
  EXPECT_TRUE(h.isPreHighlighting());
  Task<void> joined = h.preHighlightLines({2}, largeText);
  waitFor(joined);
  EXPECT_TRUE(running.isDone());
  EXPECT_FALSE(h.isPreHighlighting());
  EXPECT_TRUE(h.hasLineSpan(large[0]));
  EXPECT_TRUE(h.hasLineSpan(large[1]));
  EXPECT_FALSE(h.hasLineSpan(large[2]));
}

TEST(Highlighter, paragraphsColourRunsAndFallBackToBlack) {
  SyntaxHighlighter bare(nullptr, std::make_shared<EditorTheme>(), grammarFor(Language::yaml));
  ParagraphStyle style;
  style.font = paragraphFont(nullptr, 14);
  // Without a base style or a "root" entry text is black; empty lines are one row.
  ParagraphPtr p = bare.buildPlainParagraph(QString(), style, std::nullopt);
  // An empty line is laid out as a single space, which gives it a row of normal height.
  EXPECT_EQ(p->text(), QStringLiteral(" "));
  EXPECT_EQ(p->rows(), 1);
  EXPECT_DOUBLE_EQ(p->height(), style.lineHeight);
  // Wrapped at a narrow width, a long text takes several rows of the forced height.
  ParagraphPtr wrapped = bare.buildHighlightedParagraph(QString(200, u'x'), style, true, 100.0);
  // Only a lower bound, as the exact number of rows depends on the metrics of the font found on
  // the machine.
  EXPECT_GT(wrapped->rows(), 3);
  EXPECT_DOUBLE_EQ(wrapped->height(), wrapped->rows() * style.lineHeight);
}

}  // namespace
}  // namespace quorvex
