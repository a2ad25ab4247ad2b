// Completion of override scripts, from the text before the caret (and, to
// tell an object literal from a block, up to 200 lines above): the
// configuration's keys, entry fields, suggested values in compared
// strings, a few standard members, keywords, globals and document words.
#include "app/features/editor/completion_ranking.h"

#include <QRegularExpression>

#include <set>
#include <unordered_set>

namespace quorvex {

namespace {

// Chooses script suggestions by matching patterns against the end of the text before the caret.
// ScriptCompletionSource::call tries the contexts in a fixed order, from bracketed keys and
// compared strings through members and object keys to plain words, and the first that fits
// decides. Candidates come from fixed word lists, the document's words and three tables drawn from
// the configuration schema, which are built on first use and then reused. They go to completeFrom
// together with the part already typed.
const QRegularExpression& bracketKey() {
  static const QRegularExpression re(QStringLiteral(R"re(([\w$]+)\s*\[\s*['"]([\w-]*)$)re"));
  return re;
}
// Needs a colon or a comparison, so "type === 's" and "type: 's" match but the assignment "type =
// 's" does not. The key name lands in one of three groups, by whether it was bare, single-quoted
// or double-quoted.
const QRegularExpression& stringValue() {
  static const QRegularExpression re(
      QStringLiteral(R"re((?:([\w$]+)|'([\w-]+)'|"([\w-]+)")\s*(?::|[!=]==?)\s*['"]([\w.\-]*)$)re"));
  return re;
}
// Only the last link of a chain is seen: in "a.b.fi" the object is "b", and after a call or an
// index it is just the closing bracket. The second group includes the dot, which memberCompletion
// needs in order to replace it.
const QRegularExpression& memberPattern() {
  static const QRegularExpression re(QStringLiteral(R"re(([\w$]+|[\])])\s*(\.\s*([\w$]*))$)re"));
  return re;
}
const QRegularExpression& wordPattern() {
  static const QRegularExpression re(QStringLiteral(R"re([\w$]+$)re"));
  return re;
}
// A word at the start of a line or after a comma may just as well be a statement or an argument,
// so call also asks isObjectLiteral.
const QRegularExpression& objectKeyStart() {
  static const QRegularExpression re(QStringLiteral(R"re((?:^|[{,])\s*([\w$]+)$)re"));
  return re;
}
const QRegularExpression& identifier() {
  static const QRegularExpression re(QStringLiteral(R"re(^[A-Za-z_$][\w$]*$)re"));
  return re;
}
// The word boundary keeps "redo" from counting as "do".
const QRegularExpression& blockOpener() {
  static const QRegularExpression re(QStringLiteral(R"re(\b(else|try|finally|do)$)re"));
  return re;
}

constexpr std::int64_t kObjectScanLines = 200;

const std::vector<QString>& keywords() {
  static const std::vector<QString> v = {
      "const", "let", "return", "function", "if", "else", "for", "of", "in", "while",
      "break", "continue", "switch", "case", "default", "new", "typeof", "instanceof", "true", "false",
      "null", "undefined", "try", "catch", "finally", "throw", "delete", "async", "await"};
  return v;
}

const std::vector<QString>& globals() {
  static const std::vector<QString> v = {
      "config", "console", "JSON", "Object", "Array", "RegExp", "Math", "String", "Number",
      "Boolean", "Date", "Set", "Map", "parseInt", "parseFloat", "encodeURIComponent", "decodeURIComponent"};
  return v;
}

const std::vector<std::pair<QString, std::vector<QString>>>& staticMembers() {
  static const std::vector<std::pair<QString, std::vector<QString>>> v = {
      {"console", {"log", "info", "warn", "error"}},
      {"JSON", {"stringify", "parse"}},
      {"Object", {"keys", "values", "entries", "assign", "fromEntries"}},
      {"Array", {"isArray", "from", "of"}},
      {"Math", {"max", "min", "floor", "ceil", "round", "random", "abs"}},
      {"Number", {"isInteger", "isNaN", "parseInt", "parseFloat"}},
      {"String", {"fromCharCode"}},
  };
  return v;
}

const std::vector<QString>& arrayMembers() {
  static const std::vector<QString> v = {"filter", "map", "forEach", "find", "findIndex", "some", "every",
                                         "includes", "indexOf", "push", "unshift", "splice", "slice", "concat",
                                         "join", "sort", "reverse", "reduce", "flatMap"};
  return v;
}

const std::vector<QString>& stringMembers() {
  static const std::vector<QString> v = {"replace", "replaceAll", "startsWith", "endsWith", "includes", "split",
                                         "trim", "toLowerCase", "toUpperCase", "match", "test"};
  return v;
}

CodeForgeSuggestion plainOf(const QString& label) { return {label, std::nullopt, std::nullopt}; }

// A method call with the caret between its parentheses.
CodeForgeSuggestion method(const QString& name, const QString& owner) {
  return {name, owner, CodeForgeSnippet{name + QStringLiteral("($0)")}};
}

bool isIdentifier(const QString& key) { return identifier().match(key).hasMatch(); }

QString rightTrimmed(const QString& s) {
  qsizetype n = s.size();
  while (n > 0 && s[n - 1].isSpace()) --n;
  return s.left(n);
}

// Whether a "{" whose line reads `before` up to it opens an object rather
// than a block: not after ")" or "=>", nor after else, try, finally or do.
bool opensObject(const CodeForgeDocumentLines& lines, std::int64_t line, const QString& before) {
  QString s = rightTrimmed(before);
  std::int64_t l = line;
  // A brace alone on its line is judged by the nearest non-blank line above, so one below "if (x)"
  // is a block. Reaching the top of the document without finding text counts as a block too.
  while (s.isEmpty()) {
    if (--l < 0) return false;
    s = rightTrimmed(lines[l]);
  }
  if (s.endsWith(u')') || s.endsWith(QStringLiteral("=>"))) return false;
  return !blockOpener().match(s).hasMatch();
}

// The innermost "{" still open before the caret, within 200 lines above.
bool isObjectLiteral(const CodeForgeCompletionRequest& r, qsizetype column) {
  const CodeForgeDocumentLines& lines = *r.lines;
  const std::int64_t lowest = std::max<std::int64_t>(r.line - kObjectScanLines, 0);
  int depth = 0;
  for (std::int64_t l = r.line; l >= lowest; --l) {
    const QString text = l == r.line ? r.lineText.left(column) : lines[l];
    for (qsizetype i = text.size() - 1; i >= 0; --i) {
      const QChar c = text[i];
      // Going backwards, a closing brace marks a finished pair to skip: in "{ a: { b: 1 }, " the
      // inner opening brace only brings depth back to 0, and the outer one is judged.
      if (c == u'}') {
        ++depth;
      } else if (c == u'{') {
        if (depth == 0) return opensObject(lines, l, text.left(i));
        --depth;
      }
    }
  }
  return false;
}

}  // namespace

// Takes the start of the text as outside a string. Only the quote that opened a string closes it,
// so the apostrophe in "it's" changes nothing between double quotes.
bool scriptInString(const QString& text) {
  std::optional<QChar> open;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (open) {
      if (c == u'\\') {
        // The character after a backslash is skipped, so an escaped quote does not close the
        // string.
        ++i;
      } else if (c == *open) {
        open.reset();
      }
    } else if (c == u'\'' || c == u'"' || c == u'`') {
      open = c;
    }
  }
  return open.has_value();
}

