// Text tools shared by the module readers: line splitting, the tokenizer and
// its quoting, the rule and argument splitters, script parameters, and the
// per-thread compiled patterns.
#pragma once

#include "app/models/ordered.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QRegularExpression;

namespace quorvex::mitm {

using ParamMap = OrderedMap<std::string, std::string>;

struct Token {
  std::string text;      // without its quotes
  std::size_t end = 0;   // index just past the token in the source
  bool operator==(const Token&) const = default;
};

std::string trim(std::string_view text);
std::string lower(std::string_view text);
std::string upper(std::string_view text);
bool hasSpace(std::string_view text);
std::string replaceAll(std::string_view text, std::string_view from, std::string_view to);
// Lines split at CR LF, CR or LF.
// The views point into text.
std::vector<std::string_view> splitLines(std::string_view text);
// Begins with "#", ";" or "//".
bool isComment(std::string_view trimmed);
// The trimmed name of a "[...]" line.
std::optional<std::string> sectionName(std::string_view trimmed);

// Tokens split at spaces and tabs, with double- and single-quoted runs;
// nothing for an unterminated run.
std::optional<std::vector<Token>> tokens(std::string_view text);
// A double-quoted text whose tokens() reading is the text itself. Trailing
// backslashes stand after the closing quote: inside quotes a backslash
// before the closing quote would read as an escaped quote.
std::string quoted(std::string_view text);
// The text as one token: itself when that reads back unchanged, else quoted.
std::string field(std::string_view text);
// Strips one pair of matching double or single quotes.
std::string unquote(std::string_view text);

// Comma-separated fields, quote-aware (and parenthesis-aware when
// grouping), trimmed.
std::vector<std::string> splitRule(std::string_view text, bool grouping);
// splitRule, grouping when the first field is AND, OR or NOT.
std::vector<std::string> ruleParts(std::string_view line);
// Comma-separated items, quote-aware, trimmed, empty ones dropped.
std::vector<std::string> splitArguments(std::string_view text);

// key=value pieces of a script line; nothing for an unterminated quote. A
// backslash outside quotes hides the next character and is kept.
std::optional<ParamMap> scriptParams(std::string_view text);
// Whether a script parameter value must be quoted.
bool needsScriptQuoting(std::string_view value);

// Whole-pattern captures (group 0 first); nothing when it does not match.
std::optional<std::vector<std::string>> capture(const QRegularExpression& pattern, std::string_view text);
bool matches(const QRegularExpression& pattern, std::string_view text);

}  // namespace quorvex::mitm
