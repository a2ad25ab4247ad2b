/*
 * Turns icon sets and used-icon URLs into the picker's source list, then answers questions about
 * that list. Used URLs become named icons, are scored against the group name and are ranked
 * together with set matches the caller passes in; setMatchesOf makes those beforehand, so its
 * scoring can run apart from iconSources. The finished list feeds initialSourceKey and
 * iconSearchResults, which both depend on its order. Nothing is kept between calls.
 */
#include "app/features/custom_groups/icon_sources.h"

#include <QFileInfo>
#include <QString>
#include <QUrl>

#include <unordered_set>

namespace quorvex::groups {

namespace {

bool isDataUrl(const std::string& url) { return url.rfind("data:", 0) == 0; }

// Only the URL's path is split, so a query or fragment never reaches the name, and skipping empty
// parts makes a trailing slash harmless: the path "/icons/hk.png/" gives "hk.png".
std::string lastSegment(const std::string& url) {
  const QUrl parsed(QString::fromStdString(url));
  const QStringList parts = parsed.path().split(QLatin1Char('/'), Qt::SkipEmptyParts);
  return parts.isEmpty() ? std::string() : parts.last().toStdString();
}

}  // namespace

IconSetIcon recordIcon(const std::string& url) {
  IconSetIcon icon;
  icon.url = url;
  // A data URL keeps an empty name, which iconLabel replaces with `localImage`; splitting it would
  // show a piece of the payload.
  if (!isDataUrl(url)) icon.name = lastSegment(url);
  return icon;
}

std::string iconLabel(const IconSetIcon& icon, const std::string& localImage) {
  return icon.name.empty() ? localImage : icon.label();
}

IconList joinedSetIcons(const std::vector<IconSet>& sets) {
  IconList all;
  for (const IconSet& s : sets) all.insert(all.end(), s.icons.begin(), s.icons.end());
  return all;
}

std::vector<ScoredIcon> setMatchesOf(const std::vector<IconSet>& sets, const std::string& groupName) {
  return scoreIcons(joinedSetIcons(sets), groupName);
}

std::vector<IconSource> iconSources(const std::vector<IconSet>& sets, const std::vector<std::string>& recordUrls,
                                    const std::string& groupName, const std::vector<ScoredIcon>& setMatches,
                                    const std::string& suggestedLabel) {
  IconList records;
  records.reserve(recordUrls.size());
  for (const std::string& u : recordUrls) records.push_back(recordIcon(u));
  std::vector<ScoredIcon> matches = setMatches;
  for (const ScoredIcon& s : scoreIcons(records, groupName)) matches.push_back(s);
  IconList suggested = rankIconMatches(matches);
  // Used icons that did not make the ranking follow it, each URL once: ranked A with records A, B,
  // B gives A, B.
  std::unordered_set<std::string> seen;
  for (const IconSetIcon& i : suggested) seen.insert(i.url);
  for (const IconSetIcon& r : records)
    if (seen.insert(r.url).second) suggested.push_back(r);

  std::vector<IconSource> out;
  if (!suggested.empty()) out.push_back({kSuggestedSourceKey, suggestedLabel, std::move(suggested)});
  for (const IconSet& s : sets)
    if (!s.icons.empty()) out.push_back({std::to_string(s.id), s.name, s.icons});
  return out;
}

std::optional<std::string> initialSourceKey(const std::vector<IconSource>& sources, const std::string& value) {
  if (!value.empty()) {
    for (const IconSource& s : sources) {
      // A set icon may also be among the suggestions, which usually come first; skipping them
      // opens the set that holds it. A value found in no set falls through to the front source.
      if (s.key == kSuggestedSourceKey) continue;
      for (const IconSetIcon& i : s.icons)
        if (i.url == value) return s.key;
    }
  }
  if (sources.empty()) return std::nullopt;
  return sources.front().key;
}

std::vector<IconSource> iconSearchResults(const std::vector<IconSource>& sources, const SearchQuery& query,
                                          const std::string& localImage) {
  std::vector<IconSource> out;
  std::unordered_set<std::string> listed;
  for (const IconSource& s : sources) {
    IconSource hit{s.key, s.label, {}};
    for (const IconSetIcon& i : s.icons) {
      if (!query.matches({iconLabel(i, localImage)})) continue;
      // A URL is marked only after its label matched, so a copy whose label fails in one source
      // can still be listed under a later one.
      if (listed.insert(i.url).second) hit.icons.push_back(i);
    }
    if (!hit.icons.empty()) out.push_back(std::move(hit));
  }
  return out;
}

IconDescription describeIcon(const std::string& value, const std::vector<IconSet>& sets,
                             const std::string& localImage) {
  for (const IconSet& s : sets)
    for (const IconSetIcon& i : s.icons)
      if (i.url == value) return {iconLabel(i, localImage), s.name};
  if (isDataUrl(value)) return {localImage, std::nullopt};
  IconDescription d;
  // Only the last suffix is cut: "hk.flag.png" becomes "hk.flag". A value without a usable segment
  // is its own title.
  const QString stem = QFileInfo(QString::fromStdString(lastSegment(value))).completeBaseName();
  d.title = stem.isEmpty() ? value : stem.toStdString();
  const QUrl parsed(QString::fromStdString(value), QUrl::StrictMode);
  if (parsed.isValid() && !parsed.host().isEmpty()) d.subtitle = parsed.host().toStdString();
  return d;
}

}  // namespace quorvex::groups
