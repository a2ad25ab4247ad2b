// Filter chips and text search over the live record lists (connections,
// DNS queries, logs).
#pragma once

#include "app/models/core_results.h"
#include "app/models/enums.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quorvex {

struct RecordFilter {
  RecordFacetKind kind = RecordFacetKind::network;
  std::string value;
  bool operator==(const RecordFilter&) const = default;
  std::string debugText() const { return "RecordFilter(" + std::string(enumName(kind)) + ": " + value + ")"; }
};

template <class T>
struct RecordFacet {
  RecordFacetKind kind;
  std::function<TextList(const T&)> textsOf;
  bool keywords = true;
  TextList preferredOrder;
  // What a value reads as in chips and menus; none (or an empty answer):
  // the value itself.
  std::function<std::string(const std::string&)> labelOf = nullptr;
  std::string label(const std::string& value) const {
    if (labelOf)
      if (std::string l = labelOf(value); !l.empty()) return l;
    return value;
  }
};

const std::vector<RecordFacet<Log>>& logFacets();
// The DNS queries' facets, tags and search texts name their values in the
// language in force: app/views/dns_result_texts.h.

// Values of one facet are alternatives, facets combine; filters of a kind
// without a facet are ignored.
template <class T>
std::vector<T> whereFilters(const std::vector<T>& records, const std::vector<RecordFacet<T>>& facets,
                            const std::vector<RecordFilter>& filters) {
  std::vector<std::pair<const RecordFacet<T>*, std::vector<std::string>>> active;
  for (const auto& f : filters) {
    const RecordFacet<T>* facet = nullptr;
    for (const auto& candidate : facets)
      if (candidate.kind == f.kind) {
        facet = &candidate;
        break;
      }
    if (!facet) continue;
    auto it = std::find_if(active.begin(), active.end(), [&](const auto& a) { return a.first == facet; });
    if (it == active.end()) {
      active.push_back({facet, {}});
      it = active.end() - 1;
    }
    if (std::find(it->second.begin(), it->second.end(), f.value) == it->second.end()) it->second.push_back(f.value);
  }
  if (active.empty()) return records;
  std::vector<T> out;
  for (const auto& r : records) {
    bool pass = true;
    for (const auto& [facet, values] : active) {
      bool any = false;
      for (const auto& text : facet->textsOf(r))
        if (std::find(values.begin(), values.end(), text) != values.end()) {
          any = true;
          break;
        }
      if (!any) {
        pass = false;
        break;
      }
    }
    if (pass) out.push_back(r);
  }
  return out;
}

// The filter state of one record list: its facets and the active chips.
template <class T>
class RecordFilterController {
 public:
  using List = std::shared_ptr<const std::vector<T>>;

  explicit RecordFilterController(std::vector<RecordFacet<T>> facets) : facets_(std::move(facets)) {}

  const std::vector<RecordFacet<T>>& facets() const { return facets_; }
  const std::vector<RecordFilter>& filters() const { return filters_; }
  bool hasFilters() const { return !filters_.empty(); }
  // A chip already active is not added twice.
  void add(const RecordFilter& filter) {
    if (std::find(filters_.begin(), filters_.end(), filter) == filters_.end()) filters_.push_back(filter);
  }
  void remove(const RecordFilter& filter) {
    filters_.erase(std::remove(filters_.begin(), filters_.end(), filter), filters_.end());
  }
  void toggle(const RecordFilter& filter) {
    if (std::find(filters_.begin(), filters_.end(), filter) == filters_.end()) {
      filters_.push_back(filter);
    } else {
      remove(filter);
    }
  }
  void clear() { filters_.clear(); }

  // The very same list when no chip is active, else a new one.
  List apply(const List& records) const {
    if (filters_.empty() || !records) return records;
    return std::make_shared<const std::vector<T>>(whereFilters(*records, facets_, filters_));
  }

 private:
  std::vector<RecordFacet<T>> facets_;
  std::vector<RecordFilter> filters_;
};

// The colour roles of the current theme and surface that a record label's
// tone draws on, as ARGB values; the UI fills them from its scheme.
struct RecordToneRoles {
  std::uint32_t onSurfaceVariant = 0;
  std::uint32_t raisedSurface = 0;  // the surface one level above the enclosing one
  std::uint32_t warning = 0;
  std::uint32_t warningContainer = 0;
  std::uint32_t onWarningContainer = 0;
  std::uint32_t error = 0;
  std::uint32_t errorContainer = 0;
  std::uint32_t onErrorContainer = 0;
};

// None for neutral: the text keeps its normal colour.
std::optional<std::uint32_t> accentColor(RecordTone tone, const RecordToneRoles& roles);
std::uint32_t labelColor(RecordTone tone, const RecordToneRoles& roles);
std::uint32_t labelContainerColor(RecordTone tone, const RecordToneRoles& roles);

// Lower-cased terms of a search text, split at white space.
TextList searchTerms(const std::string& query);
bool matchesTerms(const std::string& lowerText, const TextList& terms);

struct TrackerInfosState {
  std::vector<TrackerInfo> trackerInfos;
  std::string query;
  bool autoScrollToEnd = true;
  bool operator==(const TrackerInfosState&) const = default;
  bool isSearching() const { return !searchTerms(query).empty(); }
  std::vector<TrackerInfo> list() const;
};

struct LogsState {
  std::vector<Log> logs;
  std::string query;
  bool autoScrollToEnd = true;
  bool operator==(const LogsState&) const = default;
  bool isSearching() const { return !searchTerms(query).empty(); }
  std::vector<Log> list() const;
};

}  // namespace quorvex
