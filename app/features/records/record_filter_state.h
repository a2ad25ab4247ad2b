// The filter and grouping state of one record page around the record
// model's filter (RecordFilterController, which decides what passes): the
// values each facet offers from the records on screen, the chips of the
// keyword strip, and the grouping with its groups.
#pragma once

#include "app/models/record_filters.h"
#include "app/ui_toolkit/animation_controller.h"

#include <QString>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace quorvex {

// The values offered per facet, in facet order; only facets with values.
using RecordOptions = std::vector<std::pair<RecordFacetKind, TextList>>;

// A chip of the keyword strip: a toggle (tap) or a removable one (delete).
struct RecordKeyword {
  RecordFilter filter;
  QString label;
  std::function<void()> onTap;
  std::function<void()> onDelete;
  bool selected = false;
  // A wider gap before it.
  bool startsSection = false;
  bool operator==(const RecordKeyword& o) const {
    return filter == o.filter && label == o.label && selected == o.selected && startsSection == o.startsSection &&
           static_cast<bool>(onTap) == static_cast<bool>(o.onTap) &&
           static_cast<bool>(onDelete) == static_cast<bool>(o.onDelete);
  }
};

template <class T>
struct RecordGrouper {
  RecordGrouping grouping;
  std::function<std::string(const T&)> keyOf;
};

template <class T>
struct RecordGroup {
  std::string key;
  std::vector<T> records;
  bool operator==(const RecordGroup&) const = default;
};

struct RecordFilterSelection {
  std::vector<RecordFilter> filters;
  std::optional<RecordGrouping> grouping;
  bool operator==(const RecordFilterSelection&) const = default;
};

// How many values a facet offers besides the active ones.
inline constexpr std::size_t kRecordOfferedValues = 12;

// The values `facet` offers over `records`: the 12 most frequent (a value
// twice in one record counts twice; empty ones never), plus the `selected`
// ones, ordered by the facet's preferred order, then by the lower-cased
// value (code units). The count is the dear part and needs no filter
// state, so a page can make it off the loop and finish it with
// `orderFacetValues`.
namespace detail {
// The 12 most frequent, most frequent first; among equal counts the first seen.
TextList topFacetValues(std::vector<std::pair<std::string, std::size_t>> counted);
TextList orderFacetValues(TextList top, const TextList& selected, const TextList& order);
}  // namespace detail

template <class T>
TextList countFacetValues(const RecordFacet<T>& facet, const std::vector<T>& records) {
  std::unordered_map<std::string, std::size_t> index;
  std::vector<std::pair<std::string, std::size_t>> counted;  // first-seen order
  for (const auto& record : records) {
    for (auto& value : facet.textsOf(record)) {
      if (value.empty()) continue;
      auto [it, fresh] = index.try_emplace(value, counted.size());
      if (fresh) counted.emplace_back(std::move(value), 0);
      ++counted[it->second].second;
    }
  }
  return detail::topFacetValues(std::move(counted));
}

template <class T>
TextList recordFacetOptions(const RecordFacet<T>& facet, const std::vector<T>& records, const TextList& selected) {
  return detail::orderFacetValues(countFacetValues(facet, records), selected, facet.preferredOrder);
}

// The counted values of every facet, one entry per facet in facet order
// (empty for the facets the strip does not offer).
using RecordFacetCounts = std::vector<TextList>;

template <class T>
RecordFacetCounts countRecordFacets(const std::vector<RecordFacet<T>>& facets, const std::vector<T>& records) {
  RecordFacetCounts out(facets.size());
  for (std::size_t i = 0; i < facets.size(); ++i)
    if (facets[i].keywords) out[i] = countFacetValues(facets[i], records);
  return out;
}

// The facets of a record type over pointers to its records.
template <class T>
std::vector<RecordFacet<std::shared_ptr<const T>>> sharedRecordFacets(const std::vector<RecordFacet<T>>& facets) {
  std::vector<RecordFacet<std::shared_ptr<const T>>> out;
  for (const auto& f : facets)
    out.push_back({f.kind, [texts = f.textsOf](const std::shared_ptr<const T>& r) { return texts(*r); }, f.keywords,
                   f.preferredOrder, f.labelOf});
  return out;
}