bool scriptInComment(const QString& text) {
  const qsizetype at = text.indexOf(QStringLiteral("//"));
  return at >= 0 && !scriptInString(text.left(at));
}

// Every suggested value found under each key name in the configuration
// tree, in order of first appearance.
struct ScriptCompletionSource::Values {
  std::vector<std::pair<QString, std::vector<QString>>> byKey;

  const std::vector<QString>* find(const QString& key) const {
    for (const auto& [k, v] : byKey)
      if (k == key) return &v;
    return nullptr;
  }
};

ScriptCompletionSource::ScriptCompletionSource() = default;

// Defined below Values so that the type is complete where the pointer to it is destroyed.
ScriptCompletionSource::~ScriptCompletionSource() = default;

const std::vector<QString>& ScriptCompletionSource::configKeys() {
  if (!configKeys_) {
    configKeys_.emplace();
    for (const auto& [key, node] : *configSchema().fields) configKeys_->push_back(QString::fromStdString(key));
  }
  return *configKeys_;
}

const YamlFields& ScriptCompletionSource::entryFields() {
  if (!entryFields_) {
    // Merges the item fields of the four sections into one table, so completion does not depend on
    // the kind of entry being edited. A section that the schema lacks, or one without an item
    // node, adds nothing.
    entryFields_ = std::make_unique<YamlFields>();
    for (const char* section : {"proxies", "proxy-groups", "proxy-providers", "rule-providers"}) {
      const YamlSchema* list = configSchema().field(section);
      if (list == nullptr || list->item == nullptr) continue;
      // A key keeps its first position and takes the node of its last.
      const std::shared_ptr<const YamlFields> fields = list->item->fieldsFor(std::nullopt);
      for (const auto& [key, node] : *fields) entryFields_->put(key, node);
    }
  }
  return *entryFields_;
}

