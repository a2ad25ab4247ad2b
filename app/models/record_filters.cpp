/*
 * Narrows record lists by search text and picks label colours by tone. searchTerms splits a query
 * into lower-cased terms; each list() calls it once, then keeps the records whose searchText()
 * contains every term, in their original order. The colour functions hold no state: they map a
 * tone to one of the roles the caller passes in.
 */
#include "app/models/record_filters.h"

#include <QString>
#include <QRegularExpression>
#include <QStringList>

namespace quorvex {

const std::vector<RecordFacet<Log>>& logFacets() {
  // Built on the first call and kept for the rest of the run, so callers may hold the reference.
  static const std::vector<RecordFacet<Log>> facets = {
      {RecordFacetKind::level, [](const Log& l) { return TextList{std::string(enumName(l.logLevel))}; }, true,
       {"debug", "info", "warning", "error", "silent"}}};
  return facets;
}

TextList searchTerms(const std::string& query) {
  TextList out;
  // No search (every poll of a live page asks): no pattern to make.
  if (query.find_first_not_of(" \t\n\r\f\v") == std::string::npos) return out;
  for (const QString& t : QString::fromStdString(query).toLower().split(QRegularExpression("\\s+"), Qt::SkipEmptyParts))
    out.push_back(t.toStdString());
  return out;
}

// lowerText must already be lower case, since find() compares bytes. Terms are substrings in any
// order: "dns err" matches "error from dns". Without terms the result is true.
bool matchesTerms(const std::string& lowerText, const TextList& terms) {
  for (const auto& t : terms)
    if (lowerText.find(t) == std::string::npos) return false;
  return true;
}

std::vector<TrackerInfo> TrackerInfosState::list() const {
  const TextList terms = searchTerms(query);
  if (terms.empty()) return trackerInfos;
  std::vector<TrackerInfo> out;
  for (const auto& t : trackerInfos)
    if (matchesTerms(t.searchText(), terms)) out.push_back(t);
  return out;
}

std::vector<Log> LogsState::list() const {
  const TextList terms = searchTerms(query);
  // A blank query copies the whole list without asking a record for its search text.
  if (terms.empty()) return logs;
  std::vector<Log> out;
  for (const auto& l : logs)
    if (matchesTerms(l.searchText(), terms)) out.push_back(l);
  return out;
}

std::optional<std::uint32_t> accentColor(RecordTone tone, const RecordToneRoles& roles) {
  switch (tone) {
    case RecordTone::neutral: return std::nullopt;
    case RecordTone::warning: return roles.warning;
    case RecordTone::error: return roles.error;
  }
  // A tone that no case matches is treated as neutral.
  return std::nullopt;
}

std::uint32_t labelColor(RecordTone tone, const RecordToneRoles& roles) {
  switch (tone) {
    case RecordTone::neutral: return roles.onSurfaceVariant;
    case RecordTone::warning: return roles.onWarningContainer;
    case RecordTone::error: return roles.onErrorContainer;
  }
  return roles.onSurfaceVariant;
}

std::uint32_t labelContainerColor(RecordTone tone, const RecordToneRoles& roles) {
  switch (tone) {
    case RecordTone::neutral: return roles.raisedSurface;
    case RecordTone::warning: return roles.warningContainer;
    case RecordTone::error: return roles.errorContainer;
  }
  return roles.raisedSurface;
}

}  // namespace quorvex
