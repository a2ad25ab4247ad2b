/*
 * Writes rules as a list of "- " lines and reads such text back. Decoding goes line by line: it
 * strips the list mark, quotes and comment, checks the rule type, parses the rule and gives it the
 * id of a previous rule with the same text. The first bad line throws with its number, so a caller
 * gets the complete list or nothing.
 */
#include "app/models/rule_list_codec.h"

#include "app/common/app_exception.h"
#include "app/models/yaml_io.h"

#include <QRegularExpression>
#include <QString>

#include <yaml-cpp/exceptions.h>

#include <deque>
#include <unordered_map>

namespace quorvex {
namespace {

std::string trimBlanks(std::string_view s) {
  const auto b = s.find_first_not_of(" \t\r\n\f\v");
  if (b == std::string_view::npos) return {};
  const auto e = s.find_last_not_of(" \t\r\n\f\v");
  return std::string(s.substr(b, e - b + 1));
}

// Quotes only text that YAML would misread as a key or cut at a comment. Inside single quotes a
// quote is doubled: a #b's becomes 'a #b''s'.
std::string ruleScalar(const std::string& text) {
  const bool quote = text.find(": ") != std::string::npos || text.find(" #") != std::string::npos ||
                     (!text.empty() && text.back() == ':');
  if (!quote) return text;
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') out += '\'';
    out += c;
  }
  out += '\'';
  return out;
}

// Accepts the full-width colon as well as the ASCII one, in any letter case.
const QRegularExpression& rulesHeader() {
  static const QRegularExpression re(QStringLiteral("^rules\\s*[:\uFF1A]$"),
                                     QRegularExpression::CaseInsensitiveOption);
  return re;
}

std::string ruleText(const std::string& line) {
  std::string rest = line;
  if (!rest.empty() && rest[0] == '-') rest = trimBlanks(std::string_view(rest).substr(1));
  if (!rest.empty() && (rest[0] == '\'' || rest[0] == '"')) {
    try {
      // The YAML reader undoes quotes and escapes; a result that is not a string falls through to
      // the raw line.
      const Json v = readYaml(rest);
      if (v.is_string()) return v.get<std::string>();
    } catch (const YAML::ParserException&) {
    } catch (const FormatException&) {
      // A key the reader refuses: the line is taken as it is written.
    }
    return rest;
  }
  // Only a "#" after a space starts a comment, so "a#b" stays whole.
  const auto comment = rest.find(" #");
  if (comment == std::string::npos) return rest;
  return trimBlanks(std::string_view(rest).substr(0, comment));
}

// Whether the rule reads back the same from its text form: the text drops
// empty fields, so an empty value before a target (or an empty target
// before a flag) would move the later parts into its place.
bool survivesItsText(const Rule& rule) {
  const Rule back = Rule::parse(rule.rawValue(), rule.id);
  const bool flags = !hasParams(rule.ruleAction) || (back.src == rule.src && back.noResolve == rule.noResolve);
  return back.ruleAction == rule.ruleAction && back.content == rule.content && back.ruleProvider == rule.ruleProvider &&
         back.ruleTarget == rule.ruleTarget && back.subRule == rule.subRule && flags;
}

}  // namespace

std::string encodeRuleList(const std::vector<Rule>& rules) {
  std::string out;
  for (const auto& r : rules) {
    out += "- ";
    out += ruleScalar(r.rawValue());
    out += '\n';
  }
  return out;
}

std::vector<RuleLine> decodeRuleList(const std::string& text, const std::vector<Rule>& previous) {
  // Ids wait in a queue per rule text, so duplicates get theirs back in order: with old ids 5 and
  // 9 for the same text, the first line takes 5 and the second 9. A further copy keeps the id it
  // was parsed with.
  std::unordered_map<std::string, std::deque<Int>> oldIds;
  for (const auto& r : previous) oldIds[r.rawValue()].push_back(r.id);
  std::vector<RuleLine> out;
  int number = 0;
  std::size_t start = 0;
  // Equality lets the loop see the empty piece after a final newline, which is then skipped; the
  // next start lies past the end and stops it.
  while (start <= text.size()) {
    auto nl = text.find('\n', start);
    if (nl == std::string::npos) nl = text.size();
    // Counted before blank lines, comments and headers are skipped, so numbers match the lines of
    // the text, starting at 1.
    ++number;
    const std::string line = trimBlanks(std::string_view(text).substr(start, nl - start));
    start = nl + 1;
    if (line.empty() || line[0] == '#' || rulesHeader().match(QString::fromStdString(line)).hasMatch()) continue;
    const std::string rt = ruleText(line);
    const auto comma = rt.find(',');
    // Without a comma the whole text is taken as the type. The upper-cased form serves this check
    // only; parse gets the text as written.
    const std::string type = QString::fromStdString(trimBlanks(std::string_view(rt).substr(0, comma))).toUpper().toStdString();
    if (!enumFromWire<RuleAction>(type)) throw RuleLineException(number);
    Rule rule = Rule::parse(rt);
    if (!survivesItsText(rule)) throw RuleLineException(number, RuleLineException::Problem::emptyField);
    // Looked up by the parsed rule's own text, so changes in quoting or trailing comments do not
    // lose the id.
    const auto it = oldIds.find(rule.rawValue());
    if (it != oldIds.end() && !it->second.empty()) {
      rule.id = it->second.front();
      it->second.pop_front();
    }
    out.push_back({number, std::move(rule)});
  }
  return out;
}

}  // namespace quorvex
