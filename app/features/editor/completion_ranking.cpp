/*
 * Scores labels against a typed prefix, keeps the best ones and picks the completion source for a
 * language. completeFrom turns away an empty prefix and hands the rest to rankSuggestions, which
 * asks completionScore about each remaining candidate. The three score bands start 1000 apart, so
 * for labels of ordinary length the kind of match outweighs the length.
 */
#include "app/features/editor/completion_ranking.h"

#include "app/models/enums.h"

#include <algorithm>
#include <QSet>

namespace quorvex {
namespace {

// Characters without case, such as digits, are neither lower nor upper, so they never form a hump.
bool isLowerLetter(const QString& c) { return c.toLower() == c && c.toUpper() != c; }
bool isUpperLetter(const QString& c) { return c.toUpper() == c && c.toLower() != c; }

// After "-", "_" or ".", or at a camel-case hump.
bool startsSegment(const QString& label, qsizetype i) {
  const QChar before = label.at(i - 1);
  if (before == u'-' || before == u'_' || before == u'.') return true;
  return isLowerLetter(QString(before)) && isUpperLetter(QString(label.at(i)));
}

struct Ranked {
  int score;
  std::size_t order;
  const CodeForgeSuggestion* suggestion;
};

}  // namespace

// For "proxy-groups" (12 units) the prefix "gro" matches the segment at 6 and scores 2000 - 6 - 12
// = 1982, while "pgs" matches only as a subsequence and scores 1000 - 12 = 988.
std::optional<int> completionScore(const QString& label, const QString& prefix) {
  if (prefix.isEmpty()) return 0;
  const QString lowerLabel = label.toLower();
  const QString lowerPrefix = prefix.toLower();
  const int length = static_cast<int>(label.size());
  if (lowerLabel.startsWith(lowerPrefix)) return 3000 - length + (label.startsWith(prefix) ? 100 : 0);
  for (qsizetype i = 1; i < label.size(); ++i) {
    // Lower-casing can change the length of a string, hence the second bound check.
    if (startsSegment(label, i) && i < lowerLabel.size() && QStringView(lowerLabel).mid(i).startsWith(lowerPrefix))
      return 2000 - static_cast<int>(i) - length;
  }
  if (!lowerLabel.isEmpty() && lowerLabel.at(0) == lowerPrefix.at(0)) {
    qsizetype p = 1;
    for (qsizetype l = 1; l < lowerLabel.size() && p < lowerPrefix.size(); ++l)
      if (lowerLabel.at(l) == lowerPrefix.at(p)) ++p;
    if (p == lowerPrefix.size()) return 1000 - length;
  }
  return std::nullopt;
}

std::vector<CodeForgeSuggestion> rankSuggestions(const QString& prefix, const std::vector<CodeForgeSuggestion>& candidates) {
  QSet<QString> seen;
  std::vector<Ranked> kept;
  kept.reserve(candidates.size());
  for (const CodeForgeSuggestion& candidate : candidates) {
    if (seen.contains(candidate.label)) continue;  // the first of a label wins
    seen.insert(candidate.label);
    if (candidate.label == prefix && !candidate.snippet) continue;  // accepting it would change nothing
    const auto score = completionScore(candidate.label, prefix);
    if (!score) continue;
    // The pointer refers into `candidates`, which outlives `kept`. The running index breaks ties,
    // because partial_sort is not stable.
    kept.push_back({*score, kept.size(), &candidate});
  }
  const std::size_t n = std::min(kept.size(), kMaxSuggestions);
  std::partial_sort(kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(n), kept.end(),
                    [](const Ranked& a, const Ranked& b) { return a.score != b.score ? a.score > b.score : a.order < b.order; });
  std::vector<CodeForgeSuggestion> out;
  out.reserve(n);
  for (std::size_t i = 0; i < n; ++i) out.push_back(*kept[i].suggestion);
  return out;
}

std::optional<CodeForgeCompletion> completeFrom(const QString& prefix, const std::vector<CodeForgeSuggestion>& candidates) {
  if (prefix.isEmpty()) return std::nullopt;
  return CodeForgeCompletion{prefix, rankSuggestions(prefix, candidates)};
}

std::unique_ptr<CompletionSource> editorCompletionSource(Language language, EditorSchema schema) {
  switch (language) {
    case Language::yaml: return std::make_unique<DirarCompletionSource>(root(schema));
    case Language::javaScript: return std::make_unique<ScriptCompletionSource>();
    default: return nullptr;
  }
}

}  // namespace quorvex
