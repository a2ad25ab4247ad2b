#include "app/features/settings/network_settings.h"

#include <algorithm>
#include <QRegularExpression>

#include <charconv>

namespace quorvex::settings {

namespace {
bool contains(const std::vector<std::string>& list, const std::string& s) {
  return std::find(list.begin(), list.end(), s) != list.end();
}
std::vector<std::string> unique(const std::vector<std::string>& list) {
  std::vector<std::string> out;
  for (const auto& s : list)
    if (!contains(out, s)) out.push_back(s);
  return out;
}
}  // namespace

std::optional<Int> parseInteger(const QString& text) {
  const std::string s = text.trimmed().toStdString();
  if (s.empty()) return std::nullopt;
  Int value = 0;
  const char* begin = s.data();
  if (*begin == '+') ++begin;
  const char* end = s.data() + s.size();
  const auto [p, ec] = std::from_chars(begin, end, value);
  if (ec != std::errc() || p != end || begin == end) return std::nullopt;
  return value;
}

std::optional<QString> integerIssue(const QString& text, const QString& label, Int min, Int max,
                                    const AppLocalizations& t) {
  const std::optional<Int> v = parseInteger(text);
  if (!v) {
    // Digits past the 64-bit range are still a number, only out of range.
    const QString trimmed = text.trimmed();
    static const QRegularExpression digits(QStringLiteral("^[+-]?[0-9]+$"));
    if (digits.match(trimmed).hasMatch()) return t.numberRangeTip(label, QString::number(min), QString::number(max));
    return t.numberTip(label);
  }
  if (*v < min || *v > max) return t.numberRangeTip(label, QString::number(min), QString::number(max));
  return std::nullopt;
}

std::optional<QString> interfaceNameIssue(const QString& text, const AppLocalizations& t) {
  if (text.trimmed().isEmpty()) return t.emptyTip(t.interfaceName());
  return std::nullopt;
}

bool hasControlCharacters(const QString& text) {
  return std::any_of(text.begin(), text.end(), [](QChar c) { return c.category() == QChar::Other_Control; });
}

std::vector<std::string> visibleUserAgents(const TextList& saved, const std::optional<std::string>& chosen) {
  std::vector<std::string> out = unique(saved);
  if (chosen && !contains(out, *chosen)) out.push_back(*chosen);
  return out;
}

std::optional<QString> userAgentIssue(const QString& text, const std::vector<std::string>& entries,
                                      const std::optional<std::string>& editing, const AppLocalizations& t) {
  const QString trimmed = text.trimmed();
  const QString label = t.userAgent();
  if (trimmed.isEmpty()) return t.emptyTip(label);
  if (hasControlCharacters(trimmed)) return t.controlCharactersTip(label);
  const std::string s = trimmed.toStdString();
  if ((!editing || *editing != s) && contains(entries, s)) return t.existsTip(label);
  return std::nullopt;
}

UserAgentChange userAgentAdded(const std::vector<std::string>& entries, const std::string& text) {
  UserAgentChange c;
  c.list = entries;
  c.list.push_back(text);
  return c;
}

std::optional<UserAgentChange> userAgentEdited(const std::vector<std::string>& entries,
                                               const std::optional<std::string>& chosen, const std::string& entry,
                                               const std::string& text) {
  if (text == entry) return std::nullopt;
  UserAgentChange c;
  for (const auto& e : entries) c.list.push_back(e == entry ? text : e);
  if (chosen && *chosen == entry) c.choice = std::optional<std::string>(text);
  return c;
}

UserAgentChange userAgentDeleted(const std::vector<std::string>& entries, const std::optional<std::string>& chosen,
                                 const std::string& entry) {
  UserAgentChange c;
  for (const auto& e : entries)
    if (e != entry) c.list.push_back(e);
  if (chosen && *chosen == entry) c.choice = std::optional<std::string>();
  return c;
}

std::optional<QString> ssidIssue(const QString& text, const TextList& list, const std::optional<std::string>& old,
                                 const AppLocalizations& t) {
  if (text.trimmed().isEmpty()) return t.emptyTip(QStringLiteral("SSID"));
  const std::string s = text.toStdString();
  if ((!old || *old != s) && contains(list, s)) return t.existsTip(QStringLiteral("SSID"));
  return std::nullopt;
}

std::optional<TextList> ssidsAfterPut(const TextList& list, const std::optional<std::string>& old,
                                      const std::string& text) {
  if (old && *old == text) return std::nullopt;
  TextList out;
  for (const auto& s : unique(list))
    if (!(old && s == *old) && s != text) out.push_back(s);
  out.push_back(text);
  return out;
}

TextList withoutNames(const TextList& list, const std::set<std::string>& names) {
  TextList out;
  for (const auto& s : list)
    if (!names.count(s)) out.push_back(s);
  return out;
}

std::set<std::string> selectAllToggled(const TextList& list, const std::set<std::string>& selection) {
  const std::set<std::string> all(list.begin(), list.end());
  const bool everything = std::all_of(all.begin(), all.end(), [&](const std::string& s) { return selection.count(s); });
  if (everything) return {};
  return all;
}

std::optional<FilterIssue> filterIssue(const QString& label, const QString& regex,
                                       const std::set<std::string>& takenLabels,
                                       const std::optional<QString>& regexError, const AppLocalizations& t) {
  const QString l = label.trimmed();
  if (l.isEmpty()) return FilterIssue{FilterField::label, t.emptyTip(t.label())};
  if (takenLabels.count(l.toStdString())) return FilterIssue{FilterField::label, t.existsTip(t.label())};
  if (regex.trimmed().isEmpty()) return FilterIssue{FilterField::regex, t.emptyTip(t.regex())};
  if (regexError) return FilterIssue{FilterField::regex, *regexError};
  return std::nullopt;
}

std::set<std::string> takenFilterLabels(const Filters& library, const std::optional<std::string>& editedLabel) {
  std::set<std::string> out;
  for (const Filter& f : library)
    if (!editedLabel || f.label != *editedLabel) out.insert(f.label);
  return out;
}

Filters filtersAfterPut(const Filters& library, const std::optional<std::string>& editedLabel, const Filter& filter) {
  if (!editedLabel) {
    Filters out = library;
    out.push_back(filter);
    return out;
  }
  Filters out;
  for (const Filter& f : library) out.push_back(f.label == *editedLabel ? filter : f);
  return out;
}

Filters filtersWithout(const Filters& library, const std::set<std::string>& labels) {
  Filters out;
  for (const Filter& f : library)
    if (!labels.count(f.label)) out.push_back(f);
  return out;
}

std::optional<std::filesystem::path> loopbackToolPath(const std::filesystem::path& executableDir) {
  if (executableDir.empty()) return std::nullopt;
  const std::filesystem::path p = executableDir / kLoopbackTool;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(p, ec) || ec) return std::nullopt;
  return p;
}

std::string quotedPath(const std::filesystem::path& path) { return "\"" + path.string() + "\""; }

}  // namespace quorvex::settings
