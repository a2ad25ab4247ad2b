// The sort of a record table: one column at a time, cycling through the
// column's first direction, the opposite one and unsorted; and the sorter
// that keeps equal keys in their shown order and reuses its last result.
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <memory>
#include <numeric>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace quorvex {

struct RecordSort {
  std::string columnId;
  bool descending = false;
  bool operator==(const RecordSort&) const = default;
};

// The sort after a click on the header of `columnId`.
inline std::optional<RecordSort> nextRecordSort(const std::optional<RecordSort>& current, const std::string& columnId,
                                                bool descendingFirst) {
  if (current && current->columnId == columnId) {
    if (current->descending == descendingFirst) return RecordSort{columnId, !descendingFirst};
    return std::nullopt;
  }
  return RecordSort{columnId, descendingFirst};
}

// A sort key: a number (times as milliseconds) or a text.
using RecordSortKey = std::variant<double, std::string>;

template <class T>
class RecordSorter {
 public:
  using List = std::shared_ptr<const std::vector<T>>;
  using KeyOf = std::function<RecordSortKey(const T&)>;

  // `keyOf` is the sort column's key (null: the column does not sort).
  // With `reverse` the list is shown last record first: equal keys then
  // keep that top-to-bottom order, and the result is handed back in list
  // order again.
  List sort(const List& records, const KeyOf& keyOf, const std::optional<RecordSort>& sort, bool reverse = false) {
    // Unsorted, nothing is remembered: the last sorted list would keep every
    // record it held (thousands of connections long closed) alive.
    if (!records || !sort || !keyOf) {
      input_.reset();
      result_.reset();
      sort_.reset();
      return records;
    }
    if (records == input_ && sort == sort_ && reverse == reverse_ && result_) return result_;
    const std::size_t n = records->size();
    std::vector<std::size_t> walk(n);
    for (std::size_t i = 0; i < n; ++i) walk[i] = reverse ? n - 1 - i : i;
    std::vector<RecordSortKey> keys;
    keys.reserve(n);
    for (std::size_t i : walk) keys.push_back(keyOf((*records)[i]));
    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), std::size_t{0});
    const bool descending = sort->descending;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
      return descending ? keys[b] < keys[a] : keys[a] < keys[b];
    });
    auto out = std::make_shared<std::vector<T>>();
    out->reserve(n);
    for (std::size_t k : order) out->push_back((*records)[walk[k]]);
    if (reverse) std::reverse(out->begin(), out->end());
    input_ = records;
    sort_ = sort;
    reverse_ = reverse;
    result_ = std::move(out);
    return result_;
  }

 private:
  List input_;
  std::optional<RecordSort> sort_;
  bool reverse_ = false;
  List result_;
};

}  // namespace quorvex