// The records split by key, groups in the order their keys first appear
// on the walk (last to first when `reverse`), records in walking order.
template <class T, class KeyOf>
std::vector<RecordGroup<T>> groupRecords(const std::vector<T>& records, KeyOf keyOf, bool reverse = false) {
  std::vector<RecordGroup<T>> groups;
  std::unordered_map<std::string, std::size_t> at;
  auto put = [&](const T& record) {
    std::string key = keyOf(record);
    auto [it, fresh] = at.try_emplace(key, groups.size());
    if (fresh) groups.push_back(RecordGroup<T>{std::move(key), {}});
    groups[it->second].records.push_back(record);
  };
  if (reverse) {
    for (auto it = records.rbegin(); it != records.rend(); ++it) put(*it);
  } else {
    for (const auto& r : records) put(r);
  }
  return groups;
}

// The filter state of one page: the record model's filter (which decides
// what passes) with the offered values, the chips and the grouping.
template <class T>
class RecordFilters : public ui::Listenable {
 public:
  using List = std::shared_ptr<const std::vector<T>>;
  using GroupingChanged = std::function<void(std::optional<RecordGrouping>)>;

  struct Options {
    std::vector<RecordGrouper<T>> groupers = {};
    std::optional<RecordGrouping> grouping = std::nullopt;
    GroupingChanged onGroupingChanged = nullptr;
  };

  explicit RecordFilters(std::vector<RecordFacet<T>> facets, Options options = {})
      : model_(std::move(facets)), groupers_(std::move(options.groupers)),
        onGroupingChanged_(std::move(options.onGroupingChanged)) {
    // A grouping no grouper offers starts ungrouped.
    for (const auto& g : groupers_)
      if (options.grouping && g.grouping == *options.grouping) state_.grouping = options.grouping;
  }
  RecordFilters(const RecordFilters&) = delete;
  RecordFilters& operator=(const RecordFilters&) = delete;

  const RecordFilterSelection& state() const { return state_; }
  const std::vector<RecordFilter>& filters() const { return state_.filters; }
  const std::vector<RecordFacet<T>>& facets() const { return model_.facets(); }
  const std::vector<RecordGrouper<T>>& groupers() const { return groupers_; }
  bool isFiltering() const { return !state_.filters.empty(); }
  bool isActive(const RecordFilter& f) const {
    return std::find(state_.filters.begin(), state_.filters.end(), f) != state_.filters.end();
  }
  // The facet's label for a value; the raw value without a facet.
  QString labelOf(const RecordFilter& f) const {
    const RecordFacet<T>* facet = facetOf(f.kind);
    return QString::fromStdString(facet ? facet->label(f.value) : f.value);
  }

  const RecordFacet<T>* facetOf(RecordFacetKind kind) const {
    for (const auto& f : facets())
      if (f.kind == kind) return &f;
    return nullptr;
  }

  const ui::ValueNotifier<RecordOptions>& options() const { return options_; }
  ui::ValueNotifier<RecordOptions>& options() { return options_; }
  ui::ValueNotifier<std::vector<RecordKeyword>>& optionKeywords() { return optionKeywords_; }
  ui::ValueNotifier<std::vector<RecordKeyword>>& activeKeywords() { return activeKeywords_; }

  // Recomputes the offered values from the records the page holds (before
  // search and filters); nothing when they come out as before.
  void offer(const std::vector<T>& records) { offerCounted(countRecordFacets(facets(), records)); }
  // The same from counts made over those records elsewhere (a worker, with
  // a copy of `facets()`): what is left is cheap and reads the active values.
  void offerCounted(const RecordFacetCounts& counts) {
    RecordOptions next;
    const auto& all = facets();
    for (std::size_t i = 0; i < all.size(); ++i) {
      const auto& facet = all[i];
      if (!facet.keywords) continue;
      TextList selected;
      for (const auto& f : state_.filters)
        if (f.kind == facet.kind) selected.push_back(f.value);
      TextList values =
          detail::orderFacetValues(i < counts.size() ? counts[i] : TextList{}, selected, facet.preferredOrder);
      if (!values.empty()) next.emplace_back(facet.kind, std::move(values));
    }
    if (next == options_.value()) return;
    options_.setValue(std::move(next));
    rebuildKeywords();
  }