const ScriptCompletionSource::Values& ScriptCompletionSource::valuesByKey() {
  if (!valuesByKey_) {
    valuesByKey_ = std::make_unique<Values>();
    std::unordered_set<const YamlSchema*> visited;
    // Runs parallel to out.byKey: an index means the same key in both, so a new key must be added
    // to both at once. The sets only serve to drop repeated values.
    std::vector<std::pair<QString, std::set<QString>>> seen;
    Values& out = *valuesByKey_;
    const auto add = [&](const QString& key, const std::vector<std::string>& values) {
      std::size_t at = 0;
      while (at < out.byKey.size() && out.byKey[at].first != key) ++at;
      if (at == out.byKey.size()) {
        out.byKey.emplace_back(key, std::vector<QString>{});
        seen.emplace_back(key, std::set<QString>{});
      }
      for (const std::string& v : values) {
        const QString value = QString::fromStdString(v);
        if (seen[at].second.insert(value).second) out.byKey[at].second.push_back(value);
      }
    };
    // Nodes are shared: each is visited once.
    std::function<void(const YamlSchema&)> visit = [&](const YamlSchema& node) {
      // The check also ends the recursion should the schema lead back to a node already entered.
      if (!visited.insert(&node).second) return;
      const std::shared_ptr<const YamlFields> fields = node.fieldsFor(std::nullopt);
      for (const auto& [key, child] : *fields) {
        // Values are added per key, apart from the visit, so a node shared by two keys gives its
        // values to both although it is walked once.
        if (!child->values.empty()) add(QString::fromStdString(key), child->values);
        visit(*child);
      }
      if (node.item) visit(*node.item);
    };
    visit(configSchema());
  }
  return *valuesByKey_;
}

