// Where the caret stands in a YAML document that is being typed and is
// often not valid YAML: single lines are read with two patterns, and the
// structure is walked up and down from the caret line by indentation.
// Only spaces count as indentation; a tab is ordinary text.
#pragma once

#include <QString>

#include <functional>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

namespace quorvex {

struct YamlLine {
  int indent = 0;       // leading spaces
  bool isItem = false;  // "-" then spaces or the end of the line
  int column = 0;       // where the content starts (after the dash and its spaces)
  QString content;
  std::optional<QString> key;    // unquoted
  std::optional<QString> value;  // unquoted; empty when nothing follows the colon; none without a key

  bool operator==(const YamlLine&) const = default;

  // None for a blank line or one whose content is a comment ("-" alone is an item).
  static std::optional<YamlLine> parse(const QString& text);
};

// The plain text of a key or value: trimmed, comment cut (even inside
// quotes: the cut comes first), one pair of enclosing quotes dropped.
// Escapes are not interpreted.
QString unquoteYaml(const QString& text);

// A step into the value of a key.
struct YamlKeyStep {
  QString key;
  bool operator==(const YamlKeyStep&) const = default;
};
// A step into an item of a list.
struct YamlItemStep {
  bool operator==(const YamlItemStep&) const = default;
};
inline constexpr YamlItemStep kYamlItemStep{};

using YamlStep = std::variant<YamlKeyStep, YamlItemStep>;

struct YamlMappingScope {
  std::vector<YamlStep> path;                          // from the top of the document down
  std::vector<std::pair<QString, QString>> siblings;  // other keys of the caret's mapping; first wins

  bool operator==(const YamlMappingScope&) const = default;
};

class YamlDocumentLines {
 public:
  using LineAt = std::function<QString(int)>;

  // The accessor reads lines lazily; it is expected to cache them.
  YamlDocumentLines(int lineCount, LineAt lineAt) : count_(lineCount), lineAt_(std::move(lineAt)) {}

  // The scope of caret line `line`, whose content starts at `column`, with
  // `indent` leading spaces, a list item or not. None when the structure
  // above the caret cannot be read (a parent line that holds a value).
  std::optional<YamlMappingScope> mappingScope(int line, int column, int indent, bool isItem) const;

 private:
  using Siblings = std::vector<std::pair<QString, QString>>;

  std::optional<std::pair<int, int>> listOwner(int from, int indent, std::vector<YamlStep>& steps) const;
  void collectFollowingSiblings(int line, int column, Siblings& siblings) const;

  int count_;
  LineAt lineAt_;
};

}  // namespace quorvex