  void add(const RecordFilter& f) {
    if (isActive(f)) return;
    auto next = state_.filters;
    next.push_back(f);
    setFilters(std::move(next));
  }
  void remove(const RecordFilter& f) {
    if (!isActive(f)) return;
    auto next = state_.filters;
    next.erase(std::remove(next.begin(), next.end(), f), next.end());
    setFilters(std::move(next));
  }
  void toggle(const RecordFilter& f) { isActive(f) ? remove(f) : add(f); }

  void setGrouping(std::optional<RecordGrouping> grouping) {
    if (grouping == state_.grouping) return;
    state_.grouping = grouping;
    notifyListeners();
    if (onGroupingChanged_) onGroupingChanged_(grouping);
  }
  const RecordGrouper<T>* grouper() const {
    if (!state_.grouping) return nullptr;
    for (const auto& g : groupers_)
      if (g.grouping == *state_.grouping) return &g;
    return nullptr;
  }
  std::optional<std::vector<RecordGroup<T>>> groupsOf(const std::vector<T>& records, bool reverse = false) const {
    const auto* g = grouper();
    if (!g) return std::nullopt;
    return groupRecords(records, g->keyOf, reverse);
  }

  // The records that pass; the list itself when no filter is active.
  List apply(const List& records) const { return model_.apply(records); }

 private:
  void setFilters(std::vector<RecordFilter> next) {
    model_.clear();
    for (const auto& f : next) model_.add(f);
    state_.filters = std::move(next);
    notifyListeners();
    rebuildKeywords();
  }

  RecordKeyword removable(const RecordFilter& f) {
    RecordKeyword k;
    k.filter = f;
    k.label = labelOf(f);
    k.onDelete = [this, f] { remove(f); };
    return k;
  }

  void rebuildKeywords() {
    std::vector<RecordKeyword> active;
    for (const auto& f : state_.filters) active.push_back(removable(f));

    std::vector<RecordKeyword> offered;
    for (const auto& [kind, values] : options_.value()) {
      bool first = true;
      for (const auto& value : values) {
        RecordKeyword k;
        k.filter = RecordFilter{kind, value};
        k.label = labelOf(k.filter);
        k.onTap = [this, f = k.filter] { toggle(f); };
        k.selected = isActive(k.filter);
        k.startsSection = first && !offered.empty();
        first = false;
        offered.push_back(std::move(k));
      }
    }
    // Active values the strip does not offer stay removable at its end.
    bool firstExtra = true;
    for (const auto& f : state_.filters) {
      bool listed = false;
      for (const auto& [kind, values] : options_.value())
        if (kind == f.kind && std::find(values.begin(), values.end(), f.value) != values.end()) listed = true;
      if (listed) continue;
      RecordKeyword k = removable(f);
      k.startsSection = firstExtra && !offered.empty();
      firstExtra = false;
      offered.push_back(std::move(k));
    }
    // The pages hear of the option keywords and read both then.
    activeKeywords_.setValue(std::move(active));
    optionKeywords_.setValue(std::move(offered));
  }

  RecordFilterController<T> model_;
  std::vector<RecordGrouper<T>> groupers_;
  GroupingChanged onGroupingChanged_;
  RecordFilterSelection state_;
  ui::ValueNotifier<RecordOptions> options_;
  ui::ValueNotifier<std::vector<RecordKeyword>> optionKeywords_;
  ui::ValueNotifier<std::vector<RecordKeyword>> activeKeywords_;
};

}  // namespace quorvex
