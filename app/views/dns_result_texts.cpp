#include "app/views/dns_result_texts.h"

#include "app/l10n/app_localizations.h"

#include <QString>

namespace quorvex {

std::string initiatorLabel(DnsQueryInitiator initiator) {
  const AppLocalizations& t = currentAppLocalizations();
  switch (initiator) {
    case DnsQueryInitiator::app: return t.app().toStdString();
    case DnsQueryInitiator::rule: return t.rule().toStdString();
    case DnsQueryInitiator::direct: return t.direct().toStdString();
    case DnsQueryInitiator::proxy: return t.proxies().toStdString();
    case DnsQueryInitiator::other: return t.other().toStdString();
  }
  return {};
}

std::vector<RecordFilter> resultFilters(const DnsQuery& q) {
  std::vector<RecordFilter> out;
  if (q.initiator) out.push_back({RecordFacetKind::initiator, initiatorLabel(*q.initiator)});
  if (q.cached) out.push_back({RecordFacetKind::cache, currentAppLocalizations().cache().toStdString()});
  if (q.hasFailureRcode()) out.push_back({RecordFacetKind::rcode, q.rcode});
  return out;
}

TextList dnsQueryTags(const DnsQuery& q) {
  TextList out = {q.type};
  for (const auto& f : resultFilters(q)) out.push_back(f.value);
  return out;
}

TextList dnsQuerySearchFields(const DnsQuery& q) {
  TextList out = {q.domain};
  for (auto& t : dnsQueryTags(q)) out.push_back(std::move(t));
  out.push_back(q.rcode);
  out.push_back(q.upstream);
  out.push_back(q.error);
  out.insert(out.end(), q.answers.begin(), q.answers.end());
  return out;
}

const std::vector<RecordFacet<DnsQuery>>& dnsQueryFacets() {
  static const std::vector<RecordFacet<DnsQuery>> facets = [] {
    auto byKind = [](RecordFacetKind kind) {
      return [kind](const DnsQuery& q) {
        TextList out;
        for (const auto& f : resultFilters(q))
          if (f.kind == kind) out.push_back(f.value);
        return out;
      };
    };
    return std::vector<RecordFacet<DnsQuery>>{
        {RecordFacetKind::type, [](const DnsQuery& q) { return TextList{q.type}; }, true, {}},
        {RecordFacetKind::initiator, byKind(RecordFacetKind::initiator), true, {}},
        {RecordFacetKind::cache, byKind(RecordFacetKind::cache), true, {}},
        {RecordFacetKind::rcode, byKind(RecordFacetKind::rcode), true, {}},
    };
  }();
  return facets;
}

std::vector<DnsQuery> DnsQueriesState::list() const {
  const TextList terms = searchTerms(query);
  if (terms.empty()) return dnsQueries;
  std::vector<DnsQuery> out;
  for (const auto& q : dnsQueries) {
    std::string text;
    for (const auto& f : dnsQuerySearchFields(q)) {
      if (!text.empty()) text += '\n';
      text += f;
    }
    if (matchesTerms(QString::fromStdString(text).toLower().toStdString(), terms)) out.push_back(q);
  }
  return out;
}

}  // namespace quorvex
