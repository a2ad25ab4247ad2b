/*
 * Turns pasted text into entries and numbered complaints, one line at a time. A line first loses
 * its list dash and trailing comma, is then cut into parts, unquoted and tested, and what passes
 * is added once, in the order of the paste. The parsers share the small helpers in the unnamed
 * namespace, work on QString for Unicode-aware trimming and lengths, and hand back UTF-8. Nothing
 * but the compiled separator patterns outlives a call. The field filters at the end are separate:
 * factories return lists of small functions, which the last function runs in sequence.
 */
#include "app/common/input_parsing.h"

#include "app/common/text_helpers.h"

#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <array>

namespace quorvex {
namespace {

// The core's rule types: a pasted rule line keeps its commas.
constexpr std::array<std::string_view, 37> kRuleTypes = {
    "DOMAIN",           "DOMAIN-SUFFIX",   "DOMAIN-KEYWORD",       "DOMAIN-REGEX",  "DOMAIN-WILDCARD",
    "GEOSITE",          "IP-CIDR",         "IP-CIDR6",             "IP-SUFFIX",     "IP-ASN",
    "GEOIP",            "SRC-GEOIP",       "SRC-IP-ASN",           "SRC-IP-CIDR",   "SRC-IP-SUFFIX",
    "DST-PORT",         "SRC-PORT",        "IN-PORT",              "IN-TYPE",       "IN-USER",
    "IN-NAME",          "REMATCH-NAME",    "PROCESS-PATH",         "PROCESS-PATH-REGEX",
    "PROCESS-PATH-WILDCARD", "PROCESS-NAME", "PROCESS-NAME-REGEX", "PROCESS-NAME-WILDCARD",
    "UID",              "NETWORK",         "DSCP",                 "RULE-SET",      "AND",
    "OR",               "NOT",             "SUB-RULE",             "MATCH"};

// Bytes that are not valid UTF-8 do not survive this conversion, so a value returned after it can
// differ from the pasted bytes.
QString qs(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

std::string utf8(const QString& text) { return text.toStdString(); }

// Compares the whole word in upper case, so "domain-suffix" and " Domain-Suffix " both match, but
// "DOMAINS" does not.
bool isRuleType(const QString& word) {
  const std::string upper = utf8(word.trimmed().toUpper());
  return std::find(kRuleTypes.begin(), kRuleTypes.end(), upper) != kRuleTypes.end();
}

// Blank lines stay in the result, so that index + 1 is the line number shown in an issue; the
// callers skip them. Empty text gives one empty line.
QStringList splitLines(std::string_view text) {
  QStringList lines = qs(text).split(u'\n');
  for (QString& line : lines) {
    // Text from Windows ends its lines with "\r\n"; the split leaves the "\r" behind.
    if (line.endsWith(u'\r')) line.chop(1);
  }
  return lines;
}

QString stripLineMarkup(const QString& line) {
  QString s = line.trimmed();
  // The blank after the dash is required, so a value such as "-5" keeps its sign.
  if (s.startsWith(QStringLiteral("- "))) s = s.mid(2).trimmed();
  // Takes off one comma at most; the trim after it removes a blank that stood before the comma, as
  // in "a ,".
  if (s.endsWith(u',')) {
    s.chop(1);
    s = s.trimmed();
  }
  return s;
}

// Removes one pair of equal quotes. The text must be trimmed beforehand, since a blank outside the
// quotes hides them. Unequal ends, as in "a', leave the text as it is.
QString unquote(const QString& text) {
  // With a single character, front and back are the same quote and would pass for a pair.
  if (text.size() >= 2) {
    const QChar first = text.front();
    if ((first == u'"' || first == u'\'') && text.back() == first) return text.mid(1, text.size() - 2).trimmed();
  }
  return text;
}

// The first blank divides the line if there is one; otherwise the first "=" does. "key: value" is
// cut into "key:" and "value", "key = value" into "key" and "= value", and the separator left on
// either half is then taken off. A line with neither blank nor "=" has no value and gives nullopt.
std::optional<MapInputEntry> splitMapLine(const QString& line) {
  const auto blank = std::find_if(line.begin(), line.end(), [](QChar c) { return c.isSpace(); });
  QString key;
  QString value;
  if (blank == line.end()) {
    const qsizetype equals = line.indexOf(u'=');
    if (equals < 0) return std::nullopt;
    key = line.left(equals);
    // Later equals signs belong to the value: "k=a=b" gives "k" and "a=b".
    value = line.mid(equals + 1);
  } else {
    const qsizetype at = blank - line.begin();
    key = line.left(at);
    value = line.mid(at).trimmed();
    // ":" only counts as a separator before a blank, so "::1" stays whole.
    if (value.startsWith(u'=') || (value.size() >= 2 && value.at(0) == u':' && value.at(1).isSpace())) {
      value = value.mid(1).trimmed();
    }
  }
  if (key.endsWith(u':') || key.endsWith(u'=')) key.chop(1);
  key = unquote(key.trimmed());
  value = unquote(value);
  // Tested after unquoting, so a value written as "" counts as missing too.
  if (key.isEmpty() || value.isEmpty()) return std::nullopt;
  return MapInputEntry{utf8(key), utf8(value)};
}

// `text` cut to at most `n` UTF-16 units without leaving half a surrogate pair.
QString leftUnits(const QString& text, std::size_t n) {
  if (static_cast<std::size_t>(text.size()) <= n) return text;
  qsizetype cut = static_cast<qsizetype>(n);
  // With n = 2, an "a" followed by an emoji (two units) would be cut inside the emoji; stepping
  // back leaves "a".
  if (cut > 0 && text.at(cut - 1).isHighSurrogate()) --cut;
  return text.left(cut);
}

}  // namespace

// The switch has no default, which lets the compiler warn about an enumerator added without a
// name. The return after it serves a value outside the enumeration.
std::string_view inputIssueKindName(InputIssueKind kind) {
  switch (kind) {
    case InputIssueKind::missingValue: return "missingValue";
    case InputIssueKind::keyTooLong: return "keyTooLong";
    case InputIssueKind::valueTooLong: return "valueTooLong";
    case InputIssueKind::invalidValue: return "invalidValue";
    case InputIssueKind::invalidUrl: return "invalidUrl";
  }
  return "invalidValue";
}

std::string InputIssue::toString() const {
  return "InputIssue(line: " + std::to_string(line) + ", raw: " + raw + ", kind: InputIssueKind." +
         std::string(inputIssueKindName(kind)) + ")";
}

// Problems are collected and parsing goes on, so one bad part costs neither its line nor the rest
// of the paste. An absent test accepts any text.
ParsedInput<std::string> parseListInput(std::string_view text, std::optional<std::size_t> maxLength,
                                        const TextTest& isValid) {
  ParsedInput<std::string> result;
  std::unordered_set<std::string> taken;
  // The ASCII comma and the full-width one both separate values.
  static const QRegularExpression commas(QStringLiteral("[,\\x{FF0C}]"));
  const QStringList lines = splitLines(text);
  for (qsizetype index = 0; index < lines.size(); ++index) {
    const int lineNumber = static_cast<int>(index + 1);
    const QString cleaned = stripLineMarkup(lines[index]);
    const QString unquoted = unquote(cleaned);
    const qsizetype comma = unquoted.indexOf(u',');
    // The rule test looks at the unquoted line, so a rule in quotes is kept whole. Other lines are
    // split with their quotes still on: "a","b" gives "a" and "b", each unquoted below, whereas
    // removing the outer pair first would leave a stray quote on both parts.
    const QStringList parts =
        comma > 0 && isRuleType(unquoted.left(comma)) ? QStringList{unquoted} : cleaned.split(commas);
    for (const QString& rawPart : parts) {
      const QString part = unquote(rawPart.trimmed());
      if (part.isEmpty()) continue;
      const std::string value = utf8(part);
      // Measured on the QString, since the UTF-8 copy is longer for non-ASCII text. A part that is
      // too long is not passed to the test, so it gets one issue.
      if (maxLength && static_cast<std::size_t>(part.size()) > *maxLength) {
        result.issues.push_back({lineNumber, value, InputIssueKind::valueTooLong});
      } else if (isValid && !isValid(value)) {
        result.issues.push_back({lineNumber, value, InputIssueKind::invalidValue});
      } else if (taken.insert(value).second) {
        result.values.push_back(value);
      }
    }
  }
  return result;
}

// Each line yields at most one issue, because a failed check moves on to the next line; the key's
// length is checked before the value's.
ParsedInput<MapInputEntry> parseMapInput(std::string_view text, bool ignoreKeyCase, std::size_t maxKeyLength,
                                         std::size_t maxValueLength) {
  ParsedInput<MapInputEntry> result;
  std::unordered_set<std::string> keys;
  const QStringList lines = splitLines(text);
  for (qsizetype index = 0; index < lines.size(); ++index) {
    const int lineNumber = static_cast<int>(index + 1);
    const QString cleaned = stripLineMarkup(lines[index]);
    if (cleaned.isEmpty()) continue;
    std::optional<MapInputEntry> entry = splitMapLine(cleaned);
    if (!entry) {
      result.issues.push_back({lineNumber, utf8(cleaned), InputIssueKind::missingValue});
      continue;
    }
    if (utf16Length(entry->first) > maxKeyLength) {
      result.issues.push_back({lineNumber, entry->first, InputIssueKind::keyTooLong});
      continue;
    }
    if (utf16Length(entry->second) > maxValueLength) {
      result.issues.push_back({lineNumber, entry->second, InputIssueKind::valueTooLong});
      continue;
    }
    // The folded text serves for comparison alone. With ignoreKeyCase, "Host a" followed by "host
    // b" keeps the pair "Host", "a" in its own spelling.
    const std::string repeatKey = ignoreKeyCase ? toLowerText(entry->first) : entry->first;
    if (keys.insert(repeatKey).second) result.values.push_back(std::move(*entry));
  }
  return result;
}

ParsedInput<std::string> parseUrlInput(std::string_view text, const std::unordered_set<std::string>& existing,
                                       const TextTest& isValidUrl) {
  ParsedInput<std::string> result;
  std::unordered_set<std::string> taken;
  static const QRegularExpression blanks(QStringLiteral("\\s+"));
  const QStringList lines = splitLines(text);
  for (qsizetype index = 0; index < lines.size(); ++index) {
    const int lineNumber = static_cast<int>(index + 1);
    const QString cleaned = stripLineMarkup(lines[index]);
    const QStringList parts =
        isShareLink(utf8(cleaned)) ? QStringList{cleaned} : cleaned.split(blanks, Qt::SkipEmptyParts);
    for (const QString& rawPart : parts) {
      const QString part = unquote(rawPart);
      if (part.isEmpty()) continue;
      const std::string value = utf8(part);
      // Unlike in the list parser, an absent test rejects all parts.
      if (!isValidUrl || !isValidUrl(value)) {
        result.issues.push_back({lineNumber, value, InputIssueKind::invalidUrl});
      } else if (taken.contains(value)) {
        continue;
      } else if (existing.contains(value)) {
        // A known URL never enters `taken`, so one pasted three times counts three times here.
        ++result.skipped;
      } else {
        taken.insert(value);
        result.values.push_back(value);
      }
    }
  }
  return result;
}

std::vector<InputFilter> TextInputLimits::limit(std::size_t n) {
  // `n` is captured by value because the filter is called after this function has returned.
  return {[n](const std::string& text) { return utf8(leftUnits(qs(text), n)); }};
}

std::vector<InputFilter> TextInputLimits::digitsOnly(std::size_t n) {
  return {[](const std::string& text) {
            // Works on bytes: no byte of a multi-byte UTF-8 character lies between '0' and '9', so
            // such characters vanish whole. What remains is ASCII, which is why the second filter
            // may cut by bytes.
            std::string digits;
            std::copy_if(text.begin(), text.end(), std::back_inserter(digits), [](char c) { return c >= '0' && c <= '9'; });
            return digits;
          },
          [n](const std::string& text) { return text.substr(0, std::min(n, text.size())); }};
}

std::vector<InputFilter> TextInputLimits::policyName(std::size_t n) {
  // Commas go before the cut, so they use up none of the length: "a,b" with n = 2 gives "ab", not
  // "a".
  return {[](const std::string& text) {
            std::string kept;
            std::copy_if(text.begin(), text.end(), std::back_inserter(kept), [](char c) { return c != ','; });
            return kept;
          },
          [n](const std::string& text) { return utf8(leftUnits(qs(text), n)); }};
}

std::string applyInputFilters(const std::vector<InputFilter>& filters, std::string text) {
  // Each filter receives the result of the one before it; with no filters the text comes back
  // unchanged.
  for (const InputFilter& filter : filters) text = filter(text);
  return text;
}

}  // namespace quorvex
