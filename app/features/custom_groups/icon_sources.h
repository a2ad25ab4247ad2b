// What the icon picker offers a proxy group: suggestions matched to the
// group's name (set icons and used icons), then one source per icon set;
// which source opens first, search across sources, and how the current
// icon is described. Pure; the names of the used icons come from their URLs.
#pragma once

#include "app/common/text_helpers.h"
#include "app/models/resources.h"

#include <optional>
#include <string>
#include <vector>

namespace quorvex::groups {

inline constexpr const char* kSuggestedSourceKey = "recommended";
// From this many icons in all sets the names are matched off the UI thread.
inline constexpr std::size_t kIconMatchWorkerFrom = 1000;

struct IconSource {
  std::string key;
  std::string label;
  IconList icons;
  bool operator==(const IconSource&) const = default;
};

// A used icon: named by the URL's last non-empty path segment ("" for a
// "data:" URL or when there is none).
IconSetIcon recordIcon(const std::string& url);
// The label shown under an icon: its name's label, else `localImage`.
std::string iconLabel(const IconSetIcon& icon, const std::string& localImage);

// The icons of every set, in set order.
IconList joinedSetIcons(const std::vector<IconSet>& sets);
std::vector<ScoredIcon> setMatchesOf(const std::vector<IconSet>& sets, const std::string& groupName);

// Suggestions first (when there are any), then each set that has icons.
std::vector<IconSource> iconSources(const std::vector<IconSet>& sets, const std::vector<std::string>& recordUrls,
                                    const std::string& groupName, const std::vector<ScoredIcon>& setMatches,
                                    const std::string& suggestedLabel);

// The first set source holding `value`, else the first source.
std::optional<std::string> initialSourceKey(const std::vector<IconSource>& sources, const std::string& value);

// Per source, its icons whose label matches; each URL under its first
// source only; sources without a match are left out.
std::vector<IconSource> iconSearchResults(const std::vector<IconSource>& sources, const SearchQuery& query,
                                          const std::string& localImage);

struct IconDescription {
  std::string title;
  std::optional<std::string> subtitle;
  bool operator==(const IconDescription&) const = default;
};
IconDescription describeIcon(const std::string& value, const std::vector<IconSet>& sets,
                             const std::string& localImage);

}  // namespace quorvex::groups
