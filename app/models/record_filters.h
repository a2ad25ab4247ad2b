// Filter chips and text search over the live record lists (connections,
// DNS queries, logs).
#pragma once

#include "app/models/core_results.h"
#include "app/models/enums.h"

#include <algorithm>
#include <functional>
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
};

const std::vector<RecordFacet<Log>>& logFacets();
const std::vector<RecordFacet<DnsQuery>>& dnsQueryFacets();

// English label of a query's initiator.
std::string initiatorLabel(DnsQueryInitiator initiator);
std::vector<RecordFilter> resultFilters(const DnsQuery& query);
TextList dnsQueryTags(const DnsQuery& query);
TextList dnsQuerySearchFields(const DnsQuery& query);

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

struct DnsQueriesState {
  std::vector<DnsQuery> dnsQueries;
  std::string query;
  bool autoScrollToEnd = true;
  bool operator==(const DnsQueriesState&) const = default;
  bool isSearching() const { return !searchTerms(query).empty(); }
  std::vector<DnsQuery> list() const;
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