std::optional<CodeForgeCompletion> ScriptCompletionSource::call(const CodeForgeCompletionRequest& r) {
  const QString t = r.textBeforeCaret();
  if (scriptInComment(t)) return std::nullopt;
  // This test and the next come before the check for an open string, because in both the caret
  // stands inside one.
  if (const QRegularExpressionMatch m = bracketKey().match(t); m.hasMatch()) {
    std::vector<CodeForgeSuggestion> candidates;
    // Only an owner named config gets the top-level keys; another name is taken for an entry, as
    // in "p['na".
    if (m.captured(1) == u"config") {
      for (const QString& k : configKeys()) candidates.push_back(plainOf(k));
    } else {
      for (const auto& [key, node] : entryFields()) candidates.push_back(plainOf(QString::fromStdString(key)));
    }
    return completeFrom(m.captured(2), candidates);
  }
  if (const QRegularExpressionMatch m = stringValue().match(t); m.hasMatch()) {
    const QString key = m.hasCaptured(1) ? m.captured(1) : m.hasCaptured(2) ? m.captured(2) : m.captured(3);
    const std::vector<QString>* values = valuesByKey().find(key);
    // A string compared with a key that has no known values gets no completion, rather than
    // general words.
    if (values == nullptr) return std::nullopt;
    std::vector<CodeForgeSuggestion> candidates;
    for (const QString& v : *values) candidates.push_back(plainOf(v));
    return completeFrom(m.captured(4), candidates);
  }
  if (scriptInString(t)) return std::nullopt;
  if (const QRegularExpressionMatch m = memberPattern().match(t); m.hasMatch())
    return memberCompletion(m.captured(1), m.captured(2), m.captured(3));
  const QString w = wordPattern().match(t).captured(0);
  if (w.isEmpty() || w[0].isDigit()) return std::nullopt;
  // The scan starts where the word begins: for "x = { na" the column is 8 - 2 = 6, and the brace
  // at 4 follows "x =", so entry fields are offered.
  if (objectKeyStart().match(t).hasMatch() && isObjectLiteral(r, t.size() - w.size())) {
    std::vector<CodeForgeSuggestion> candidates;
    for (const auto& [key, node] : entryFields()) {
      const QString k = QString::fromStdString(key);
      const std::string hint = node->hint();
      const QString body = isIdentifier(k) ? k + QStringLiteral(": ") : u'\'' + k + QStringLiteral("': ");
      candidates.push_back({k, hint.empty() ? std::nullopt : std::optional<QString>(QString::fromStdString(hint)),
                            CodeForgeSnippet{body}});
    }
    return completeFrom(w, candidates);
  }
  std::vector<CodeForgeSuggestion> candidates;
  for (const QString& k : keywords()) candidates.push_back(plainOf(k));
  for (const QString& g : globals()) candidates.push_back(plainOf(g));
  for (const QString& word : r.words) candidates.push_back(plainOf(word));
  return completeFrom(w, candidates);
}

std::optional<CodeForgeCompletion> ScriptCompletionSource::memberCompletion(const QString& object,
                                                                            const QString& dotPart,
                                                                            const QString& member) {
  if (member.isEmpty()) return std::nullopt;
  if (object == u"config") {
    std::vector<CodeForgeSuggestion> candidates;
    for (const QString& k : configKeys()) {
      const QString body = isIdentifier(k) ? u'.' + k : QStringLiteral("['") + k + QStringLiteral("']");
      candidates.push_back({k, std::nullopt, CodeForgeSnippet{body}});
    }
    // Ranking gets the member without its dot, because the labels have none. Only afterwards is
    // the prefix widened, so that the dot or bracket in the inserted text takes the place of the
    // typed dot.
    std::optional<CodeForgeCompletion> ranked = completeFrom(member, candidates);
    if (!ranked || ranked->suggestions.empty()) return std::nullopt;
    // Accepting replaces the dot too: "config.mix" becomes "config['mixed-port']".
    ranked->prefix = dotPart;
    return ranked;
  }
  // A known owner offers its own methods only, so "Math." is not mixed with array or string
  // methods.
  for (const auto& [owner, methods] : staticMembers()) {
    if (owner != object) continue;
    std::vector<CodeForgeSuggestion> candidates;
    for (const QString& m : methods) candidates.push_back(method(m, owner));
    return completeFrom(member, candidates);
  }
  // The type of other objects is unknown here, so array and string methods are offered side by
  // side; "includes" is added once for each of the two.
  std::vector<CodeForgeSuggestion> candidates;
  for (const QString& m : arrayMembers()) candidates.push_back(method(m, QStringLiteral("Array")));
  for (const QString& m : stringMembers()) candidates.push_back(method(m, QStringLiteral("String")));
  candidates.push_back(plainOf(QStringLiteral("length")));
  for (const auto& [key, node] : entryFields()) {
    const QString k = QString::fromStdString(key);
    // Unlike the keys of config, a field with a dash is left out: it cannot follow a dot, and no
    // bracket form is built here.
    if (isIdentifier(k)) candidates.push_back(plainOf(k));
  }
  return completeFrom(member, candidates);
}

}  // namespace quorvex
