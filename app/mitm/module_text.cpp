#include "app/mitm/module_text.h"

#include <QRegularExpression>
#include <QString>

#include <algorithm>
#include <QString>

namespace quorvex::mitm {

namespace {

const QRegularExpression& sectionLinePattern() {
  thread_local const QRegularExpression re(QStringLiteral("^\\[([^\\]]+)\\]\\z"));
  return re;
}

}  // namespace

// Written over raw pointers and library searches: these run on every line,
// and the Debug build does not inline container accessors.
constexpr const char* kBlanks = " \t\n\r\f\v";

std::string trim(std::string_view text) {
  const std::size_t b = text.find_first_not_of(kBlanks);
  if (b == std::string_view::npos) return {};
  const std::size_t e = text.find_last_not_of(kBlanks);
  return std::string(text.substr(b, e - b + 1));
}

std::string lower(std::string_view text) {
  std::string out(text);
  char* p = out.data();
  for (std::size_t i = 0, n = out.size(); i < n; ++i)
    if (p[i] >= 'A' && p[i] <= 'Z') p[i] = static_cast<char>(p[i] - 'A' + 'a');
  return out;
}

std::string upper(std::string_view text) {
  std::string out(text);
  char* p = out.data();
  for (std::size_t i = 0, n = out.size(); i < n; ++i)
    if (p[i] >= 'a' && p[i] <= 'z') p[i] = static_cast<char>(p[i] - 'a' + 'A');
  return out;
}

bool hasSpace(std::string_view text) { return text.find_first_of(kBlanks) != std::string_view::npos; }

std::string replaceAll(std::string_view text, std::string_view from, std::string_view to) {
  if (from.empty()) return std::string(text);
  std::string out;
  std::size_t at = 0;
  while (true) {
    const std::size_t hit = text.find(from, at);
    if (hit == std::string_view::npos) break;
    out.append(text.substr(at, hit - at));
    out.append(to);
    at = hit + from.size();
  }
  out.append(text.substr(at));
  return out;
}

std::vector<std::string_view> splitLines(std::string_view text) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) break;
    out.push_back(text.substr(start, end - start));
    start = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
  }
  out.push_back(text.substr(start));
  return out;
}

bool isComment(std::string_view t) { return t.starts_with('#') || t.starts_with(';') || t.starts_with("//"); }

std::optional<std::string> sectionName(std::string_view t) {
  // Most lines are not headers; the pattern only runs on bracketed ones.
  if (t.size() < 3 || t.front() != '[' || t.back() != ']') return std::nullopt;
  auto groups = capture(sectionLinePattern(), t);
  if (!groups) return std::nullopt;
  return trim((*groups)[1]);
}

std::optional<std::vector<Token>> tokens(std::string_view s) {
  std::vector<Token> out;
  const std::size_t n = s.size();
  std::size_t i = 0;
  while (true) {
    while (i < n && (s[i] == ' ' || s[i] == '\t')) ++i;
    if (i >= n) break;
    const std::size_t start = i;
    std::string text;
    bool afterEquals = false;
    while (i < n && s[i] != ' ' && s[i] != '\t') {
      const char c = s[i];
      if (c == '"') {
        ++i;
        bool closed = false;
        while (i < n) {
          const std::size_t stop = s.find_first_of("\"\\", i);
          if (stop == std::string_view::npos) {
            i = n;
            break;
          }
          text.append(s.substr(i, stop - i));
          i = stop;
          if (s[i] == '"') {
            closed = true;
            ++i;
            break;
          }
          if (i + 1 < n && s[i + 1] == '"') {
            text += '"';
            i += 2;
          } else {
            text += s[i++];
          }
        }
        if (!closed) return std::nullopt;
        afterEquals = false;
        continue;
      }
      if (c == '\'' && (i == start || afterEquals)) {
        const std::size_t close = s.find('\'', i + 1);
        if (close == std::string_view::npos) return std::nullopt;
        text.append(s.substr(i + 1, close - i - 1));
        i = close + 1;
        afterEquals = false;
        continue;
      }
      // An ordinary run up to the next character that may matter.
      std::size_t stop = s.find_first_of(" \t\"'=", i + 1);
      if (stop == std::string_view::npos) stop = n;
      if (c == '=') stop = i + 1;
      text.append(s.substr(i, stop - i));
      afterEquals = c == '=';
      i = stop;
    }
    out.push_back(Token{std::move(text), i});
  }
  return out;
}

std::string quoted(std::string_view text) {
  std::size_t body = text.size();
  while (body > 0 && text[body - 1] == '\\') --body;
  std::string out = "\"";
  out += replaceAll(text.substr(0, body), "\"", "\\\"");
  out += '"';
  out.append(text.substr(body));
  return out;
}

