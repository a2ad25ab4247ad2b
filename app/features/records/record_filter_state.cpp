/*
 * Turns counted facet values into the list a facet offers: first a cut to the most frequent, then
 * the active values and the final order. Active ones join after the cut, so a filter in use stays
 * listed even when its value is rare or gone from the records.
 */
#include "app/features/records/record_filter_state.h"

#include <QString>

namespace quorvex::detail {

TextList topFacetValues(std::vector<std::pair<std::string, std::size_t>> counted) {
  std::stable_sort(counted.begin(), counted.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  if (counted.size() > kRecordOfferedValues) counted.resize(kRecordOfferedValues);
  TextList values;
  values.reserve(counted.size());
  for (auto& [value, count] : counted) values.push_back(std::move(value));
  return values;
}

TextList orderFacetValues(TextList values, const TextList& selected, const TextList& order) {
  for (const auto& s : selected)
    if (!s.empty() && std::find(values.begin(), values.end(), s) == values.end()) values.push_back(s);

  struct Ranked {
    std::size_t rank;
    QString lower;
    std::string value;
  };
  std::vector<Ranked> ranked;
  ranked.reserve(values.size());
  for (auto& v : values) {
    const auto at = std::find(order.begin(), order.end(), v);
    // A value absent from `order` ranks at order.size(): with tcp, udp preferred, "udp" gets 1 and
    // "quic" 2. Braces evaluate left to right, so `v` is read before it is moved.
    ranked.push_back({static_cast<std::size_t>(at - order.begin()), QString::fromStdString(v).toLower(), std::move(v)});
  }
  std::stable_sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) {
    if (a.rank != b.rank) return a.rank < b.rank;
    return a.lower < b.lower;
  });
  TextList out;
  out.reserve(ranked.size());
  for (auto& r : ranked) out.push_back(std::move(r.value));
  return out;
}

}  // namespace quorvex::detail
