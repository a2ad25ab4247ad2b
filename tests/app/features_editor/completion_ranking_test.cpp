/*
 * Pins down how the editor scores, orders and offers completions for a typed prefix.
 * completionScore gives a label a number or nothing, and rankSuggestions uses it to drop misses,
 * remove repeated labels, sort and cut the list. completeFrom pairs the ranked list with its
 * prefix, and editorCompletionSource decides by language which source, if there is one, serves the
 * editor.
 */
#include "app/features/editor/completion_ranking.h"

#include "app/models/enums.h"

#include <gtest/gtest.h>

#include "tests/support/qstring_print.h"

namespace quorvex {
namespace {

CodeForgeSuggestion s(const char* label) { return {label, std::nullopt, std::nullopt}; }

std::vector<QString> labels(const std::vector<CodeForgeSuggestion>& list) {
  std::vector<QString> out;
  for (const auto& x : list) out.push_back(x.label);
  return out;
}

TEST(CompletionScoreTest, RulesInOrder) {
  struct Case {
    const char* label;
    const char* prefix;
    std::optional<int> score;
  };
  // The kind of match sets the base and the label's length is subtracted: mptcp starts with mp,
  // 3000 - 5, plus 100 for matching case. A match at a later segment also loses its position: port
  // begins at index 6 of socks-port, 2000 - 10 - 6 = 1984. Scattered letters start at 1000, so
  // mixed-port gets 990.
  const Case cases[] = {
      {"mptcp", "mp", 3095},
      {"mixed-port", "mp", 990},
      {"socks-port", "port", 1984},
      {"type", "Type", 2996},
      {"toLowerCase", "case", 1982},
      {"forEach", "each", 1990},
      {"direct-nameserver", "dns", 983},
      {"enable", "nbl", std::nullopt},  // letters in order, first one differs
      {"x2Y", "y", std::nullopt},         // a digit before an uppercase letter starts no segment
      {"a_b.c", "c", 1991},
      {"anything", "", 0},
      {"", "a", std::nullopt},
      {"ÉCOLE", "éc", 2995},  // case folded, no bonus
  };
  for (const Case& c : cases)
    EXPECT_EQ(completionScore(QString::fromUtf8(c.label), QString::fromUtf8(c.prefix)), c.score)
        << c.label << " / " << c.prefix;
  // The length is subtracted without a floor, so a long label can fall below weaker kinds of
  // match; this one ends at 95.
  EXPECT_EQ(completionScore(QString(3005, u'a'), "a"), 3000 - 3005 + 100);
}

TEST(RankSuggestionsTest, FirstOfALabelWinsAndExactLabelsNeedASnippet) {
  const std::vector<CodeForgeSuggestion> candidates = {
      {"type", "first", std::nullopt}, s("type"), s("name"), {"name", std::nullopt, CodeForgeSnippet{"name: $1"}}};
  const auto typed = rankSuggestions("ty", candidates);
  ASSERT_EQ(typed.size(), 1u);
  EXPECT_EQ(typed[0].detail, "first");
  // The snippet-less "name" comes first, so its label is taken and dropped.
  EXPECT_TRUE(rankSuggestions("name", candidates).empty());
  const auto withSnippet = rankSuggestions("name", {{"name", std::nullopt, CodeForgeSnippet{"name: $1"}}});
  ASSERT_EQ(withSnippet.size(), 1u);
  // Scoring accepts a fully typed label; it is rankSuggestions that drops it when it has no
  // snippet to insert.
  EXPECT_EQ(completionScore("name", "name"), 3096);
}

TEST(RankSuggestionsTest, HighestFirstStableAndCutAtSixty) {
  std::vector<CodeForgeSuggestion> candidates;
  // Even numbers give kx0, kx2 and so on, odd ones the longer kxx1, kxx3, so length and given
  // order can be told apart.
  for (int i = 0; i < 75; ++i) candidates.push_back(s(qPrintable(QStringLiteral("k%1").arg(i % 2 ? "xx" : "x") + QString::number(i))));
  candidates.push_back(s("zz"));  // no match
  const auto ranked = rankSuggestions("k", candidates);
  ASSERT_EQ(ranked.size(), 60u);
  // Shorter labels first; among equal lengths, the given order.
  EXPECT_EQ(ranked.front().label, "kx0");
  EXPECT_EQ(ranked[1].label, "kx2");
  for (std::size_t i = 1; i < ranked.size(); ++i)
    EXPECT_LE(*completionScore(ranked[i].label, "k"), *completionScore(ranked[i - 1].label, "k"));
  EXPECT_EQ(labels(rankSuggestions("mp", {s("mixed-port"), s("mptcp"), s("xyz")})),
            (std::vector<QString>{"mptcp", "mixed-port"}));
}

TEST(CompleteFromTest, EmptyPrefixGivesNoCompletion) {
  EXPECT_FALSE(completeFrom("", {s("a")}));
  // A prefix without matches still gives a completion, just an empty one; an empty prefix gives
  // none at all.
  const auto none = completeFrom("q", {s("a")});
  ASSERT_TRUE(none);
  EXPECT_EQ(none->prefix, "q");
  EXPECT_TRUE(none->suggestions.empty());
}

TEST(EditorCompletionSourceTest, ChosenByLanguage) {
  const auto yaml = editorCompletionSource(Language::yaml, EditorSchema::dns);
  const auto* dirar = dynamic_cast<const DirarCompletionSource*>(yaml.get());
  ASSERT_TRUE(dirar);
  // Compares addresses: the source must refer to the shared schema root, not to an equal copy.
  EXPECT_EQ(&dirar->schema(), &root(EditorSchema::dns));
  EXPECT_EQ(dirar->linesVersion(), -1);
  EXPECT_EQ(dirar->namesVersion(), -1);
  const auto script = editorCompletionSource(Language::javaScript, EditorSchema::config);
  ASSERT_TRUE(dynamic_cast<const ScriptCompletionSource*>(script.get()));
  for (Language other : {Language::json, Language::ini, Language::xml, Language::text})
    EXPECT_FALSE(editorCompletionSource(other, EditorSchema::config));
}

}  // namespace
}  // namespace quorvex