std::string field(std::string_view text) {
  // A single quote first or after "=" would open a quoted run in tokens().
  const bool opensRun = text.starts_with('\'') || text.find("='") != std::string_view::npos;
  if (!text.empty() && !hasSpace(text) && text.find('"') == std::string_view::npos && !opensRun)
    return std::string(text);
  return mitm::quoted(text);
}

std::string unquote(std::string_view text) {
  if (text.size() >= 2 && ((text.front() == '"' && text.back() == '"') || (text.front() == '\'' && text.back() == '\'')))
    return std::string(text.substr(1, text.size() - 2));
  return std::string(text);
}

std::vector<std::string> splitRule(std::string_view text, bool grouping) {
  std::vector<std::string> out;
  std::string cur;
  bool inQuotes = false;
  int depth = 0;
  for (char c : text) {
    if (c == '"') {
      inQuotes = !inQuotes;
    } else if (!inQuotes && grouping && c == '(') {
      ++depth;
    } else if (!inQuotes && grouping && c == ')') {
      --depth;
    } else if (!inQuotes && depth == 0 && c == ',') {
      out.push_back(trim(cur));
      cur.clear();
      continue;
    }
    cur += c;
  }
  out.push_back(trim(cur));
  return out;
}

std::vector<std::string> ruleParts(std::string_view line) {
  const std::size_t comma = line.find(',');
  const std::string head = upper(trim(line.substr(0, comma)));
  return splitRule(line, head == "AND" || head == "OR" || head == "NOT");
}

std::vector<std::string> splitArguments(std::string_view text) {
  std::vector<std::string> out;
  std::string cur;
  bool inQuotes = false;
  auto flush = [&] {
    std::string item = trim(cur);
    if (!item.empty()) out.push_back(std::move(item));
    cur.clear();
  };
  for (char c : text) {
    if (c == '"') inQuotes = !inQuotes;
    if (c == ',' && !inQuotes) {
      flush();
      continue;
    }
    cur += c;
  }
  flush();
  return out;
}

std::optional<ParamMap> scriptParams(std::string_view s) {
  std::vector<std::string_view> pieces;
  bool inQuotes = false;
  bool inBrackets = false;
  int depth = 0;
  std::size_t pieceStart = 0;
  const std::size_t n = s.size();
  for (std::size_t i = 0; i < n; ++i) {
    const char c = s[i];
    if (inQuotes) {
      if (c == '\\' && i + 1 < n && s[i + 1] == '"') ++i;
      else if (c == '"') inQuotes = false;
    } else if (inBrackets) {
      if (c == ']') inBrackets = false;
    } else if (c == '\\') {
      ++i;  // hides the next character from the splitter; both stay (patterns)
    } else if (c == ',' && depth == 0) {
      pieces.push_back(s.substr(pieceStart, i - pieceStart));
      pieceStart = i + 1;
    } else if (c == '"') {
      inQuotes = true;
    } else if (c == '[') {
      inBrackets = true;
    } else if (c == '(' || c == '{') {
      ++depth;
    } else if ((c == ')' || c == '}') && depth > 0) {
      --depth;
    }
  }
  if (inQuotes) return std::nullopt;
  pieces.push_back(s.substr(std::min(pieceStart, n)));
  ParamMap out;
  for (std::string_view piece : pieces) {
    const std::size_t eq = piece.find('=');
    if (eq == std::string_view::npos) continue;
    std::string key = lower(trim(piece.substr(0, eq)));
    if (key.empty()) continue;
    std::string value = trim(piece.substr(eq + 1));
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
      value = replaceAll(std::string_view(value).substr(1, value.size() - 2), "\\\"", "\"");
    out.set(std::move(key), std::move(value));
  }
  return out;
}

bool needsScriptQuoting(std::string_view value) {
  if (hasSpace(value)) return true;
  for (char c : value) {
    switch (c) {
      case ',': case '"': case '=': case '[': case ']': case '(': case ')': case '{': case '}':
        return true;
      default:
        break;
    }
  }
  return false;
}

// Patterns see each byte as one character, so captures give back the exact
// bytes (invalid UTF-8 included); all patterns are ASCII.
std::optional<std::vector<std::string>> capture(const QRegularExpression& pattern, std::string_view text) {
  const QRegularExpressionMatch m =
      pattern.match(QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
  if (!m.hasMatch()) return std::nullopt;
  std::vector<std::string> out;
  for (int i = 0; i <= pattern.captureCount(); ++i) out.push_back(m.captured(i).toLatin1().toStdString());
  return out;
}

bool matches(const QRegularExpression& pattern, std::string_view text) {
  return pattern.match(QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()))).hasMatch();
}

}  // namespace quorvex::mitm
