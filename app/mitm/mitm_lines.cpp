#include "app/mitm/mitm_lines.h"

#include "app/mitm/module_parser.h"
#include "app/mitm/module_text.h"

#include <QString>
#include <QUrl>

#include <cctype>
#include <utility>
#include <vector>

namespace quorvex {

namespace {

// Quoted when empty or holding blanks or double quotes.
std::string lineValue(const std::string& value) {
  if (value.empty() || mitm::hasSpace(value) || value.find('"') != std::string::npos) return mitm::quoted(value);
  return value;
}

std::vector<std::string> splitAtLineFeeds(std::string_view text) {
  std::vector<std::string> out;
  std::size_t at = 0;
  while (true) {
    const std::size_t nl = text.find('\n', at);
    if (nl == std::string_view::npos) {
      out.emplace_back(text.substr(at));
      return out;
    }
    out.emplace_back(text.substr(at, nl - at));
    at = nl + 1;
  }
}

bool isBlank(std::string_view line) { return mitm::trim(line).empty(); }

}  // namespace

std::string mitmUrlPattern(std::string_view url) {
  const std::size_t cut = url.find_first_of("?#");
  const std::string_view head = url.substr(0, cut);
  std::string out = "^";
  for (char c : head) {
    if (std::string_view(".*+?^${}()|[]\\").find(c) != std::string_view::npos) out += '\\';
    out += c;
  }
  out += "(\\?|$)";
  return out;
}

std::string mitmRejectLine(std::string_view url) { return mitm::field(mitmUrlPattern(url)) + " reject"; }

std::string mitmMapLocalLine(std::string_view url, std::string_view contentType,
                             const std::optional<std::string>& attachment, long long status) {
  std::vector<std::pair<std::string, std::string>> map;
  map.emplace_back("data-type", attachment ? "file" : "text");
  map.emplace_back("data", attachment.value_or(""));
  if (status > 200 && status <= 999) map.emplace_back("status-code", std::to_string(status));
  if (!contentType.empty()) map.emplace_back("header", "Content-Type:" + std::string(contentType));
  std::string out = mitm::field(mitmUrlPattern(url));
  for (const auto& [key, value] : map) out += " " + key + "=" + lineValue(value);
  return out;
}

bool isHeader(std::string_view line, std::optional<std::string_view> section) {
  const auto name = mitm::sectionName(mitm::trim(line));
  if (!name) return false;
  return !section || mitm::lower(*name) == mitm::lower(*section);
}

std::optional<std::string> mitmAddLine(std::string_view text, std::string_view section, std::string_view line) {
  if (mitm::stashOverride(text)) return std::nullopt;
  std::vector<std::string> lines = splitAtLineFeeds(text);
  std::size_t header = lines.size();
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (isHeader(lines[i], section)) {
      header = i;
      break;
    }
  if (header == lines.size()) {
    std::string head(text);
    while (!head.empty() && std::isspace(static_cast<unsigned char>(head.back()))) head.pop_back();
    std::string out = head;
    if (!out.empty()) out += "\n\n";
    out += "[" + std::string(section) + "]\n" + std::string(line) + "\n";
    return out;
  }
  std::size_t at = header + 1;
  for (std::size_t i = header + 1; i < lines.size() && !isHeader(lines[i]); ++i)
    if (!isBlank(lines[i])) at = i + 1;
  lines.insert(lines.begin() + std::ptrdiff_t(at), std::string(line));
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i) out += '\n';
    out += lines[i];
  }
  return out;
}

std::string mitmAttachmentName(std::string_view url, const std::set<std::string>& used) {
  std::string segment;
  const QUrl parsed(QString::fromUtf8(url.data(), qsizetype(url.size())), QUrl::StrictMode);
  if (parsed.isValid()) {
    const QStringList parts = parsed.path(QUrl::FullyDecoded).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (!parts.isEmpty()) segment = parts.last().toStdString();
  }
  std::string name;
  for (QChar q : QString::fromStdString(segment)) {
    const char16_t c = q.unicode();
    const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
                      c == '_' || c == '-';
    name += keep ? char(c) : '_';
  }
  if (name.empty() || name.front() == '.') name = "response" + name;
  if (!used.count(name)) return name;
  const std::size_t dot = name.rfind('.');
  const std::string ext = dot == std::string::npos ? "" : name.substr(dot);
  const std::string stem = name.substr(0, name.size() - ext.size());
  for (int n = 2;; ++n) {
    std::string candidate = stem + "-" + std::to_string(n) + ext;
    if (!used.count(candidate)) return candidate;
  }
}

}  // namespace quorvex
