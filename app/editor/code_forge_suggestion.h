// One entry of the completion list.
#pragma once

#include <QString>

#include <optional>
#include <vector>

namespace quorvex {

// Text inserted in place of a suggestion's label, with tab stops.
struct CodeForgeSnippet {
  QString body;
  bool operator==(const CodeForgeSnippet&) const = default;
};

struct CodeForgeSuggestion {
  // Shown in the list and matched; inserted when accepted without a snippet.
  QString label;
  // A hint shown beside the label.
  std::optional<QString> detail;
  std::optional<CodeForgeSnippet> snippet;
  bool operator==(const CodeForgeSuggestion&) const = default;
};

// What a completion source answers: the typed text before the caret that
// accepting replaces, and the suggestions in display order.
struct CodeForgeCompletion {
  QString prefix;
  std::vector<CodeForgeSuggestion> suggestions;
  bool operator==(const CodeForgeCompletion&) const = default;
};

}  // namespace quorvex
