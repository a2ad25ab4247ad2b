// The words a DNS query's result reads as in the language in force: its
// initiator, the cache mark, the result chips and facets built from them,
// and the texts a search of the DNS list looks in.
#pragma once

#include "app/models/record_filters.h"

#include <string>
#include <vector>

namespace quorvex {

const std::vector<RecordFacet<DnsQuery>>& dnsQueryFacets();

// A query's initiator as the current language names it.
std::string initiatorLabel(DnsQueryInitiator initiator);
std::vector<RecordFilter> resultFilters(const DnsQuery& query);
TextList dnsQueryTags(const DnsQuery& query);
TextList dnsQuerySearchFields(const DnsQuery& query);

struct DnsQueriesState {
  std::vector<DnsQuery> dnsQueries;
  std::string query;
  bool autoScrollToEnd = true;
  bool operator==(const DnsQueriesState&) const = default;
  bool isSearching() const { return !searchTerms(query).empty(); }
  std::vector<DnsQuery> list() const;
};

}  // namespace quorvex
