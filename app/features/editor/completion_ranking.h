// The matcher shared by the editor's completion sources: filters candidate
// suggestions against the typed prefix and orders them, and the choice of
// source by language. Lengths and positions count UTF-16 code units; case
// is compared by the full Unicode mappings of whole strings.
#pragma once

#include "app/editor/code_forge_completion_request.h"
#include "app/editor/code_forge_suggestion.h"
#include "app/features/editor/yaml_lines.h"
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
// Called synchronously on the loop, once per request.
class CompletionSource {
 public:
  virtual ~CompletionSource() = default;
  virtual std::optional<CodeForgeCompletion> call(const CodeForgeCompletionRequest& request) = 0;
};

// Keys, values, policies, rule parts and the names the document defines,
// found from where the caret stands in the YAML structure. Keeps the line
// reader and the collected names per document version, carrying the names
// across edits that cannot have changed any.
class DirarCompletionSource : public CompletionSource {
 public:
  explicit DirarCompletionSource(const YamlSchema& schema);
  ~DirarCompletionSource() override;
  std::optional<CodeForgeCompletion> call(const CodeForgeCompletionRequest& request) override;
  const YamlSchema& schema() const { return schema_; }
  // Document versions of the cached lines and names; -1: nothing cached.
  std::int64_t linesVersion() const { return linesVersion_; }
  std::int64_t namesVersion() const { return namesVersion_; }
  // How often the names were collected from scratch (for tests).
  int namesBuilt() const { return namesBuilt_; }

  struct Names;

 private:
  std::optional<CodeForgeCompletion> scalarItem(const CodeForgeCompletionRequest& r, const YamlSchema& node,
                                                const QString& content);
  std::optional<CodeForgeCompletion> scalar(const CodeForgeCompletionRequest& r, const YamlSchema& node,
                                            const QString& prefix);
  std::optional<CodeForgeCompletion> value(const CodeForgeCompletionRequest& r, const YamlSchema& node,
                                           const QString& v);
  std::optional<CodeForgeCompletion> rule(const CodeForgeCompletionRequest& r, const QString& text, bool isRule);
  std::optional<CodeForgeCompletion> ruleParts(const CodeForgeCompletionRequest& r, const QString& text, bool isRule,
                                               bool nested);
  std::vector<CodeForgeSuggestion> policies(const CodeForgeCompletionRequest& r, bool withGlobal);
  const YamlSchema* resolve(const std::vector<YamlStep>& path) const;
  const Names& namesOf(const CodeForgeCompletionRequest& r);
  const YamlDocumentLines& linesOf(const CodeForgeCompletionRequest& r);

  const YamlSchema& schema_;
  std::int64_t linesVersion_ = -1;
  std::unique_ptr<YamlDocumentLines> lines_;
  std::int64_t namesVersion_ = -1;
  std::unique_ptr<Names> names_;
  int namesBuilt_ = 0;
};

// Configuration keys after "config." and in brackets, entry fields in
// object literals, suggested values in compared strings, standard members,
// keywords and globals of override scripts, read from the caret line.
class ScriptCompletionSource : public CompletionSource {
 public:
  ScriptCompletionSource();
  ~ScriptCompletionSource() override;
  std::optional<CodeForgeCompletion> call(const CodeForgeCompletionRequest& request) override;
  // Its key, field and member tables are built on first use.
  bool tablesBuilt() const { return configKeys_ || entryFields_ || valuesByKey_; }

  struct Values;

 private:
  const std::vector<QString>& configKeys();
  const YamlFields& entryFields();
  const Values& valuesByKey();
  std::optional<CodeForgeCompletion> memberCompletion(const QString& object, const QString& dotPart,
                                                      const QString& member);

  std::optional<std::vector<QString>> configKeys_;
  std::unique_ptr<YamlFields> entryFields_;
  std::unique_ptr<Values> valuesByKey_;
};

// Whether the text before the caret ends inside a string, or after "//"
// outside one (block comments are not recognised).
bool scriptInString(const QString& text);
bool scriptInComment(const QString& text);

// A new source with empty caches, or null for languages without one.
std::unique_ptr<CompletionSource> editorCompletionSource(Language language, EditorSchema schema);

}  // namespace quorvex
