/*
 * Reads one line at a time with two patterns and works out which keys and list items enclose the
 * caret by comparing indentation. Parsing a line yields its indent, content column, key and value;
 * mappingScope then gathers the keys below the caret, walks up to gather those above, and turns
 * each enclosing key or list item into a path step. listOwner takes over whenever the walk meets a
 * list item and hands back where to resume. The path grows from the caret outwards and is reversed
 * once at the end.
 */
#include "app/features/editor/yaml_lines.h"

#include <QRegularExpression>

#include <algorithm>

namespace quorvex {
namespace {

const QRegularExpression& linePattern() {
  // Group 2 takes the dash with all its spaces, so "  - name: x" splits into 2 spaces, "- " and
  // "name: x", while "-5" stays content.
  static const QRegularExpression re(QStringLiteral(R"re(^( *)(-(?: +|$))?(.*)$)re"));
  return re;
}

// A key ends at the first colon followed by whitespace or the end, so
// "a:b: c" has the key "a:b" and "url:http" has none.
const QRegularExpression& keyPattern() {
  // The lazy body excludes "#", so a comment cannot supply the colon, and a dash opens a key only
  // when neither whitespace nor "#" follows it.
  static const QRegularExpression re(
      QStringLiteral(R"re(^('[^']*'|"[^"]*"|[^\s#'"{\[\-][^#]*?|-[^\s#][^#]*?):(?:\s+(.*))?$)re"),
      QRegularExpression::UseUnicodePropertiesOption);
  return re;
}

int leadingSpaces(const QString& text) {
  int n = 0;
  while (n < text.size() && text.at(n) == u' ') ++n;
  return n;
}

// "-" followed by a space or the end, after `at` leading spaces.
bool isDashAt(const QString& text, int at) {
  return at < text.size() && text.at(at) == u'-' && (at + 1 == text.size() || text.at(at + 1) == u' ');
}

void addSibling(std::vector<std::pair<QString, QString>>& siblings, const YamlLine& line) {
  if (!line.key) return;
  // The first entry wins; lines below the caret are added before those above, so they take
  // precedence over a duplicate higher up.
  for (const auto& entry : siblings)
    if (entry.first == *line.key) return;
  siblings.emplace_back(*line.key, line.value.value_or(QString()));
}

}  // namespace

std::optional<YamlLine> YamlLine::parse(const QString& text) {
  const QRegularExpressionMatch m = linePattern().match(text);
  YamlLine line;
  line.indent = static_cast<int>(m.capturedLength(1));
  line.isItem = m.hasCaptured(2);
  line.column = line.indent + static_cast<int>(m.capturedLength(2));
  line.content = m.captured(3);
  // An item survives even with nothing or a comment after its dash, because it still marks a list
  // level.
  if (!line.isItem && (line.content.isEmpty() || line.content.startsWith(u'#'))) return std::nullopt;
  const QRegularExpressionMatch k = keyPattern().match(line.content);
  if (k.hasMatch()) {
    // Key and value are set together, so a caller that has tested the key may dereference the
    // value.
    line.key = unquoteYaml(k.captured(1));
    line.value = unquoteYaml(k.captured(2));
  }
  return line;
}

QString unquoteYaml(const QString& text) {
  QString s = text.trimmed();
  if (s.startsWith(u'#')) {
    s.clear();
  } else if (const qsizetype at = s.indexOf(QStringLiteral(" #")); at >= 0) {
    s.truncate(at);
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1).isSpace()) --n;
    s.truncate(n);
  }
  if (s.size() >= 2 && ((s.startsWith(u'\'') && s.endsWith(u'\'')) || (s.startsWith(u'"') && s.endsWith(u'"'))))
    s = s.mid(1, s.size() - 2);
  return s;
}

std::optional<YamlMappingScope> YamlDocumentLines::mappingScope(int line, int column, int indent, bool isItem) const {
  YamlMappingScope scope;
  std::vector<YamlStep>& path = scope.path;  // bottom-up until the end
  collectFollowingSiblings(line, column, scope.siblings);

  int scan = line - 1;
  int current = column;
  bool collecting = true;
  // Leaves the scan at the owner of the list whose items stand at `itemIndent`.
  auto climbList = [&](int from, int itemIndent) {
    path.emplace_back(kYamlItemStep);
    const auto owner = listOwner(from, itemIndent, path);
    if (!owner) return false;
    scan = owner->first;
    current = owner->second;
    collecting = false;
    return true;
  };
  if (isItem && !climbList(line - 1, indent)) return std::nullopt;

  // At column 0 no line above can be a parent, so the walk goes on only while siblings are still
  // being gathered.
  while (scan >= 0 && (current > 0 || collecting)) {
    const QString text = lineAt_(scan);
    if (leadingSpaces(text) > current) {
      --scan;
      continue;
    }
    const auto parsed = YamlLine::parse(text);
    if (!parsed || parsed->column > current) {
      --scan;
      continue;
    }
    if (parsed->column == current) {
      if (collecting) addSibling(scope.siblings, *parsed);
      if (!parsed->isItem) {
        --scan;
      } else if (!climbList(scan - 1, parsed->indent)) {
        return std::nullopt;
      }
      continue;
    }
    // The parent: a key that opens a block.
    if (!parsed->key || !parsed->value->isEmpty()) return std::nullopt;
    path.emplace_back(YamlKeyStep{*parsed->key});
    collecting = false;
    if (!parsed->isItem) {
      current = parsed->indent;
      --scan;
    } else if (!climbList(scan - 1, parsed->indent)) {
      return std::nullopt;
    }
  }
  std::reverse(path.begin(), path.end());
  return scope;
}

std::optional<std::pair<int, int>> YamlDocumentLines::listOwner(int from, int indent, std::vector<YamlStep>& steps) const {
  // The owner may stand at the same indent as its items, as in "proxies:" directly above "- a", so
  // equal indent without a dash is still examined.
  for (int i = from; i >= 0; --i) {
    const QString text = lineAt_(i);
    const int lead = leadingSpaces(text);
    // Deeper lines and the other items of the same list are skipped unparsed.
    if (lead > indent || (lead == indent && isDashAt(text, lead))) continue;
    const auto parsed = YamlLine::parse(text);
    if (!parsed) continue;
    if (!parsed->key || !parsed->value->isEmpty()) return std::nullopt;
    steps.emplace_back(YamlKeyStep{*parsed->key});
    if (!parsed->isItem) return std::pair{i - 1, parsed->indent};
    steps.emplace_back(kYamlItemStep);
    return listOwner(i - 1, parsed->indent, steps);
  }
  // No owner means that the list is the document's root; line -1 ends the caller's walk.
  return std::pair{-1, 0};
}

void YamlDocumentLines::collectFollowingSiblings(int line, int column, Siblings& siblings) const {
  for (int i = line + 1; i < count_; ++i) {
    const QString text = lineAt_(i);
    if (leadingSpaces(text) > column) continue;
    const auto parsed = YamlLine::parse(text);
    if (!parsed || parsed->column > column) continue;
    if (parsed->column < column || parsed->isItem) break;  // the mapping ended, or the next item began
    addSibling(siblings, *parsed);
  }
}

}  // namespace quorvex
