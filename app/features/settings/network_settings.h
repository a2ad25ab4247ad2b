// What the network, on-demand, user-agent and filter pages decide, as
// plain functions: which entries show, what an add, edit or delete stores,
// and which input is refused with which message.
#pragma once

#include "app/l10n/app_localizations.h"
#include "app/models/app_settings.h"
#include "app/models/json.h"

#include <QString>

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace quorvex::settings {

// ---- numbers and names ----

// The keep-alive rows' range.
inline constexpr Int kSecondsMax = 4294967295LL;
// The trimmed text as a whole 64-bit integer; none when it is not one.
std::optional<Int> parseInteger(const QString& text);
// "<label> must be a number", "<label> must be between <min> and <max>", or
// none.
std::optional<QString> integerIssue(const QString& text, const QString& label, Int min, Int max,
                                    const AppLocalizations& t);
// Trimmed, then checked: blanks are refused as empty.
std::optional<QString> interfaceNameIssue(const QString& text, const AppLocalizations& t);

// ---- user agents ----

// Whether the text holds a control character (CR, LF, tab, DEL...): such a
// text can never go into a header.
bool hasControlCharacters(const QString& text);
// The saved list without repeats, then the chosen one when it is missing.
std::vector<std::string> visibleUserAgents(const TextList& saved, const std::optional<std::string>& chosen);
// The dialog's check of the typed text against the entries shown when it
// opened; `editing` is the entry being edited.
std::optional<QString> userAgentIssue(const QString& text, const std::vector<std::string>& entries,
                                      const std::optional<std::string>& editing, const AppLocalizations& t);

// What a change of the list stores: the new list and, when it moves, the
// new choice (an inner none: "Default").
struct UserAgentChange {
  TextList list;
  std::optional<std::optional<std::string>> choice;
  bool operator==(const UserAgentChange&) const = default;
};
UserAgentChange userAgentAdded(const std::vector<std::string>& entries, const std::string& text);
// None: nothing to store (the same text).
std::optional<UserAgentChange> userAgentEdited(const std::vector<std::string>& entries,
                                               const std::optional<std::string>& chosen, const std::string& entry,
                                               const std::string& text);
UserAgentChange userAgentDeleted(const std::vector<std::string>& entries, const std::optional<std::string>& chosen,
                                 const std::string& entry);

// ---- excluded SSIDs ----

// The empty check on the trimmed text, the duplicate check on the exact
// text (names may carry blanks; the suspend test compares exactly).
std::optional<QString> ssidIssue(const QString& text, const TextList& list, const std::optional<std::string>& old,
                                 const AppLocalizations& t);
// The list without repeats and without the old name, the new one at the
// end; none when the name did not change.
std::optional<TextList> ssidsAfterPut(const TextList& list, const std::optional<std::string>& old,
                                      const std::string& text);
TextList withoutNames(const TextList& list, const std::set<std::string>& names);
// Select all: everything, or nothing when everything is selected already.
std::set<std::string> selectAllToggled(const TextList& list, const std::set<std::string>& selection);

// ---- filters ----

enum class FilterField { label, regex };
struct FilterIssue {
  FilterField field = FilterField::label;
  QString message;
  bool operator==(const FilterIssue&) const = default;
};
// In order: empty label, taken label (exact), empty regex, the core's error.
std::optional<FilterIssue> filterIssue(const QString& label, const QString& regex,
                                       const std::set<std::string>& takenLabels,
                                       const std::optional<QString>& regexError, const AppLocalizations& t);
// The labels the form must not take: every stored label but the edited one.
std::set<std::string> takenFilterLabels(const Filters& library, const std::optional<std::string>& editedLabel);
// Added at the end, or every filter with the edited label replaced.
Filters filtersAfterPut(const Filters& library, const std::optional<std::string>& editedLabel, const Filter& filter);
Filters filtersWithout(const Filters& library, const std::set<std::string>& labels);

// ---- the loopback tool ----

inline constexpr const char* kLoopbackTool = "EnableLoopback.exe";
// The tool beside the executable when it is a regular file there; none
// otherwise (a missing folder too).
std::optional<std::filesystem::path> loopbackToolPath(const std::filesystem::path& executableDir);
// The path in double quotes, as the shell is handed it.
std::string quotedPath(const std::filesystem::path& path);

}  // namespace quorvex::settings
