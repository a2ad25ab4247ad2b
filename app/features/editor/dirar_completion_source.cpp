// Completion of configuration YAML: keys that the enclosing mapping may
// still take (as snippets that open the right block), suggested values,
// policy and provider names defined in the document, and rule parts.
#include "app/features/editor/completion_ranking.h"
#include "app/models/rules.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <map>

namespace quorvex {

namespace {

// Splits the text before the caret into indent, dash with its spaces, and content: "  - na" gives
// two spaces, "- " and "na". A dash counts only before a space or at the end, so "-x" is content.
const QRegularExpression& caretLinePattern() {
  static const QRegularExpression re(QStringLiteral(R"re(^( *)(-(?: +|$))?(.*)$)re"));
  return re;
}
// Without the Unicode option \w covers only ASCII letters, digits and the underscore.
const QRegularExpression& keyTypedPattern() {
  static const QRegularExpression re(QStringLiteral(R"re(^[\w.-]*$)re"));
  return re;
}
// The colon needs white space behind it, so "type:" alone is not yet a value. The lazy key runs to
// the first such colon: "a:b: c" splits into "a:b" and "c".
const QRegularExpression& valueTypedPattern() {
  static const QRegularExpression re(QStringLiteral(R"re(^('[^']*'|"[^"]*"|[^\s#'"{\[][^#]*?):\s+(.*)$)re"));
  return re;
}
// Can match the empty string, so a match always exists. An empty word then ends as no completion
// in completeFrom.
const QRegularExpression& wordBeforeCaret() {
  static const QRegularExpression re(QStringLiteral(R"re([\w-]*$)re"));
  return re;
}
// Finds name and type inside a flow mapping. An unquoted value ends at a comma or closing brace,
// while a quoted one may contain both.
const QRegularExpression& flowField() {
  static const QRegularExpression re(QStringLiteral(R"re((?:^|[{,])\s*(name|type)\s*:\s*('[^']*'|"[^"]*"|[^,}]*))re"));
  return re;
}

QString q(const std::string& s) { return QString::fromStdString(s); }

CodeForgeSuggestion plainSuggestion(const QString& label) { return {label, std::nullopt, std::nullopt}; }

std::vector<CodeForgeSuggestion> plain(const std::vector<QString>& texts) {
  std::vector<CodeForgeSuggestion> out;
  out.reserve(texts.size());
  for (const QString& t : texts) out.push_back(plainSuggestion(t));
  return out;
}

std::vector<CodeForgeSuggestion> plain(const std::vector<std::string>& texts) {
  std::vector<CodeForgeSuggestion> out;
  out.reserve(texts.size());
  for (const std::string& t : texts) out.push_back(plainSuggestion(q(t)));
  return out;
}

// Snippet bodies of plain text: "$", "}" and "\" are escaped.
QString escapedBody(const QString& text) {
  QString out;
  for (const QChar c : text) {
    // These characters have a meaning in snippets; "a$b" becomes "a\$b" and is inserted literally.
    if (c == u'$' || c == u'}' || c == u'\\') out += u'\\';
    out += c;
  }
  return out;
}

QString leftTrimmed(const QString& s) {
  qsizetype i = 0;
  while (i < s.size() && s[i].isSpace()) ++i;
  return s.mid(i);
}

std::optional<QString> detailOf(const std::string& hint) {
  if (hint.empty()) return std::nullopt;
  return q(hint);
}

struct RuleType {
  const char16_t* type;
  const char16_t* detail;
};

// The first field of a rule, with an example payload each.
constexpr RuleType kRuleTypes[] = {
    {u"DOMAIN", u"example.com"},
    {u"DOMAIN-SUFFIX", u"example.com"},
    {u"DOMAIN-KEYWORD", u"example"},
    {u"DOMAIN-WILDCARD", u"*.example.com"},
    {u"DOMAIN-REGEX", u"^(.+\\.)?example\\.com$"},
    {u"GEOSITE", u"cn"},
    {u"IP-CIDR", u"192.168.0.0/16"},
    {u"IP-CIDR6", u"fc00::/7"},
    {u"IP-SUFFIX", u"203.0.113.0/24"},
    {u"IP-ASN", u"13335"},
    {u"GEOIP", u"CN"},
    {u"SRC-GEOIP", u"CN"},
    {u"SRC-IP-ASN", u"13335"},
    {u"SRC-IP-CIDR", u"192.168.1.0/24"},
    {u"SRC-IP-SUFFIX", u"192.168.1.1/24"},
    {u"DST-PORT", u"443"},
    {u"SRC-PORT", u"7777"},
    {u"IN-PORT", u"7890"},
    {u"IN-TYPE", u"SOCKS/HTTP"},
    {u"IN-USER", u"user"},
    {u"IN-NAME", u"listener"},
    {u"REMATCH-NAME", u"rematch"},
    {u"PROCESS-NAME", u"curl"},
    {u"PROCESS-NAME-REGEX", u".*telegram.*"},
    {u"PROCESS-NAME-WILDCARD", u"*telegram*"},
    {u"PROCESS-PATH", u"/usr/bin/curl"},
    {u"PROCESS-PATH-REGEX", u".*bin/curl"},
    {u"PROCESS-PATH-WILDCARD", u"/usr/bin/*"},
    {u"UID", u"1001"},
    {u"NETWORK", u"udp"},
    {u"DSCP", u"4"},
    {u"RULE-SET", u"provider"},
    {u"SUB-RULE", u"(NETWORK,tcp)"},
    {u"AND", u"((DOMAIN,\u2026),(NETWORK,udp))"},
    {u"OR", u"((DOMAIN,\u2026),(NETWORK,udp))"},
    {u"NOT", u"((DOMAIN,\u2026))"},
    {u"MATCH", u""},
};

// The table is static, so the returned pointer stays valid. The lookup is case-sensitive and
// expects the upper-case type that ruleParts passes; null means there are no suggested payloads.
const std::vector<QString>* payloadValues(const QString& type) {
  static const std::map<QString, std::vector<QString>> table = {
      {QStringLiteral("GEOSITE"),
       {QStringLiteral("cn"), QStringLiteral("geolocation-!cn"), QStringLiteral("geolocation-cn"), QStringLiteral("private"), QStringLiteral("category-ads-all"), QStringLiteral("gfw"),
        QStringLiteral("google"), QStringLiteral("youtube"), QStringLiteral("github"), QStringLiteral("microsoft"), QStringLiteral("apple"), QStringLiteral("openai"), QStringLiteral("anthropic"),
        QStringLiteral("telegram"), QStringLiteral("twitter"), QStringLiteral("facebook"), QStringLiteral("netflix"), QStringLiteral("spotify"), QStringLiteral("steam"), QStringLiteral("tiktok"),
        QStringLiteral("bilibili")}},
      {QStringLiteral("GEOIP"),
       {QStringLiteral("CN"), QStringLiteral("private"), QStringLiteral("LAN"), QStringLiteral("telegram"), QStringLiteral("google"), QStringLiteral("netflix"), QStringLiteral("facebook"),
        QStringLiteral("twitter"), QStringLiteral("cloudflare")}},
      {QStringLiteral("SRC-GEOIP"), {QStringLiteral("CN"), QStringLiteral("private"), QStringLiteral("LAN")}},
      {QStringLiteral("NETWORK"), {QStringLiteral("tcp"), QStringLiteral("udp")}},
      {QStringLiteral("IN-TYPE"),
       {QStringLiteral("HTTP"), QStringLiteral("HTTPS"), QStringLiteral("SOCKS4"), QStringLiteral("SOCKS5"), QStringLiteral("REDIR"), QStringLiteral("TPROXY"), QStringLiteral("TUN"), QStringLiteral("INNER"),
        QStringLiteral("SOCKS"), QStringLiteral("SHADOWSOCKS"), QStringLiteral("SNELL"), QStringLiteral("VMESS"), QStringLiteral("VLESS"), QStringLiteral("TROJAN"), QStringLiteral("TUNNEL"),
        QStringLiteral("TUIC"), QStringLiteral("HYSTERIA2"), QStringLiteral("ANYTLS"), QStringLiteral("MIERU"), QStringLiteral("SUDOKU"), QStringLiteral("TRUSTTUNNEL"),
        QStringLiteral("SHADOWQUIC")}},
  };
  const auto it = table.find(type);
  return it == table.end() ? nullptr : &it->second;
}

// Rule types for which ruleParts offers the trailing options "no-resolve" and "src".
bool isOptionType(const QString& type) {
  return type == u"IP-CIDR" || type == u"IP-CIDR6" || type == u"IP-SUFFIX" || type == u"IP-ASN" ||
         type == u"GEOIP" || type == u"RULE-SET";
}

// Must cover the sections of both isEntrySection and isKeySection. Names::follow relies on this
// flag to see that an edit may change names, so a section missing here would leave stale names in
// the cache.
bool isNameSection(const QString& key) {
  return key == u"proxies" || key == u"proxy-groups" || key == u"proxy-providers" || key == u"rule-providers" ||
         key == u"sub-rules";
}

// Sections that hold a list of entries, each named by its own `name` field.
bool isEntrySection(const std::optional<QString>& section) {
  return section && (*section == u"proxies" || *section == u"proxy-groups");
}

// Sections that are mappings, where the direct keys are the names.
bool isKeySection(const std::optional<QString>& section) {
  return section && (*section == u"proxy-providers" || *section == u"rule-providers" || *section == u"sub-rules");
}

// A proxy or group entry being read.
struct Item {
  // Where the entry's own keys start. Keys at another column belong to nested mappings and are
  // ignored.
  int column = 0;
  std::optional<QString> name;
  std::optional<QString> type;

  void readFlow(const QString& text) {
    auto it = flowField().globalMatch(text);
    while (it.hasNext()) {
      const QRegularExpressionMatch m = it.next();
      const QString value = unquoteYaml(m.captured(2));
      if (m.captured(1) == u"name") {
        name = value;
      } else {
        type = value;
      }
    }
  }
};

}  // namespace

// The names a document defines, and where its top-level keys stand.
struct DirarCompletionSource::Names {
  // A line at column 0 that is no list item, and whether names are collected below it.
  struct Section {
    std::int64_t line = 0;
    bool names = false;
  };
  // Pairs of name and type in document order; the type is empty when the entry gives none.
  std::vector<std::pair<QString, QString>> groups;
  std::vector<std::pair<QString, QString>> proxies;
  std::vector<QString> proxyProviders;
  std::vector<QString> ruleProviders;
  std::vector<QString> subRules;
  // Ascending by line, which `follow` needs to find the section around an edit.
  std::vector<Section> sections;

  explicit Names(const CodeForgeDocumentLines& lines);
  bool follow(const LineEdit& edit, const CodeForgeDocumentLines& lines);
  static bool mayName(const QString& text, const std::optional<QString>& section, std::optional<int> listIndent,
                      const std::optional<Item>& item);
};

// Collects everything in one pass over the lines. `section` is the current top-level key,
// `listIndent` the indent of its direct children, fixed by the first one seen, and `item` the
// entry whose name and type may still arrive on later lines.
DirarCompletionSource::Names::Names(const CodeForgeDocumentLines& lines) {
  std::optional<QString> section;
  std::optional<int> listIndent;
  std::optional<Item> item;
  QSet<QString> groupNames, proxyNames;
  const auto flush = [&] {
    // An entry without a name, or with an empty one, is dropped.
    if (item && item->name && !item->name->isEmpty()) {
      const bool isGroup = section && *section == u"proxy-groups";
      QSet<QString>& known = isGroup ? groupNames : proxyNames;
      // The first entry of a name wins.
      if (!known.contains(*item->name)) {
        known.insert(*item->name);
        (isGroup ? groups : proxies).emplace_back(*item->name, item->type.value_or(QString()));
      }
    }
    item.reset();
  };
  const std::int64_t count = lines.length();
  for (std::int64_t i = 0; i < count; ++i) {
    const QString& text = lines[i];
    // A cheap test that spares most lines the parser. It must let through each line the code below
    // would use, or names go missing.
    if (!mayName(text, section, listIndent, item)) continue;
    const std::optional<YamlLine> line = YamlLine::parse(text);
    if (!line) continue;
    if (line->indent == 0 && !line->isItem) {
      // Has to run before `section` changes, because flush sorts the open entry into groups or
      // proxies by the current section.
      flush();
      section = line->key;
      sections.push_back({i, line->key && isNameSection(*line->key)});
      listIndent.reset();
      continue;
    }
    if (isEntrySection(section)) {
      if (line->isItem) {
        if (!listIndent) listIndent = line->indent;
        // Deeper dashes belong to lists inside an entry, such as a group's members, and start no
        // new entry.
        if (line->indent == *listIndent) {
          flush();
          item = Item{line->column, std::nullopt, std::nullopt};
          // A flow entry is read from this one line and stored at once, so following lines cannot
          // add to it.
          if (line->content.startsWith(u'{')) {
            item->readFlow(line->content);
            flush();
            continue;
          }
        }
      }
      // Also reached by the line with the dash, since "- name: a" carries the first key itself.
      // With that key at column 4, "type" at column 4 belongs to the entry and "type" at column 6
      // does not.
      if (item && line->column == item->column && line->key) {
        if (*line->key == u"name") item->name = line->value.value_or(QString());
        if (*line->key == u"type") item->type = line->value.value_or(QString());
      }
    } else if (isKeySection(section)) {
      if (line->isItem || !line->key) continue;
      if (!listIndent) listIndent = line->indent;
      // Deeper keys are fields of a provider or sub-rule, not names.
      if (line->indent != *listIndent) continue;
      auto& into = *section == u"proxy-providers" ? proxyProviders : *section == u"rule-providers" ? ruleProviders
                                                                                                 : subRules;
      into.push_back(*line->key);
    }
  }
  // The last entry has no top-level key after it to close it.
  flush();
}

// Judges a line by its leading spaces and first characters, using the constructor's current state.
// It may pass lines that turn out useless, since those are parsed and checked afterwards.
bool DirarCompletionSource::Names::mayName(const QString& text, const std::optional<QString>& section,
                                           std::optional<int> listIndent, const std::optional<Item>& item) {
  int i = 0;
  while (i < text.size() && text[i] == u' ') ++i;
  if (i == text.size()) return false;
  const bool dash = text[i] == u'-' && (i + 1 == text.size() || text[i + 1] == u' ');
  // Text at column 0 may start a new section, whatever the current one is.
  if (i == 0 && !dash) return true;
  if (isEntrySection(section)) {
    if (dash) return true;
    if (!item || i != item->column) return false;
    // Quotes pass because the key itself may be quoted, as in "name": a.
    const QStringView rest = QStringView(text).mid(i);
    return rest.startsWith(u"name") || rest.startsWith(u"type") || rest.startsWith(u'"') || rest.startsWith(u'\'');
  }
  // Until the first child has fixed the indent, any indented line may be that child.
  if (isKeySection(section)) return !dash && (!listIndent || i == *listIndent);
  return false;
}

bool DirarCompletionSource::Names::follow(const LineEdit& edit, const CodeForgeDocumentLines& lines) {
  const std::int64_t l = edit.line, r = edit.removed, n = edit.inserted;
  if (l + n >= lines.length()) return false;
  std::size_t j = 0;
  for (; j < sections.size(); ++j) {
    if (sections[j].line > l + r) break;
    if (sections[j].line >= l) return false;  // an edited top-level key
  }
  // sections[j - 1] is the section the edit lies in. If it defines names, the edit may have
  // changed one.
  if (j > 0 && sections[j - 1].names) return false;
  for (std::int64_t i = l; i <= l + n && i < lines.length(); ++i) {
    const QString& text = lines[i];
    // Indented lines and list items cannot start a section, so they need no parsing.
    if (text.startsWith(u' ')) continue;
    if (text.startsWith(u'-') && (text.size() == 1 || text[1] == u' ')) continue;
    if (YamlLine::parse(text)) return false;  // a new top-level key
  }
  // Runs only after all checks have passed, so a refused edit leaves the line numbers untouched.
  for (std::size_t k = j; k < sections.size(); ++k) sections[k].line += n - r;
  return true;
}

// Only a reference to the schema is kept, so the schema must outlive the source.
DirarCompletionSource::DirarCompletionSource(const YamlSchema& schema) : schema_(schema) {}

// Defined here because the header only declares Names, and unique_ptr needs the complete type to
// delete it.
DirarCompletionSource::~DirarCompletionSource() = default;

// The result refers to the cached reader and is replaced by the next call with another version.
const YamlDocumentLines& DirarCompletionSource::linesOf(const CodeForgeCompletionRequest& r) {
  if (linesVersion_ != r.version || !lines_) {
    // The lambda holds its own shared pointer, which keeps these lines alive as long as the reader
    // uses them.
    std::shared_ptr<const CodeForgeDocumentLines> lines = r.lines;
    lines_ = std::make_unique<YamlDocumentLines>(static_cast<int>(lines->length()),
                                                 [lines](int i) { return (*lines)[i]; });
    linesVersion_ = r.version;
  }
  return *lines_;
}

// Tries the cheap way first: if the edit since the cached version is known and `follow` accepts
// it, only the version moves on. Otherwise the names are collected from the whole document. The
// reference is valid until the next rebuild.
const DirarCompletionSource::Names& DirarCompletionSource::namesOf(const CodeForgeCompletionRequest& r) {
  if (names_ && namesVersion_ != r.version && r.linesEditedSince) {
    if (const std::optional<LineEdit> edit = r.linesEditedSince(namesVersion_); edit && names_->follow(*edit, *r.lines))
      namesVersion_ = r.version;
  }
  if (namesVersion_ == r.version && names_) return *names_;
  namesVersion_ = r.version;
  names_ = std::make_unique<Names>(*r.lines);
  ++namesBuilt_;
  return *names_;
}

// Walks the schema along the path from the document root. Null means the path does not fit the
// schema, and `call` then falls back to the document's words.
const YamlSchema* DirarCompletionSource::resolve(const std::vector<YamlStep>& path) const {
  const YamlSchema* node = &schema_;
  for (const YamlStep& step : path) {
    if (node == nullptr) return nullptr;
    if (const auto* key = std::get_if<YamlKeyStep>(&step)) {
      if (!node->isMap()) return nullptr;
      // A key the schema does not list takes the map's `item` schema, which may be null; the check
      // at the loop's start handles that.
      const YamlSchema* child = node->fieldsFor(std::nullopt)->find(key->key.toStdString());
      node = child ? child : node->item;
    } else {
      if (!node->isList()) return nullptr;
      node = node->item;
    }
  }
  return node;
}

// Finds the mapping around the caret, resolves its path to a schema node and branches on it: a
// scalar goes to scalarItem, a list gives nothing, and in a map the content is either "key:
// value", handled by `value`, or a key being typed. Places the schema does not know get the words
// of the document.
std::optional<CodeForgeCompletion> DirarCompletionSource::call(const CodeForgeCompletionRequest& r) {
  const QString t = r.textBeforeCaret();
  const auto words = [&r, &t]() {
    const QString prefix = wordBeforeCaret().match(t).captured(0);
    return completeFrom(prefix, plain(std::vector<QString>(r.words.begin(), r.words.end())));
  };
  // A comment: " #" anywhere, or "#" first (a "#" inside a URL is no comment).
  if (t.contains(u" #") || leftTrimmed(t).startsWith(u'#')) return std::nullopt;
  const QRegularExpressionMatch m = caretLinePattern().match(t);
  const int indent = static_cast<int>(m.capturedLength(1));
  const bool isItem = m.hasCaptured(2);
  const int dashWidth = static_cast<int>(m.capturedLength(2));
  const QString content = m.captured(3);
  // The first column passed is where the content starts: "  - na" has indent 2 and dash width 2,
  // so its key stands at column 4 beside the entry's other keys.
  const std::optional<YamlMappingScope> scope =
      linesOf(r).mappingScope(static_cast<int>(r.line), indent + dashWidth, indent, isItem);
  const YamlSchema* node = scope ? resolve(scope->path) : nullptr;
  if (node == nullptr) return words();
  const QString after = r.lineText.mid(r.column);
  if (node->isScalar()) return scalarItem(r, *node, content);
  if (node->isList()) return std::nullopt;

  // The sibling `type` selects which fields the mapping may have, so it has to be known before the
  // fields are looked up.
  std::optional<std::string> type;
  for (const auto& [key, value] : scope->siblings) {
    if (key == u"type") {
      type = value.toStdString();
      break;
    }
  }
  const std::shared_ptr<const YamlFields> fields =
      node->fieldsFor(type ? std::optional<std::string_view>(*type) : std::nullopt);
  // Tested before the key pattern, which accepts neither colons nor spaces and would end the call
  // without a result.
  if (const QRegularExpressionMatch v = valueTypedPattern().match(content); v.hasMatch()) {
    const YamlSchema* keyNode = fields->find(unquoteYaml(v.captured(1)).toStdString());
    if (keyNode == nullptr) keyNode = node->item;
    if (keyNode == nullptr) return words();
    return value(r, *keyNode, v.captured(2));
  }
  // An empty line offers nothing, so the full key list does not appear before something is typed.
  if (content.isEmpty() || !keyTypedPattern().match(content).hasMatch()) return std::nullopt;
  if (fields->empty()) return words();
  // Text behind the caret would end up after the inserted colon or block, so then only the bare
  // key is offered.
  const bool withSnippet = after.trimmed().isEmpty();
  // An item's keys stand dashWidth columns to the right of the line's indent, and a block below
  // them must go in by as much. After "- " a list key k therefore inserts "k:", a line break, two
  // spaces, a tab and "- ".
  const QString pad = isItem ? QString(dashWidth, u' ') : QString();
  std::vector<CodeForgeSuggestion> keys;
  for (const auto& [key, child] : *fields) {
    const QString k = q(key);
    const bool present =
        std::any_of(scope->siblings.begin(), scope->siblings.end(), [&](const auto& s) { return s.first == k; });
    // A mapping must not repeat a key.
    if (present) continue;
    CodeForgeSuggestion s{k, detailOf(child->hint()), std::nullopt};
    if (withSnippet) {
      QString text = k + u':';
      if (child->isMap()) {
        text += u'\n' + pad + u'\t';
      } else if (child->isList()) {
        text += u'\n' + pad + QStringLiteral("\t- ");
      } else {
        text += u' ';
      }
      s.snippet = CodeForgeSnippet{escapedBody(text)};
    }
    keys.push_back(std::move(s));
  }
  return CodeForgeCompletion{content, rankSuggestions(content, keys)};
}

// Handles the text after "key: ". A flow list is completed for its last element: "[DIRECT, pro" is
// cut at the comma and leaves "pro". Map and list values outside brackets get no suggestions.
std::optional<CodeForgeCompletion> DirarCompletionSource::value(const CodeForgeCompletionRequest& r,
                                                                const YamlSchema& node, const QString& v) {
  if (v.startsWith(u'[')) {
    if (!node.isList() || node.item == nullptr) return std::nullopt;
    const qsizetype cut = std::max(v.lastIndexOf(u'['), v.lastIndexOf(u','));
    return scalar(r, *node.item, leftTrimmed(v.mid(cut + 1)));
  }
  if (!node.isScalar()) return std::nullopt;
  // The opening quote is dropped so that the prefix can match labels, which carry no quotes.
  const bool quoted = v.startsWith(u'\'') || v.startsWith(u'"');
  return scalar(r, node, quoted ? v.mid(1) : v);
}

// Entries of rule type are split by the rule grammar. The flag tells a full rule, which ends in a
// target, from a payload line, which has none.
std::optional<CodeForgeCompletion> DirarCompletionSource::scalarItem(const CodeForgeCompletionRequest& r,
                                                                     const YamlSchema& node, const QString& content) {
  if (node.scalar == YamlScalar::rule) return rule(r, content, true);
  if (node.scalar == YamlScalar::rulePayload) return rule(r, content, false);
  return scalar(r, node, content);
}

std::optional<CodeForgeCompletion> DirarCompletionSource::scalar(const CodeForgeCompletionRequest& r,
                                                                 const YamlSchema& node, const QString& prefix) {
  if (prefix.isEmpty()) return std::nullopt;
  // Only these cases ask for the document's names, so other values do not cause them to be
  // collected.
  switch (node.scalar) {
    case YamlScalar::policy: return completeFrom(prefix, policies(r, false));
    case YamlScalar::outbound: return completeFrom(prefix, policies(r, true));
    case YamlScalar::proxyProvider: return completeFrom(prefix, plain(namesOf(r).proxyProviders));
    case YamlScalar::ruleProvider: return completeFrom(prefix, plain(namesOf(r).ruleProviders));
    case YamlScalar::subRule: return completeFrom(prefix, plain(namesOf(r).subRules));
    default: break;
  }
  std::vector<CodeForgeSuggestion> candidates = plain(node.values);
  // Without suggested values in the schema, the document's words stand in.
  if (node.values.empty()) candidates = plain(std::vector<QString>(r.words.begin(), r.words.end()));
  return completeFrom(prefix, candidates);
}

// The order matters: rankSuggestions keeps the first of each label and leaves equal scores in the
// given order, so a group hides a proxy of the same name and both come before built-in targets.
std::vector<CodeForgeSuggestion> DirarCompletionSource::policies(const CodeForgeCompletionRequest& r,
                                                                 bool withGlobal) {
  const Names& names = namesOf(r);
  std::vector<CodeForgeSuggestion> out;
  for (const auto& [name, type] : names.groups) out.push_back({name, type, std::nullopt});
  for (const auto& [name, type] : names.proxies) out.push_back({name, type, std::nullopt});
  for (const std::string& target : withGlobal ? ruleTargetNames() : baseTargetNames()) {
    const QString t = q(target);
    // A built-in name that the document uses for a group is already listed with the group's type.
    const bool isGroup = std::any_of(names.groups.begin(), names.groups.end(), [&](const auto& g) { return g.first == t; });
    if (!isGroup) out.push_back(plainSuggestion(t));
  }
  return out;
}

// The parentheses decide. Without any, the text is a plain rule; with one still open, the caret is
// inside a nested condition; with all closed, only the target after the last one is left to
// complete.
std::optional<CodeForgeCompletion> DirarCompletionSource::rule(const CodeForgeCompletionRequest& r,
                                                               const QString& text, bool isRule) {
  const QString type = text.section(u',', 0, 0).trimmed().toUpper();
  if (!text.contains(u'(')) return ruleParts(r, text, isRule, false);
  // "AND,((DOMAIN,a),(NET" has three opening and one closing parenthesis, so "NET" is completed as
  // the type of a new condition.
  if (text.count(u'(') > text.count(u')')) return ruleParts(r, text.mid(text.lastIndexOf(u'(') + 1), false, true);
  if (!isRule) return std::nullopt;
  const QString rest = text.mid(text.lastIndexOf(u')') + 1);
  // Exactly one comma may follow the last parenthesis: ",pro" completes "pro" as target, while a
  // second comma lies beyond the target.
  if (!rest.startsWith(u',') || rest.mid(1).contains(u',')) return std::nullopt;
  const QString prefix = leftTrimmed(rest.mid(1));
  // A SUB-RULE points to a named sub-rule instead of a policy.
  if (type == u"SUB-RULE") return completeFrom(prefix, plain(namesOf(r).subRules));
  return completeFrom(prefix, policies(r, true));
}

// The number of comma-separated fields tells which one is being typed. "DOMAIN,example.com,Pro"
// has three and completes a target, while "GEOIP,CN,DIRECT,no" has four and completes an option.
std::optional<CodeForgeCompletion> DirarCompletionSource::ruleParts(const CodeForgeCompletionRequest& r,
                                                                    const QString& text, bool isRule, bool nested) {
  const QStringList parts = text.split(u',');
  const QString prefix = leftTrimmed(parts.last());
  const QString type = parts.first().trimmed().toUpper();
  const qsizetype n = parts.size();
  if (n == 1) {
    std::vector<CodeForgeSuggestion> types;
    for (const RuleType& rt : kRuleTypes) {
      const QString name = QString::fromUtf16(rt.type);
      // MATCH is offered only at the start of a full rule, not in a condition or payload.
      if ((nested || !isRule) && name == u"MATCH") continue;
      // Nested calls pass isRule as false, so conditions leave out SUB-RULE as well.
      if (!isRule && name == u"SUB-RULE") continue;
      const bool logical = name == u"AND" || name == u"OR" || name == u"NOT";
      types.push_back({name, QString::fromUtf16(rt.detail),
                       CodeForgeSnippet{logical ? name + QStringLiteral(",(($0))") : name + u','}});
    }
    return completeFrom(prefix, types);
  }
  // MATCH has no payload, so its second field is already the target. This must come before the
  // general case for two fields.
  if (n == 2 && type == u"MATCH") {
    if (!isRule) return std::nullopt;
    return completeFrom(prefix, policies(r, true));
  }
  if (n == 2) {
    if (type == u"RULE-SET") return completeFrom(prefix, plain(namesOf(r).ruleProviders));
    const std::vector<QString>* values = payloadValues(type);
    // For a typed prefix, a type without a table gives a completion with no entries, not nullopt.
    return completeFrom(prefix, values ? plain(*values) : std::vector<CodeForgeSuggestion>{});
  }
  // Must precede the option check: in a full rule the third field is the target and options start
  // at the fourth, while payloads and conditions have no target and take options from the third.
  if (n == 3 && isRule && !nested) return completeFrom(prefix, policies(r, true));
  if (n == 3 || n == 4) {
    if (isOptionType(type)) return completeFrom(prefix, plain(std::vector<QString>{QStringLiteral("no-resolve"), QStringLiteral("src")}));
    return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace quorvex
