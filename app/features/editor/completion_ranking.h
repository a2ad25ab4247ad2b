// The matcher shared by the editor's completion sources: filters candidate
// suggestions against the typed prefix and orders them, and the choice of
// source by language. Lengths and positions count UTF-16 code units; case
// is compared by the full Unicode mappings of whole strings.
#pragma once

#include "app/editor/code_forge_suggestion.h"
#include "app/features/editor/yaml_schema.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace quorvex {

enum class Language;  // app/models/enums.h

inline constexpr std::size_t kMaxSuggestions = 60;

// None for an empty prefix; otherwise the ranked candidates (maybe none).
std::optional<CodeForgeCompletion> completeFrom(const QString& prefix, const std::vector<CodeForgeSuggestion>& candidates);

// The best matches, at most 60: first of each label only, a label equal to
// the prefix dropped unless it brings a snippet, highest score first, equal
// scores in their given order.
std::vector<CodeForgeSuggestion> rankSuggestions(const QString& prefix, const std::vector<CodeForgeSuggestion>& candidates);

// Prefix match 3000 - length (+100 case-exact), segment match 2000 - start
// - length, subsequence match 1000 - length; none when nothing matches.
std::optional<int> completionScore(const QString& label, const QString& prefix);

// The completion source an editor uses: configuration YAML and override
// scripts each have one; other languages keep the editor's word completion.
class CompletionSource {
 public:
  virtual ~CompletionSource() = default;
};

class DirarCompletionSource : public CompletionSource {
 public:
  explicit DirarCompletionSource(const YamlSchema& schema) : schema_(schema) {}
  const YamlSchema& schema() const { return schema_; }
  // Document versions of the cached lines and names; -1: nothing cached.
  int linesVersion() const { return linesVersion_; }
  int namesVersion() const { return namesVersion_; }

 private:
  const YamlSchema& schema_;
  int linesVersion_ = -1;
  int namesVersion_ = -1;
};

class ScriptCompletionSource : public CompletionSource {
 public:
  // Its key, field and member tables are built on first use.
  bool tablesBuilt() const { return tablesBuilt_; }

 private:
  bool tablesBuilt_ = false;
};

// A new source with empty caches, or null for languages without one.
std::unique_ptr<CompletionSource> editorCompletionSource(Language language, EditorSchema schema);

}  // namespace quorvex
